// The localisation manager's translation file: the input is read as a language's translations, and
// every text it gave is escaped as the new-strings file writes it and unescaped again, then the
// texts are written as recorded strings. Nothing may be written past the 2047 characters of the
// escape and unescape buffers (they are heap blocks of exactly that size here), and a text that
// holds no backslash before n, r or t comes back as it was, or cut short when it did not fit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz-files.h"
#include "managers/translation-table.h"

static bool HasLetterEscape(const char *text) {
    for (const char *p = text; *p != 0; p++) {
        if (p[0] == '\\' && (p[1] == 'n' || p[1] == 'r' || p[1] == 't'))
            return true;
    }
    return false;
}

static void CheckRoundTrip(const char *text, char *escaped, char *back) {
    TranslationEscape(text, escaped);
    TranslationUnescape(escaped, back);
    if (HasLetterEscape(text))
        return;
    size_t length = strlen(back);
    bool cut = strlen(escaped) >= (size_t)TRANSLATION_TEXT_MAX - 1;
    if (strncmp(back, text, length) != 0 || (!cut && text[length] != 0)) {
        fprintf(stderr, "translation text changed across escape and unescape\n");
        abort();
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size > (24u << 20))
        return 0;
    fuzz_files::Install();
    fuzz_files::Serve(data, size);
    TranslationTable table;
    table.Load("fuzz-input");

    char *escaped = (char *)malloc(TRANSLATION_TEXT_MAX + 1);
    char *back = (char *)malloc(TRANSLATION_TEXT_MAX + 1);
    int loaded = table.Count();
    for (int i = 0; i < loaded; i++) {
        const TranslationEntry *entry = table.Get(i);
        if (entry->from != nullptr)
            CheckRoundTrip(entry->from, escaped, back);
        if (entry->to != nullptr)
            CheckRoundTrip(entry->to, escaped, back);
        table.AddString(entry->from != nullptr ? entry->from : "", entry->to, false);
        if (entry->to != nullptr)
            table.AddSection(entry->to);
    }
    std::string text = table.NewStringsText();
    if (text.compare(0, 5, "<?xml") != 0)
        abort();
    free(escaped);
    free(back);
    return 0;
}
