// What every res-gen command shares: colours, an RGBA canvas written as PNG through the engine's
// own writer, a deterministic random generator, whole-file writers for text and 16-bit mono
// WAVE, and the table of commands. A command registers itself from its own file with a
// file-scope `ResGenCommand`, so adding art touches no other command's file.
// Single-threaded tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Colour {
    float r, g, b, a;
};

// Linear mix from x (t 0) to y (t 1); t is clamped.
Colour Mix(const Colour &x, const Colour &y, float t);
// "rrggbb" as an opaque colour.
Colour Hex(const char *text);

// An RGBA image with straight alpha.
class Image {
  public:
    Image(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Points outside the image are ignored.
    void Set(int x, int y, const Colour &c);
    Colour Get(int x, int y) const;
    const std::vector<uint8_t> &Pixels() const { return pixels_; }
    // PNG; on failure the file is removed and an error printed.
    bool WritePng(const char *path) const;
    // JPEG at the given quality (alpha dropped); on failure the file is removed.
    bool WriteJpeg(const char *path, int quality) const;

  private:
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
    // 0 to 1 inclusive.
    float Unit() { return (float)(Next() & 0xFFFFFF) / (float)0xFFFFFF; }

  private:
    uint32_t state_;
};

// The whole text or nothing: a failed write or close prints an error and answers false.
bool WriteText(const std::string &path, const std::string &text);
// 16-bit mono PCM WAVE.
bool WriteWave(const char *out, const std::vector<int16_t> &samples, int rate);
// The frames one above the other in an atlas of power-of-two sides, written as the engine's
// sequence file ("KV_Bm_Seq_v1"): magic, frame count, pixel format, the atlas chunk with each
// frame's size and texture rectangle, then the atlas as PNG. The game reads it as it is, so a
// sequence shipped this way is never built (nor written) at run time.
bool WriteSequence(const std::vector<Image> &frames, const std::string &out);

// A whole number from 1 to 4096, else 0.
int Positive(const char *text);

// One command: `res-gen <name> <args...>`. `run` gets the arguments after the name and answers
// the exit status: 0 written whole, 1 failure, 2 bad usage.
struct ResGenCommand {
    ResGenCommand(const char *name, const char *usage,
                  int (*run)(const std::vector<std::string> &args));
    const char *name;
    const char *usage; // the arguments, for the usage text
    int (*run)(const std::vector<std::string> &args);
};

const std::vector<const ResGenCommand *> &ResGenCommands();
