// res-gen font <folder> <name> <pixel-size>: the source strip (<name>.png) and description
// (<name>.mft.xml) of a font in the game's pixel typeface, for mft-bake.
#include <algorithm>
#include <string>
#include <vector>

#include "pixel-font.h"
#include "res-gen-kit.h"

namespace {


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
// pixel_size. White ink, so the text takes the colour the screens give it. The description puts
// one font pixel after every glyph and no kerning, so no two glyphs of a text touch.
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
        // Spaced by its design, one font pixel between glyphs: the engine's automatic kerning
        // closes that gap row by row only, and the strokes of the rows above and below then meet
        // the neighbour's ("Fa", "r?").
        nodes += "\t\t<node id=\"" + std::to_string((int)(unsigned char)glyphs[i].code) + "\"" +
                 (runs > 1 ? " span=\"" + std::to_string(runs) + "\"" : std::string()) +
                 " tags=\"DISABLE_AUTOKERN\" />\n";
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

int Run(const std::vector<std::string> &args) {
    if (args.size() != 3 || !Positive(args[2].c_str()))
        return 2;
    return Font(args[0], args[1], Positive(args[2].c_str()));
}

const ResGenCommand command("font", "<folder> <name> <pixel-size>", Run);

} // namespace
