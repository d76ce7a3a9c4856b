// The localisation manager's table of translations: the entries read from a language's
// translation file, the source texts recorded at run time and the section entries around them,
// with the escaping of the translation file and the text of the new-strings file. A table has no
// lock of its own: the localisation manager guards its one table.
#pragma once

#include <cstddef>
#include <string>

#include "korva-types.h"

// The escape and unescape buffers hold this many characters; longer texts are cut there.
const int TRANSLATION_TEXT_MAX = 2047;

// What a row takes beside its texts (the row, its slot in the table and the blocks of its texts), as
// what the game keeps for scripts reckons it (script-keep.h).
const size_t TRANSLATION_ENTRY_COST = 96;

// One row of the table. The texts belong to the table.
struct TranslationEntry {
    char *from;    // the source text; null for a section entry
    char *to;      // the translation; a recorded miss gives the source text or a pseudo key's default
    char *section; // null for a string; a comment text, or "@" for an empty line
    bool from_file;
    int hits; // how often a lookup returned this entry
};

// Decodes the escapes of the translation file (\n \r \t \" \\; a backslash before anything else
// goes with that character). out holds TRANSLATION_TEXT_MAX + 1 bytes; a null text gives "".
void TranslationUnescape(const char *text, char *out);
// Escapes a text for the new-strings file: '"' and line breaks and tabs as backslash escapes, and a
// backslash doubled unless an n, r or t follows it. An escape is never split at the cut.
void TranslationEscape(const char *text, char *out);

class TranslationTable {
  public:
    TranslationTable() = default;
    ~TranslationTable();
    TranslationTable(const TranslationTable &) = delete;
    TranslationTable &operator=(const TranslationTable &) = delete;

    int Count() const { return entries_.Count(); }
    // Null outside the table.
    TranslationEntry *Get(int index) const;
    TranslationEntry *Last() const { return Get(Count() - 1); }
    // The first entry with that source text and a translation, or null.
    TranslationEntry *Find(const char *from) const;
    // Copies both texts (null stays null).
    TranslationEntry *AddString(const char *from, const char *to, bool from_file);
    // A comment entry, or an empty line for "@".
    void AddSection(const char *text);
    bool HasSection(const char *text) const;
    void RemoveLast();
    // Frees every entry; with report_unused, first logs each source text that was never looked up.
    void Clear(bool report_unused);

    // Appends the entries of a translation file (elements "node" or "String" with "id" or "from"
    // and "to", both unescaped). False when the file cannot be opened.
    bool Load(const char *path);
    // The new-strings file: every entry not read from the file, escaped, with word and string
    // totals.
    std::string NewStringsText() const;

  private:
    DynArray<TranslationEntry *> entries_;
};
