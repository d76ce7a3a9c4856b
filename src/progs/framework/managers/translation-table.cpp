/*
 * Holds translated strings in the order they were added, mixed with section marks, and owns each
 * entry together with its texts. Load appends the entries of an XML file, Find looks up a
 * translation by its source text, and NewStringsText writes out the entries that did not come from
 * a file, in a form that Load can read. Entry pointers handed out stay valid until RemoveLast or
 * Clear frees the entry.
 */
#include "managers/translation-table.h"

#include <cstdlib>
#include <cstring>

#include "framework-xml-reader.h"
#include "korva-interface.h"
#include "korva-string.h"

namespace {

// A section with this text makes NewStringsText write a blank line instead of a comment.
const char kEmptyLine[] = "@";

char *CopyOrNull(const char *text) { return text != nullptr ? KV_StrDup(text) : nullptr; }

void FreeEntry(TranslationEntry *entry) {
    KV_Free(entry->from);
    KV_Free(entry->to);
    KV_Free(entry->section);
    delete entry;
}

// A word is a run of anything but blanks and line breaks.
int CountWords(const char *text) {
    int words = 0;
    bool in_word = false;
    for (const char *p = text; p != nullptr && *p != 0; p++) {
        bool blank = *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r';
        // Only the first character of a run counts, so repeated blanks add nothing: "new  game"
        // gives 2.
        if (!blank && !in_word)
            words++;
        in_word = !blank;
    }
    return words;
}

std::string Escaped(const char *text) {
    char buffer[TRANSLATION_TEXT_MAX + 1];
    TranslationEscape(text, buffer);
    return buffer;
}

} // namespace

// The caller's buffer needs room for TRANSLATION_TEXT_MAX characters and the terminator. Longer
// text is cut, and null gives an empty text.
void TranslationUnescape(const char *text, char *out) {
    int n = 0;
    for (const char *p = text; p != nullptr && *p != 0 && n < TRANSLATION_TEXT_MAX; p++) {
        if (*p != '\\') {
            out[n++] = *p;
            continue;
        }
        // Moves to the character after the backslash. If that is the terminator, the loop has to
        // end below, as its own increment would step past the end of the text.
        p++;
        if (*p == 'n')
            out[n++] = '\n';
        else if (*p == 'r')
            out[n++] = '\r';
        else if (*p == 't')
            out[n++] = '\t';
        else if (*p == '"' || *p == '\\')
            out[n++] = *p;
        else if (*p == 0)
            break; // a backslash at the very end is dropped
        // any other character is dropped with its backslash
    }
    out[n] = 0;
}

void TranslationEscape(const char *text, char *out) {
    int n = 0;
    for (const char *p = text; p != nullptr && *p != 0; p++) {
        // A backslash already followed by n, t or r stays single, so text that arrives escaped is
        // not escaped twice; any other is doubled, as the one in "C:\dir".
        char pair = 0;
        if (*p == '"')
            pair = '"';
        else if (*p == '\n')
            pair = 'n';
        else if (*p == '\r')
            pair = 'r';
        else if (*p == '\t')
            pair = 't';
        else if (*p == '\\' && p[1] != 'n' && p[1] != 't' && p[1] != 'r')
            pair = '\\';
        // Both characters of a pair must fit, so the cut at the limit never parts a backslash
        // added here from the character it escapes.
        int needed = pair != 0 ? 2 : 1;
        if (n + needed > TRANSLATION_TEXT_MAX)
            break;
        if (pair != 0) {
            out[n++] = '\\';
            out[n++] = pair;
        } else {
            out[n++] = *p;
        }
    }
    out[n] = 0;
}

TranslationTable::~TranslationTable() { Clear(false); }

TranslationEntry *TranslationTable::Get(int index) const {
    return index >= 0 && index < entries_.Count() ? entries_[index] : nullptr;
}

TranslationEntry *TranslationTable::Find(const char *from) const {
    for (int i = 0; i < entries_.Count(); i++) {
        TranslationEntry *entry = entries_[i];
        // When a source text occurs twice, the entry added first wins. Sections and strings
        // without a translation have a null "to" and are passed over.
        if (entry->to != nullptr && KV_StrEqual(entry->from, from))
            return entry;
    }
    return nullptr;
}

TranslationEntry *TranslationTable::AddString(const char *from, const char *to, bool from_file) {
    TranslationEntry *entry = new TranslationEntry{CopyOrNull(from), CopyOrNull(to), nullptr,
                                                   from_file, 0};
    entries_.Add(entry);
    return entry;
}

void TranslationTable::AddSection(const char *text) {
    entries_.Add(new TranslationEntry{nullptr, nullptr, KV_StrDup(text), false, 0});
}

bool TranslationTable::HasSection(const char *text) const {
    for (int i = 0; i < entries_.Count(); i++) {
        if (KV_StrEqual(entries_[i]->section, text))
            return true;
    }
    return false;
}

void TranslationTable::RemoveLast() {
    if (entries_.Count() == 0)
        return;
    FreeEntry(entries_[entries_.Count() - 1]);
    entries_.Remove(entries_.Count() - 1);
}

void TranslationTable::Clear(bool report_unused) {
    for (int i = 0; i < entries_.Count(); i++) {
        TranslationEntry *entry = entries_[i];
        // Sections have no source text, so only strings are reported. The number is the entry's
        // position, with sections counted in.
        if (report_unused && entry->from != nullptr && entry->hits == 0)
            kv->Log(KV_LOG_WARNING, "Translation #%d: '%s' never used.\n", i, entry->from);
        FreeEntry(entry);
    }
    entries_.Clear();
}

bool TranslationTable::Load(const char *path) {
    XMLReader reader;
    if (!reader.Open(path))
        return false;
    bool first = true;
    char from[TRANSLATION_TEXT_MAX + 1];
    char to[TRANSLATION_TEXT_MAX + 1];
    while (!reader.IsAtEnd()) {
        XMLElement *element = reader.NextElement();
        if (element == nullptr)
            continue;
        // The first element is the root (or the declaration before it).
        if (first) {
            first = false;
            continue;
        }
        // A separate end tag carries no data and is skipped, while an element that closes itself
        // holds the attributes and is kept.
        if (element->closing && !element->empty_tag)
            continue;
        if (!KV_StrEqual(element->name, "node") && !KV_StrEqual(element->name, "String"))
            continue;
        const char *from_text = nullptr;
        const char *to_text = nullptr;
        for (int i = 0; i < element->num_attributes; i++) {
            const char *name = element->attribute_names[i];
            if (KV_StrEqual(name, "id") || KV_StrEqual(name, "from"))
                from_text = element->attribute_values[i];
            else if (KV_StrEqual(name, "to"))
                to_text = element->attribute_values[i];
        }
        if (from_text == nullptr && to_text == nullptr)
            continue;
        TranslationUnescape(from_text, from);
        TranslationUnescape(to_text, to);
        // AddString copies both texts, so the buffers can serve the next element. A missing
        // attribute is passed on as null, not as the empty text that unescaping makes of it, so
        // that Find skips an entry without a translation.
        AddString(from_text != nullptr ? from : nullptr, to_text != nullptr ? to : nullptr, true);
    }
    // True means that the file could be opened, even if it held no strings.
    return true;
}

std::string TranslationTable::NewStringsText() const {
    std::string text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
                       "<root>\n"
                       "<array id=\"STRINGS\">\n";
    int words = 0;
    int strings = 0;
    for (int i = 0; i < entries_.Count(); i++) {
        const TranslationEntry *entry = entries_[i];
        if (entry->from_file)
            continue;
        if (KV_StrEqual(entry->section, kEmptyLine)) {
            text += "\n";
        } else if (entry->section != nullptr) {
            text += " <!-- " + Escaped(entry->section) + " -->\n";
        } else {
            text += " <node\n  id = \"" + Escaped(entry->from) + "\"\n  to = \"" +
                    Escaped(entry->to) + "\" />\n";
            // Only source texts count towards the totals: "Press any key" adds 3 words and 1
            // string.
            words += CountWords(entry->from);
            strings++;
        }
    }
    text += "\n\n";
    text += " <!-- " + std::to_string(words) + " ref words in total. -->\n";
    text += " <!-- " + std::to_string(strings) + " ref strings in total. -->\n";
    text += "</array>\n</root>\n";
    return text;
}
