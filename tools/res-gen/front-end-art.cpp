// The front-end screens' art:
//   res-gen front-end <out.png> logo|selector|button-action
//       the game's title as the loading screen and the main menu show it ("THE BARON" in gold
//       block letters on a red ribbon), the frame that breathes round the achievements screen's
//       chosen button (a gold rounded square, open in the middle, as big as a slot), and the
//       gamepad's action button of the start prompt (a green "A" button, 32 pixels)
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "pixel-font.h"
#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

const PixelGlyph *FindGlyph(char code) {
    int count = 0;
    const PixelGlyph *glyphs = PixelFontGlyphs(&count);
    for (int i = 0; i < count; i++)
        if (glyphs[i].code == code)
            return &glyphs[i];
    return nullptr;
}

// The inked cells of a line of the pixel typeface as one shape: a rounded block of `cell` design
// units per font pixel, the line centred on (cx, cy) (the cap height, 7 rows, is centred).
Shape BlockText(const std::string &text, float cx, float cy, float cell) {
    std::vector<float> centres;
    int column = 0;
    for (char c : text) {
        const PixelGlyph *glyph = FindGlyph(c);
        int width = 0, row = 0, x = 0;
        for (const char *r = glyph ? glyph->rows : ""; *r; r++) {
            if (*r == '|') {
                row++;
                x = 0;
                continue;
            }
            if (*r == '#') {
                centres.push_back((float)(column + x));
                centres.push_back((float)row);
            }
            x++;
            width = std::max(width, x);
        }
        column += (glyph ? width : 3) + 1;
    }
    float left = cx - (float)(column - 1) * cell / 2.0f, top = cy - 7.0f * cell / 2.0f;
    for (size_t i = 0; i < centres.size(); i += 2) {
        centres[i] = left + (centres[i] + 0.5f) * cell;
        centres[i + 1] = top + (centres[i + 1] + 0.5f) * cell;
    }
    float half = cell * 0.5f + 0.4f;
    return [=](float x, float y) {
        float best = 1e9f;
        for (size_t i = 0; i < centres.size(); i += 2) {
            float qx = std::fabs(x - centres[i]) - half + 1.0f;
            float qy = std::fabs(y - centres[i + 1]) - half + 1.0f;
            float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
            best = std::min(best, outside + std::min(std::max(qx, qy), 0.0f) - 1.0f);
        }
        return best;
    };
}

// A ribbon across the middle with its ends folded back, "THE" on it, "BARON" below in big gold
// letters with a shadow.
Image Logo() {
    Painter p(480, 200, 1.0f);
    const Colour red{0.72f, 0.16f, 0.14f, 1}, red_dark{0.45f, 0.08f, 0.08f, 1};
    for (float side : {-1.0f, 1.0f})
        p.FillOutlined(Polygon({side * 120, -78, side * 170, -78, side * 155, -60, side * 170, -42,
                                side * 120, -42}),
                       red_dark, kInk, 3.0f);
    p.FillOutlined(RoundBox(0, -62, 130, 22, 5), Shaded(red, red_dark, -84, -40), kInk, 3.0f);
    p.Fill(BlockText("THE", 0, -62, 5.0f), Colour{1.0f, 0.93f, 0.78f, 1});

    Shape name = BlockText("BARON", 0, 38, 14.0f);
    p.Fill([=](float x, float y) { return name(x - 6.0f, y - 7.0f); }, Colour{0, 0, 0, 0.45f});
    p.FillOutlined(name, Shaded(Mix(kGold, kWhite, 0.35f), kGoldShade, -12.0f, 88.0f), kInk, 4.0f);
    // A shine along the top of the letters.
    p.Fill(Intersect(Grow(name, -5.0f), Above(4.0f)), Colour{1, 1, 1, 0.25f});
    return p.ToImage();
}

// A slot-sized frame: a gold rounded square with a soft glow inside and out.
Image Selector() {
    Painter p(96, 96, 1.0f);
    Shape frame = Edge(RoundBox(0, 0, 42, 42, 12), 7.0f);
    p.Fill(Grow(frame, 4.0f), Colour{1.0f, 0.9f, 0.5f, 0.25f});
    p.FillOutlined(frame, Shaded(Mix(kGold, kWhite, 0.4f), kGoldShade, -46.0f, 46.0f), kInk, 2.0f);
    return p.ToImage();
}

// The pad's action button: a green disc with a light "A".
Image ButtonAction() {
    Painter p(32, 32, 1.0f);
    p.FillOutlined(
        Circle(0, 0, 13.5f),
        Shaded(Colour{0.45f, 0.8f, 0.35f, 1}, Colour{0.15f, 0.45f, 0.15f, 1}, -14.0f, 14.0f), kInk,
        1.5f);
    p.Fill(BlockText("A", 0, 0, 2.6f), Colour{0.95f, 1.0f, 0.9f, 1});
    return p.ToImage();
}

const ResGenCommand command("front-end", "<out.png> logo|selector|button-action",
                            [](const std::vector<std::string> &a) {
                                if (a.size() != 2)
                                    return 2;
                                Image (*draw)() = a[1] == "logo"            ? Logo
                                                  : a[1] == "selector"      ? Selector
                                                  : a[1] == "button-action" ? ButtonAction
                                                                            : nullptr;
                                if (!draw)
                                    return 2;
                                return draw().WritePng(a[0].c_str()) ? 0 : 1;
                            });

} // namespace
