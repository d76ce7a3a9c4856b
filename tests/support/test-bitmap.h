// A KvBitmap that owns heap pixels for tests of the pixel code, with RGBA helpers for
// setting and reading pixels. One test thread uses it.
#pragma once

#include <cstdint>
#include <string>

#include "bitmap.h"

struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba &other) const {
        return r == other.r && g == other.g && b == other.b && a == other.a;
    }
    bool operator!=(const Rgba &other) const { return !(*this == other); }
};

std::string ToString(const Rgba &colour);

// Frees the pixels, name and source file it owns when it goes.
class TestBitmap {
  public:
    // A record without pixels.
    TestBitmap();
    // width x height pixels, all 0, logical size equal to the image size.
    TestBitmap(int width, int height, bool has_alpha = true, const char *name = "test");
    ~TestBitmap();
    TestBitmap(const TestBitmap &) = delete;
    TestBitmap &operator=(const TestBitmap &) = delete;

    KvBitmap *get() { return &bitmap_; }
    KvBitmap *operator->() { return &bitmap_; }

    // Bytes as stored (in the order the pixels are kept).
    Rgba At(int x, int y) const;
    void Set(int x, int y, Rgba colour);
    void Fill(Rgba colour);

  private:
    KvBitmap bitmap_;
};

// A bitmap record as an upload leaves it: loaded, resident in the given (fake) texture, with the
// whole texture as its rectangle. It owns nothing.
KvBitmap ResidentBitmapRecord(int width, int height, uintptr_t texture);

// Writes an image of one colour to a host path, PNG, TGA or JPEG by the name's ending, creating
// its folders; false when it could not be written.
bool WriteImageFile(const std::string &path, int width, int height, Rgba colour);

// A valid PNG of width x height pixels, all clear (grey, one bit a pixel), compressed row by row:
// a picture of any size is a file of a few bytes a row, and its rows are never held whole.
std::string BlankPng(uint32_t width, uint32_t height);

// A baseline JPEG whose header says width x height and whose compressed data ends, with the end
// marker, after the first block of its scan: a few hundred bytes.
std::string CutJpeg(uint16_t width, uint16_t height);

// A sequence file of one frame over a run-length atlas of width x height pixels of one colour.
std::string BlankSequence(uint32_t width, uint32_t height);
