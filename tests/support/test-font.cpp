/*
 * Builds font files in memory by appending fields, low byte first, to one growing string. Both
 * builders write the same header and then the glyph records back to back, with no offsets or
 * lengths between them, so the order and width of every write is the format itself. The ready
 * fonts fill a list of 256 glyphs and pass it through the version 6 builder.
 */
#include "test-font.h"

namespace testfont {

namespace {

class FileBytes {
  public:
    void U8(uint8_t v) { bytes.push_back((char)v); }
    void U16(uint16_t v) {
        U8((uint8_t)v);
        U8((uint8_t)(v >> 8));
    }
    void U32(uint32_t v) {
        U16((uint16_t)v);
        U16((uint16_t)(v >> 16));
    }
    // Copies size() + 1 bytes, so the terminating NUL goes into the file too.
    void Text(const std::string &text) { bytes.append(text.c_str(), text.size() + 1); }
    void Raw(const void *data, size_t n) { bytes.append((const char *)data, n); }

    std::string bytes;
};

void Header(FileBytes *out, int version, const std::string &encoding, int32_t baseline,
            int32_t height, int32_t line_spacing) {
    out->Raw("SOR_Font_v", 10);
    // One character holds the version, so it has to be a single digit: 6 gives '6'.
    out->U8((uint8_t)('0' + version));
    out->U8(0xAB); // the magic's terminator is not checked
    out->Text(encoding);
    out->U32((uint32_t)baseline);
    out->U32((uint32_t)height);
    out->U32((uint32_t)line_spacing);
}

} // namespace

// The pattern steps by 7 per byte and wraps at 256: seed 1 gives 1, 8, 15 and so on, and byte 37
// is 260 - 256 = 4.
std::vector<uint8_t> Pixels(int width, int height, uint8_t seed) {
    std::vector<uint8_t> pixels((size_t)width * height * 4);
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = (uint8_t)(seed + 7 * i);
    return pixels;
}

std::string BuildV6(const std::string &encoding, int32_t baseline, int32_t height,
                    int32_t line_spacing, const std::vector<FileGlyph> &glyphs) {
    FileBytes out;
    Header(&out, 6, encoding, baseline, height, line_spacing);
    out.U32((uint32_t)glyphs.size());
    for (const FileGlyph &g : glyphs) {
        out.U32(g.code);
        out.U16((uint16_t)g.y_offset);
        out.U16((uint16_t)g.x_offset);
        out.U16((uint16_t)g.advance);
        // This byte tells whether a kerning row follows. The row is written at the length given,
        // not padded as in BuildOld.
        out.U8(g.kerning.empty() ? 0 : 1);
        if (!g.kerning.empty())
            out.Raw(g.kerning.data(), g.kerning.size());
        out.U16(g.width);
        out.U16(g.height);
        out.Raw(g.pixels.data(), g.pixels.size());
    }
    return out.bytes;
}

std::string BuildOld(int version, int32_t baseline, int32_t height, int32_t line_spacing,
                     std::vector<FileGlyph> glyphs) {
    // The code is not written in these versions, so a glyph's place in the list stands for it.
    // Entries past 256 are dropped.
    glyphs.resize(256, FileGlyph{});
    FileBytes out;
    Header(&out, version, "LATIN-1", baseline, height, line_spacing);
    out.Raw(std::string(256, '\x55').data(), 256);
    for (const FileGlyph &g : glyphs) {
        out.U16((uint16_t)g.y_offset);
        if (version >= 2)
            out.U16((uint16_t)g.x_offset);
        // Field order depends on the version. Before the pixels, a version 1 glyph takes 4 x 2 = 8
        // bytes, a version 5 glyph 6 x 2 + 256 = 268.
        out.U16((uint16_t)g.early_advance);
        if (version >= 4) {
            std::vector<int8_t> row = g.kerning;
            // No flag byte precedes the row here, so an empty one still has to fill 256 bytes.
            row.resize(256, 0);
            out.Raw(row.data(), 256);
        }
        out.U16(g.width);
        out.U16(g.height);
        if (version >= 3)
            out.U16((uint16_t)g.advance);
        out.Raw(g.pixels.data(), g.pixels.size());
    }
    return out.bytes;
}

std::string SmallFont() {
    std::vector<FileGlyph> glyphs(256);
    for (int i = 0; i < 256; i++)
        glyphs[i].code = (uint32_t)i;
    glyphs[int('A')] = {'A', 2, 1, 9, 3, 4, {}, Pixels(3, 4, 1), 0};
    glyphs[int('B')] = {'B', 2, 0, 8, 2, 4, {}, Pixels(2, 4, 9), 0};
    glyphs[int(' ')] = {' ', 0, 0, 4, 0, 0, {}, {}, 0};
    return BuildV6("LATIN-1", 10, 12, 14, glyphs);
}

std::string MonospacedFont(int advance) {
    std::vector<FileGlyph> glyphs(256);
    for (int i = 0; i < 256; i++) {
        glyphs[i].code = (uint32_t)i;
        // Control characters and codes from 127 up keep zero advance and no pixels.
        if (i > ' ' && i < 127)
            glyphs[i] = {
                (uint32_t)i, 2, 0, (int16_t)advance, 2, 2, {}, Pixels(2, 2, (uint8_t)i), 0};
    }
    glyphs[int(' ')] = {' ', 0, 0, (int16_t)advance, 0, 0, {}, {}, 0};
    return BuildV6("LATIN-1", 10, 12, 14, glyphs);
}

} // namespace testfont
