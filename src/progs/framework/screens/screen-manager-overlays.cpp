// The screen manager's developer overlays: the frame and size name of a virtual screen smaller
// than the display, the changing background behind the screens, the resize drag of the
// resolution menu, and what the UI edit mode shows over the top screen (component frames, the
// centre cross, the measuring line, the help panel and the isolated component). Developer mode
// only; frame thread.
#include <math.h>
#include <stdio.h>

#include "bitmap.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-marker.h"
#include "components/ui-comp.h"
#include "draw.h"
#include "font.h"
#include "korva-names.h"
#include "managers/held-resources.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-comp-selector.h"
#include "screens/ui-set.h"

namespace {

// Draws the developer's aids around and over the virtual screen and tracks two mouse gestures,
// measuring and resizing. The two update methods turn the held button and the mouse position into
// state: the measuring flag with its anchor, and the set of dragged edges, which feeds
// SetScreenSize. Drawing is split into two passes: the under-pointer pass draws component frames
// and then the virtual screen's border, and the over-pointer pass adds the cross, overlay screens,
// measurements and help. Both read the shared size and origin in size_ and compare them with the
// display's own size. The drawing helpers set renderer colour and alpha directly, so each step
// depends on what the one before it left set.
const char kConsoleFont[] = "core/console.mft";
const int kFrameWidth = 7;
// Width in pixels of the grab zone lying outside each side of the virtual screen.
const int kResizeBand = 20;
const int kBackgroundPhaseMs = 750;
const int kKeyF1 = 112, kKeyF2 = 113, kKeyF3 = 114, kKeyF4 = 115;
const char kNotLocalizedIcon[] = "core/icon-not-localized.png";
const int kNotLocalizedFlashMs = 400;
// Odd on purpose of the arithmetic: with the offset of 4 used when drawing, a handle at corner 100
// covers pixels 96 to 104, with the corner in the middle.
const int kHandleSize = 9;

// Bit flags, because a corner is two edges at once: top left is 4 | 1 = 5.
enum ResizeEdge { EDGE_LEFT = 1, EDGE_RIGHT = 2, EDGE_TOP = 4, EDGE_BOTTOM = 8 };

// An entry must have longer >= shorter, since the lookup sorts the sides before comparing and
// would never match a reversed pair.
struct SizeName {
    int longer, shorter;
    const char *name;
};

// Well-known display sizes, looked up with the longer side first so that portrait screens get
// the same name.
const SizeName kSizeNames[] = {
    {320, 240, "QVGA: Android 1.x"},
    {640, 480, "VGA"},
    {800, 480, "WVGA: Samsung bada Wave, Nokia N900, Android 2.x"},
    {720, 480, "DVD NTSC"},
    {1280, 720, "720p"},
    {1920, 1080, "1080p"},
    {400, 320, "Palm Pixi/+, HP Veer"},
    {480, 272, "Sony PSP"},
    {960, 544, "Sony PS Vita"},
    {480, 320, "HVGA: iPhone 3G/S"},
    {854, 480, "WVGA: Android 2.x, Motorola Droid/Milestone"},
    {640, 360, "Nokia N8"},
    {960, 640, "iPhone 4 (Retina)"},
    {1136, 640, "iPhone 5 (Retina)"},
    {1024, 768, "iPad, PC/Mac default"},
    {2048, 1536, "iPad (Retina)"},
};

// Display text only: editing a row changes the help panel, not what a key does.
struct HelpRow {
    const char *key, *text;
};

const HelpRow kHelpRows[] = {
    {"Ctrl+LMB", "Hold down to move component under cursor."},
    {"Alt+Ctrl+LMB", "Hold down to move current selected component."},
    {"Tab", "Select next component. Shift+Tab selects the previous one."},
    {"Z/z", "Move component back/forth in Z order."},
    {"NumPad", "Align comp. (eg. 7 is topleft, 8 is top, 5 is center and so on. Try it.)"},
    {"L", "Load/Reload ui file."},
    {"S", "Save ui file."},
    {"K", "Localize comp on/off (affects components with text)"},
    {"J", "Toggle cache mode between preload and cache on enter/leave (BE CAREFUL WITH THIS!)"},
    {"C", "Clone selected comp"},
    {"Del", "Delete selected comp"},
    {"E", "Edit component Text (if applicaple)"},
    {"N", "Edit component Name"},
    {"P", "Edit component Parent"},
    {"I", "Edit component Inherit value"},
    {"B", "Browse for component bitmap image. (For Labels)"},
    {"F", "Browse for component font. (if applicaple)"},
    {"A", "Add new component at mouse cursor."},
    {"W", "Isolate selected component for editing."},
    {"O", "Open screen browser. When in browser, exit edit mode and use a/z to browse."},
};

// Matches exact sizes only. 480 x 800 is sorted to 800 and 480 and finds the WVGA entry; a size
// not in the table, such as 801 x 480, gives an empty string, never null, so the result can go
// straight to "%s".
const char *SizeNameOf(int width, int height) {
    int longer = width > height ? width : height;
    int shorter = width > height ? height : width;
    for (const SizeName &size : kSizeNames)
        if (size.longer == longer && size.shorter == shorter)
            return size.name;
    return "";
}

// Corners are tested before single sides, because a corner also has a side's bit set and would
// otherwise get the straight arrow. No edges gives null, which tells the caller to leave the
// cursor alone.
const char *CursorShapeOf(int edges) {
    bool top = edges & EDGE_TOP, bottom = edges & EDGE_BOTTOM;
    bool left = edges & EDGE_LEFT, right = edges & EDGE_RIGHT;
    if ((top && left) || (bottom && right))
        return "SIZENWSE";
    if ((top && right) || (bottom && left))
        return "SIZENESW";
    if (top || bottom)
        return "SIZENS";
    if (left || right)
        return "SIZEWE";
    return nullptr;
}

// A font that is not available counts as spacing 0, so callers need no null check of their own.
int LineSpacing(const KvFont *font) { return font ? font->line_spacing : 0; }

// The bitmap a component shows, for the F3 label; null for kinds without one.
const KvBitmap *ShownBitmap(const UIComp *comp) {
    if (comp->GetType() == UICOMP_BUTTON)
        return static_cast<const UICompButton *>(comp)->GetIdleBitmap();
    if (comp->GetType() == UICOMP_IMAGE)
        return static_cast<const UICompImage *>(comp)->GetBitmap();
    return nullptr;
}

} // namespace

// Shift is needed only to begin: once measuring, the anchor stays fixed and only releasing the
// button ends it. Pressing Shift while the button is already down also begins a measurement.
void ScreenManager::UpdateMeasuring() {
    bool button = Held(KV_KEY_MOUSE_BUTTON_LEFT);
    if (measuring_) {
        if (!button)
            measuring_ = false;
    } else if (button && Held(KV_KEY_SHIFT)) {
        measuring_ = true;
        measure_anchor_ = mouse_position_;
    }
}

// Finds which bands the pointer is over, then advances the drag by comparing the button with its
// state at the previous call. It therefore has to run regularly while resizing is possible, or the
// moment of the press is missed. The edges chosen at the press stay in force until release, even
// when the pointer leaves the band.
void ScreenManager::UpdateResizeMode() {
    float mx = mouse_position_.x, my = mouse_position_.y;
    float ox = size_.origin.x, oy = size_.origin.y;
    float w = (float)size_.width, h = (float)size_.height;
    int found = 0;
    // The range along each side reaches into the neighbouring bands, so corners set two bits. With
    // the screen's origin at (100, 60), a pointer at (90, 50) is within 20 of both the left and
    // the top side and gives EDGE_LEFT | EDGE_TOP.
    if (oy - kResizeBand < my && my <= oy + h + kResizeBand) {
        if (ox - kResizeBand <= mx && mx < ox)
            found |= EDGE_LEFT;
        if (ox + w <= mx && mx < ox + w + kResizeBand)
            found |= EDGE_RIGHT;
    }
    if (ox - kResizeBand < mx && mx <= ox + w + kResizeBand) {
        if (oy - kResizeBand <= my && my < oy)
            found |= EDGE_TOP;
        if (oy + h <= my && my < oy + h + kResizeBand)
            found |= EDGE_BOTTOM;
    }

    // A drag starts only with a press on a band; moving onto one with the button held starts
    // nothing.
    bool button = Held(KV_KEY_MOUSE_BUTTON_LEFT);
    if (!button) {
        resize_edges_ = 0;
    } else if (!resize_button_was_down_) {
        resize_edges_ = found;
        resize_last_mouse_ = mouse_position_;
    } else if (resize_edges_) {
        Vector2 moved = mouse_position_ - resize_last_mouse_;
        // Moved on at each call, so every step adds only the latest movement to a size that
        // already contains the earlier ones.
        resize_last_mouse_ = mouse_position_;
        // A centred screen shares any growth between two opposite sides, so the size must change
        // by twice the movement for the dragged edge to keep up with the pointer.
        if (size_.centered)
            moved *= 2.0f;
        // An axis with no grabbed edge is zeroed, so that dragging a side changes one dimension
        // only.
        if (!(resize_edges_ & (EDGE_LEFT | EDGE_RIGHT)))
            moved.x = 0.0f;
        if (!(resize_edges_ & (EDGE_TOP | EDGE_BOTTOM)))
            moved.y = 0.0f;
        // Moving left or up on these edges enlarges the screen, so the sign is turned. Dragging
        // the left edge of a centred screen 5 pixels left gives -5, doubled to -10, turned to +10
        // in width.
        if (resize_edges_ & EDGE_LEFT)
            moved.x = -moved.x;
        if (resize_edges_ & EDGE_TOP)
            moved.y = -moved.y;
        if (moved.x != 0.0f || moved.y != 0.0f)
            SetScreenSize(size_.width + (int)moved.x, size_.height + (int)moved.y);
    }
    // Stored last, since the branches above need the previous call's value to tell a fresh press
    // from a held button.
    resize_button_was_down_ = button;

    // A running drag decides the shape before the pointer's place does, so the cursor does not
    // flicker when the pointer outruns the edge.
    const char *shape = CursorShapeOf(resize_edges_ ? resize_edges_ : found);
    if (shape)
        cursor_shape_ = shape;
}

// Cycles red, green and blue by the clock, so areas that no screen paints stand out. At 1600 ms,
// 1600 / 750 = 2 selects blue; the cycle repeats every 2250 ms. A virtual screen smaller than the
// display is filled as a rectangle, leaving the surroundings untouched.
void ScreenManager::DrawDeveloperBackground() {
    static const float kColours[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    const float *c = kColours[(kv->GetTime() / kBackgroundPhaseMs) % 3];
    const KvVideoParams &display = ProgramRecord()->parms;
    if (display.width == size_.width && display.height == size_.height) {
        kv->ClearScreen(c[0], c[1], c[2]);
        return;
    }
    kv->SetAlpha(1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetColor(c[0], c[1], c[2]);
    kv->DrawRect(size_.origin.x, size_.origin.y, (float)size_.width, (float)size_.height);
    // Later drawing is tinted by the current colour, so it goes back to white.
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

// Draws one component's frame, handles, pivot and markers, plus the details asked for by holding
// F2 (name), F3 (bitmap name) or F4 (line to the parent). Highlighting wins over selection for the
// colour, but the corner handles depend on selection alone.
void ScreenManager::DrawCompEditFrame(UIComp *comp, bool selected) {
    SelectionFrame frame;
    frame.SetFromComp(comp);
    bool highlighted = comp == highlighted_comp_;
    float r = 0.4f, g = 0.6f, b = 0.4f;
    if (highlighted)
        r = 1.0f, g = 0.65f, b = 0.0f;
    else if (selected)
        r = 0.0f, g = 1.0f, b = 0.0f;
    kv->SetColor(r, g, b);
    // The chosen one also shows at the component's own depth, so a turned or raised component
    // is seen where it really is.
    if (highlighted || selected) {
        kv->SetDepth(comp->GetDepth());
        frame.Draw(false);
        // Back to the common overlay depth before the second pass of the frame, or the handles and
        // labels would be drawn at the component's depth.
        kv->SetDepth(0.3f * size_.min_side);
    }
    frame.Draw(highlighted);

    if (selected) {
        int under_mouse = frame.GetCornerAt(mouse_position_.x, mouse_position_.y);
        for (int i = 0; i < 4; i++) {
            if (i == under_mouse)
                kv->SetColor(0.5f, 0.9f, 0.5f);
            else
                kv->SetColor(0.9f, 0.9f, 0.5f);
            KV_DrawRectOutline((float)((int)frame.corners[i].x - 4),
                               (float)((int)frame.corners[i].y - 4), (float)kHandleSize,
                               (float)kHandleSize);
        }
        // The handles changed the colour; the pivot square below must have the frame's colour
        // again.
        kv->SetColor(r, g, b);
    }
    Vector2 pivot = comp->GetStaticPosition();
    kv->DrawRect(pivot.x - 1.5f, pivot.y - 1.5f, 3.0f, 3.0f);

    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    Vector2 place = comp->GetAlignedPosition();
    if (!comp->IsLocalized()) {
        KvBitmap *icon = g_HeldResources.Bitmap(kNotLocalizedIcon);
        // Alternates every 400 ms between faint and solid: clock values 0 to 399 give 0.15, 400 to
        // 799 give 1.
        kv->SetAlpha((draw_ms_clock_ / kNotLocalizedFlashMs) % 2 == 0 ? 0.15f : 1.0f);
        if (icon)
            kv->DrawBitmap(icon, place.x, place.y);
        kv->SetAlpha(1.0f);
    }
    if (Held(kKeyF2))
        DrawLabel((int)place.x, (int)place.y, comp->GetName() ? comp->GetName() : "", 0);
    const KvBitmap *shown = ShownBitmap(comp);
    if (Held(kKeyF3) && shown && shown->name)
        DrawLabel((int)place.x, (int)place.y, shown->name, 0);
    if (Held(kKeyF4) && comp->GetParent()) {
        Vector2 to = comp->GetParent()->GetStaticPosition();
        kv->SetColor(0.0f, 1.0f, 0.0f);
        kv->SetAlpha(0.25f);
        kv->DrawLine(pivot.x, pivot.y, to.x, to.y);
        kv->SetColor(1.0f, 1.0f, 1.0f);
        kv->SetAlpha(1.0f);
    }
}

// Draws a white border just outside the virtual screen, covers the rest of the display in black
// and writes the size below the border.
void ScreenManager::DrawVirtualScreenFrame() {
    const KvVideoParams &display = ProgramRecord()->parms;
    float ox = size_.origin.x, oy = size_.origin.y;
    float w = (float)size_.width, h = (float)size_.height;
    float f = (float)kFrameWidth;
    float dw = (float)display.width, dh = (float)display.height;
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    // The four strips meet without overlapping: the top one owns the top right corner, the left
    // one both left corners and the right one the bottom right.
    kv->DrawRect(ox, oy - f, w + f, f);
    kv->DrawRect(ox - f, oy - f, f, h + 2 * f);
    kv->DrawRect(ox + w, oy, f, h + f);
    kv->DrawRect(ox, oy + h, w, f);
    kv->SetColor(0.0f, 0.0f, 0.0f);
    // In edit mode the cover is translucent, so components lying outside the virtual screen can
    // still be seen.
    kv->SetAlpha(edit_mode_ ? 0.75f : 1.0f);
    // These rectangles do not overlap either, which matters at alpha 0.75, where a doubled area
    // would be darker. Their far sides may run past the display, where nothing shows.
    kv->DrawRect(0.0f, 0.0f, dw, oy - f);
    kv->DrawRect(0.0f, oy - f, ox - f, dh);
    kv->DrawRect(ox + w + f, oy - f, dw, dh);
    kv->DrawRect(ox - f, oy + h + f, w + 2 * f, dh);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    kv->SetTextAlign(0);
    kv->DrawText(g_HeldResources.Font(kConsoleFont), ox + 3.0f, oy + h + 10.0f, "%d x %d (%s)",
                 size_.width, size_.height, SizeNameOf(size_.width, size_.height));
}

// Draws text in a dark outlined box. The flags say which part of the text (x, y) refers to, with
// left and top as the default: a text 100 wide, centred at x = 400, starts at 350 and its box at
// 348 with width 104. It leaves colour white and alpha 1, which callers rely on.
void ScreenManager::DrawLabel(int x, int y, const char *text, int flags) {
    KvFont *font = g_HeldResources.Font(kConsoleFont);
    kv->SetTextAlign(0);
    int width = (int)kv->GetTextWidth(font, "%s", text);
    int height = font ? font->height : 0;
    if (flags & KV_ALIGN_RIGHT)
        x -= width;
    if (flags & KV_ALIGN_BOTTOM)
        y -= height;
    if (flags & KV_ALIGN_HCENTER)
        x -= width / 2;
    if (flags & KV_ALIGN_VCENTER)
        y -= height / 2;
    float bx = (float)(x - 2), by = (float)(y - 2);
    float bw = (float)(width + 4), bh = (float)(height + 4);
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(0.75f);
    kv->DrawRect(bx, by, bw, bh);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    KV_DrawRectOutline(bx, by, bw, bh);
    // The text goes through "%s" because component and file names may contain percent signs.
    kv->DrawText(font, (float)(x + 1), (float)(y + 3), "%s", text);
}

// Component frames come first, so the border and the dark cover lie over the parts of them outside
// the virtual screen.
void ScreenManager::DrawOverlaysUnderPointer() {
    const KvVideoParams &display = ProgramRecord()->parms;
    if (edit_mode_ && stack_.Count() > 0) {
        UISet *set = PeekScreen(0)->GetUISet();
        for (int i = 0; set && i < set->GetNumComps(); i++)
            DrawCompEditFrame(set->GetComps()[i], set->GetComps()[i] == selected_comp_);
    }
    // An equal size normally needs no border, but the resolution menu shows it anyway.
    if (display.developer_mode &&
        (display.width != size_.width || display.height != size_.height || resolution_menu_))
        DrawVirtualScreenFrame();
}

// Also advances the overlay screens by dt, so it must run once per frame. An isolated component
// ends the pass early: until isolation is over, overlay screens are neither updated nor drawn, and
// measuring and help stay hidden.
void ScreenManager::DrawOverlaysOverPointer(float dt) {
    const KvVideoParams &display = ProgramRecord()->parms;
    float ox = size_.origin.x, oy = size_.origin.y;
    float w = (float)size_.width, h = (float)size_.height;
    if (edit_mode_) {
        kv->SetColor(1.0f, 1.0f, 1.0f);
        kv->SetAlpha(0.5f);
        kv->DrawLine(ox + w / 2, oy, ox + w / 2, oy + h);
        kv->DrawLine(ox, oy + h / 2, ox + w, oy + h / 2);
        kv->SetAlpha(1.0f);
    }

    if (edit_mode_ && isolated_comp_) {
        DrawIsolatedComp();
        return;
    }
    if (edit_mode_) {
        // A screen may close itself in its update and leave the list: it is then not drawn.
        DynArray<Screen *> shown = overlay_screens_;
        for (int i = 0; i < shown.Count(); i++) {
            shown[i]->Update(dt);
            if (overlay_screens_.Contains(shown[i]))
                shown[i]->Draw(dt);
        }
    }
    if (edit_mode_ && measuring_) {
        // W and H keep their sign and Length does not: from an anchor at (100, 100) to (130, 140)
        // the label reads W:30 H:40 Length:50, and measuring back gives W:-30 H:-40 with the same
        // length.
        Vector2 span = mouse_position_ - measure_anchor_;
        int length = (int)sqrtf(span.x * span.x + span.y * span.y);
        char text[128];
        snprintf(text, sizeof(text), "X:%d Y:%d W:%d H:%d Length:%d", (int)mouse_position_.x,
                 (int)mouse_position_.y, (int)span.x, (int)span.y, length);
        DrawLabel(10, 10, text, 0);
        kv->SetColor(1.0f, 1.0f, 1.0f);
        kv->DrawLine(measure_anchor_.x, measure_anchor_.y, mouse_position_.x, mouse_position_.y);
    }
    if (resolution_menu_ && blink_phase_ < 0.5f)
        DrawLabel(display.width - 94, 10, "Resize Mode", 0);
    if (edit_mode_ && Held(kKeyF2) && selected_comp_)
        selected_comp_->DrawDebugInfo(mouse_position_.x, mouse_position_.y);
    if (edit_mode_ && Held(kKeyF1))
        DrawHelpPanel();
}

// The panel has a fixed size and does not grow with the table, so check the fit when adding rows.
// With 20 rows and a line spacing of 20, the text ends 14 + 24 + 20 * 19 = 418 below the panel's
// top, within its 500.
void ScreenManager::DrawHelpPanel() {
    const float x = 40.0f, y = 40.0f, width = 760.0f, height = 500.0f;
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(0.85f);
    kv->DrawRect(x, y, width, height);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    KV_DrawRectOutline(x, y, width, height);
    KvFont *font = g_HeldResources.Font(kConsoleFont);
    kv->SetTextAlign(0);
    float pen_x = 54.0f, pen_y = 54.0f;
    kv->DrawText(font, pen_x, pen_y, "Commands:   (LMB is left mouse button, RMB is the right one)");
    pen_y += (float)(LineSpacing(font) + 4);
    for (const HelpRow &row : kHelpRows) {
        kv->DrawText(font, pen_x, pen_y, "%s", row.key);
        kv->DrawText(font, pen_x + 100.0f, pen_y, "%s", row.text);
        pen_y += (float)(LineSpacing(font) - 1);
    }
}

// Dims the whole display and draws the one component again on top, half transparent, with its
// outline and a caption above the virtual screen.
void ScreenManager::DrawIsolatedComp() {
    const KvVideoParams &display = ProgramRecord()->parms;
    UIComp *comp = isolated_comp_;
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(0.75f);
    kv->DrawRect(0.0f, 0.0f, (float)display.width, (float)display.height);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    // The alpha belongs to the component, not to this drawing, so it is kept and put back;
    // otherwise the component would stay half transparent on its own screen.
    float alpha = comp->GetAlpha();
    comp->SetAlpha(0.5f);
    comp->Draw();
    comp->SetAlpha(alpha);
    // A marker opens its scissor rectangle (and transform) for the components that follow it;
    // drawn alone it must close them again.
    if (comp->GetType() == UICOMP_MARKER)
        static_cast<UICompMarker *>(comp)->CloseWhatDrawOpened();
    kv->SetColor(0.4f, 0.6f, 0.4f);
    kv->SetAlpha(1.0f);
    Vector2 place = comp->GetAlignedPosition();
    KV_DrawRectOutline(place.x, place.y, comp->GetWidth(), comp->GetHeight());
    char text[512];
    // A name too long for the buffer is cut off by snprintf, which still ends the text properly.
    snprintf(text, sizeof(text), "Component '%s' Edit Isolated", comp->GetName() ? comp->GetName() : "");
    DrawLabel((int)(size_.origin.x + size_.width / 2), (int)(size_.origin.y - 20), text,
              KV_ALIGN_BOTTOM | KV_ALIGN_HCENTER);
}
