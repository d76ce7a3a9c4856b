// The bitmaps of the particle effects, light on transparency so that an effect's colours tint
// them (the ink drop keeps its own dark colour):
//   res-gen particle <out.png> spark|puff|splinter|ink-drop
// spark     32 x 32  a hot point with a soft glow and four faint rays, for additive blending
// puff      64 x 64  a soft round cloud of smoke or dust with a ragged edge
// splinter  32 x 16  a pointed shard of pale wood with a grain
// ink-drop  32 x 32  a drop of dark ink with a tail and a small highlight
// death-ray 64 x 16  a beam along its length: a white-hot core in a violet glow, stretched
//                    from the title character's mouth to its target
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "korva-math.h"
#include "res-gen-kit.h"

namespace {

float Smooth(float edge0, float edge1, float x) {
    float t = std::min(1.0f, std::max(0.0f, (x - edge0) / (edge1 - edge0)));
    return t * t * (3.0f - 2.0f * t);
}

int Spark(const char *out) {
    const int size = 32;
    Image image(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            float d = std::hypot(dx, dy) / (size / 2.0f);
            float glow = std::pow(std::max(0.0f, 1.0f - d), 2.2f);
            float core = 1.0f - Smooth(0.0f, 0.18f, d);
            // Thin cross rays along the axes, fading outwards.
            float across = std::min(std::fabs(dx), std::fabs(dy));
            float ray = std::max(0.0f, 1.0f - across / 1.5f);
            float rays = ray * ray * std::max(0.0f, 1.0f - d) * 0.45f;
            float a = std::min(1.0f, glow + core + rays);
            if (a <= 0.0f)
                continue;
            // White at the heart, warming towards the rim.
            image.Set(x, y, Mix({1, 1, 1, a}, {1, 0.85f, 0.55f, a}, d * 1.4f));
        }
    return image.WritePng(out) ? 0 : 1;
}

int Puff(const char *out) {
    const int size = 64;
    Image image(size, size);
    Random random(0x9f0ffu);
    // A ragged rim: a few slow waves around the circle, each at its own phase.
    const int waves[] = {3, 5, 8};
    const float depths[] = {0.07f, 0.05f, 0.03f};
    float phases[3];
    for (float &phase : phases)
        phase = random.Unit() * 2.0f * kPi;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            float d = std::hypot(dx, dy) / (size / 2.0f);
            float turn = std::atan2(dy, dx);
            float edge = 0.84f;
            for (int k = 0; k < 3; k++)
                edge += depths[k] * std::sin(waves[k] * turn + phases[k]);
            float a = (1.0f - Smooth(edge * 0.45f, edge, d)) * 0.85f;
            if (a <= 0.0f)
                continue;
            float shade = 0.78f + 0.22f * (1.0f - d) - 0.12f * (dy / size);
            image.Set(x, y, {shade, shade, shade, a});
        }
    return image.WritePng(out) ? 0 : 1;
}

int Splinter(const char *out) {
    const int width = 32, height = 16;
    Image image(width, height);
    const Colour pale{0.96f, 0.9f, 0.78f, 1}, grain{0.72f, 0.6f, 0.45f, 1};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float u = (x + 0.5f) / width;  // along the shard
            float v = (y + 0.5f) / height; // across it
            // Widest a third of the way along, pointed at both ends, the far end sharper.
            float half = u < 0.33f ? 0.42f * (u / 0.33f) : 0.42f * (1.0f - (u - 0.33f) / 0.67f);
            float off = std::fabs(v - 0.5f - 0.06f * std::sin(u * 5.0f));
            if (off > half)
                continue;
            float stripe = 0.5f + 0.5f * std::sin(v * 40.0f + u * 6.0f);
            Colour c = Mix(pale, grain, stripe * 0.45f);
            c.a = 1.0f - Smooth(half - 0.06f, half, off) * 0.6f;
            image.Set(x, y, c);
        }
    return image.WritePng(out) ? 0 : 1;
}

int InkDrop(const char *out) {
    const int size = 32;
    Image image(size, size);
    const Colour ink{0.08f, 0.06f, 0.18f, 1}, sheen{0.35f, 0.32f, 0.55f, 1};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            // A round body low in the square and a tail narrowing upwards.
            float body = std::hypot(px - 16.0f, py - 20.0f) / 10.0f;
            float tail_half = py < 20.0f ? std::max(0.0f, (py - 3.0f) / 17.0f) * 8.0f : 0.0f;
            bool in_tail = py >= 3.0f && py < 20.0f && std::fabs(px - 16.0f) <= tail_half;
            float a = std::max(1.0f - Smooth(0.85f, 1.0f, body), in_tail ? 1.0f : 0.0f);
            if (a <= 0.0f)
                continue;
            float light = std::max(0.0f, 1.0f - std::hypot(px - 12.5f, py - 16.5f) / 3.5f);
            Colour c = Mix(ink, sheen, light);
            c.a = a;
            image.Set(x, y, c);
        }
    return image.WritePng(out) ? 0 : 1;
}

int DeathRay(const char *out) {
    const int width = 64, height = 16;
    Image image(width, height);
    const Colour core{1, 1, 1, 1}, glow{0.75f, 0.45f, 1.0f, 1};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float across = std::fabs((y + 0.5f) / height - 0.5f) * 2.0f; // 0 centre, 1 edge
            // A faint ripple along the beam, so that a stretched ray flickers as it turns.
            float ripple = 0.92f + 0.08f * std::sin((x + 0.5f) / width * 4.0f * kPi);
            float a = std::pow(std::max(0.0f, 1.0f - across / 0.9f), 1.6f) * ripple;
            if (a <= 0.0f)
                continue;
            Colour c = Mix(core, glow, Smooth(0.0f, 0.55f, across));
            c.a = a;
            image.Set(x, y, c);
        }
    return image.WritePng(out) ? 0 : 1;
}

using Args = std::vector<std::string>;

const ResGenCommand particle("particle", "<out.png> spark|puff|splinter|ink-drop|death-ray",
                             [](const Args &a) {
                                 if (a.size() != 2)
                                     return 2;
                                 const char *out = a[0].c_str();
                                 if (a[1] == "spark")
                                     return Spark(out);
                                 if (a[1] == "puff")
                                     return Puff(out);
                                 if (a[1] == "splinter")
                                     return Splinter(out);
                                 if (a[1] == "ink-drop")
                                     return InkDrop(out);
                                 if (a[1] == "death-ray")
                                     return DeathRay(out);
                                 return 2;
                             });

} // namespace
