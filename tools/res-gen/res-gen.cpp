// res-gen: draws and synthesises the game's own art and sounds at build time, so the resource
// tree holds no binary file that was not made here. Each command writes one asset (or, for a
// font, its source strip and description for mft-bake) and is deterministic: the same build
// gives the same bytes.
//
//   res-gen font <folder> <name> <pixel-size>   <folder>/<name>.png and <name>.mft.xml
//   res-gen noise <out.png> <size>               grain tile of the screen filter
//   res-gen edges <out.png>                      darkened screen edges of the screen filter
//   res-gen corner <out.png>                     top-left corner of the screen frame
//   res-gen icon <out.png> <number>              achievement medal, one design per number
//   res-gen panel <out.png> <width> <height> <rrggbb>   rounded panel (buttons, boxes)
//   res-gen backdrop <out.png> <scene>           full-screen backdrop: "title" or "menu"
//   res-gen windmill <out.png>                   the turning loading indicator
//   res-gen sound <out.wav> <tune>               16-bit mono WAVE: "chime" or "theme"
//
// Exit status 0 when the file was written whole, 1 on failure, 2 on bad usage.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap.h"
#include "image-loader.h"
#include "korva-string.h"
#include "pixel-font.h"

namespace {

struct Colour {
    float r, g, b, a;
};

Colour Mix(const Colour &x, const Colour &y, float t) {
    t = std::min(1.0f, std::max(0.0f, t));
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
            x.a + (y.a - x.a) * t};
}

Colour Hex(const char *text) {
    unsigned value = (unsigned)strtoul(text, nullptr, 16);
    return {((value >> 16) & 255) / 255.0f, ((value >> 8) & 255) / 255.0f, (value & 255) / 255.0f,
            1.0f};
}

// An RGBA image with straight alpha, written as PNG through the engine's own writer.
class Image {
  public:
    Image(int width, int height) : width_(width), height_(height) {
        pixels_.assign((size_t)width * (size_t)height * 4u, 0);
    }
    int Width() const { return width_; }
    int Height() const { return height_; }

    void Set(int x, int y, const Colour &c) {
        if (x < 0 || y < 0 || x >= width_ || y >= height_)
            return;
        uint8_t *p = &pixels_[((size_t)y * (size_t)width_ + (size_t)x) * 4u];
        p[0] = Byte(c.r);
        p[1] = Byte(c.g);
        p[2] = Byte(c.b);
        p[3] = Byte(c.a);
    }

    bool WritePng(const char *path) {
        KvBitmap bitmap;
        KVI_InitBitmap(&bitmap, path);
        bitmap.width = bitmap.image_width = width_;
        bitmap.height = bitmap.image_height = height_;
        bitmap.pixels = pixels_.data();
        bitmap.flags |= KV_BITMAP_HAS_ALPHA;
        FILE *file = fopen(path, "wb");
        bool written = file && ImageLoaderImpPortable::WritePNG(&bitmap, file);
        if (file && fclose(file) != 0)
            written = false;
        bitmap.pixels = nullptr;
        KV_Free(bitmap.name);
        if (!written) {
            fprintf(stderr, "res-gen: error: cannot write '%s'\n", path);
            remove(path);
        }
        return written;
    }

  private:
    static uint8_t Byte(float v) {
        return (uint8_t)std::lround(std::min(1.0f, std::max(0.0f, v)) * 255.0f);
    }
    int width_, height_;
    std::vector<uint8_t> pixels_;
};

// A small generator of our own, so the art does not depend on the C library's rand().
class Random {
  public:
    explicit Random(uint32_t seed) : state_(seed ? seed : 1u) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    float Unit() { return (float)(Next() & 0xFFFFFF) / (float)0xFFFFFF; }

  private:
    uint32_t state_;
};

bool WriteText(const std::string &path, const std::string &text) {
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    if (fclose(file) != 0)
        written = false;
    if (!written)
        fprintf(stderr, "res-gen: error: cannot write '%s'\n", path.c_str());
    return written;
}

// --- Font source

std::vector<std::string> GlyphRows(const PixelGlyph &glyph) {
    std::vector<std::string> rows;
    std::string row;
    for (const char *c = glyph.rows;; c++) {
        if (*c == '|' || *c == 0) {
            rows.push_back(row);
            row.clear();
            if (*c == 0)
                break;
        } else {
            row += *c;
        }
    }
    return rows;
}

int GlyphWidth(const std::vector<std::string> &rows) {
    size_t width = 0;
    for (const std::string &row : rows)
        width = std::max(width, row.size());
    return (int)width;
}

bool Ink(const std::vector<std::string> &rows, int x, int y) {
    return y < (int)rows.size() && x < (int)rows[(size_t)y].size() && rows[(size_t)y][(size_t)x] == '#';
}

// The generator cuts one glyph per run of inked columns; a glyph with gaps between its columns
// ('"') spans several runs.
int ColumnRuns(const std::vector<std::string> &rows) {
    int runs = 0;
    bool in_run = false;
    for (int x = 0; x < GlyphWidth(rows); x++) {
        bool inked = false;
        for (int y = 0; y < PIXEL_FONT_ROWS; y++)
            inked = inked || Ink(rows, x, y);
        if (inked && !in_run)
            runs++;
        in_run = inked;
    }
    return runs;
}

// The strip: every glyph side by side, two font pixels apart, each font pixel a block of
// pixel_size. White ink, so the text takes the colour the screens give it.
int Font(const std::string &folder, const std::string &name, int pixel_size) {
    int count = 0;
    const PixelGlyph *glyphs = PixelFontGlyphs(&count);
    const int gap = 2 * pixel_size;
    int width = gap;
    for (int i = 0; i < count; i++)
        width += GlyphWidth(GlyphRows(glyphs[i])) * pixel_size + gap;
    Image strip(width, PIXEL_FONT_ROWS * pixel_size);
    std::string nodes = "\t\t<node id=\"32\" span=\"0\" spacing=\"" +
                        std::to_string(3 * pixel_size) + "\" />\n";
    int left = gap;
    for (int i = 0; i < count; i++) {
        std::vector<std::string> rows = GlyphRows(glyphs[i]);
        for (int y = 0; y < PIXEL_FONT_ROWS; y++)
            for (int x = 0; x < GlyphWidth(rows); x++)
                if (Ink(rows, x, y))
                    for (int dy = 0; dy < pixel_size; dy++)
                        for (int dx = 0; dx < pixel_size; dx++)
                            strip.Set(left + x * pixel_size + dx, y * pixel_size + dy,
                                      {1, 1, 1, 1});
        left += GlyphWidth(rows) * pixel_size + gap;
        int runs = ColumnRuns(rows);
        nodes += "\t\t<node id=\"" + std::to_string((int)(unsigned char)glyphs[i].code) + "\"" +
                 (runs > 1 ? " span=\"" + std::to_string(runs) + "\"" : std::string()) + " />\n";
    }
    std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
                      "\t<array id=\"settings\">\n"
                      "\t\t<node id=\"INPUT\" bitmap=\"" + name + ".png\" />\n"
                      "\t\t<node id=\"SPACING\" value=\"" + std::to_string(pixel_size) + "\" />\n"
                      "\t\t<node id=\"LINE_PADDING_OFFSET\" value=\"" +
                      std::to_string(2 * pixel_size) + "\" />\n"
                      "\t</array>\n\t<array id=\"glyphs\">\n" + nodes + "\t</array>\n</root>\n";
    std::string png = folder + "/" + name + ".png";
    if (!strip.WritePng(png.c_str()))
        return 1;
    return WriteText(folder + "/" + name + ".mft.xml", xml) ? 0 : 1;
}

// --- Screen filter and frame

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

// --- Interface art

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

// --- Sounds

bool WriteWave(const char *out, const std::vector<int16_t> &samples, int rate) {
    auto le32 = [](std::string &s, uint32_t v) {
        for (int i = 0; i < 4; i++)
            s += (char)((v >> (8 * i)) & 255);
    };
    auto le16 = [](std::string &s, uint16_t v) {
        s += (char)(v & 255);
        s += (char)(v >> 8);
    };
    uint32_t data_bytes = (uint32_t)(samples.size() * 2);
    std::string bytes = "RIFF";
    le32(bytes, 36 + data_bytes);
    bytes += "WAVEfmt ";
    le32(bytes, 16);
    le16(bytes, 1); // PCM
    le16(bytes, 1); // mono
    le32(bytes, (uint32_t)rate);
    le32(bytes, (uint32_t)rate * 2);
    le16(bytes, 2);
    le16(bytes, 16);
    bytes += "data";
    le32(bytes, data_bytes);
    for (int16_t sample : samples)
        le16(bytes, (uint16_t)sample);
    return WriteText(out, bytes);
}

// Notes as (semitones from A4, beats); a soft plucked tone with a few overtones.
int Sound(const char *out, const std::string &tune) {
    struct Note {
        int semitone;
        float beats;
    };
    const Note chime[] = {{3, 0.5f}, {7, 0.5f}, {10, 0.5f}, {15, 1.5f}};
    const Note theme[] = {{-9, 1}, {-5, 1}, {-2, 1}, {-5, 1}, {-7, 1}, {-4, 1}, {0, 1},
                          {-4, 1}, {-9, 1}, {-5, 1}, {-2, 1}, {3, 1},  {2, 2},  {-2, 2}};
    const Note *notes = tune == "chime" ? chime : theme;
    size_t count = tune == "chime" ? sizeof(chime) / sizeof(chime[0])
                                   : sizeof(theme) / sizeof(theme[0]);
    const int rate = 22050;
    const float beat = tune == "chime" ? 0.12f : 0.42f;
    std::vector<int16_t> samples;
    for (size_t n = 0; n < count; n++) {
        float frequency = 440.0f * std::pow(2.0f, notes[n].semitone / 12.0f);
        int length = (int)(notes[n].beats * beat * rate);
        for (int i = 0; i < length; i++) {
            float t = (float)i / rate;
            float envelope = std::exp(-t * 4.0f) * std::min(1.0f, t * 200.0f);
            float tone = std::sin(2.0f * (float)M_PI * frequency * t) +
                         0.3f * std::sin(4.0f * (float)M_PI * frequency * t) +
                         0.1f * std::sin(6.0f * (float)M_PI * frequency * t);
            samples.push_back((int16_t)(tone / 1.4f * envelope * 0.6f * 32767.0f));
        }
    }
    return WriteWave(out, samples, rate) ? 0 : 1;
}

int Usage() {
    fprintf(stderr, "usage: res-gen font <folder> <name> <pixel-size> | noise <out.png> <size> |\n"
                    "       edges <out.png> | corner <out.png> | icon <out.png> <number> |\n"
                    "       panel <out.png> <width> <height> <rrggbb> |\n"
                    "       backdrop <out.png> title|menu | windmill <out.png> |\n"
                    "       sound <out.wav> chime|theme\n");
    return 2;
}

int Positive(const char *text) {
    int value = atoi(text);
    return value > 0 && value <= 4096 ? value : 0;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3)
        return Usage();
    std::string command = argv[1];
    if (command == "font" && argc == 5 && Positive(argv[4]))
        return Font(argv[2], argv[3], Positive(argv[4]));
    if (command == "noise" && argc == 4 && Positive(argv[3]))
        return Noise(argv[2], Positive(argv[3]));
    if (command == "edges" && argc == 3)
        return Edges(argv[2]);
    if (command == "corner" && argc == 3)
        return Corner(argv[2]);
    if (command == "icon" && argc == 4)
        return Icon(argv[2], atoi(argv[3]));
    if (command == "panel" && argc == 6 && Positive(argv[3]) && Positive(argv[4]))
        return Panel(argv[2], Positive(argv[3]), Positive(argv[4]), Hex(argv[5]));
    if (command == "backdrop" && argc == 4 &&
        (std::string(argv[3]) == "title" || std::string(argv[3]) == "menu"))
        return Backdrop(argv[2], argv[3]);
    if (command == "windmill" && argc == 3)
        return Windmill(argv[2]);
    if (command == "sound" && argc == 4 &&
        (std::string(argv[3]) == "chime" || std::string(argv[3]) == "theme"))
        return Sound(argv[2], argv[3]);
    return Usage();
}
