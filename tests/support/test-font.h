// Font files for tests: the bytes of .mft files of every version, built from glyph lists, and two
// ready fonts (a tiny one and a monospaced one whose text widths are easy to foresee). Tests
// write them into their resource tree and load them through the engine. Pure functions; any
// thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testfont {

// One glyph as a test writes it into a file. Pixels are in the file's byte order.
struct FileGlyph {
    uint32_t code;
    int16_t y_offset;
    int16_t x_offset;
    int16_t advance;
    uint16_t width;
    uint16_t height;
    std::vector<int8_t> kerning; // empty: no row in the file
    std::vector<uint8_t> pixels;
    int16_t early_advance; // versions 1 to 5: the advance field before the kerning row
};

// width x height pixels of 4 bytes with a pattern that starts at seed.
std::vector<uint8_t> Pixels(int width, int height, uint8_t seed);

// A version 6 file: the glyphs as given.
std::string BuildV6(const std::string &encoding, int32_t baseline, int32_t height,
                    int32_t line_spacing, const std::vector<FileGlyph> &glyphs);
// Versions 1 to 5 (LATIN-1, 256 glyphs); glyphs beyond those given are empty.
std::string BuildOld(int version, int32_t baseline, int32_t height, int32_t line_spacing,
                     std::vector<FileGlyph> glyphs);

// LATIN-1: 'A' and 'B' with pixels, the blank without.
std::string SmallFont();

// LATIN-1, height 12 and line spacing 14: every printable ASCII character (the blank too) is
// `advance` pixels wide, without kerning, so a line of n characters measures n x advance.
std::string MonospacedFont(int advance);

} // namespace testfont
