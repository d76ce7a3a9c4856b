/*
 * Builds one table of small bitmap glyphs, each a character code and a string whose rows are
 * parted by '|', and hands it out through PixelFontGlyphs. The first call copies the ASCII glyphs,
 * composes the accented letters, adds the letters drawn whole and sorts the lot by code; later
 * calls return the same table. An accented letter is made by splitting its base glyph into rows
 * with Rows, putting the mark's rows in, and gluing the result together with Joined. The composed
 * strings live in a static vector beside the table, because the glyphs hold only pointers to their
 * text.
 */
#include "pixel-font.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Rows from the cap line down: 7 rows to the baseline, 2 more for descenders. '#' is ink.
const PixelGlyph kGlyphs[] = {
    {'!', "#|#|#|#|#| |#"},
    {'"', "# #|# #"},
    {'#', " # # |#####| # # | # # | # # |#####| # # "},
    {'$', "  #  | ####|# #  | ### |  # #|#### |  #  "},
    {'%', "##  #|## # |  #  |  #  | #   |# ##|#  ##"},
    {'&', " ##  |#  # | ##  | #   |# # #|#  # | ## #"},
    {'\'', "#|#"},
    {'(', " #|# |# |# |# |# | #"},
    {')', "# | #| #| #| #| #|# "},
    {'*', "     | # # |  #  | # # "},
    {'+', "     |  #  |  #  |#####|  #  |  #  "},
    {',', " | | | | |##| #|# "},
    {'-', "   |   |   |###"},
    {'.', " | | | | | |#"},
    {'/', "    #|   # |   # |  #  | #   | #   |#    "},
    {'0', " ### |#   #|#  ##|# # #|##  #|#   #| ### "},
    {'1', " # |## | # | # | # | # |###"},
    {'2', " ### |#   #|    #|   # |  #  | #   |#####"},
    {'3', "#### |    #|    #| ### |    #|    #|#### "},
    {'4', "   # |  ## | # # |#  # |#####|   # |   # "},
    {'5', "#####|#    |#### |    #|    #|#   #| ### "},
    {'6', " ### |#    |#    |#### |#   #|#   #| ### "},
    {'7', "#####|    #|   # |  #  |  #  |  #  |  #  "},
    {'8', " ### |#   #|#   #| ### |#   #|#   #| ### "},
    {'9', " ### |#   #|#   #| ####|    #|    #| ### "},
    {':', " | |#| | |#"},
    {';', " | | #| | | #| #|# "},
    {'<', "   #|  # | #  |#   | #  |  # |   #"},
    {'=', "    |    |####|    |####"},
    {'>', "#   | #  |  # |   #|  # | #  |#   "},
    {'?', " ### |#   #|    #|   # |  #  |     |  #  "},
    {'@', " ### |#   #|# ###|# # #|# ###|#    | ####"},
    {'A', " ### |#   #|#   #|#####|#   #|#   #|#   #"},
    {'B', "#### |#   #|#   #|#### |#   #|#   #|#### "},
    {'C', " ### |#   #|#    |#    |#    |#   #| ### "},
    {'D', "#### |#   #|#   #|#   #|#   #|#   #|#### "},
    {'E', "#####|#    |#    |#### |#    |#    |#####"},
    {'F', "#####|#    |#    |#### |#    |#    |#    "},
    {'G', " ### |#   #|#    |# ###|#   #|#   #| ####"},
    {'H', "#   #|#   #|#   #|#####|#   #|#   #|#   #"},
    {'I', "###| # | # | # | # | # |###"},
    {'J', "  ###|   # |   # |   # |   # |#  # | ##  "},
    {'K', "#   #|#  # |# #  |##   |# #  |#  # |#   #"},
    {'L', "#    |#    |#    |#    |#    |#    |#####"},
    {'M', "#   #|## ##|# # #|# # #|#   #|#   #|#   #"},
    {'N', "#   #|##  #|# # #|#  ##|#   #|#   #|#   #"},
    {'O', " ### |#   #|#   #|#   #|#   #|#   #| ### "},
    {'P', "#### |#   #|#   #|#### |#    |#    |#    "},
    {'Q', " ### |#   #|#   #|#   #|# # #|#  # | ## #"},
    {'R', "#### |#   #|#   #|#### |# #  |#  # |#   #"},
    {'S', " ####|#    |#    | ### |    #|    #|#### "},
    {'T', "#####|  #  |  #  |  #  |  #  |  #  |  #  "},
    {'U', "#   #|#   #|#   #|#   #|#   #|#   #| ### "},
    {'V', "#   #|#   #|#   #|#   #|#   #| # # |  #  "},
    {'W', "#   #|#   #|#   #|# # #|# # #|# # #| # # "},
    {'X', "#   #|#   #| # # |  #  | # # |#   #|#   #"},
    {'Y', "#   #|#   #| # # |  #  |  #  |  #  |  #  "},
    {'Z', "#####|    #|   # |  #  | #   |#    |#####"},
    {'[', "##|# |# |# |# |# |##"},
    {'\\', "#    | #   | #   |  #  |   # |   # |    #"},
    {']', "##| #| #| #| #| #|##"},
    {'^', "  #  | # # |#   #"},
    {'_', "     |     |     |     |     |     |     |#####"},
    {'`', "# | #"},
    {'a', "     |     | ### |    #| ####|#   #| ####"},
    {'b', "#    |#    |#### |#   #|#   #|#   #|#### "},
    {'c', "    |    | ###|#   |#   |#   | ###"},
    {'d', "    #|    #| ####|#   #|#   #|#   #| ####"},
    {'e', "     |     | ### |#   #|#####|#    | ### "},
    {'f', "  ##| #  |####| #  | #  | #  | #  "},
    {'g', "     |     | ####|#   #|#   #| ####|    #|    #| ### "},
    {'h', "#    |#    |#### |#   #|#   #|#   #|#   #"},
    {'i', "#| |#|#|#|#|#"},
    {'j', "  #|   |  #|  #|  #|  #|  #|# #| # "},
    {'k', "#   |#   |#  #|# # |##  |# # |#  #"},
    {'l', "##| #| #| #| #| #|###"},
    {'m', "     |     |## # |# # #|# # #|# # #|# # #"},
    {'n', "     |     |#### |#   #|#   #|#   #|#   #"},
    {'o', "     |     | ### |#   #|#   #|#   #| ### "},
    {'p', "     |     |#### |#   #|#   #|#### |#    |#    |#    "},
    {'q', "     |     | ####|#   #|#   #| ####|    #|    #|    #"},
    {'r', "    |    |# ##|##  |#   |#   |#   "},
    {'s', "     |     | ####|#    | ### |    #|#### "},
    {'t', " #  | #  |####| #  | #  | #  |  ##"},
    {'u', "     |     |#   #|#   #|#   #|#   #| ####"},
    {'v', "     |     |#   #|#   #|#   #| # # |  #  "},
    {'w', "     |     |#   #|#   #|# # #|# # #| # # "},
    {'x', "     |     |#   #| # # |  #  | # # |#   #"},
    {'y', "     |     |#   #|#   #|#   #| ####|    #|    #| ### "},
    {'z', "     |     |#####|   # |  #  | #   |#####"},
    {'{', "  #| # | # |#  | # | # |  #"},
    {'|', "#|#|#|#|#|#|#|#|#"},
    {'}', "#  | # | # |  #| # | # |#  "},
    {'~', "     |     | #   |# # #|   # "},
};

// The accented letters of Latin-1, made from a base letter and its mark. A small letter has two
// free rows above it for the mark; a capital gives up its second row to one row of mark. The
// marks are drawn for 5-wide letters, and for the 3-wide i and I.
enum Mark { GRAVE, ACUTE, CIRCUMFLEX, TILDE, DIAERESIS, RING, CEDILLA };

// Indexed first by the Mark value, so the entries must keep the enum's order, then by 0 for the
// wide drawing or 1 for the narrow one. CEDILLA has no entry here or in kCapitalMarks; it must
// stay behind the six marks that have one, and AccentedRows deals with it before the lookup.
const char *const kSmallMarks[][2] = {
    {" #   |  #  ", "#  | # "}, {"   # |  #  ", "  #| # "}, {"  #  | # # ", " # |# #"},
    {" ## #|#  # ", "## | ##"}, {" # # |     ", "# #|   "}, {" ### | # # ", "###|# #"},
};
// Same indexing as kSmallMarks, but with a single row per mark, so only the first row may be read
// from a capital's mark.
const char *const kCapitalMarks[][2] = {
    {" ##  ", "## "}, {"  ## ", " ##"}, {" ### ", "###"},
    {"## ##", "# #"}, {" # # ", "# #"}, {"  #  ", " # "},
};

// A recipe for one composed letter: which glyph to start from and which mark to put on it.
struct Accented {
    // Unsigned, so that values such as 0xC0 fit the braces of the table even where plain char is
    // signed; it is cast to char when the glyph is made.
    unsigned char code;
    // Must be the code of an entry in kGlyphs, because AccentedRows takes its drawing from there
    // and has no fallback.
    char base;
    Mark mark;
};

// The order is free, since the finished table is sorted. A code should not also stand in kGlyphs
// or kOwnLetters, as nothing removes duplicates.
const Accented kAccented[] = {
    {0xC0, 'A', GRAVE},     {0xC1, 'A', ACUTE},     {0xC2, 'A', CIRCUMFLEX},
    {0xC3, 'A', TILDE},     {0xC4, 'A', DIAERESIS}, {0xC5, 'A', RING},
    {0xC7, 'C', CEDILLA},   {0xC8, 'E', GRAVE},     {0xC9, 'E', ACUTE},
    {0xCA, 'E', CIRCUMFLEX}, {0xCB, 'E', DIAERESIS}, {0xCC, 'I', GRAVE},
    {0xCD, 'I', ACUTE},     {0xCE, 'I', CIRCUMFLEX}, {0xCF, 'I', DIAERESIS},
    {0xD1, 'N', TILDE},     {0xD2, 'O', GRAVE},     {0xD3, 'O', ACUTE},
    {0xD4, 'O', CIRCUMFLEX}, {0xD5, 'O', TILDE},     {0xD6, 'O', DIAERESIS},
    {0xD9, 'U', GRAVE},     {0xDA, 'U', ACUTE},     {0xDB, 'U', CIRCUMFLEX},
    {0xDC, 'U', DIAERESIS}, {0xDD, 'Y', ACUTE},     {0xE0, 'a', GRAVE},
    {0xE1, 'a', ACUTE},     {0xE2, 'a', CIRCUMFLEX}, {0xE3, 'a', TILDE},
    {0xE4, 'a', DIAERESIS}, {0xE5, 'a', RING},      {0xE7, 'c', CEDILLA},
    {0xE8, 'e', GRAVE},     {0xE9, 'e', ACUTE},     {0xEA, 'e', CIRCUMFLEX},
    {0xEB, 'e', DIAERESIS}, {0xEC, 'i', GRAVE},     {0xED, 'i', ACUTE},
    {0xEE, 'i', CIRCUMFLEX}, {0xEF, 'i', DIAERESIS}, {0xF1, 'n', TILDE},
    {0xF2, 'o', GRAVE},     {0xF3, 'o', ACUTE},     {0xF4, 'o', CIRCUMFLEX},
    {0xF5, 'o', TILDE},     {0xF6, 'o', DIAERESIS}, {0xF9, 'u', GRAVE},
    {0xFA, 'u', ACUTE},     {0xFB, 'u', CIRCUMFLEX}, {0xFC, 'u', DIAERESIS},
    {0xFD, 'y', ACUTE},     {0xFF, 'y', DIAERESIS},
};

// Letters of their own.
const PixelGlyph kOwnLetters[] = {
    {'\xDF', " ##  |#  # |# #  |#  # |#   #|#   #|# ## "},          // sharp s
    {'\xD8', " ####|#  ##|# # #|# # #|# # #|##  #|#### "},          // O with stroke
    {'\xF8', "     |     | ####|#  ##|# # #|##  #|#### "},          // o with stroke
};

// Splits a glyph's text at each '|', keeping empty rows: "#| |#" gives "#", " " and "#", and an
// empty text gives one empty row. Row widths are neither checked nor evened out.
std::vector<std::string> Rows(const char *rows) {
    std::vector<std::string> out;
    std::string row;
    for (const char *c = rows;; c++) {
        // The closing zero ends a row just as '|' does, so the last row is stored before the
        // return below.
        if (*c == '|' || *c == 0) {
            out.push_back(row);
            row.clear();
            if (*c == 0)
                return out;
        } else {
            row += *c;
        }
    }
}

// The reverse of Rows: the separator goes before each row but the first, so splitting and joining
// an unchanged glyph gives the same text.
std::string Joined(const std::vector<std::string> &rows) {
    std::string text;
    for (size_t i = 0; i < rows.size(); i++)
        text += (i > 0 ? "|" : "") + rows[i];
    return text;
}

// The base letter with its mark, as rows from the cap line.
std::string AccentedRows(const Accented &letter) {
    // Stays null if no glyph has the base's code, and Rows would then read through it; this is why
    // a new entry in kAccented needs its base in kGlyphs.
    const char *base_rows = nullptr;
    for (const PixelGlyph &glyph : kGlyphs)
        if (glyph.code == letter.base)
            base_rows = glyph.rows;
    // These are copies, so the edits below leave the base letter's own glyph as it was.
    std::vector<std::string> rows = Rows(base_rows);
    bool capital = letter.base >= 'A' && letter.base <= 'Z';
    // Has to come before the mark lookup, since the mark tables end at RING. The letter keeps its
    // rows and grows downwards: 'C' has 7 rows and comes out with 9. A base with fewer than 7
    // would first be filled up to the baseline, so that the tail does not land inside the letter.
    if (letter.mark == CEDILLA) {
        // Under the letter, in the two rows of descenders.
        while (rows.size() < 7)
            rows.push_back("");
        // The tail is padded to the width of its letter, 5 for 'C' and 4 for 'c'.
        rows.push_back(capital ? "  #  " : "  # ");
        rows.push_back(capital ? " #   " : " #  ");
        return Joined(rows);
    }
    // Picks the 3-wide drawing of the mark. The plain 'i' is only one column wide, so it is
    // replaced by a stem centred in three columns; its two empty rows are placeholders that the
    // mark overwrites.
    bool narrow = letter.base == 'i' || letter.base == 'I';
    if (letter.base == 'i')
        rows = {"", "", " # ", " # ", " # ", " # ", " # "}; // without its dot
    // For 'i' with GRAVE this reads kSmallMarks[0][1], "#  | # ", which gives two rows.
    std::vector<std::string> mark =
        Rows((capital ? kCapitalMarks : kSmallMarks)[letter.mark][narrow ? 1 : 0]);
    if (capital) {
        // Taking out one row and putting one in keeps the capital at 7 rows, so its baseline does
        // not move. 'A' with GRAVE starts " ##  ", " ### ", "#   #", "#####": the mark, the old
        // top row, then the old third and fourth rows.
        rows.erase(rows.begin() + 1);
        rows.insert(rows.begin(), mark[0]);
    } else {
        // Replaces the two top rows instead of inserting, so the body and any descender, as in
        // 'y', stay at their height. This relies on those rows being blank in the base glyph.
        rows[0] = mark[0];
        rows[1] = mark[1];
    }
    return Joined(rows);
}

} // namespace

// Returns the glyphs in rising order of unsigned code and writes their number to count, which must
// not be null. The codes have gaps, with no space, 0xC6 or 0xD7 among them, so a glyph's position
// cannot be worked out from its code. The array belongs to this function and lasts as long as the
// program; callers must not free it.
const PixelGlyph *PixelFontGlyphs(int *count) {
    // The letters above, then the accented ones made once.
    static const std::vector<PixelGlyph> glyphs = [] {
        // Static because the glyphs keep c_str() pointers into these strings after the lambda has
        // returned. Changing the vector or its strings later could leave those pointers dangling.
        static std::vector<std::string> made;
        made.reserve(sizeof(kAccented) / sizeof(kAccented[0]));
        std::vector<PixelGlyph> all(std::begin(kGlyphs), std::end(kGlyphs));
        for (const Accented &letter : kAccented)
            made.push_back(AccentedRows(letter));
        // A separate pass, so pointers are taken only once the vector has stopped growing; a
        // reallocation could move short strings that keep their text inside the object. Entry i of
        // made belongs to entry i of kAccented, so both loops must run in the same order.
        for (size_t i = 0; i < made.size(); i++)
            all.push_back({(char)kAccented[i].code, made[i].c_str()});
        all.insert(all.end(), std::begin(kOwnLetters), std::end(kOwnLetters));
        // The accented and whole-drawn letters were appended in separate groups, and sorting puts
        // 0xD8 between 0xD6 and 0xD9.
        std::stable_sort(all.begin(), all.end(), [](const PixelGlyph &a, const PixelGlyph &b) {
            // Without the casts a signed char would make 0xC0 equal to -64 and sort it ahead of
            // '!', which is 33.
            return (unsigned char)a.code < (unsigned char)b.code;
        });
        return all;
    }();
    *count = (int)glyphs.size();
    return glyphs.data();
}
