// The bitmaps of the game's actors, each drawn at the size of its actor file's geometry (one
// pixel a pixel, centred on the actor's origin), so that what is drawn is what collides:
//   res-gen actor <out.png> <name>
// ammo-rock (40)  ammo-rock-small (26)  ammo-rock-extra (40)  ammo-bowling-ball (44)
// ammo-candy (32)  ammo-double-rock (40)  ammo-bomb (36)  ammo-diamond (38 x 42)
// ammo-pause-button (48)  game-swing (28)  enemy-tank (60 x 36)  enemy-tank-boss (132 x 102)
// enemy-copter (54 x 30)  enemy-copter-rotor (70 x 12)  enemy-human (24 x 48)
// bumper (48)  enemy-trooper (24 x 44)
// The blocks (block-art.cpp) and the ground (terrain-piece-art.cpp) are drawn elsewhere.
#include <cmath>
#include <string>
#include <vector>

#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

const Colour kStone{0.62f, 0.6f, 0.57f, 1}, kStoneShade{0.36f, 0.34f, 0.33f, 1};
const Colour kWoodShade{0.6f, 0.4f, 0.22f, 1};
const Colour kOlive{0.45f, 0.55f, 0.3f, 1}, kOliveShade{0.26f, 0.33f, 0.17f, 1};
const Colour kSteel{0.55f, 0.6f, 0.66f, 1};

// A lumpy round stone of that radius, its rim inside the size.
void Rock(Painter *p, float r, const Colour &light, const Colour &dark) {
    Shape stone = [r](float x, float y) {
        float a = std::atan2(y, x);
        float bumps = 0.06f * std::sin(5.0f * a + 0.4f) + 0.04f * std::sin(7.0f * a + 1.9f);
        return std::hypot(x, y) - r * (0.9f + bumps);
    };
    p->FillOutlined(stone, Shaded(light, dark, -r, r, 0.4f), kInk, 2.0f);
    p->Fill(Circle(-0.3f * r, -0.35f * r, 0.18f * r), Colour{1, 1, 1, 0.35f});
    p->Fill(Capsule(0.1f * r, 0.2f * r, 0.45f * r, 0.05f * r, 0.06f * r), Mix(dark, kInk, 0.4f));
}

Image Stone(float size, const Colour &light, const Colour &dark) {
    Painter p(size, size, 1.0f);
    Rock(&p, size / 2.0f - 2.0f, light, dark);
    return p.ToImage();
}

Image ExtraRock() {
    Painter p(40, 40, 1.0f);
    p.Fill(Circle(0, 0, 19.5f), Colour{1.0f, 0.9f, 0.4f, 0.35f});
    Rock(&p, 16.0f, Colour{0.7f, 0.66f, 0.55f, 1}, kStoneShade);
    p.Fill(Star(10, -10, 4, 6, 2), kGold);
    return p.ToImage();
}

Image DoubleRock() {
    Painter p(40, 40, 1.0f);
    for (float x : {-7.0f, 7.0f})
        p.FillOutlined(Circle(x, x * 0.4f, 10.5f), Shaded(kStone, kStoneShade, -12, 12, 0.4f),
                       kInk, 2.0f);
    return p.ToImage();
}

Image BowlingBall() {
    Painter p(44, 44, 1.0f);
    p.FillOutlined(Circle(0, 0, 19.5f),
                   Shaded(Colour{0.3f, 0.3f, 0.7f, 1}, Colour{0.1f, 0.1f, 0.3f, 1}, -20, 20, 0.5f),
                   kInk, 2.0f);
    for (const auto &hole : std::vector<std::vector<float>>{{-3, -8}, {4, -9}, {1, -2}})
        p.Fill(Circle(hole[0], hole[1], 2.4f), kInk);
    p.Fill(Circle(-9, -9, 3.5f), Colour{1, 1, 1, 0.3f});
    return p.ToImage();
}

Image Candy() {
    Painter p(32, 32, 1.0f);
    Shape wrap = Union(Polygon({-15, -7, -8, 0, -15, 7}), Polygon({15, -7, 8, 0, 15, 7}));
    p.FillOutlined(wrap, Colour{0.95f, 0.8f, 0.3f, 1}, kInk, 1.5f);
    p.FillOutlined(Circle(0, 0, 9.0f), Colour{0.95f, 0.35f, 0.45f, 1}, kInk, 1.5f);
    p.Fill(Intersect(Circle(0, 0, 9.0f), Capsule(-6, 6, 6, -6, 2.0f)), kWhite);
    return p.ToImage();
}

Image Bomb() {
    Painter p(36, 36, 1.0f);
    p.FillOutlined(Circle(0, 2, 15.0f),
                   Shaded(Colour{0.3f, 0.3f, 0.33f, 1}, Colour{0.08f, 0.08f, 0.1f, 1}, -14, 16),
                   kInk, 1.5f);
    p.FillOutlined(RoundBox(0, -13, 5, 3, 1), kSteel, kInk, 1.0f);
    p.Fill(Capsule(0, -16, 5, -17, 1.2f), kWoodShade);
    p.Fill(Star(6, -17, 5, 3, 1.2f), kGold);
    p.Fill(Circle(-6, -4, 3.0f), Colour{1, 1, 1, 0.3f});
    return p.ToImage();
}

Image Diamond() {
    Painter p(38, 42, 1.0f);
    std::vector<float> outline = {0, -19, 17, -6, 10, 17, -10, 17, -17, -6};
    p.FillOutlined(Polygon(outline),
                   Shaded(Colour{0.8f, 0.95f, 1, 1}, Colour{0.35f, 0.6f, 0.9f, 1}, -19, 17, 0.6f),
                   kInk, 1.5f);
    p.Fill(Polyline({-17, -6, 17, -6}, 0.8f), Colour{0.2f, 0.4f, 0.7f, 0.7f});
    p.Fill(Polyline({-7, -6, 0, 17, 7, -6}, 0.8f), Colour{0.2f, 0.4f, 0.7f, 0.5f});
    p.Fill(Polygon({-4, -15, 3, -15, -2, -8}), Colour{1, 1, 1, 0.7f});
    return p.ToImage();
}

// The screen's pause button, round with its two bars.
Image PauseButton() {
    Painter p(48, 48, 1.0f);
    p.FillOutlined(Circle(0, 0, 21.5f),
                   Shaded(Colour{0.85f, 0.45f, 0.2f, 1}, Colour{0.55f, 0.25f, 0.1f, 1}, -22, 22),
                   kInk, 2.0f);
    for (float x : {-6.0f, 6.0f})
        p.Fill(RoundBox(x, 0, 3.5f, 10, 1.5f), kWhite);
    return p.ToImage();
}

// The hook the title character hangs from: a brass ring on a bolt.
Image Swing() {
    Painter p(28, 28, 1.0f);
    p.FillOutlined(Edge(Circle(0, 0, 9.0f), 5.0f), Shaded(kGold, kGoldShade, -12, 12), kInk, 1.5f);
    p.FillOutlined(Circle(0, 0, 3.0f), kSteel, kInk, 1.0f);
    return p.ToImage();
}

Image Tank() {
    // The file's outline runs from y -18 to 16: the picture is centred on the origin.
    Painter p(60, 36, 1.0f);
    Shape hull = Polygon({-29, -3, -16, -15, 16, -15, 29, -3, 29, 15, -29, 15});
    p.FillOutlined(Intersect(hull, Below(-1.0f)), Shaded(kOlive, kOliveShade, -15, 15), kInk, 1.5f);
    p.FillOutlined(RoundBox(-2, -9, 10, 6, 3), kOlive, kInk, 1.5f);
    p.FillOutlined(Capsule(8, -10, 26, -14, 2.0f), kOliveShade, kInk, 1.0f);
    p.FillOutlined(RoundBox(0, 10, 27, 5, 4), Colour{0.2f, 0.2f, 0.2f, 1}, kInk, 1.0f);
    for (float x = -21.0f; x <= 21.0f; x += 10.5f)
        p.Fill(Circle(x, 10, 3.0f), Colour{0.5f, 0.5f, 0.5f, 1});
    // Angry eyes in the hatch.
    p.Fill(Circle(-5, -9, 1.6f), kWhite);
    p.Fill(Circle(1, -9, 1.6f), kWhite);
    return p.ToImage();
}

// The boss: a heavy tank of dark steel, half as large again as the others in each direction
// (drawn at 1.5 pixels a design unit: its actor file's outline runs from x -63 to 63 and y -39
// to 24, the picture centred on the origin), with twin guns, a spiked turret and glowing eyes.
Image BossTank() {
    const Colour hull_light{0.46f, 0.44f, 0.48f, 1}, hull_dark{0.2f, 0.19f, 0.22f, 1};
    const Colour glow{1.0f, 0.25f, 0.15f, 1};
    Painter p(88, 68, 1.5f);
    // Twin guns behind the turret.
    p.FillOutlined(Capsule(8, -20, 40, -27, 2.6f), hull_dark, kInk, 1.2f);
    p.FillOutlined(Capsule(8, -14, 40, -17, 2.6f), hull_dark, kInk, 1.2f);
    // The turret with its crown of spikes.
    for (float x = -14.0f; x <= 10.0f; x += 6.0f)
        p.FillOutlined(Polygon({x - 2.8f, -24, x, -32, x + 2.8f, -24}), kGold, kInk, 1.0f);
    p.FillOutlined(RoundBox(-2, -17, 16, 8, 4), Shaded(hull_light, hull_dark, -25, -9), kInk,
                   1.8f);
    p.Fill(Polygon({-11, -21, -3, -18, -3, -15, -11, -17}), glow);
    p.Fill(Polygon({7, -21, -1, -18, -1, -15, 7, -17}), glow);
    p.Fill(Capsule(-13, -22, 9, -22, 1.3f), kInk);
    // The hull, its armour seam and rivets.
    Shape hull = Polygon({-41, 2, -30, -9, 30, -9, 41, 2, 41, 15, -41, 15});
    p.FillOutlined(hull, Shaded(hull_light, hull_dark, -9, 15), kInk, 2.0f);
    p.Fill(Capsule(-33, -1, 33, -1, 1.2f), Colour{0.1f, 0.1f, 0.12f, 0.7f});
    for (float x = -27.0f; x <= 27.0f; x += 9.0f)
        p.Fill(Circle(x, -5, 1.4f), Colour{0.75f, 0.75f, 0.8f, 1});
    // Tracks.
    p.FillOutlined(RoundBox(0, 9, 39, 6, 5), Colour{0.15f, 0.15f, 0.15f, 1}, kInk, 1.2f);
    for (float x = -31.0f; x <= 31.0f; x += 10.3f)
        p.FillOutlined(Circle(x, 9, 3.6f), Colour{0.55f, 0.55f, 0.58f, 1}, kInk, 0.8f);
    return p.ToImage();
}

Image Copter() {
    Painter p(54, 30, 1.0f);
    p.FillOutlined(Capsule(6, 2, 24, -2, 2.5f), kOliveShade, kInk, 1.0f);
    p.FillOutlined(Ellipse(-6, 2, 17, 11), Shaded(kOlive, kOliveShade, -9, 13), kInk, 1.5f);
    p.Fill(Ellipse(-12, -1, 6, 4.5f), Colour{0.7f, 0.9f, 1, 1});
    p.Fill(Capsule(-16, 13, 4, 13, 1.2f), kInk);
    p.Fill(Capsule(-6, -9, -6, -13, 1.2f), kInk);
    return p.ToImage();
}

Image CopterRotor() {
    Painter p(70, 12, 1.0f);
    p.Fill(Capsule(-33, 0, 33, 0, 2.0f), Colour{0.2f, 0.2f, 0.22f, 0.85f});
    p.Fill(Ellipse(0, 0, 33, 4.5f), Colour{0.6f, 0.6f, 0.65f, 0.25f});
    p.Fill(Circle(0, 0, 3.0f), kInk);
    return p.ToImage();
}

Image Human() {
    Painter p(24, 48, 1.0f);
    p.FillOutlined(RoundBox(0, 8, 8, 12, 3), Shaded(kOlive, kOliveShade, -4, 20), kInk, 1.5f);
    p.FillOutlined(Circle(0, -11, 7.5f), Shaded(kSkin, kSkinShade, -18, -4), kInk, 1.5f);
    p.FillOutlined(RoundBox(0, -17, 8.5f, 3, 2), kOliveShade, kInk, 1.0f);
    p.Fill(Circle(-3, -11, 1.3f), kInk);
    p.Fill(Circle(3, -11, 1.3f), kInk);
    return p.ToImage();
}

// A pinball bumper: a thick red rubber ring around a yellow cap with a white star, the rebound
// arcs around it, so it reads as something that throws back what hits it, not as a target.
Image Bumper() {
    Painter p(48, 48, 1.0f);
    const Colour rubber{0.72f, 0.1f, 0.1f, 1}, rubber_light{0.98f, 0.35f, 0.3f, 1};
    const Colour chrome{1.0f, 0.9f, 0.35f, 1}, chrome_dark{0.85f, 0.55f, 0.1f, 1};
    p.FillOutlined(Edge(Circle(0, 0, 17.5f), 4.5f), Shaded(rubber_light, rubber, -22, 22, 0.3f),
                   kInk, 2.0f);
    p.FillOutlined(Circle(0, 0, 13.0f), Shaded(chrome, chrome_dark, -13, 13, 0.5f), kInk, 1.5f);
    // A star on the cap: the mark of a thing that bounces.
    std::vector<float> star;
    for (int i = 0; i < 10; i++) {
        float a = -1.5708f + (float)i * 0.6283f, r = i % 2 ? 3.6f : 9.0f;
        star.push_back(r * std::cos(a));
        star.push_back(r * std::sin(a));
    }
    p.FillOutlined(Polygon(star), kWhite, kInk, 1.0f);
    // Four bolts hold the ring to its base.
    for (float a = 0.785f; a < 6.3f; a += 1.5708f)
        p.FillOutlined(Circle(17.5f * std::cos(a), 17.5f * std::sin(a), 2.2f), kSteel, kInk, 0.8f);
    p.Fill(Ellipse(-5, -7, 5.0f, 2.5f), Colour{1, 1, 1, 0.55f});
    p.Fill(Intersect(Edge(Circle(0, 0, 20.0f), 1.2f), Above(-8.0f)), Colour{1, 1, 1, 0.25f});
    return p.ToImage();
}

// A soldier in a steel helmet, standing to attention.
Image Trooper() {
    Painter p(24, 44, 1.0f);
    p.FillOutlined(RoundBox(0, 9, 8, 11, 3), Shaded(kOlive, kOliveShade, -2, 20), kInk, 1.5f);
    p.Fill(Capsule(-4, 12, 4, 12, 1.0f), kOliveShade);
    p.FillOutlined(Circle(0, -9, 7.0f), Shaded(kSkin, kSkinShade, -16, -2), kInk, 1.5f);
    p.FillOutlined(Intersect(Circle(0, -11, 9.0f), Above(-11.0f)), kSteel, kInk, 1.2f);
    p.Fill(Capsule(-9, -11, 9, -11, 1.2f), kInk);
    p.Fill(Capsule(-4, -7, -1, -7, 0.9f), kInk);
    p.Fill(Capsule(1, -7, 4, -7, 0.9f), kInk);
    return p.ToImage();
}

const ResGenCommand command(
    "actor", "<out.png> <actor name, see actor-art.cpp>", [](const std::vector<std::string> &a) {
        if (a.size() != 2)
            return 2;
        const struct {
            const char *name;
            Image (*draw)();
        } actors[] = {
            {"ammo-rock", [] { return Stone(40, kStone, kStoneShade); }},
            {"ammo-rock-small", [] { return Stone(26, kStone, kStoneShade); }},
            {"ammo-rock-extra", ExtraRock},
            {"ammo-bowling-ball", BowlingBall},
            {"ammo-candy", Candy},
            {"ammo-double-rock", DoubleRock},
            {"ammo-bomb", Bomb},
            {"ammo-diamond", Diamond},
            {"ammo-pause-button", PauseButton},
            {"game-swing", Swing},
            {"enemy-tank", Tank},
            {"enemy-tank-boss", BossTank},
            {"enemy-copter", Copter},
            {"enemy-copter-rotor", CopterRotor},
            {"enemy-human", Human},
            {"bumper", Bumper},
            {"enemy-trooper", Trooper},
        };
        for (const auto &actor : actors) {
            if (a[1] == actor.name)
                return actor.draw().WritePng(a[0].c_str()) ? 0 : 1;
        }
        return 2;
    });

} // namespace
