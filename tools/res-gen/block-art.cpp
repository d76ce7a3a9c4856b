// The building blocks of the levels, each a bitmap sequence of four damage frames (whole, cracked,
// split, nearly broken) that the game shows as an actor loses its health:
//   res-gen block <out.bms> wood|steel|brick|bomb-crate <width> <height>
// drawn one pixel a pixel at the size of the actor file's rectangle, centred on its origin. The
// frames are stacked in one atlas image, as the engine's sequence files hold them.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shape-painter.h"

namespace {

using namespace shapes;
using namespace palette;

const int kDamageFrames = 4;

struct Material {
    const char *name;
    Colour light, dark;
};

const Material kMaterials[] = {
    {"wood", {0.85f, 0.62f, 0.36f, 1}, {0.6f, 0.4f, 0.22f, 1}},
    {"steel", {0.66f, 0.71f, 0.78f, 1}, {0.36f, 0.4f, 0.47f, 1}},
    {"brick", {0.78f, 0.36f, 0.26f, 1}, {0.52f, 0.2f, 0.14f, 1}},
    {"bomb-crate", {0.8f, 0.55f, 0.3f, 1}, {0.55f, 0.35f, 0.18f, 1}},
};

// A jagged crack from a point on the rim towards the inside.
std::vector<float> Crack(Random *random, float hw, float hh) {
    std::vector<float> points;
    int side = (int)(random->Next() % 4);
    float t = random->Unit() * 1.6f - 0.8f;
    float x = side == 0 ? -hw : side == 1 ? hw : t * hw;
    float y = side == 2 ? -hh : side == 3 ? hh : t * hh;
    float dx = -x, dy = -y;
    float length = std::hypot(dx, dy);
    if (length < 1.0f)
        dx = 1.0f, dy = 0.0f, length = 1.0f;
    dx /= length, dy /= length;
    float step = std::max(3.0f, std::min(hw, hh) * 0.9f);
    for (int i = 0; i < 5; i++) {
        points.push_back(x);
        points.push_back(y);
        float bend = (random->Unit() - 0.5f) * 1.2f;
        x += (dx - dy * bend) * step;
        y += (dy + dx * bend) * step;
    }
    return points;
}

// The face of the block: grain, plates with rivets, or courses of bricks.
void Face(Painter *p, const Material &m, const Shape &body, float hw, float hh) {
    const std::string name = m.name;
    bool along_x = hw >= hh;
    if (name == "wood" || name == "bomb-crate") {
        float length = along_x ? hw : hh, across = along_x ? hh : hw;
        for (float at = -across + 4.0f; at < across - 3.0f; at += 4.0f) {
            Shape line = along_x ? Capsule(-length + 6, at, length - 10, at, 0.6f)
                                 : Capsule(at, -length + 6, at, length - 10, 0.6f);
            p->Fill(Intersect(body, line), Mix(m.dark, kInk, 0.2f));
        }
        if (name == "bomb-crate") {
            // Planks across, and the red mark of what is inside.
            p->Fill(Intersect(body, Capsule(-hw, -hh, hw, hh, 2.5f)), m.dark);
            p->Fill(Intersect(body, Capsule(-hw, hh, hw, -hh, 2.5f)), m.dark);
            float r = std::min(hw, hh) * 0.45f;
            p->FillOutlined(Circle(0, 0, r), Colour{0.85f, 0.15f, 0.1f, 1}, kInk, 1.5f);
            p->Fill(Star(0, 0, 6, r * 0.8f, r * 0.35f), Colour{1.0f, 0.85f, 0.3f, 1});
        }
    } else if (name == "steel") {
        p->Fill(Intersect(body, Grow(body, -3.0f)), Mix(m.light, kWhite, 0.15f));
        p->Fill(Intersect(body, Grow(body, -4.5f)), Shaded(m.light, m.dark, -hh, hh, 0.3f));
        float length = along_x ? hw : hh;
        float step = std::max(14.0f, length / 4.0f);
        for (float at = -length + 6.0f; at <= length - 5.9f; at += step) {
            float x = along_x ? at : 0.0f, y = along_x ? 0.0f : at;
            if (std::min(hw, hh) > 12.0f)
                x = along_x ? at : -hw + 6.0f, y = along_x ? -hh + 6.0f : at;
            p->FillOutlined(Circle(x, y, 1.8f), Mix(m.light, kWhite, 0.4f), m.dark, 0.8f);
        }
    } else {
        // Running bond: courses of bricks with their joints staggered.
        const float course = 10.0f, brick = 20.0f;
        Colour mortar{0.85f, 0.8f, 0.7f, 1};
        int row = 0;
        for (float y = -hh + course; y < hh - 1.0f; y += course, row++)
            p->Fill(Intersect(body, Capsule(-hw, y, hw, y, 0.9f)), mortar);
        row = 0;
        for (float y = -hh; y < hh; y += course, row++) {
            float offset = (row % 2) ? brick / 2 : 0.0f;
            for (float x = -hw + offset + brick; x < hw - 1.0f; x += brick)
                p->Fill(
                    Intersect(body, Capsule(x, y + 1.0f, x, std::min(y + course, hh) - 1.0f, 0.9f)),
                    mortar);
        }
    }
}

Image Frame(const Material &m, float width, float height, int damage) {
    Painter p(width, height, 1.0f);
    float hw = width / 2 - 1.5f, hh = height / 2 - 1.5f;
    float corner = std::string(m.name) == "steel"   ? 3.0f
                   : std::string(m.name) == "brick" ? 1.0f
                                                    : 2.0f;
    Shape body = RoundBox(0, 0, hw, hh, std::min(corner, std::min(hw, hh) * 0.5f));
    // A chipped corner from the second damage frame on.
    Random random(0x5eedu + (uint32_t)(width * 131 + height * 7) + (uint32_t)m.name[0] * 31u);
    if (damage >= 2) {
        float cx = (random.Unit() < 0.5f ? -1.0f : 1.0f) * hw;
        float cy = (random.Unit() < 0.5f ? -1.0f : 1.0f) * hh;
        body = Subtract(body, Circle(cx, cy, std::min(hw, hh) * (0.35f + 0.25f * damage)));
    }
    p.FillOutlined(body, Shaded(m.light, m.dark, -hh, hh, 0.4f), kInk, 1.5f);
    Face(&p, m, body, hw, hh);
    // Each frame keeps the cracks of the one before and adds its own.
    Random cracks(0xc4acu + (uint32_t)(width * 17 + height));
    for (int i = 0; i < 2 * damage; i++) {
        std::vector<float> crack = Crack(&cracks, hw, hh);
        p.Fill(Intersect(body, Polyline(crack, 0.9f + 0.3f * damage)), Mix(m.dark, kInk, 0.7f));
    }
    if (damage >= 3)
        p.Fill(body, Colour{0.1f, 0.08f, 0.06f, 0.18f});
    return p.ToImage();
}

const ResGenCommand block("block", "<out.bms> wood|steel|brick|bomb-crate <width> <height>",
                          [](const std::vector<std::string> &a) {
                              if (a.size() != 4)
                                  return 2;
                              int width = Positive(a[2].c_str()), height = Positive(a[3].c_str());
                              if (width == 0 || height == 0)
                                  return 2;
                              for (const Material &m : kMaterials) {
                                  if (a[1] != m.name)
                                      continue;
                                  std::vector<Image> frames;
                                  for (int damage = 0; damage < kDamageFrames; damage++)
                                      frames.push_back(
                                          Frame(m, (float)width, (float)height, damage));
                                  return WriteSequence(frames, a[0]) ? 0 : 1;
                              }
                              return 2;
                          });

} // namespace
