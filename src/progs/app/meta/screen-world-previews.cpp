/*
 * Builds one WorldPreview per world file on entry, then draws them as a grid and reads taps in the
 * same pass. The mouse is polled rather than received as events, so a tap is pieced together over
 * several frames from press_pending_ and press_position_. The selection is kept as indices into
 * previews_, which "Play" and "Swap" check against the current count before use. The screen owns
 * the previews through raw pointers, and ClearPreviews frees them both on a new entry and on
 * Unload.
 */
#include "meta/screen-world-previews.h"

#include <cmath>

#include "components/ui-comp-touchgrid.h"
#include "draw.h"
#include "game/level-start.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "physics/world-preview.h"
#include "screens/screen-manager.h"

ScreenWorldPreviews g_ScreenWorldPreviews;

namespace {

const char kWorldFolder[] = "worlds/";
// A cell of the grid and its thumbnail, in units of the "Previews" scale.
const float kCellWidth = 180.0f;
const float kCellHeight = 130.0f;
const float kThumbWidth = 128.0f;
const float kThumbHeight = 72.0f;
// The thumbnail moves up by this much and the label moves down by the same, which opens a gap
// between them.
const float kThumbRaise = 12.0f;
const float kLabelScale = 0.45f;
const float kFrameInset = 5.0f;
// A tap moves less than this many pixels between its press and its release.
const float kTapReach = 5.0f;
const int kRowsPerPage = 3;

} // namespace

ScreenWorldPreviews::ScreenWorldPreviews()
    : press_pending_(false), press_position_(0.0f, 0.0f), origin_(0.0f, 0.0f), selected_(0),
      previous_(0) {
    SetName("WorldPreviews");
}

// The thumbnails hold bitmaps of the core, which is gone by the time globals are destroyed:
// they are let go in Unload.
ScreenWorldPreviews::~ScreenWorldPreviews() {}

void ScreenWorldPreviews::Unload() { ClearPreviews(); }

bool ScreenWorldPreviews::Load() {
    LoadUI("ui/world-previews.lua");
    origin_ = g_ScreenManager.GetCompPosition(GetComp("Previews"));
    previous_ = selected_ = 0;
    return true;
}

// The array holds plain pointers, so each object has to be deleted before Clear drops them.
void ScreenWorldPreviews::ClearPreviews() {
    for (int i = 0; i < previews_.Count(); i++)
        delete previews_[i];
    previews_.Clear();
}

void ScreenWorldPreviews::OnEnter() {
    // Without this a second entry would append the same files again behind the old previews.
    ClearPreviews();
    KvFileList files = {};
    if (kv->FindFiles(&files, kWorldFolder, "*.xml", false)) {
        for (int i = 0; i < files.count; i++) {
            WorldPreview *preview = new WorldPreview();
            preview->Load(files.names[i]);
            previews_.Add(preview);
        }
        // The list is freed only when the search succeeded; the previews are loaded from its names
        // before that.
        kv->FreeFileList(&files);
    }
    // A press left over from an earlier visit must not complete as a tap on the new grid.
    press_pending_ = false;
}

void ScreenWorldPreviews::Draw(float) {
    // Read again each frame so that the cells follow the component when it moves.
    origin_ = g_ScreenManager.GetCompPosition(GetComp("Previews"));
    DrawComps();
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    DrawPreviews();
}

void ScreenWorldPreviews::SelectPreview(int index) {
    // Tapping the selected cell again must not overwrite previous_. After selecting 2 and then 5,
    // another tap on 5 still leaves 2 as the partner for "Swap".
    if (index == selected_)
        return;
    previous_ = selected_;
    selected_ = index;
}

void ScreenWorldPreviews::DrawPreviews() {
    UICompTouchGrid *grid = GetComp<UICompTouchGrid>("TG_Previews");
    if (grid == nullptr)
        return;
    UIComp *frame = GetComp("Previews");
    float s = frame != nullptr ? frame->GetDynamicScale() : 1.0f;
    Vector2 corner = grid->GetAlignedPosition();
    // Pushed: each thumbnail clips itself inside it.
    kv->PushScissorRectangle((int)corner.x, (int)corner.y, (int)grid->GetWidth(),
                             (int)grid->GetHeight());
    kv->SetTextTransform(kLabelScale * s, kLabelScale * s, 0.0f);

    Vector2 pointer = g_ScreenManager.GetMousePosition();
    bool button_down = kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT) != 0;
    float grid_top = corner.y;
    float grid_bottom = corner.y + grid->GetHeight();
    Vector2 half_cell(0.5f * kCellWidth * s, 0.5f * kCellHeight * s);
    int column = 0, row = 0;
    for (int k = 0; k < previews_.Count(); k++) {
        // m is the centre of the cell: at scale 1 a cell reaches 90 to either side of it and 65 up
        // and down.
        Vector2 m = origin_ + Vector2(kCellWidth * s * (float)column, kCellHeight * s * (float)row);
        // Cells scrolled out of the grid skip their drawing. The label sits at m.y + 48 at scale
        // 1, so the allowance of 72 at the top edge keeps it drawn while the cell scrolls away.
        if (m.y + kThumbHeight * s > grid_top && grid_bottom > m.y - 0.5f * kThumbHeight * s) {
            previews_[k]->Draw(m + Vector2(0.0f, -kThumbRaise * s), kThumbWidth * s,
                               kThumbHeight * s);
            const char *name = previews_[k]->GetWorldFile().CStr();
            if (KV_StrStartsWith(name, kWorldFolder))
                name += sizeof(kWorldFolder) - 1;
            kv->DrawText(g_ScreenManager.GetDefaultFont(), m.x,
                         m.y + 0.5f * kThumbHeight * s + kThumbRaise * s, "%s", name ? name : "");
        }
        Vector2 low = m - half_cell, high = m + half_cell;
        bool over = pointer.x >= low.x && pointer.x <= high.x && pointer.y >= low.y &&
                    pointer.y <= high.y;
        if (k == selected_)
            KV_DrawRectOutline(low.x + kFrameInset, low.y + kFrameInset,
                               kCellWidth * s - 2.0f * kFrameInset,
                               kCellHeight * s - 2.0f * kFrameInset);
        // The first cell visited while the button is down records the press, wherever the pointer
        // is; later cells and frames keep that first position.
        if (button_down && !press_pending_) {
            press_pending_ = true;
            press_position_ = pointer;
        }
        // The button being up with a press still pending marks the release. It counts only outside
        // edit mode, with the grid settled and this screen on top. Neighbouring cells share an
        // edge, and clearing press_pending_ lets only the first of them take the release.
        if (!g_ScreenManager.IsEditModeActive() && over && grid->IsSettled() && press_pending_ &&
            !button_down && g_ScreenManager.PeekScreen(0) == this) {
            press_pending_ = false;
            // Separates a tap from a drag: a move of 3 by 4 pixels has length 5 and no longer
            // selects.
            if ((pointer - press_position_).Length() < kTapReach)
                SelectPreview(k);
        }
        if (++column == kColumns) {
            column = 0;
            row++;
        }
    }
    // Pages of three rows; a full last row counts as one more.
    grid->SetVerticalPages(row / kRowsPerPage + 1);
    // The text scale and the clip rectangle are shared drawing state, so both are undone here; the
    // early return above happens before either is set.
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->PopScissorRectangle();
}

bool ScreenWorldPreviews::OnCompClicked(UIComp *comp, int) {
    const char *name = comp != nullptr ? comp->GetName() : nullptr;
    // The indices outlive a rescan, so after files have gone the selection may point past the end
    // of the list.
    bool has_selected = selected_ >= 0 && selected_ < previews_.Count();
    if (KV_StrEqual(name, "Play") && has_selected) {
        // This copy must live until StartLevel is called, because the request is given only a
        // pointer to its characters.
        OwnedString level = previews_[selected_]->GetWorldFile();
        LevelStartRequest request;
        request.level = level.CStr();
        request.set = "Previews";
        request.tags = "EXTRA_LEVEL_SET";
        request.timeline = &kSingleLevels;
        StartLevel(request);
    } else if (KV_StrEqual(name, "Swap") && has_selected && selected_ != previous_ &&
               previous_ >= 0 && previous_ < previews_.Count()) {
        // The thumbnails change places; each place keeps the name shown there.
        WorldPreview *a = previews_[selected_];
        WorldPreview *b = previews_[previous_];
        // Copied first, since the next line overwrites the name in a. With "x" at the selected
        // place and "y" at the previous one, the selected place ends up with the other thumbnail
        // but is still named "x", so "Play" there starts the same file.
        OwnedString a_file = a->GetWorldFile();
        a->SetWorldFile(b->GetWorldFile().CStr());
        b->SetWorldFile(a_file.CStr());
        previews_[selected_] = b;
        previews_[previous_] = a;
    }
    return true;
}
