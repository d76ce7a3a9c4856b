// The wardrobe's items, drawn for the medium head (1 pixel a design unit) or the small one (0.36):
//   res-gen item <out.png> crown|pumpkin-stem|mustache|halo small|medium
// Each is centred on its attach point, which the wardrobe screen marks on its medium head with a
// component named after the item (design units from the head's centre, y down): CROWN and
// PUMPKIN_STEM at (0, -104) on the crown of the head, MUSTACHE at (0, 29) under the nose, HALO
// at (0, -126) above the head.
#include <string>
#include <vector>

#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

void Crown(Painter &p) {
    Shape points = Polygon({-46, 14, -47, -22, -33, -2, -22, -30, -11, -2, 0,
                            -38, 11, -2,  22,  -30, 33, -2,  47,  -22, 46, 14});
    p.FillOutlined(points, Shaded(kGold, kGoldShade, -38.0f, 14.0f), kInk, 3.0f);
    const float tips[][2] = {{-47, -22}, {-22, -30}, {0, -38}, {22, -30}, {47, -22}};
    for (const auto &tip : tips)
        p.FillOutlined(Circle(tip[0], tip[1], 5.0f), kGold, kInk, 2.5f);
    Shape band = RoundBox(0.0f, 23.0f, 49.0f, 11.0f, 4.0f);
    p.FillOutlined(band, Shaded(kGold, kGoldShade, 12.0f, 34.0f), kInk, 3.0f);
    p.FillOutlined(Circle(0.0f, 23.0f, 6.5f), Colour{0.85f, 0.12f, 0.18f, 1}, kInk, 2.0f);
    for (float side : {-1.0f, 1.0f})
        p.FillOutlined(Ellipse(side * 28.0f, 23.0f, 5.0f, 4.5f), Colour{0.2f, 0.45f, 0.9f, 1}, kInk,
                       2.0f);
    p.Fill(Circle(-2.0f, 21.0f, 2.0f), Colour{1, 1, 1, 0.7f});
}

void PumpkinStem(Painter &p) {
    const Colour stem{0.42f, 0.48f, 0.16f, 1}, stem_dark{0.26f, 0.30f, 0.08f, 1};
    const Colour leaf{0.38f, 0.66f, 0.22f, 1};
    p.Fill(Polyline({-6, 6, -16, 2, -22, -6, -18, -13, -11, -10}, 1.8f), stem_dark);
    p.FillOutlined(Polygon({6, 10, 18, -4, 30, -10, 32, 2, 22, 12}), leaf, kInk, 2.5f);
    p.Fill(Capsule(9, 8, 28, -4, 1.0f), Mix(leaf, kInk, 0.4f));
    p.FillOutlined(Polyline({0, 28, 2, 12, 6, -2, 13, -16}, 7.0f), Shaded(stem, stem_dark, -20, 30),
                   kInk, 3.0f);
}

void Mustache(Painter &p) {
    for (float side : {-1.0f, 1.0f}) {
        Shape lobe = Union(
            Ellipse(side * 18.0f, 2.0f, 21.0f, 9.5f),
            Polyline({side * 32, 4, side * 46, 1, side * 54, -7, side * 51, -14, side * 45, -12},
                     4.5f));
        p.FillOutlined(lobe, Shaded(Mix(kHair, kWhite, 0.15f), kHair, -10.0f, 12.0f), kInk, 2.5f);
    }
    p.Fill(Capsule(-12.0f, -2.0f, -26.0f, 0.0f, 1.5f), Colour{1, 1, 1, 0.25f});
}

void Halo(Painter &p) {
    Shape ring = Edge(Ellipse(0.0f, 0.0f, 54.0f, 13.0f), 7.0f);
    p.Fill(Grow(ring, 5.0f), Colour{1.0f, 0.95f, 0.6f, 0.3f});
    p.FillOutlined(ring, Shaded(Mix(kGold, kWhite, 0.4f), kGold, -13.0f, 13.0f), kGoldShade, 1.5f);
}

struct Item {
    const char *name;
    float width, height; // design units
    void (*draw)(Painter &);
};

const Item kItems[] = {
    {"crown", 112, 96, Crown},
    {"pumpkin-stem", 76, 76, PumpkinStem},
    {"mustache", 132, 52, Mustache},
    {"halo", 136, 48, Halo},
};

const ResGenCommand command("item", "<out.png> crown|pumpkin-stem|mustache|halo small|medium",
                            [](const std::vector<std::string> &a) {
                                if (a.size() != 3 || (a[2] != "small" && a[2] != "medium"))
                                    return 2;
                                for (const Item &item : kItems) {
                                    if (a[1] != item.name)
                                        continue;
                                    Painter painter(item.width, item.height,
                                                    a[2] == "small" ? 0.36f : 1.0f);
                                    item.draw(painter);
                                    return painter.ToImage().WritePng(a[0].c_str()) ? 0 : 1;
                                }
                                return 2;
                            });

} // namespace
