// The game's own pixel typeface: a 5-wide, 7-high design with two rows of descenders, from which
// res-gen draws the source strip of the game's fonts. Data only.
#pragma once

// One character: its rows from the cap line down, separated by '|', '#' for ink. Rows may be
// shorter than the glyph; a glyph is as wide as its longest row.
struct PixelGlyph {
    char code;
    const char *rows;
};

const int PIXEL_FONT_ROWS = 9; // 7 to the baseline, then descenders

const PixelGlyph *PixelFontGlyphs(int *count);
