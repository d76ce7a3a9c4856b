// The textures of the shipped models:
//   res-gen crate <out.png> planks|iron    64 x 64 face of the crate model: wooden planks in a
//                                          frame for its sides, riveted iron for its ends
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "res-gen-kit.h"

namespace {

const int kSize = 64;
const int kFrame = 6; // the border of every face

// Four horizontal planks with dark gaps and a grain that runs along them, inside a darker
// frame of end grain.
int Planks(const char *out) {
    Image image(kSize, kSize);
    Random random(0xc4a7eu);
    const Colour light = Hex("b98a4e"), dark = Hex("7a5028"), gap = Hex("3a2410");
    std::vector<float> grain(kSize * 4);
    for (float &g : grain)
        g = random.Unit();
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            bool frame = x < kFrame || y < kFrame || x >= kSize - kFrame || y >= kSize - kFrame;
            int plank = (y - kFrame) * 4 / (kSize - 2 * kFrame);
            int in_plank = (y - kFrame) % ((kSize - 2 * kFrame) / 4);
            float streak = grain[(plank & 3) * kSize + (y * 7 + x / 9) % kSize];
            float wave = 0.5f + 0.5f * std::sin((float)x * 0.35f + (float)y * 1.7f + streak * 3.0f);
            Colour c = Mix(light, dark, 0.25f + 0.45f * wave * streak);
            if (frame)
                c = Mix(dark, gap, ((x + y) % 5 == 0) ? 0.4f : 0.15f);
            else if (in_plank == 0)
                c = gap;
            image.Set(x, y, c);
        }
    return image.WritePng(out) ? 0 : 1;
}

// Dark iron with a lighter bevel along the frame and a rivet in each corner.
int Iron(const char *out) {
    Image image(kSize, kSize);
    Random random(0x1f0eu);
    const Colour iron = Hex("4a4f57"), shine = Hex("8d949e"), shadow = Hex("22262c");
    for (int y = 0; y < kSize; y++)
        for (int x = 0; x < kSize; x++) {
            int edge = std::min(std::min(x, y), std::min(kSize - 1 - x, kSize - 1 - y));
            Colour c = Mix(iron, shadow, random.Unit() * 0.25f);
            if (edge < 2)
                c = shadow;
            else if (edge < kFrame)
                c = Mix(shine, iron, (float)(edge - 2) / (float)(kFrame - 2));
            image.Set(x, y, c);
        }
    const int corners[2] = {kFrame + 4, kSize - kFrame - 5};
    for (int cy : corners)
        for (int cx : corners)
            for (int y = cy - 4; y <= cy + 4; y++)
                for (int x = cx - 4; x <= cx + 4; x++) {
                    float d = std::hypot((float)(x - cx), (float)(y - cy));
                    if (d <= 3.5f)
                        image.Set(x, y, Mix(shine, shadow, d / 3.5f));
                }
    return image.WritePng(out) ? 0 : 1;
}

const ResGenCommand crate("crate", "<out.png> planks|iron", [](const std::vector<std::string> &a) {
    if (a.size() != 2)
        return 2;
    if (a[1] == "planks")
        return Planks(a[0].c_str());
    if (a[1] == "iron")
        return Iron(a[0].c_str());
    return 2;
});

} // namespace
