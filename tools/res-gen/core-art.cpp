// The framework's own small marks, drawn by the developer overlays:
//   res-gen core-icon <out.png> not-localized
// "not-localized": the flashing mark at the corner of a component whose text is not translated,
// a red disc with a white exclamation mark, 16 pixels square.
#include <cmath>
#include <string>

#include "res-gen-kit.h"

namespace {

// Coverage of a pixel by a disc (one pixel of soft edge).
float DiscCover(float x, float y, float cx, float cy, float radius) {
    float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
    return std::fmin(1.0f, std::fmax(0.0f, radius - d + 0.5f));
}

int NotLocalized(const char *out) {
    const int size = 16;
    const Colour red = Hex("d83a2e"), edge = Hex("7a1a12"), white = Hex("ffffff");
    Image image(size, size);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            float cover = DiscCover(px, py, 8.0f, 8.0f, 7.5f);
            if (cover <= 0.0f)
                continue;
            // A darker rim, the disc inside it, and the mark: a bar and a dot.
            Colour c = Mix(edge, red, DiscCover(px, py, 8.0f, 8.0f, 6.5f));
            bool bar = x >= 7 && x <= 8 && y >= 3 && y <= 9;
            bool dot = x >= 7 && x <= 8 && y >= 11 && y <= 12;
            if (bar || dot)
                c = white;
            c.a = cover;
            image.Set(x, y, c);
        }
    return image.WritePng(out) ? 0 : 1;
}

int Run(const std::vector<std::string> &args) {
    if (args.size() != 2 || args[1] != "not-localized")
        return 2;
    return NotLocalized(args[0].c_str());
}

const ResGenCommand command("core-icon", "<out.png> not-localized", Run);

} // namespace
