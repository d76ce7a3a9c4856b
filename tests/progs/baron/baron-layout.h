// Where the player sees a screen's components, as laid out, and the faults of a layout: buttons
// shown together that overlap, texts and components outside the panel they belong to (or the
// screen), focus brackets cut by the window's edge, a screen beneath that shows under a panel
// without being dimmed, and letters of a font that touch at the size a text is drawn. Test
// thread, between frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bitmap.h"
#include "components/ui-comp-rectangle.h"
#include "components/ui-comp.h"
#include "font.h"
#include "korva-math.h"
#include "kv-recorder.h"
#include "screens/screen-size.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

struct LayoutRect {
    Vector2 low, high;

    bool Overlaps(const LayoutRect &o) const {
        return low.x < o.high.x && o.low.x < high.x && low.y < o.high.y && o.low.y < high.y;
    }
    // Inside, with half a pixel of slack for rounding.
    bool Inside(const LayoutRect &o) const {
        return low.x >= o.low.x - 0.5f && low.y >= o.low.y - 0.5f && high.x <= o.high.x + 0.5f &&
               high.y <= o.high.y + 0.5f;
    }
    std::string Text() const {
        return "(" + std::to_string((int)low.x) + ", " + std::to_string((int)low.y) + ")-(" +
               std::to_string((int)high.x) + ", " + std::to_string((int)high.y) + ")";
    }
};

// Where the player sees the component: its rectangle as laid out.
inline LayoutRect RectOf(const UIComp *comp) {
    Vector2 low = comp->GetAlignedPosition();
    return {low, low + Vector2(comp->GetWidth(), comp->GetHeight())};
}

// The virtual screen the program draws in, which the window shows whole.
inline LayoutRect ScreenRect() {
    Vector2 origin = GetScreenSize().origin;
    return {origin, origin + Vector2((float)GetScreenSize().width, (float)GetScreenSize().height)};
}

// Shown: visible, drawn with some strength, and drawn at all (a marker only when the screen
// draws into it).
inline bool IsShown(const UIComp *comp) {
    if (!comp->IsVisible() || comp->GetStaticAlpha() < 0.01f)
        return false;
    return comp->GetType() != UICOMP_MARKER || comp->HasCustomDraw();
}

inline std::vector<UIComp *> ShownComps(Screen *screen) {
    std::vector<UIComp *> shown;
    for (int i = 0; screen != nullptr && screen->GetUISet() != nullptr &&
                    i < screen->GetUISet()->GetNumComps();
         i++)
        if (IsShown(screen->GetUISet()->GetComps()[i]))
            shown.push_back(screen->GetUISet()->GetComps()[i]);
    return shown;
}

struct ShownButton {
    std::string name;
    Vector2 low, high;
};

inline std::vector<ShownButton> ShownButtons(Screen *screen) {
    std::vector<ShownButton> shown;
    for (UIComp *comp : ShownComps(screen))
        if (comp->GetType() == UICOMP_BUTTON) {
            LayoutRect r = RectOf(comp);
            shown.push_back({comp->GetName(), r.low, r.high});
        }
    return shown;
}

// Every pair of buttons shown together whose rectangles share more than a line.
inline std::vector<std::string> Overlaps(Screen *screen) {
    std::vector<std::string> overlaps;
    std::vector<ShownButton> shown = ShownButtons(screen);
    for (size_t a = 0; a < shown.size(); a++)
        for (size_t b = a + 1; b < shown.size(); b++)
            if (LayoutRect{shown[a].low, shown[a].high}.Overlaps({shown[b].low, shown[b].high}))
                overlaps.push_back(shown[a].name + " and " + shown[b].name);
    return overlaps;
}

// A component that covers the whole screen: a backdrop, or the veil over the screen beneath.
inline bool CoversScreen(const UIComp *comp) { return ScreenRect().Inside(RectOf(comp)); }

// A veil that dims what lies beneath: a dark rectangle over the whole screen, of some strength.
inline bool DimsBeneath(const UIComp *comp) {
    if (comp->GetType() != UICOMP_RECTANGLE || !CoversScreen(comp))
        return false;
    const ColorRGBA &c = comp->GetColor();
    return c.r + c.g + c.b < 0.6f && c.a * comp->GetStaticAlpha() >= 0.4f;
}

// The focus selector's brackets around a component (their corner pictures, 32 pixels square,
// stand centred on the corners at 1.1 times the half size): as far out as they reach.
inline LayoutRect BracketRect(const UIComp *comp) {
    const float kCornerStart = 1.1f, kCornerHalf = 16.0f;
    LayoutRect r = RectOf(comp);
    Vector2 centre = (r.low + r.high) * 0.5f;
    Vector2 reach((comp->GetWidth() * 0.5f + kCornerHalf * comp->GetDynamicScale()) * kCornerStart,
                  (comp->GetHeight() * 0.5f + kCornerHalf * comp->GetDynamicScale()) *
                      kCornerStart);
    return {centre - reach, centre + reach};
}

// The window's frame: its corner art, an L of 32 reference pixels along each side of every corner
// of the screen, covers a band 5 pixels deep there (it stands one pixel outside). What is drawn
// under it is hidden.
inline std::vector<LayoutRect> CornerFrameBands() {
    const float s = GetScreenSize().cover_scale, length = 31.0f * s, depth = 5.0f * s;
    const LayoutRect screen = ScreenRect();
    std::vector<LayoutRect> bands;
    for (float x : {screen.low.x, screen.high.x - length})
        for (float y : {screen.low.y, screen.high.y - depth})
            bands.push_back({{x, y}, {x + length, y + depth}}); // along the top and the bottom
    for (float x : {screen.low.x, screen.high.x - depth})
        for (float y : {screen.low.y, screen.high.y - length})
            bands.push_back({{x, y}, {x + depth, y + length}}); // along the left and the right
    return bands;
}

// Where the four corner pictures of the focus brackets stand (16 pixels square at the
// component's scale, at the corners of BracketRect).
inline std::vector<LayoutRect> BracketCorners(const UIComp *comp) {
    const LayoutRect r = BracketRect(comp);
    const float side = 16.0f * comp->GetDynamicScale();
    return {{r.low, r.low + Vector2(side, side)},
            {{r.high.x - side, r.low.y}, {r.high.x, r.low.y + side}},
            {{r.low.x, r.high.y - side}, {r.low.x + side, r.high.y}},
            {r.high - Vector2(side, side), r.high}};
}

// Every shown button whose focus brackets, at their widest, reach over another shown component of
// the kind; the fault names it after "over " and the label.
inline std::vector<std::string> BracketsOverKind(Screen *screen, int kind,
                                                 const std::string &label) {
    std::vector<std::string> faults;
    std::vector<UIComp *> shown = ShownComps(screen);
    for (UIComp *comp : shown) {
        if (comp->GetType() != UICOMP_BUTTON || !comp->IsInteractive())
            continue;
        for (UIComp *other : shown)
            if (other != comp && other->GetType() == kind &&
                BracketRect(comp).Overlaps(RectOf(other)))
                faults.push_back(std::string("focus brackets of ") + comp->GetName() + " " +
                                 BracketRect(comp).Text() + " over " + label + other->GetName() +
                                 " " + RectOf(other).Text());
    }
    return faults;
}

// Buttons whose focus brackets reach over another button: the player could not tell which of the
// two the brackets mark.
inline std::vector<std::string> BracketsOverNeighbours(Screen *screen) {
    return BracketsOverKind(screen, UICOMP_BUTTON, "");
}

// Buttons whose focus brackets reach over a shown text: they would cut into its letters (the
// level editor's status line under its tools).
inline std::vector<std::string> BracketsOverTexts(Screen *screen) {
    return BracketsOverKind(screen, UICOMP_TEXTBOX, "the text ");
}

// The faults of the layout of the screen on top, shown over the one beneath (null for none), one
// line each:
// - a shown text or component outside the panel of its screen (the shown image "Panel", less its
//   border), or
//   outside the screen when it has no panel or a backdrop of its own; components covering the
//   whole screen are backdrops and veils and belong to no panel;
// - a button's focus brackets cut by the screen's edge, or hidden under the frame's corners;
// - a screen beneath a panel while the top screen puts no veil over it.
inline std::vector<std::string> LayoutFaults(Screen *top, Screen *beneath) {
    std::vector<std::string> faults;
    std::vector<UIComp *> shown = ShownComps(top);
    const UIComp *panel = nullptr;
    bool veiled = false, backdrop = false;
    for (UIComp *comp : shown) {
        if (panel == nullptr && KV_StrEqual(comp->GetName(), "Panel"))
            panel = comp;
        // Only a veil drawn before the panel dims what shows through it.
        if (panel == nullptr && DimsBeneath(comp))
            veiled = true;
        backdrop = backdrop || (comp->GetType() == UICOMP_IMAGE && CoversScreen(comp));
    }
    // A screen with a backdrop of its own is the whole screen: its panels are parts of it, and
    // nothing beneath shows.
    if (backdrop)
        panel = nullptr;
    // Inside a panel means clear of its border too.
    const float kBorder = 8.0f;
    const LayoutRect room =
        panel != nullptr ? LayoutRect{RectOf(panel).low + Vector2(kBorder, kBorder),
                                      RectOf(panel).high - Vector2(kBorder, kBorder)}
                         : ScreenRect();
    const std::string where = panel != nullptr ? "its panel " : "the screen ";
    for (UIComp *comp : shown) {
        if (comp == panel || CoversScreen(comp))
            continue;
        LayoutRect r = RectOf(comp);
        if (!r.Inside(room))
            faults.push_back(std::string(comp->GetType() == UICOMP_TEXTBOX ? "text " : "component ") +
                             comp->GetName() + " " + r.Text() + " outside " + where + room.Text());
        if (comp->GetType() == UICOMP_BUTTON && comp->IsInteractive() &&
            !BracketRect(comp).Inside(ScreenRect()))
            faults.push_back(std::string("focus brackets of ") + comp->GetName() + " " +
                             BracketRect(comp).Text() + " cut by the screen's edge");
        else if (comp->GetType() == UICOMP_BUTTON && comp->IsInteractive()) {
            bool hidden = false;
            for (const LayoutRect &corner : BracketCorners(comp))
                for (const LayoutRect &band : CornerFrameBands())
                    hidden = hidden || corner.Overlaps(band);
            if (hidden)
                faults.push_back(std::string("focus brackets of ") + comp->GetName() + " " +
                                 BracketRect(comp).Text() + " under the frame's corner");
        }
    }
    // The screen beneath draws more than its components (the map, the level): all of it shows.
    if (panel != nullptr && !veiled && beneath != nullptr)
        faults.push_back(std::string(beneath->GetName()) + " shows under the panel, not dimmed");
    return faults;
}

// The smallest size each font was drawn at in the recorded calls: the text transform's scale
// times the scale of the transforms in force, kept per font when smaller than the one noted.
inline void NoteTextSizes(const std::vector<KvRecorder::Call> &calls,
                          std::map<const KvFont *, float> *smallest) {
    float text_scale = 1.0f;
    std::vector<float> stack = {1.0f};
    for (const KvRecorder::Call &call : calls) {
        if (call.row == "SetTextTransform" && !call.numbers.empty()) {
            text_scale = (float)std::fabs(call.numbers[0]);
        } else if (call.row == "PushTransform" && call.numbers.size() == 16) {
            stack.push_back(stack.back() * (float)std::hypot(call.numbers[0], call.numbers[4]));
        } else if (call.row == "PopTransform" && stack.size() > 1) {
            stack.pop_back();
        } else if (call.row == "DrawText" && call.pointer != nullptr && !call.text.empty()) {
            const KvFont *font = static_cast<const KvFont *>(call.pointer);
            float size = text_scale * stack.back();
            auto noted = smallest->find(font);
            if (noted == smallest->end() || size < noted->second)
                (*smallest)[font] = size;
        }
    }
}

// Every pair of the font's printable glyphs that, set side by side as the text layout sets them
// (the first's advance, then the second's kerning after the first), has inked pixels of the two
// closer than one screen pixel apart at that size, sideways, up, down or across a corner: two
// letters that touch ("Fa"). The glyphs' pixels as the font keeps them; a pixel is ink from half
// its opacity on.
inline std::vector<std::string> TouchingGlyphPairs(const KvFont *font, float size) {
    struct Rows {
        std::vector<int> left, right; // the row's first and last inked column; -1 for none
    };
    auto ink_rows = [](const KvGlyph &glyph) {
        Rows rows;
        const KvBitmap &image = glyph.image;
        for (int y = 0; image.pixels != nullptr && y < image.image_height; y++) {
            int left = -1, right = -1;
            for (int x = 0; x < image.image_width; x++)
                if (image.pixels[((size_t)y * image.image_width + x) * 4 + 3] >= 128) {
                    if (left < 0)
                        left = x;
                    right = x;
                }
            rows.left.push_back(left);
            rows.right.push_back(right);
        }
        return rows;
    };
    std::vector<std::string> touching;
    if (font == nullptr || font->glyphs == nullptr || font->utf8 || size <= 0.0f)
        return touching;
    // Blank pixels of the font between two letters that leave a whole screen pixel.
    const int reach = (int)std::ceil(1.0f / size - 1e-4f) + 1;
    std::vector<int> printable;
    std::vector<Rows> rows((size_t)font->glyph_count);
    for (int c = 33; c < font->glyph_count && c < 256; c++) {
        if (c >= 127 && c < 160)
            continue;
        rows[(size_t)c] = ink_rows(font->glyphs[c]);
        if (std::any_of(rows[(size_t)c].left.begin(), rows[(size_t)c].left.end(),
                        [](int left) { return left >= 0; }))
            printable.push_back(c);
    }
    for (int a : printable) {
        const KvGlyph &first = font->glyphs[a];
        for (int b : printable) {
            const KvGlyph &second = font->glyphs[b];
            int kerning = second.kerning != nullptr ? second.kerning[a] : 0;
            int shift = first.advance + kerning + second.x_offset - first.x_offset;
            const Rows &ra = rows[(size_t)a], &rb = rows[(size_t)b];
            bool near = false;
            for (size_t i = 0; i < ra.left.size() && !near; i++) {
                if (ra.left[i] < 0)
                    continue;
                int y = first.y_offset + (int)i;
                for (size_t j = 0; j < rb.left.size() && !near; j++) {
                    int dy = std::abs(second.y_offset + (int)j - y);
                    if (rb.left[j] < 0 || dy >= reach)
                        continue;
                    // The two rows' inked spans, and the columns between them.
                    int dx = std::max(0, std::max(shift + rb.left[j] - ra.right[i],
                                                  ra.left[i] - (shift + rb.right[j])));
                    near = std::max(dx, dy) < reach;
                }
            }
            if (near)
                touching.push_back(std::string(1, (char)a) + std::string(1, (char)b));
        }
    }
    return touching;
}
