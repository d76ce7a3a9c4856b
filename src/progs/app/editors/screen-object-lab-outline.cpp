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
// A loaded outline has room for at least this many points (see ActorShape's vertices).
const int kLoadedRoom = 8;

} // namespace

Vector2 ScreenObjectLab::ToShapePixels(const KvEvent *event) const {
    Vector2 point((float)event->pointer.x, (float)event->pointer.y);
    return (point - gridCenter) / zoom;
}

bool ScreenObjectLab::IsInEditArea(const KvEvent *event) {
    UIComp *area = GetComp("EditArea");
    return area != nullptr &&
           area->ContainsPoint(Vector2((float)event->pointer.x, (float)event->pointer.y));
}

bool ScreenObjectLab::OnInputEvent(KvEvent *event) {
    if (event == nullptr)
        return true;
    // Points are measured in zoomed pixels: until a draw fitted the zoom (or with an edit area of
    // no size) nothing can be placed.
    bool can_edit = shape != nullptr && zoom > 0.0f;
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
        if (event->pointer.index != 0)
            return true;
        if (!IsInEditArea(event))
            return false;
        draggedPoint = nullptr;
        if (can_edit)
            OnButtonDown(ToShapePixels(event));
        return true;
    case KV_EVENT_POINTER_MOVE:
        if (!IsInEditArea(event) || !can_edit)
            return true;
        if (draggedPoint != nullptr)
            *draggedPoint = SnapToPixel(ToShapePixels(event));
        else if (kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT) && shape->kind == SHAPE_CIRCLE)
            shape->radius = (float)(int)ToShapePixels(event).Length();
        return true;
    case KV_EVENT_BUTTON_UP:
        if (!IsInEditArea(event))
            return true;
        if (draggedPoint != nullptr && can_edit)
            *draggedPoint = SnapToPixel(ToShapePixels(event));
        draggedPoint = nullptr;
        return true;
    case KV_EVENT_KEY_DOWN:
        if (event->key_code == KV_KEY_BACKSPACE && shape != nullptr && shape->vertexCount > 0) {
            shape->vertexCount--;
            if (draggedPoint == shape->vertices + shape->vertexCount)
                draggedPoint = nullptr;
        }
        return true;
    default:
        return true;
    }
}

void ScreenObjectLab::OnButtonDown(const Vector2 &point) {
    float reach = kHitPixels / zoom;
    if (shape->kind == SHAPE_CIRCLE) {
        if ((point - shape->circleOffset).Length() <= reach)
            draggedPoint = &shape->circleOffset;
        return;
    }
    if (shape->kind != SHAPE_POLYGON && shape->kind != SHAPE_CHAIN)
        return;
    for (int i = 0; i < shape->vertexCount; i++) {
        if ((point - shape->vertices[i]).Length() <= reach) {
            draggedPoint = &shape->vertices[i];
            return;
        }
    }
    int most = shape->kind == SHAPE_POLYGON ? kMaxPolygonPoints : kMaxChainPoints;
    if (shape->vertexCount < most)
        AppendPoint(SnapToPixel(point));
}

void ScreenObjectLab::AppendPoint(const Vector2 &point) {
    int count = shape->vertexCount;
    // The list was made for the points the file had (at least 8); a longer one is made before a
    // point goes past that.
    if (shape->vertices == nullptr || count >= kLoadedRoom) {
        Vector2 *grown = new Vector2[std::max(kLoadedRoom, count + 1)];
        for (int i = 0; i < count; i++)
            grown[i] = shape->vertices[i];
        delete[] shape->vertices;
        shape->vertices = grown;
    }
    shape->vertices[count] = point;
    shape->vertexCount = count + 1;
    draggedPoint = &shape->vertices[count];
}

void ScreenObjectLab::DrawShape() {
    UIComp *center = GetComp("GridCenter");
    gridCenter = g_ScreenManager.GetCompPosition(center);
    kv->SetAlpha(trans);
    if (shape == nullptr || shape->bitmap == nullptr)
        return;
    UIComp *area = GetComp("EditArea");
    float bitmap_width = (float)shape->bitmap->width + kFitMargin;
    float bitmap_height = (float)shape->bitmap->height + kFitMargin;
    zoom = area != nullptr
               ? std::min(area->GetWidth() / bitmap_width, area->GetHeight() / bitmap_height)
               : 0.0f;
    if (!(zoom > 0.0f) || !std::isfinite(zoom)) {
        zoom = 0.0f;
        return;
    }

    kv->SetPixelFilter((KvPixelFilter)0);
    kv->DrawBitmapRS(shape->bitmap, gridCenter.x, gridCenter.y, 0.0f, zoom);
    kv->SetPixelFilter((KvPixelFilter)1);

    if (shape->kind == SHAPE_CIRCLE) {
        Vector2 c = gridCenter + shape->circleOffset * zoom;
        KV_DrawCircle(c.x, c.y, shape->radius * zoom, 1.0f);
        KV_DrawRectOutline(c.x - 4.0f, c.y - 4.0f, 7.0f, 7.0f);
    } else if (shape->kind == SHAPE_POLYGON || shape->kind == SHAPE_CHAIN) {
        DrawOutlinePoints(shape->kind == SHAPE_POLYGON);
    }
}

void ScreenObjectLab::DrawOutlinePoints(bool closed) {
    int n = shape->vertexCount;
    int edges = closed ? n : n - 1;
    for (int i = 0; i < edges; i++) {
        Vector2 a = gridCenter + shape->vertices[i] * zoom;
        Vector2 b = gridCenter + shape->vertices[(i + 1) % n] * zoom;
        kv->DrawLine(a.x, a.y, b.x, b.y);
        // Which side is outside; two points in one place have no side.
        Vector2 normal(-(b.y - a.y), b.x - a.x);
        float length = normal.Length();
        if (length > 0.0f) {
            Vector2 mid = (a + b) * 0.5f;
            Vector2 tip = mid + normal * (kTickLength / length);
            kv->DrawLine(mid.x, mid.y, tip.x, tip.y);
        }
        KV_DrawRectOutline(a.x - 4.0f, a.y - 4.0f, 7.0f, 7.0f);
    }
}
