// Where the player sees a screen's components, as laid out, and the faults of a layout: buttons
// shown together that overlap, texts and components outside the panel they belong to (or the
// screen), buttons in a panel's rounded corner, pictures a screen draws past the box it draws
// them in, focus brackets cut by the window's edge, a screen beneath that shows under a panel
// without being dimmed, and letters of a font that touch at the size a text is drawn. Test
// thread, between frames.
#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "baron-drawn.h"
#include "bitmap.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-rectangle.h"
#include "components/ui-comp.h"
#include "font.h"
#include "image-loader.h"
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
    bool Empty() const { return !(low.x < high.x && low.y < high.y); }
    LayoutRect Intersection(const LayoutRect &o) const {
        return {Vector2(std::max(low.x, o.low.x), std::max(low.y, o.low.y)),
                Vector2(std::min(high.x, o.high.x), std::min(high.y, o.high.y))};
    }
    std::vector<Vector2> Corners() const {
        return {low, Vector2(high.x, low.y), Vector2(low.x, high.y), high};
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

// A panel as its picture shows it, rounded corners and all: the picture's pixels of at least half
// opacity, stretched over the panel's rectangle. Read from the picture's file, as the component
// keeps no pixels.
class PanelShape {
  public:
    // Unread for no panel.
    explicit PanelShape(const UIComp *panel) {
        if (panel == nullptr)
            return;
        rect_ = RectOf(panel);
        const KvBitmap *shown = panel->GetType() == UICOMP_IMAGE
                                    ? static_cast<const UICompImage *>(panel)->GetBitmap()
                                    : nullptr;
        if (shown == nullptr || shown->name == nullptr)
            return;
        ImageLoaderImp *loader = CreateImageLoaderImpPortable();
        KvBitmap picture = {};
        if (!loader->LoadImage(&picture, shown->name) || picture.pixels == nullptr)
            return;
        width_ = picture.image_width;
        height_ = picture.image_height;
        opaque_.resize((size_t)width_ * (size_t)height_);
        for (size_t i = 0; i < opaque_.size(); i++)
            opaque_[i] = picture.pixels[i * 4 + 3] >= 128;
        loader->FreeImagePixels(&picture);
    }

    bool Read() const { return !opaque_.empty(); }

    // On the panel and at least `border` screen pixels from its edge every way round.
    bool ClearOfTheEdge(const Vector2 &p, float border) const {
        const int kDirections = 32;
        if (!Opaque(p))
            return false;
        for (int i = 0; i < kDirections; i++) {
            float angle = 2.0f * 3.14159265f * (float)i / (float)kDirections;
            if (!Opaque(p + Vector2(std::cos(angle), std::sin(angle)) * border))
                return false;
        }
        return true;
    }

  private:
    bool Opaque(const Vector2 &p) const {
        float u = (p.x - rect_.low.x) / (rect_.high.x - rect_.low.x) * (float)width_;
        float v = (p.y - rect_.low.y) / (rect_.high.y - rect_.low.y) * (float)height_;
        // A point on the picture's outer edge belongs to the pixel inside it.
        int x = std::min((int)std::floor(u), width_ - 1),
            y = std::min((int)std::floor(v), height_ - 1);
        if (!(u >= 0.0f) || !(v >= 0.0f) || x < 0 || y < 0)
            return false;
        return opaque_[(size_t)y * (size_t)width_ + (size_t)x];
    }

    LayoutRect rect_;
    int width_ = 0, height_ = 0;
    std::vector<bool> opaque_;
};

// What recorded drawing covers on the screen, as far as it shows: the rectangle round each
// picture, quad and filled rectangle through the transform in force, cut by the scissor
// rectangle in force; what the scissor hides whole is left out.
struct DrawnPart {
    std::string what; // the picture's name, or the row for a plain rectangle
    LayoutRect rect;
};

inline std::vector<DrawnPart> DrawnParts(const std::vector<KvRecorder::Call> &calls) {
    std::vector<DrawnPart> parts;
    std::vector<LayoutRect> scissors; // the pushed ones, each inside the one before
    bool clipped = false;
    LayoutRect scissor;
    auto as_rect = [](const std::vector<double> &n, size_t at) {
        return LayoutRect{Vector2((float)n[at], (float)n[at + 1]),
                          Vector2((float)(n[at] + n[at + 2]), (float)(n[at + 1] + n[at + 3]))};
    };
    WalkDrawn(calls, [&](const KvRecorder::Call &call, const Matrix4 &in_force) {
        const std::vector<double> &n = call.numbers;
        const KvBitmap *bitmap = static_cast<const KvBitmap *>(call.pointer);
        std::vector<Vector2> points;
        if (call.row == "PushScissorRectangle" && n.size() == 4) {
            LayoutRect pushed = as_rect(n, 0);
            scissors.push_back(scissors.empty() ? pushed : pushed.Intersection(scissors.back()));
            clipped = true;
            scissor = scissors.back();
        } else if (call.row == "PopScissorRectangle") {
            if (!scissors.empty())
                scissors.pop_back();
            clipped = !scissors.empty();
            if (clipped)
                scissor = scissors.back();
        } else if (call.row == "SetScissorRectangle" && n.size() == 4) {
            clipped = true;
            scissor = as_rect(n, 0);
        } else if (call.row == "ClearScissorRectangle") {
            clipped = false;
        } else if (call.row == "DrawBitmapRS" && n.size() == 4 && bitmap != nullptr) {
            float hw = 0.5f * (float)n[3] * (float)bitmap->width;
            float hh = 0.5f * (float)n[3] * (float)bitmap->height;
            float c = std::cos((float)n[2]), s = std::sin((float)n[2]);
            for (float dx : {-hw, hw})
                for (float dy : {-hh, hh})
                    points.push_back(
                        Vector2((float)n[0] + dx * c - dy * s, (float)n[1] + dx * s + dy * c));
        } else if (call.row == "DrawBitmap" && n.size() == 2 && bitmap != nullptr) {
            points = LayoutRect{Vector2((float)n[0], (float)n[1]),
                                Vector2((float)n[0] + (float)bitmap->width,
                                        (float)n[1] + (float)bitmap->height)}
                         .Corners();
        } else if (call.row == "DrawSubBitmap" && n.size() == 6) {
            points = LayoutRect{Vector2((float)n[0], (float)n[1]),
                                Vector2((float)(n[0] + n[4] - n[2]), (float)(n[1] + n[5] - n[3]))}
                         .Corners();
        } else if (call.row == "DrawRect" && n.size() == 4) {
            points = as_rect(n, 0).Corners();
        } else if (call.row == "DrawQuad" && n.size() == 24) {
            for (size_t v = 0; v < 4; v++)
                points.push_back(Vector2((float)n[v * 6], (float)n[v * 6 + 1]));
        } else if (call.row == "DrawVertices" && n.size() >= 2) {
            for (size_t v = 0; 2 + v * 6 + 1 < n.size() && v < (size_t)n[0]; v++)
                points.push_back(Vector2((float)n[2 + v * 6], (float)n[2 + v * 6 + 1]));
        }
        if (points.empty())
            return true;
        LayoutRect covered{Transformed(in_force, points[0]), Transformed(in_force, points[0])};
        for (const Vector2 &point : points) {
            Vector2 p = Transformed(in_force, point);
            covered.low = Vector2(std::min(covered.low.x, p.x), std::min(covered.low.y, p.y));
            covered.high = Vector2(std::max(covered.high.x, p.x), std::max(covered.high.y, p.y));
        }
        if (clipped)
            covered = covered.Intersection(scissor);
        if (!covered.Empty())
            parts.push_back({call.text.empty() ? call.row : call.text, covered});
        return true;
    });
    return parts;
}

// What a screen draws into a component of its own drawing (a level's preview) as it draws it in
// a frame, outside the component's box or outside `room`; one line each.
inline std::vector<std::string> PartsOutside(Screen *screen, UIComp *comp, const LayoutRect &room,
                                             const std::string &where) {
    std::vector<KvRecorder::Call> calls;
    {
        KvRecorder recorder;
        screen->OnDrawComp(comp);
        calls = recorder.Calls();
    }
    std::vector<std::string> faults;
    const LayoutRect box = RectOf(comp);
    for (const DrawnPart &part : DrawnParts(calls)) {
        if (!part.rect.Inside(box))
            faults.push_back(std::string("picture ") + part.what + " " + part.rect.Text() +
                             " drawn outside " + comp->GetName() + " " + box.Text());
        else if (!part.rect.Inside(room))
            faults.push_back(std::string("picture ") + part.what + " " + part.rect.Text() +
                             " drawn outside " + where + room.Text());
    }
    return faults;
}

// The faults of the layout of the screen on top, shown over the one beneath (null for none), one
// line each:
// - a shown text or component outside the panel of its screen (the shown image "Panel", less its
//   border), or
//   outside the screen when it has no panel or a backdrop of its own; components covering the
//   whole screen are backdrops and veils and belong to no panel;
// - a shown button with a corner in the panel's rounded corner, or on its border there (the
//   shape the panel's picture shows);
// - a picture the screen draws into its "Preview" box that shows outside the box or the panel;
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
    const PanelShape shape(panel);
    for (UIComp *comp : shown) {
        if (comp == panel || CoversScreen(comp))
            continue;
        LayoutRect r = RectOf(comp);
        if (!r.Inside(room)) {
            const char *kind = comp->GetType() == UICOMP_TEXTBOX ? "text " : "component ";
            faults.push_back(kind + std::string(comp->GetName()) + " " + r.Text() + " outside " +
                             where + room.Text());
        } else if (comp->GetType() == UICOMP_BUTTON && shape.Read()) {
            std::vector<Vector2> corners = r.Corners();
            if (std::any_of(corners.begin(), corners.end(),
                            [&](const Vector2 &c) { return !shape.ClearOfTheEdge(c, kBorder); }))
                faults.push_back(std::string("component ") + comp->GetName() + " " + r.Text() +
                                 " in the rounded corner of its panel");
        }
        if (comp->HasCustomDraw() && KV_StrEqual(comp->GetName(), "Preview"))
            for (const std::string &fault : PartsOutside(top, comp, room, where))
                faults.push_back(fault);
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
