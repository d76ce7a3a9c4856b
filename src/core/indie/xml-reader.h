// The engine's XML reader: a small tokenizer that loads one text whole and hands out one element
// (tag or text) at a time, plus the attribute escaping its writers use. It reads the one XML shape
// of every data file (a root of arrays of nodes whose attributes are the values); it is not a
// general XML parser. The framework's reader shares the tokenizer (KV_XMLTokenizer) and differs
// only in its dialect. A reader belongs to one loader on one thread; it has no shared state.
#pragma once

#include <cstddef>

const int KV_XML_MAX_ATTRIBUTES = 128;

// A token (a tag or a text) grows as needed up to this many characters, so long values survive.
// A longer one reports "buffer overrun" once and ends the text there: nothing after it is read.
const int KV_XML_MAX_TOKEN = 16 * 1024 * 1024;

// One element as handed out by NextElement. Names and values point into the reader's token
// buffer and stay valid only until the next NextElement. A text element has a null name and the
// one attribute "DATA" holding the text.
struct KV_XMLElement {
    char *name;
    int num_attributes;
    char *attribute_names[KV_XML_MAX_ATTRIBUTES];
    char *attribute_values[KV_XML_MAX_ATTRIBUTES];
    unsigned char closing;   // a closing tag, or an empty tag ending in "/>"
    unsigned char empty_tag; // the tag ends in "/>": an element of its own, not a closing tag
};

// What tells the engine's reader from the framework's.
struct KV_XMLDialect {
    const char *reader_name;   // first word of the parse-error print
    const char *document_kind; // "KV_XML" or "XML" in the tokenizer's popups
    bool decode_entities;      // &quot; and &amp; in attribute values
    bool report_to_stdout;     // without an interface table, print reports to standard output
};

extern const KV_XMLDialect kv_engine_xml_dialect;

// The tokenizer and element parser shared by both readers. The derived reader owns the element
// record (its size differs) and passes its slots to ReadElement.
class KV_XMLTokenizer {
  public:
    explicit KV_XMLTokenizer(const KV_XMLDialect &dialect);
    ~KV_XMLTokenizer();
    KV_XMLTokenizer(const KV_XMLTokenizer &) = delete;
    KV_XMLTokenizer &operator=(const KV_XMLTokenizer &) = delete;

    // Frees the file name; the text stays until the next Open or the destructor.
    void Close();
    bool IsAtEnd() const { return read_position_ >= size_; }
    const char *GetFileName() const { return file_name_; }

    // The first thing that kept the text from being read whole (refused first character, the text
    // ending inside a tag, an overlong token, or what a loader noted), and the line it was found
    // on, counted from 1 (0 when no line applies). Null while the text reads cleanly.
    const char *GetProblem() const { return problem_; }
    int GetProblemLine() const { return problem_line_; }
    // Keeps a copy of the first problem noted; later ones are dropped.
    void NoteProblem(const char *reason, int line);
    // The line of the read position, counted from 1.
    int CurrentLine() { return LineAt(read_position_) + 1; }
    // A lower token limit than KV_XML_MAX_TOKEN (16 characters at least), so tests reach it
    // without megabytes of text. Out of range restores the standard limit.
    void SetTokenLimit(int characters);

  protected:
    // Drops the old text and name and keeps a copy of the path (Open's first steps).
    bool BeginOpen(const char *path);
    // Reads the whole file through kv->OpenFile; false when it cannot be read completely, or when
    // give_up (asked between pieces of a few MiB of a big file) says to stop.
    bool ReadThroughFileSystem(const char *path, bool (*give_up)() = nullptr);
    // Adopts a malloc'ed block of length bytes followed by a NUL as the text.
    void AdoptText(char *block, int length);
    bool CopyText(const void *data, int length, const char *name);
    const char *TextData() const { return text_; }
    // Position 0, then the first non-blank byte must be '<' (an all-blank text passes).
    bool CheckFirstCharacter(const char *path);

    // Fills the caller's slots with the next element. False at the end or when the element
    // cannot be read. closing is set for "</x>" and for "<x/>"; empty_tag only for the second.
    bool ReadElement(char **name, int *count, char **names, char **values, int max_attributes,
                     unsigned char *closing, unsigned char *empty_tag);

    char *file_name_;
    int size_;
    int read_position_;

  private:
    // Line feeds before position. Counted on from the last position asked for, so reports all
    // through a file cost one pass over it, not one pass each.
    int LineAt(int position);
    // Ends the text at the read position after a token outgrew KV_XML_MAX_TOKEN.
    void StopAtOverrun();
    void ForgetProblem();
    bool NextToken();
    bool ParseTag(char **name, int *count, char **names, char **values, int max_attributes,
                  unsigned char *closing);
    bool AppendToToken(char c);
    char *FindValueEnd(char *value, char *stop, unsigned char *closing);
    void ReportError(const char *reason, char character);
    void Report(const char *format, ...);

    const KV_XMLDialect &dialect_;
    char *token_;
    int token_length_;
    int token_capacity_;
    char *text_;
    char data_name_[5];
    char *problem_;
    int problem_line_;
    int counted_position_; // lines are counted up to here
    int counted_lines_;
    bool overrun_; // the token could not grow: the text ends here
    // A text reports its first parse error only: a damaged file (a run of '<', say) would
    // otherwise report once for every character.
    bool parse_error_reported_;
    int max_token_;
};

class KV_XMLReader : public KV_XMLTokenizer {
  public:
    KV_XMLReader();

    // Reads the whole file: with the host-file flag through the C library (used before the
    // interface table exists), otherwise through kv->OpenFile.
    bool Open(const char *path, bool host_file);
    // Keeps a copy of length bytes under the name "FromMem"; false below 4 bytes.
    bool OpenFromMemory(const void *data, int length);
    KV_XMLElement *NextElement();

  private:
    KV_XMLElement element_;
};

// Helpers shared by the tokenizer, the readers and the writers.
bool KV_XMLIsBlank(const char *text); // only space, tab, CR and LF (or empty)
// Decodes the value escapes \n \r \t \" \\ in place; any other escaped character goes with its
// backslash, and so does a backslash that ends the value.
void KV_XMLUnescape(char *value);
// Replaces every &quot; by a double quote, then every &amp; by an ampersand, in place.
void KV_XMLDecodeEntities(char *value);
// Appends value to out as the writers spell it inside double quotes, so that the reader gives the
// value back: '"' and '\' with a backslash, and '&' as &amp; for a reader that decodes entities.
// Returns the bytes it would write; out may be null to measure.
size_t KV_XMLEscapeValue(const char *value, bool encode_ampersand, char *out);
