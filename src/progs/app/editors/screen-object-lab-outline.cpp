// The object editor's outline: points placed, dragged and removed with the pointer and
// BACKSPACE, and the outline drawn over the enlarged bitmap.
#include <algorithm>
#include <cmath>

#include "bitmap.h"
#include "components/ui-comp.h"
#include "draw.h"
#include "editors/screen-object-lab.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "physics/actor-shape.h"
#include "screens/screen-manager.h"

namespace {

const float kHitPixels = 5.0f;  // screen pixels within which a press takes a point
const float kFitMargin = 5.0f;  // shape pixels left around the bitmap by the fitted zoom
const float kTickLength = 5.0f; // screen pixels of an edge's normal

} // namespace

// Inverse of the transform DrawShape uses: with the grid centre at (400, 300) and a zoom of 4, a
// pointer at (440, 280) gives (10, -5). It divides by zoom_, so callers check for a positive zoom
// first.
Vector2 ScreenObjectLab::ToShapePixels(const KvEvent *event) const {
    Vector2 point((float)event->pointer.x, (float)event->pointer.y);
    return (point - grid_center_) / zoom_;
}

bool ScreenObjectLab::IsInEditArea(const KvEvent *event) {
    UIComp *area = GetComp("EditArea");
    return area != nullptr &&
           area->ContainsPoint(Vector2((float)event->pointer.x, (float)event->pointer.y));
}

// The only false return is for a press of pointer 0 outside the edit area; everything else,
// handled or not, returns true.
bool ScreenObjectLab::OnInputEvent(KvEvent *event) {
    if (event == nullptr)
        return true;
    // Points are measured in zoomed pixels: until a draw fitted the zoom (or with an edit area of
    // no size) nothing can be placed.
    bool can_edit = shape_ != nullptr && zoom_ > 0.0f;
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
        if (event->pointer.index != 0)
            return true;
        if (!IsInEditArea(event))
            return false;
        // Each press starts without a drag; OnButtonDown sets one again if it takes or adds a
        // point.
        dragged_point_ = kNoPoint;
        if (can_edit)
            OnButtonDown(ToShapePixels(event));
        return true;
    case KV_EVENT_POINTER_MOVE:
        if (!IsInEditArea(event) || !can_edit)
            return true;
        if (dragged_point_ != kNoPoint)
            MoveDraggedPoint(SnapToPixel(ToShapePixels(event)));
        else if (kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT) &&
                 shape_->GetSettings().kind == SHAPE_CIRCLE)
            shape_->EditSettings().radius = (float)(int)ToShapePixels(event).Length();
        return true;
    case KV_EVENT_BUTTON_UP:
        if (!IsInEditArea(event))
            return true;
        if (dragged_point_ != kNoPoint && can_edit)
            MoveDraggedPoint(SnapToPixel(ToShapePixels(event)));
        dragged_point_ = kNoPoint;
        return true;
    case KV_EVENT_KEY_DOWN:
        if (event->key_code == KV_KEY_BACKSPACE && shape_ != nullptr &&
            shape_->GetVertexCount() > 0) {
            // After the removal the vertex count equals the index of the point that went: removing
            // point 4 of five leaves a count of 4. A drag of that point has to end, while kNoPoint
            // and kCircleCentre are negative and cannot match.
            shape_->RemoveLastVertex();
            if (dragged_point_ == shape_->GetVertexCount())
                dragged_point_ = kNoPoint;
        }
        return true;
    default:
        return true;
    }
}

void ScreenObjectLab::OnButtonDown(const Vector2 &point) {
    // The reach is fixed on the screen, so in shape pixels it shrinks as the zoom grows: 5 / 10 =
    // 0.5 at a zoom of 10.
    float reach = kHitPixels / zoom_;
    int32_t kind = shape_->GetSettings().kind;
    if (kind == SHAPE_CIRCLE) {
        if ((point - shape_->GetSettings().circle_offset).Length() <= reach)
            dragged_point_ = kCircleCentre;
        return;
    }
    if (kind != SHAPE_POLYGON && kind != SHAPE_CHAIN)
        return;
    // The first point within reach in outline order is taken, not the nearest one, and a press
    // that takes a point adds none.
    for (int i = 0; i < shape_->GetVertexCount(); i++) {
        if ((point - shape_->GetVertex(i)).Length() <= reach) {
            dragged_point_ = i;
            return;
        }
    }
    int most = kind == SHAPE_POLYGON ? kMaxPolygonPoints : kMaxChainPoints;
    // With the outline full, a press away from its points changes nothing.
    if (shape_->GetVertexCount() < most)
        AppendPoint(SnapToPixel(point));
}

void ScreenObjectLab::AppendPoint(const Vector2 &point) {
    shape_->AddVertex(point);
    // Dragging the new point at once lets one press, move and release both place and adjust it.
    dragged_point_ = shape_->GetVertexCount() - 1;
}

// Callers rule out kNoPoint first; whatever is not kCircleCentre is used as a vertex index.
void ScreenObjectLab::MoveDraggedPoint(const Vector2 &point) {
    if (dragged_point_ == kCircleCentre)
        shape_->EditSettings().circle_offset = point;
    else
        shape_->MoveVertex(dragged_point_, point);
}

// Runs on each draw and leaves grid_center_ and zoom_ for ToShapePixels, so pointer input is
// measured with the values of the last draw.
void ScreenObjectLab::DrawShape() {
    UIComp *center = GetComp("GridCenter");
    grid_center_ = g_ScreenManager.GetCompPosition(center);
    kv->SetAlpha(GetTrans());
    KvBitmap *bitmap = shape_ != nullptr ? shape_->GetBitmap() : nullptr;
    if (bitmap == nullptr)
        return;
    UIComp *area = GetComp("EditArea");
    float bitmap_width = (float)bitmap->width + kFitMargin;
    float bitmap_height = (float)bitmap->height + kFitMargin;
    // The smaller ratio lets the bitmap fit both ways: 95 by 45 pixels in an area of 400 by 300
    // gives min(400 / 100, 300 / 50) = 4.
    zoom_ = area != nullptr
                ? std::min(area->GetWidth() / bitmap_width, area->GetHeight() / bitmap_height)
                : 0.0f;
    // Written as a negation so that NaN is caught as well; the zero stored here makes OnInputEvent
    // refuse to place or move points.
    if (!(zoom_ > 0.0f) || !std::isfinite(zoom_)) {
        zoom_ = 0.0f;
        return;
    }

    kv->SetPixelFilter((KvPixelFilter)0);
    kv->DrawBitmapRS(bitmap, grid_center_.x, grid_center_.y, 0.0f, zoom_);
    kv->SetPixelFilter((KvPixelFilter)1);

    const ShapeSettings &settings = shape_->GetSettings();
    if (settings.kind == SHAPE_CIRCLE) {
        Vector2 c = grid_center_ + settings.circle_offset * zoom_;
        KV_DrawCircle(c.x, c.y, settings.radius * zoom_, 1.0f);
        KV_DrawRectOutline(c.x - 4.0f, c.y - 4.0f, 7.0f, 7.0f);
    } else if (settings.kind == SHAPE_POLYGON || settings.kind == SHAPE_CHAIN) {
        DrawOutlinePoints(settings.kind == SHAPE_POLYGON);
    }
}

void ScreenObjectLab::DrawOutlinePoints(bool closed) {
    int n = shape_->GetVertexCount();
    // A closed outline has as many edges as points, the modulo below joining the last to the
    // first; an open one has one fewer.
    int edges = closed ? n : n - 1;
    for (int i = 0; i < edges; i++) {
        Vector2 a = grid_center_ + shape_->GetVertex(i) * zoom_;
        Vector2 b = grid_center_ + shape_->GetVertex((i + 1) % n) * zoom_;
        kv->DrawLine(a.x, a.y, b.x, b.y);
        // Which side is outside; two points in one place have no side.
        Vector2 normal(-(b.y - a.y), b.x - a.x);
        float length = normal.Length();
        if (length > 0.0f) {
            Vector2 mid = (a + b) * 0.5f;
            // Dividing by the length keeps the tick at 5 screen pixels for any edge: an edge of
            // (10, 0) has the normal (0, 10), so the tip lies at mid + (0, 5).
            Vector2 tip = mid + normal * (kTickLength / length);
            kv->DrawLine(mid.x, mid.y, tip.x, tip.y);
        }
        KV_DrawRectOutline(a.x - 4.0f, a.y - 4.0f, 7.0f, 7.0f);
    }
}
