// The game's shared pictures:
//   res-gen game-art <out.png> dot|arrow|bubble|edge|hand|ink|tongue
//       the aim trajectory's dots and its arrow (pointing along +x), the forcefield bubble and the
//       band along a forcefield's edge (inside at the left, outside at the right), the
//       world map's tutorial hand (pointing up, the fingertip at the top), the ink blot of the
//       head's ring, and the tongue's texture (across its width, once along its length)
//   res-gen combo <out.png> <kills 2..6>        the pop-up of a combo, "2x" to "6x"
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "korva-math.h"
#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

Image Dot() {
    Painter p(16, 16, 1.0f);
    p.FillOutlined(Circle(0, 0, 4.5f), kWhite, Colour{0.1f, 0.08f, 0.06f, 0.8f}, 1.5f);
    return p.ToImage();
}

Image Arrow() {
    Painter p(32, 32, 1.0f);
    p.FillOutlined(Polygon({13, 0, -9, -11, -4, 0, -9, 11}), kWhite,
                   Colour{0.1f, 0.08f, 0.06f, 0.8f}, 2.0f);
    return p.ToImage();
}

// Clear in the middle, thickening to a bright rim, with a shine at the top left.
Image Bubble() {
    const float r = 60.0f;
    Painter p(128, 128, 1.0f);
    p.Fill(Circle(0, 0, r), [=](float x, float y) {
        float d = std::hypot(x, y) / r;
        return Colour{0.55f, 0.85f, 1.0f, 0.08f + 0.5f * std::pow(d, 6.0f)};
    });
    p.Fill(Edge(Circle(0, 0, r - 1.5f), 2.5f), Colour{0.8f, 0.95f, 1.0f, 0.9f});
    p.Fill(Intersect(Edge(Circle(0, 0, r - 12.0f), 6.0f),
                     Intersect(Above(-10), Polygon({0, 0, -80, 0, -80, -80, 0, -80}))),
           Colour{1, 1, 1, 0.55f});
    return p.ToImage();
}

// A forcefield's edge, laid along its outline: faint on the inside, a bright seam, a glow fading
// outwards; the ripples run along the outline.
Image ForcefieldEdge() {
    Image image(32, 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 32; x++) {
            float across = (x + 0.5f) / 32.0f;
            float seam = std::exp(-std::pow((across - 0.55f) / 0.08f, 2.0f));
            float glow = across < 0.55f ? 0.25f * across / 0.55f : std::pow(1.0f - across, 1.5f) * 1.6f;
            float ripple = 0.85f + 0.15f * std::sin(y / 64.0f * kTwoPi * 2.0f);
            float alpha = std::min(1.0f, (seam + glow) * ripple);
            image.Set(x, y, Colour{0.55f + 0.45f * seam, 0.9f + 0.1f * seam, 1.0f, alpha});
        }
    return image;
}

// A white glove pointing up.
Image Hand() {
    Painter p(96, 132, 1.0f);
    const Colour glove = kWhite, shade{0.82f, 0.84f, 0.9f, 1};
    Paint paint = Shaded(glove, shade, -50.0f, 50.0f);
    p.FillOutlined(RoundBox(0, 30, 20, 12, 4), Colour{0.3f, 0.45f, 0.85f, 1}, kInk, 3.0f);
    Shape palm = RoundBox(2, 4, 24, 24, 11);
    Shape fingers = Union(Capsule(14, -4, 16, 8, 8),
                          Union(Capsule(-2, -4, -2, 8, 8), Capsule(-16, -2, -16, 8, 7.5f)));
    Shape index = Capsule(16, -50, 16, 0, 8.5f);
    Shape thumb = Capsule(-24, 0, -34, -14, 7.5f);
    Shape hand = Union(Union(palm, fingers), Union(index, thumb));
    p.FillOutlined(hand, paint, kInk, 3.0f);
    // The folded fingers' creases and the index finger's nail.
    for (float x : {-9.0f, 6.0f})
        p.Fill(Intersect(palm, Capsule(x, -6, x, 4, 1.2f)), Mix(shade, kInk, 0.4f));
    p.Fill(Capsule(-22, 8, -8, 12, 1.2f), Mix(shade, kInk, 0.4f));
    p.Fill(RoundBox(16, -52, 4, 4, 2), Mix(shade, kWhite, 0.3f));
    return p.ToImage();
}

// A splash of ink with a ragged edge.
Image Ink() {
    Painter p(16, 16, 1.0f);
    Shape blot = [](float x, float y) {
        float a = std::atan2(y, x);
        float r = 5.2f + 0.9f * std::sin(3.0f * a + 0.7f) + 0.6f * std::sin(5.0f * a + 2.1f);
        return std::hypot(x, y) - r;
    };
    p.Fill(Grow(blot, 1.2f), Colour{0.08f, 0.06f, 0.1f, 0.35f});
    p.Fill(blot, Colour{0.08f, 0.06f, 0.1f, 0.9f});
    p.Fill(Circle(6.0f, -5.0f, 1.2f), Colour{0.08f, 0.06f, 0.1f, 0.8f});
    return p.ToImage();
}

// Pink and round across, darker at the sides, with a groove down the middle.
Image Tongue() {
    const float half = 13.0f;
    Painter p(28, 64, 1.0f);
    p.Fill(RoundBox(0, 0, half, 40, 0), [=](float x, float) {
        float across = std::fabs(x) / half;
        Colour c = Mix(kTongue, kTongueShade, std::pow(across, 2.5f));
        if (x < -3.0f && x > -8.0f)
            c = Mix(c, kWhite, 0.25f);
        return c;
    });
    p.Fill(Capsule(0, -40, 0, 40, 0.9f), Mix(kTongueShade, kInk, 0.2f));
    return p.ToImage();
}

// Stroked digits in a unit box, as polylines.
const std::vector<float> &Digit(int digit) {
    static const std::vector<float> strokes[] = {
        {},
        {},
        {0.1f, 0.25f, 0.3f, 0.05f, 0.7f, 0.05f, 0.9f, 0.25f, 0.85f, 0.45f, 0.1f, 0.95f, 0.9f,
         0.95f},
        {0.1f, 0.08f, 0.85f, 0.08f, 0.45f, 0.42f, 0.75f, 0.5f, 0.9f, 0.72f, 0.65f, 0.95f, 0.3f,
         0.95f, 0.1f, 0.85f},
        {0.72f, 0.95f, 0.72f, 0.05f, 0.08f, 0.66f, 0.95f, 0.66f},
        {0.85f, 0.05f, 0.2f, 0.05f, 0.15f, 0.45f, 0.6f, 0.4f, 0.88f, 0.6f, 0.8f, 0.88f, 0.5f, 0.95f,
         0.12f, 0.88f},
        {0.75f, 0.05f, 0.35f, 0.28f, 0.14f, 0.65f, 0.3f, 0.93f, 0.65f, 0.93f, 0.86f, 0.7f, 0.65f,
         0.5f, 0.33f, 0.5f, 0.14f, 0.65f},
    };
    return strokes[digit];
}

std::vector<float> Placed(const std::vector<float> &unit, float x, float y, float w, float h) {
    std::vector<float> out;
    for (size_t i = 0; i + 1 < unit.size(); i += 2) {
        out.push_back(x + unit[i] * w);
        out.push_back(y + unit[i + 1] * h);
    }
    return out;
}

Image Combo(int kills) {
    Painter p(112, 72, 1.0f);
    Shape digit = Polyline(Placed(Digit(kills), -46, -28, 44, 56), 6.5f);
    Shape times = Union(Capsule(10, 2, 38, 28, 5), Capsule(38, 2, 10, 28, 5));
    Shape text = Union(digit, times);
    Paint fire = Shaded(Colour{1.0f, 0.93f, 0.35f, 1}, Colour{0.98f, 0.45f, 0.1f, 1}, -30, 30);
    p.Fill(Grow(text, 7.0f), Colour{0, 0, 0, 0.25f});
    p.FillOutlined(text, fire, kInk, 4.0f);
    p.Fill(Intersect(Grow(text, -3.5f), Above(-10)), Colour{1, 1, 1, 0.45f});
    return p.ToImage();
}

const ResGenCommand art("game-art", "<out.png> dot|arrow|bubble|edge|hand|ink|tongue",
                        [](const std::vector<std::string> &a) {
                            if (a.size() != 2)
                                return 2;
                            const struct {
                                const char *name;
                                Image (*draw)();
                            } kinds[] = {{"dot", Dot},     {"arrow", Arrow}, {"bubble", Bubble},
                                         {"edge", ForcefieldEdge},  {"hand", Hand},   {"ink", Ink},
                                         {"tongue", Tongue}};
                            for (const auto &kind : kinds)
                                if (a[1] == kind.name)
                                    return kind.draw().WritePng(a[0].c_str()) ? 0 : 1;
                            return 2;
                        });

const ResGenCommand combo("combo", "<out.png> <kills 2..6>", [](const std::vector<std::string> &a) {
    int kills = a.size() == 2 ? atoi(a[1].c_str()) : 0;
    if (kills < 2 || kills > 6)
        return 2;
    return Combo(kills).WritePng(a[0].c_str()) ? 0 : 1;
});

} // namespace
