/*
 * Shows the actor shapes as a scrolling row of cells and hands the chosen one to the editor.
 * Drawing, measuring the row and hit testing all walk the shapes through ForEachPassingShape and
 * place cells with GetCellCenter, so what is seen and what is hit agree. Filters are read anew on
 * each walk, so a changed check box needs no refresh. Moving the pointer over a cell already
 * selects its shape in the editor; releasing a tap on a cell closes the palette. OnEnter must run
 * first, because it looks up the strip that drawing and scrolling depend on.
 */
#include "editors/screen-world-lab-object-selector.h"

#include <cmath>

#include "bitmap.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-touchfield.h"
#include "components/ui-comp.h"
#include "draw.h"
#include "editors/editor-drawing.h"
#include "editors/screen-world-lab.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "physics/actor-shape.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"

namespace {

const char kUIFile[] = "ui/labs/world-lab-object-selector.lua";
const char kFilterPrefix[] = "FILTER_";
// Widest and highest a shape is shown in its cell (screen pixels at the row's scale 1): a post
// or a terrain stays inside its cell.
const float kShownSize = 60.0f;

} // namespace

ScreenWorldLabObjectSelector::ScreenWorldLabObjectSelector(ScreenWorldLab *editor)
    : ScreenWorldLabPanel(editor, "WorldLabObjectSelector", kUIFile), strip_(nullptr),
      down_point_(0.0f, 0.0f), cell_size_(kCellSize) {}

void ScreenWorldLabObjectSelector::OnEnter() {
    strip_ = GetComp<UICompTouchField>("TF");
    cell_size_ = kCellSize;
    // Switches the editor to placing, since in ModeEdit a click would pick an actor instead of
    // placing the chosen shape.
    editor_->SetMode(ScreenWorldLab::ModeCreate);
}

void ScreenWorldLabObjectSelector::Draw(float dt) {
    ScreenWorldLabPanel::Draw(dt);
    DrawPalette();
    ResetEditorDrawing();
}

bool ScreenWorldLabObjectSelector::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    if (comp != nullptr && KV_StrStartsWith(comp->GetName(), kFilterPrefix) &&
        comp->GetType() == UICOMP_CHECKBOX) {
        UICompCheckbox *filter = static_cast<UICompCheckbox *>(comp);
        // The box's value is flipped here; PassesFilter reads it as 0 for hidden and anything else
        // for shown.
        filter->SetValue(filter->GetValue() == 0 ? 1 : 0);
    }
    return true;
}

// A category "POST" is looked up as the box "FILTER_POST". A category without a box, or with a
// component of another type by that name, passes, as there would be no way to switch it back on.
bool ScreenWorldLabObjectSelector::PassesFilter(const ActorShape *shape) {
    if (shape == nullptr)
        return false;
    if (shape->GetSettings().category.IsEmpty())
        return true;
    OwnedString name =
        OwnedString::Format("%s%s", kFilterPrefix, shape->GetSettings().category.CStr());
    UIComp *filter = GetComp(name.CStr());
    return filter == nullptr || filter->GetType() != UICOMP_CHECKBOX ||
           static_cast<UICompCheckbox *>(filter)->GetValue() != 0;
}

// k counts the passing shapes and gives the cell, i counts the files and is what SelectShape
// expects. With four files of which file 1 is filtered out, the visits are (k 0, i 0), (1, 2) and
// (2, 3).
template <class Visit> void ScreenWorldLabObjectSelector::ForEachPassingShape(Visit visit) {
    int k = 0;
    for (int i = 0; i < g_ShapeCache.GetActorFileCount(); i++) {
        ActorShape *shape = g_ShapeCache.GetShape(g_ShapeCache.GetActorFileName(i).CStr());
        if (!PassesFilter(shape))
            continue;
        if (!visit(shape, k, i))
            return;
        k++;
    }
}

Vector2 ScreenWorldLabObjectSelector::GetCellCenter(int k) {
    if (strip_ == nullptr)
        return Vector2((float)k * cell_size_, 0.0f);
    // Cell 3 with the row scrolled by 100 pixels lies at 3 * 64 - 100 = 92, measured from the
    // strip's own position.
    return Vector2((float)k * cell_size_ - strip_->GetValueX(), 0.0f) + strip_->GetStaticPosition();
}

float ScreenWorldLabObjectSelector::GetContentWidth() {
    int passing = 0;
    ForEachPassingShape([&passing](ActorShape *, int, int) {
        passing++;
        return true;
    });
    return (float)passing * cell_size_;
}

bool ScreenWorldLabObjectSelector::PickShapeAt(const Vector2 &point) {
    float half = cell_size_ / 2.0f;
    bool hit = false;
    ForEachPassingShape([&](ActorShape *, int k, int file_index) {
        Vector2 c = GetCellCenter(k);
        // Strict comparisons: a point exactly on the border between two cells belongs to neither.
        if (std::fabs(point.x - c.x) < half && std::fabs(point.y - c.y) < half) {
            editor_->SelectShape(file_index);
            hit = true;
        }
        return !hit;
    });
    return hit;
}

bool ScreenWorldLabObjectSelector::OnInputEvent(KvEvent *event) {
    // Input is ignored once the panel is leaving, so a second tap or SPACE during the fade does
    // not pop it again.
    if (event == nullptr || IsLeaving())
        return true;
    Vector2 point((float)event->pointer.x, (float)event->pointer.y);
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
        if (event->pointer.index == 0)
            down_point_ = point;
        break;
    case KV_EVENT_POINTER_MOVE:
        PickShapeAt(point);
        break;
    case KV_EVENT_BUTTON_UP:
        // The distance runs from the press to the release: 3 pixels across and 2 down are about
        // 3.6, a tap, while 5 across is a drag. A tap that hits no cell leaves the palette open.
        if ((point - down_point_).Length() < kTapDistance && PickShapeAt(point))
            g_ScreenManager.PopScreen(this, true);
        break;
    case KV_EVENT_KEY_DOWN:
        if (event->key_code == KV_KEY_SPACE)
            g_ScreenManager.PopScreen(this, true);
        break;
    default:
        break;
    }
    return true;
}

void ScreenWorldLabObjectSelector::DrawPalette() {
    if (strip_ == nullptr)
        return;
    // Set on each draw because a filter click changes the number of cells: 10 passing shapes of 64
    // pixels make a row of 640.
    strip_->SetContentWidth(GetContentWidth());
    strip_->UpdateSize();

    float strip_alpha = strip_->GetStaticAlpha();
    Vector2 corner = strip_->GetAlignedPosition();
    // Opaque once the panel is in: the level's pieces under the row would pass for its shapes.
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(strip_alpha);
    kv->DrawRect(corner.x, corner.y, (float)GetScreenSize().width, strip_->GetHeight());

    kv->SetAlpha(strip_alpha);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    const ActorShape *placing = editor_->GetPlacingShape();
    // At most its own size, and never past the box "Preview" marks out above the row.
    if (placing != nullptr && placing->GetBitmap() != nullptr)
        DrawBitmapInComp(placing->GetBitmap(), GetComp("Preview"), 1.0f);
    float strip_scale = strip_->GetScale();
    ForEachPassingShape([&](ActorShape *shape, int k, int) {
        KvBitmap *bitmap = shape->GetBitmap();
        // A shape without a bitmap keeps its empty cell, so the cells after it stay where
        // PickShapeAt looks for them. Returning true goes on with the walk.
        if (bitmap == nullptr)
            return true;
        Vector2 c = GetCellCenter(k);
        float fit =
            KV_FitScale((float)bitmap->width, (float)bitmap->height, kShownSize, kShownSize);
        kv->SetBitmapFrame(bitmap, 0);
        kv->DrawBitmapRS(bitmap, c.x, c.y, 0.0f, fit * strip_scale);
        if (shape == placing)
            KV_DrawRectOutline(c.x - cell_size_ / 2.0f, c.y - cell_size_ / 2.0f, cell_size_,
                               cell_size_);
        return true;
    });
}
