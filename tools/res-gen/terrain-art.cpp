// The levels' backgrounds, one landscape per terrain word: a sky fading towards the horizon, a
// sun, and three rows of hills that darken towards the front, in the terrain's own colours:
//   res-gen terrain-background <out.jpg> <word> <width> <height>
// The game shows "terrains/<word>/background.jpg" behind a level and the previews the small
// copy, "background-small.jpg". Words: green autumn marsh blue brass snow purple pink white.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "korva-math.h"
#include "res-gen-kit.h"

namespace {

struct TerrainPalette {
    const char *word;
    const char *sky_top, *sky_low, *sun, *far_hills, *mid_hills, *near_hills;
    bool grid; // the editor's plain sheet: lines every 60 reference pixels
};

const TerrainPalette kPalettes[] = {
    {"green", "5f9fd8", "cfe6f2", "fff4c8", "8fb59a", "6f9d4f", "4f7d33", false},
    {"autumn", "d99a5b", "f6dcae", "fff0c0", "b99a78", "b8772f", "8a5220", false},
    {"marsh", "6f8e8a", "c9d8cf", "eef2d8", "7f9a8c", "4f7f70", "355c4d", false},
    {"blue", "3f6fc0", "aac8ee", "f2f6ff", "7a95c2", "4f6fa8", "35507f", false},
    {"brass", "8c7a5a", "e0cfa4", "fff2c2", "a8946c", "8a7446", "5f4e2c", false},
    {"snow", "9fb8d4", "eef3f8", "ffffff", "c8d4e0", "dfe7ef", "b8c6d4", false},
    {"purple", "4a2f6f", "c8a4d8", "ffe4f4", "7f5f9f", "5f3f82", "3f2860", false},
    {"pink", "d86fa0", "f8d0e0", "fff4f8", "d89ab8", "c06f98", "9a4a72", false},
    {"white", "f4f4f2", "ffffff", "ffffff", "e8e8e6", "deded8", "d2d2cc", true},
};

const TerrainPalette *FindPalette(const std::string &word) {
    for (const TerrainPalette &palette : kPalettes)
        if (word == palette.word)
            return &palette;
    return nullptr;
}

// A hill line of that height band (fractions of the image height, from the top), from a sum of
// waves whose phases come from the seed.
struct Ridge {
    float base, swell, phase1, phase2, phase3;
    float HeightAt(float u) const {
        return base - swell * (0.55f * std::sin(kTwoPi * (1.3f * u + phase1)) +
                               0.3f * std::sin(kTwoPi * (3.1f * u + phase2)) +
                               0.15f * std::sin(kTwoPi * (7.7f * u + phase3)));
    }
};

Colour Over(const Colour &under, const Colour &over, float alpha) {
    return Mix(under, over, alpha);
}

int TerrainBackground(const char *out, const TerrainPalette &palette, int width, int height) {
    Random random(0x7e44a1u + (uint32_t)std::strlen(palette.word) * 977u +
                  (uint32_t)(unsigned char)palette.word[0] * 131u);
    const Colour sky_top = Hex(palette.sky_top), sky_low = Hex(palette.sky_low);
    const Colour sun = Hex(palette.sun);
    const Colour hills[3] = {Hex(palette.far_hills), Hex(palette.mid_hills),
                             Hex(palette.near_hills)};
    Ridge ridges[3];
    const float bases[3] = {0.58f, 0.7f, 0.82f}, swells[3] = {0.07f, 0.06f, 0.05f};
    for (int i = 0; i < 3; i++)
        ridges[i] = {bases[i], swells[i], random.Unit(), random.Unit(), random.Unit()};
    const float sun_x = 0.2f + 0.6f * random.Unit(), sun_y = 0.22f + 0.1f * random.Unit();
    const float sun_r = 0.07f;
    const float aspect = (float)width / (float)height;

    // The ridges' crests depend on the column only.
    std::vector<float> tops((size_t)width * 3);
    for (int x = 0; x < width; x++)
        for (int i = 0; i < 3; i++)
            tops[(size_t)x * 3 + (size_t)i] = ridges[i].HeightAt(((float)x + 0.5f) / (float)width);
    Image image(width, height);
    for (int y = 0; y < height; y++) {
        float v = ((float)y + 0.5f) / (float)height;
        for (int x = 0; x < width; x++) {
            float u = ((float)x + 0.5f) / (float)width;
            Colour c = Mix(sky_top, sky_low, std::min(1.0f, v / 0.65f));
            // The sun with a soft glow; its disc is round whatever the image's proportions.
            float d = std::hypot((u - sun_x) * aspect, v - sun_y);
            c = Over(c, sun, std::max(0.0f, 1.0f - d / (sun_r * 3.0f)) * 0.35f);
            c = Over(c, sun, std::min(1.0f, std::max(0.0f, (sun_r - d) * (float)height)));
            for (int i = 0; i < 3; i++) {
                float top = tops[(size_t)x * 3 + (size_t)i];
                if (v < top - 1.0f / (float)height)
                    continue;
                float edge = std::min(1.0f, std::max(0.0f, (v - top) * (float)height + 0.5f));
                // Each row lighter at its crest, as in haze.
                Colour hill = Mix(Mix(hills[i], sky_low, 0.25f), hills[i],
                                  std::min(1.0f, (v - top) * 8.0f));
                c = Over(c, hill, edge);
            }
            if (palette.grid) {
                float step = (float)height / 12.8f; // 60 pixels of a 768-high screen
                float gx = std::fmod((float)x, step), gy = std::fmod((float)y, step);
                if (gx < 1.0f || gy < 1.0f)
                    c = Over(c, Hex("9aa6b2"), 0.35f);
            }
            image.Set(x, y, c);
        }
    }
    return image.WriteJpeg(out, 90) ? 0 : 1;
}

int Run(const std::vector<std::string> &args) {
    if (args.size() != 4)
        return 2;
    const TerrainPalette *palette = FindPalette(args[1]);
    int width = Positive(args[2].c_str()), height = Positive(args[3].c_str());
    if (palette == nullptr || width == 0 || height == 0)
        return 2;
    return TerrainBackground(args[0].c_str(), *palette, width, height);
}

const ResGenCommand command("terrain-background", "<out.jpg> <terrain word> <width> <height>",
                            Run);

} // namespace
