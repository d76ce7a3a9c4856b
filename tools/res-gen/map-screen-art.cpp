// The world map screen's pictures:
//   res-gen map-art <out.png> darkener|avatar-shadow|enemy-tank|enemy-tank-halloween|
//                             district-edge|district-edge-6|cell-unknown
//       the fog over a hidden cell (a soft cloud a little larger than a 76-pixel cell, drawn at a
//       random quarter turn), the avatar's shadow (white, tinted black by the map), the enemy
//       that waits on a cell and its Halloween dress, the fence drawn along a district border
//       (lying along x; "-6" is the longer one of maps in blocks of 3 x 3 cells), and the sign of
//       a location that has no picture of its own
#include <cmath>
#include <string>
#include <vector>

#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

uint32_t Hash(int x, int y, uint32_t seed) {
    uint32_t h = seed ^ (uint32_t)x * 0x9E3779B1u ^ (uint32_t)y * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 13;
    return h;
}

// Value noise, 0..1, with features about `scale` pixels apart.
float Noise(float x, float y, float scale, uint32_t seed) {
    float fx = x / scale, fy = y / scale;
    int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
    float tx = fx - (float)ix, ty = fy - (float)iy;
    tx = tx * tx * (3.0f - 2.0f * tx);
    ty = ty * ty * (3.0f - 2.0f * ty);
    auto at = [&](int dx, int dy) {
        return (float)(Hash(ix + dx, iy + dy, seed) & 0xFFFF) / 65535.0f;
    };
    float top = at(0, 0) + (at(1, 0) - at(0, 0)) * tx;
    float bottom = at(0, 1) + (at(1, 1) - at(0, 1)) * tx;
    return top + (bottom - top) * ty;
}

// Thick in the middle, thinning towards a ragged edge beyond the cell, so that neighbouring
// clouds overlap without a seam.
Image Darkener() {
    const int size = 96;
    Image image(size, size);
    const Colour cloud{0.16f, 0.18f, 0.24f, 1};
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            float cx = (float)x + 0.5f - size * 0.5f, cy = (float)y + 0.5f - size * 0.5f;
            // A rounded square: 1 in the middle of the cell, 0 at the image's edge.
            float d = std::pow(std::pow(std::fabs(cx), 4.0f) + std::pow(std::fabs(cy), 4.0f), 0.25f);
            float ragged = d + 8.0f * (Noise(cx, cy, 11.0f, 0xF06u) - 0.5f);
            float cover = std::max(0.0f, std::min(1.0f, (46.0f - ragged) / 12.0f));
            float shade = 0.85f + 0.15f * Noise(cx, cy, 17.0f, 0xC10u);
            Colour c = Mix(cloud, Colour{0.3f, 0.32f, 0.38f, 1}, 1.0f - shade);
            c.a = cover;
            image.Set(x, y, c);
        }
    }
    return image;
}

// White, densest in the middle; the map tints it.
Image AvatarShadow() {
    Painter p(72, 40, 1.0f);
    for (int ring = 0; ring < 6; ring++) {
        float k = (float)ring / 5.0f;
        p.Fill(Ellipse(0, 0, 34.0f - 14.0f * k, 17.0f - 7.0f * k), Colour{1, 1, 1, 0.18f});
    }
    return p.ToImage();
}

// A squat tank facing left, its barrel raised; Halloween paints it orange with a carved face.
Image Tank(bool halloween) {
    Painter p(72, 64, 1.0f);
    const Colour hull = halloween ? Colour{0.95f, 0.5f, 0.1f, 1} : Colour{0.42f, 0.5f, 0.26f, 1};
    const Colour hull_shade =
        halloween ? Colour{0.7f, 0.3f, 0.05f, 1} : Colour{0.28f, 0.34f, 0.16f, 1};
    const Colour tread{0.22f, 0.2f, 0.2f, 1};
    p.FillOutlined(Capsule(-22, 16, 22, 16, 9), tread, kInk, 2.5f);
    for (float x : {-18.0f, -6.0f, 6.0f, 18.0f})
        p.Fill(Circle(x, 16, 4), Colour{0.45f, 0.43f, 0.42f, 1});
    p.FillOutlined(RoundBox(0, 2, 27, 8, 4), Shaded(hull, hull_shade, -6, 10), kInk, 2.5f);
    p.FillOutlined(Capsule(-8, -12, -34, -22, 3.2f), Shaded(hull, hull_shade, -26, -8), kInk,
                   2.0f);
    p.FillOutlined(Intersect(Circle(2, -4, 15), Above(-2)), Shaded(hull, hull_shade, -19, -2),
                   kInk, 2.5f);
    if (halloween) {
        // Two eyes and a grin carved into the turret, lit from inside.
        const Colour glow{1.0f, 0.9f, 0.3f, 1};
        p.Fill(Polygon({-6, -12, -1, -12, -3.5f, -16}), glow);
        p.Fill(Polygon({5, -12, 10, -12, 7.5f, -16}), glow);
        p.Fill(Intersect(Ellipse(2, -7, 8, 3), Below(-7)), glow);
        p.Fill(Capsule(2, -19, 4, -24, 1.5f), Colour{0.2f, 0.45f, 0.15f, 1});
    } else {
        p.Fill(Circle(8, -10, 2.5f), Mix(hull, kWhite, 0.35f));
    }
    return p.ToImage();
}

// Posts joined by two rails, lying along x; the map turns it onto the border.
Image Fence(int length) {
    Painter p((float)length, 20, 1.0f);
    const Colour wood{0.55f, 0.38f, 0.2f, 1}, wood_shade{0.38f, 0.25f, 0.12f, 1};
    float half = length * 0.5f - 4.0f;
    p.FillOutlined(Union(Capsule(-half, -3, half, -3, 1.6f), Capsule(-half, 4, half, 4, 1.6f)),
                   wood, kInk, 1.2f);
    for (float x = -half; x <= half + 0.5f; x += 19.0f)
        p.FillOutlined(RoundBox(x, 0, 2.4f, 7.5f, 1.2f), Shaded(wood, wood_shade, -8, 8), kInk,
                       1.2f);
    return p.ToImage();
}

// A round sign on a post with a question mark.
Image CellUnknown() {
    Painter p(64, 72, 1.0f);
    const Colour wood{0.55f, 0.38f, 0.2f, 1};
    p.FillOutlined(RoundBox(0, 20, 3, 14, 1.5f), wood, kInk, 2.0f);
    p.FillOutlined(Circle(0, -8, 22), Shaded(Colour{0.98f, 0.93f, 0.75f, 1},
                                             Colour{0.85f, 0.75f, 0.5f, 1}, -30, 14),
                   kInk, 2.5f);
    Shape hook = Polyline({-8, -15, -6, -21, 0, -24, 7, -21, 8, -14, 1, -8, 0, -1}, 3.2f);
    p.Fill(Union(hook, Circle(0, 7, 3.4f)), Colour{0.6f, 0.15f, 0.1f, 1});
    return p.ToImage();
}

const ResGenCommand map_art(
    "map-art",
    "<out.png> darkener|avatar-shadow|enemy-tank|enemy-tank-halloween|district-edge|"
    "district-edge-6|cell-unknown",
    [](const std::vector<std::string> &a) {
        if (a.size() != 2)
            return 2;
        const std::string &kind = a[1];
        Image image = kind == "darkener"               ? Darkener()
                      : kind == "avatar-shadow"        ? AvatarShadow()
                      : kind == "enemy-tank"           ? Tank(false)
                      : kind == "enemy-tank-halloween" ? Tank(true)
                      : kind == "district-edge"        ? Fence(380)
                      : kind == "district-edge-6"      ? Fence(456)
                      : kind == "cell-unknown"         ? CellUnknown()
                                                       : Image(0, 0);
        if (image.Width() == 0)
            return 2;
        return image.WritePng(a[0].c_str()) ? 0 : 1;
    });

} // namespace
