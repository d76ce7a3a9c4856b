// The screen filter, the frame and the interface art:
//   res-gen noise <out.png> <size>               grain tile of the screen filter
//   res-gen edges <out.png>                      darkened screen edges of the screen filter
//   res-gen corner <out.png>                     top-left corner of the screen frame
//   res-gen icon <out.png> <number>              achievement medal, one design per number
//   res-gen panel <out.png> <width> <height> <rrggbb>   rounded panel (buttons, boxes)
//   res-gen bar <out.png> <width> <height> <rrggbb>     plain bar (a text field's cursor)
//   res-gen backdrop <out.png> <scene>           full-screen backdrop: "title" or "menu"
//   res-gen windmill <out.png>                   the turning loading indicator
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "res-gen-kit.h"

namespace {


// Sparse light and dark specks on transparency: the filter draws it over the screens.
int Noise(const char *out, int size) {
    Image image(size, size);
    Random random(0x6a11u);
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float v = random.Unit();
            float grey = v < 0.5f ? 0.0f : 1.0f;
            float alpha = std::pow(std::fabs(v - 0.5f) * 2.0f, 3.0f) * 0.8f;
            image.Set(x, y, {grey, grey, grey, alpha});
        }
    return image.WritePng(out) ? 0 : 1;
}

// Black that thickens towards the border: an old lens darkening the corners.
int Edges(const char *out) {
    const int width = 256, height = 192;
    Image image(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float dx = ((float)x + 0.5f) / width * 2.0f - 1.0f;
            float dy = ((float)y + 0.5f) / height * 2.0f - 1.0f;
            float d = std::sqrt(dx * dx * 0.8f + dy * dy * 0.8f);
            float alpha = std::pow(std::max(0.0f, d - 0.55f) / 0.6f, 1.6f);
            image.Set(x, y, {0, 0, 0, std::min(alpha, 1.0f)});
        }
    return image.WritePng(out) ? 0 : 1;
}

// A brass bracket: two bars meeting in the corner with a rivet.
int Corner(const char *out) {
    const int size = 32;
    Image image(size, size);
    const Colour dark{0.18f, 0.12f, 0.06f, 1}, brass{0.78f, 0.6f, 0.3f, 1};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            bool bar = (y < 6 && x < size - y / 2) || (x < 6 && y < size - x / 2);
            if (!bar)
                continue;
            bool rim = x == 0 || y == 0 || (y == 5 && x >= 6) || (x == 5 && y >= 6);
            image.Set(x, y, rim ? dark : Mix(brass, dark, (float)(x + y) / (2.0f * size)));
        }
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 6; x++) {
            float d = std::hypot(x - 2.5f, y - 2.5f);
            if (d < 2.0f)
                image.Set(x, y, Mix({1, 0.93f, 0.7f, 1}, brass, d / 2.0f));
        }
    return image.WritePng(out) ? 0 : 1;
}

// Interface art

bool InsideRounded(float x, float y, float w, float h, float r) {
    float cx = std::min(std::max(x, r), w - r);
    float cy = std::min(std::max(y, r), h - r);
    return std::hypot(x - cx, y - cy) <= r;
}

// A rounded panel with a lighter top and a dark rim.
int Panel(const char *out, int width, int height, const Colour &base) {
    Image image(width, height);
    const float radius = std::min(width, height) * 0.25f;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float px = x + 0.5f, py = y + 0.5f;
            if (!InsideRounded(px, py, (float)width, (float)height, radius))
                continue;
            bool rim = !InsideRounded(px - 3, py - 3, width - 6.0f, height - 6.0f, radius - 3);
            Colour c = Mix(Mix(base, {1, 1, 1, 1}, 0.35f), Mix(base, {0, 0, 0, 1}, 0.25f),
                           py / height);
            image.Set(x, y, rim ? Mix(base, {0, 0, 0, 1}, 0.55f) : c);
        }
    return image.WritePng(out) ? 0 : 1;
}

// A plain opaque bar of one colour.
int Bar(const char *out, int width, int height, const Colour &colour) {
    Image image(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            image.Set(x, y, colour);
    return image.WritePng(out) ? 0 : 1;
}

// A medal: a coloured disc with a ring and a star whose points count the number.
int Icon(const char *out, int number) {
    const int size = 64;
    Image image(size, size);
    const Colour palette[] = {{0.85f, 0.65f, 0.2f, 1}, {0.7f, 0.72f, 0.78f, 1},
                              {0.75f, 0.45f, 0.25f, 1}, {0.35f, 0.6f, 0.4f, 1},
                              {0.4f, 0.5f, 0.8f, 1},    {0.7f, 0.35f, 0.55f, 1}};
    Colour base = palette[(unsigned)number % 6u];
    int points = 5 + (number / 6) % 3;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            float d = std::hypot(dx, dy);
            if (d > 30.0f)
                continue;
            float angle = std::atan2(dy, dx);
            float star = 11.0f + 8.0f * std::cos(angle * points);
            Colour c = Mix(base, {0.1f, 0.08f, 0.05f, 1}, d / 60.0f);
            if (d > 26.0f)
                c = Mix(base, {1, 1, 1, 1}, 0.3f);
            else if (d < star)
                c = Mix(base, {1, 1, 0.9f, 1}, 0.6f);
            image.Set(x, y, c);
        }
    return image.WritePng(out) ? 0 : 1;
}

// The title's sky over rolling hills with a castle tower; the menu's a calmer dusk.
int Backdrop(const char *out, const std::string &scene) {
    const int width = 1024, height = 768;
    Image image(width, height);
    bool title = scene == "title";
    Colour sky_top = title ? Colour{0.16f, 0.28f, 0.55f, 1} : Colour{0.2f, 0.14f, 0.3f, 1};
    Colour sky_low = title ? Colour{0.95f, 0.75f, 0.45f, 1} : Colour{0.85f, 0.45f, 0.35f, 1};
    Colour hill_far{0.3f, 0.45f, 0.3f, 1}, hill_near{0.18f, 0.3f, 0.16f, 1};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            float fx = (float)x, fy = (float)y;
            Colour c = Mix(sky_top, sky_low, fy / (height * 0.7f));
            float far = height * 0.62f + 40.0f * std::sin(fx * 0.006f + 1.0f);
            float near = height * 0.75f + 30.0f * std::sin(fx * 0.011f + 2.5f);
            bool tower = title && fx > 820 && fx < 880 && fy > far - 190;
            bool battlement = title && fx > 810 && fx < 890 && fy > far - 215 && fy < far - 190 &&
                              ((x - 810) / 16) % 2 == 0;
            if (tower || battlement)
                c = Mix({0.25f, 0.22f, 0.3f, 1}, sky_top, 0.2f);
            if (fy > far)
                c = Mix(hill_far, sky_low, 0.15f);
            if (fy > near)
                c = Mix(hill_near, {0, 0, 0, 1}, (fy - near) / (height - near) * 0.5f);
            image.Set(x, y, c);
        }
    return image.WritePng(out) ? 0 : 1;
}

// Four sails round a hub, drawn to be turned: the screens' loading indicator.
int Windmill(const char *out) {
    const int size = 64;
    Image image(size, size);
    const Colour sail{0.95f, 0.9f, 0.8f, 0.9f}, frame{0.35f, 0.25f, 0.15f, 1};
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            float d = std::hypot(dx, dy);
            if (d > 30.0f)
                continue;
            // Distance from the nearer of the two diagonals the sails lie on.
            float along = std::fabs(dx - dy) / std::sqrt(2.0f);
            float across = std::fabs(dx + dy) / std::sqrt(2.0f);
            float off_sail = std::min(along, across);
            if (d < 5.0f)
                image.Set(x, y, frame);
            else if (off_sail < 1.5f)
                image.Set(x, y, frame);
            else if (off_sail < 7.0f && d > 9.0f)
                image.Set(x, y, sail);
        }
    return image.WritePng(out) ? 0 : 1;
}

using Args = std::vector<std::string>;

const ResGenCommand noise("noise", "<out.png> <size>", [](const Args &a) {
    return a.size() == 2 && Positive(a[1].c_str()) ? Noise(a[0].c_str(), Positive(a[1].c_str()))
                                                   : 2;
});
const ResGenCommand edges("edges", "<out.png>",
                          [](const Args &a) { return a.size() == 1 ? Edges(a[0].c_str()) : 2; });
const ResGenCommand corner("corner", "<out.png>",
                           [](const Args &a) { return a.size() == 1 ? Corner(a[0].c_str()) : 2; });
const ResGenCommand icon("icon", "<out.png> <number>", [](const Args &a) {
    return a.size() == 2 ? Icon(a[0].c_str(), atoi(a[1].c_str())) : 2;
});
// The arguments "<out.png> <width> <height> <rrggbb>" handed to a painter of that size and colour.
int SizedColoured(const Args &a, int (*paint)(const char *, int, int, const Colour &)) {
    if (a.size() != 4 || !Positive(a[1].c_str()) || !Positive(a[2].c_str()))
        return 2;
    return paint(a[0].c_str(), Positive(a[1].c_str()), Positive(a[2].c_str()), Hex(a[3].c_str()));
}

const ResGenCommand panel("panel", "<out.png> <width> <height> <rrggbb>",
                          [](const Args &a) { return SizedColoured(a, Panel); });
const ResGenCommand bar("bar", "<out.png> <width> <height> <rrggbb>",
                        [](const Args &a) { return SizedColoured(a, Bar); });
const ResGenCommand backdrop("backdrop", "<out.png> title|menu", [](const Args &a) {
    if (a.size() != 2 || (a[1] != "title" && a[1] != "menu"))
        return 2;
    return Backdrop(a[0].c_str(), a[1]);
});
const ResGenCommand windmill("windmill", "<out.png>", [](const Args &a) {
    return a.size() == 1 ? Windmill(a[0].c_str()) : 2;
});

} // namespace
