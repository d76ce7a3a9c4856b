// Where the player sees a screen's components, as laid out, and the faults of a layout: buttons
// shown together that overlap, texts and components outside the panel they belong to (or the
// screen), focus brackets cut by the window's edge, and a screen beneath that shows under a
// panel without being dimmed. Test thread, between frames.
#pragma once

#include <string>
#include <vector>

#include "components/ui-comp-rectangle.h"
#include "components/ui-comp.h"
#include "korva-math.h"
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
