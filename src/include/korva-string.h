// Korva text vocabulary: OwnedString, the null-tolerant C-string functions, token splitting,
// printf-style helpers and ByteBuffer. Plain synchronous code without locks; any thread may call
// it, and an OwnedString or ByteBuffer belongs to one thread at a time.
//
// Every heap text here comes from the C heap (malloc/realloc/free), so a copy made with
// KV_StrDup or KV_StrAlloc may be released with KV_Free anywhere.
#pragma once

#if defined(__GNUC__)
#define KV_PRINTF_FORMAT(fmt_index, args_index)                                                    \
    __attribute__((format(printf, fmt_index, args_index)))
#else
#define KV_PRINTF_FORMAT(fmt_index, args_index)
#endif

struct KvFileHandle;

// A string object owning one heap text. A null text is a valid state and reads as "" everywhere,
// but stays distinct from a heap "" for IsNull and Equals.
class OwnedString {
  public:
    OwnedString() : text_(nullptr) {}
    OwnedString(const char *source);       // null gives a heap ""
    OwnedString(const OwnedString &other); // deep copy; a null other gives a heap ""
    explicit OwnedString(double number);   // "%g"
    ~OwnedString();

    static OwnedString FromInt(int number);
    // Output longer than 4095 characters is cut.
    static OwnedString Format(const char *fmt, ...) KV_PRINTF_FORMAT(1, 2);

    // Copies the new text before freeing the old one, so setting a string from its own text is
    // safe; null stays null.
    void Set(const char *source);
    OwnedString &operator=(const char *source);
    OwnedString &operator=(const OwnedString &other); // a null other stays null

    char *Get() const { return text_; }
    char *CStr() const { return text_; }
    int Length() const;
    bool IsEmpty() const { return text_ == nullptr || text_[0] == 0; }
    bool IsNull() const { return text_ == nullptr; }
    bool Equals(const char *other) const;
    bool Contains(const char *pattern) const;
    char At(int index) const; // 0 outside the text

    void Append(const char *source);
    void Append(char c); // the character 0 is ignored

    // A null string when start is at or past the end; else up to count characters from start.
    OwnedString Mid(int start, int count) const;
    // Replaces every occurrence of from; the inserted text is never searched again.
    void Replace(const char *from, const char *to);
    // The index-th (0-based) token; "" when there is none, null when this text is null.
    OwnedString GetToken(int index, const char *separator) const;
    float ToFloat() const;

  private:
    char *text_;
};

OwnedString operator+(const OwnedString &a, const OwnedString &b);

// C-string functions. Each accepts null and answers false, 0, null or "" instead of failing.
bool KV_StrEqual(const char *a, const char *b); // two nulls are not equal
bool KV_StrEqualNoCase(const char *a, const char *b);
bool KV_StrStartsWith(const char *str, const char *prefix);
// True only when str is strictly longer than suffix: "png" does not end with "png".
bool KV_StrEndsWith(const char *str, const char *suffix);
bool KV_StrContains(const char *str, const char *pattern);
const char *KV_StrFind(const char *str, const char *pattern);
char *KV_StrFind(char *str, const char *pattern);
// True when word stands in list delimited by the list's ends, ' ', ',' or ';'.
bool KV_StrHasWord(const char *list, const char *word);
int KV_StrLength(const char *str);
char *KV_StrDup(const char *str); // null gives a heap ""
char *KV_StrAlloc(int length);    // length + 1 bytes, the first one 0
char *KV_StrCopy(char *dst, const char *src);
char *KV_StrAppend(char *dst, const char *src);
void KV_Free(void *pointer);
void KV_StrReplaceChar(char *str, char from, char to);
// Copies str into dst (dstSize counts the terminator) and replaces from by to there while the
// result fits; returns dst, untouched when str itself does not fit, or null for a null str/dst.
char *KV_StrReplaceInto(const char *str, const char *from, const char *to, char *dst, int dstSize);

// Tokens: empty tokens inside a list count ("a,,b" has 3), a separator at the very end adds none
// ("a,b," has 2).
int KV_StrCountTokens(const char *str, const char *separator);
// Copies str into buffer and returns a pointer to the index-th token inside it; null when there
// is no such token or str does not fit in size bytes.
char *KV_StrGetToken(char *buffer, int size, const char *str, const char *separator, int index);
// Like KV_StrGetToken into one of eight rotating 256-byte buffers of the calling thread; the
// result stays valid until that thread's eighth further call.
char *KV_StrGetTokenTemp(const char *str, const char *separator, int index);

int KV_StrToInt(const char *str, int defaultValue);
// A setting's whole number: true, with *out set, when str is all a decimal number from least to
// most; false (and *out untouched) for null, an empty text, other signs around it or a number
// outside the range.
bool KV_StrToWholeNumberIn(const char *str, long least, long most, long *out);
float KV_StrToFloat(const char *str, float defaultValue);

char KV_ToLowerAscii(char c);
bool KV_IsWhitespace(char c);
bool KV_IsDigit(char c);
// Letters, digits, '-', '.', '/', '@' and '_': the characters allowed in a file name.
bool KV_IsFileNameChar(char c);
// '-', digits and ASCII letters unchanged, anything else '_' (program title to folder name).
char KV_SafeFileNameChar(char c);
// The text after the extension's '.', or null when the last path component has no '.'.
const char *KV_GetFileExtension(const char *path);
char *KV_GetFileExtension(char *path);
bool KV_HasFileExtension(const char *path);

// Format helpers.
int KV_Snprintf(char *buffer, int size, const char *fmt, ...) KV_PRINTF_FORMAT(3, 4);
// Formats at most 1023 characters and copies as much of them as fits in dstSize bytes (always
// terminated when dstSize > 0). Returns the full formatted length, as vsnprintf reports it.
int FormatInto(char *dst, int dstSize, const char *fmt, ...) KV_PRINTF_FORMAT(3, 4);
// Formats at most 1023 characters and writes them with kv->FileWrite. Returns the formatted
// length, or -1 when the handle is null or the file took fewer bytes than were formatted.
int KV_FilePrintf(KvFileHandle *file, const char *fmt, ...) KV_PRINTF_FORMAT(2, 3);

// A growable byte block, always 0-terminated after the stored bytes; starts at 512 bytes and
// doubles. Not copyable: it owns its block.
class ByteBuffer {
  public:
    ByteBuffer();
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer &) = delete;
    ByteBuffer &operator=(const ByteBuffer &) = delete;

    int Length() const { return length_; }
    int Capacity() const { return capacity_; }
    // The stored bytes and their terminator; null only after Release or when the first block
    // could not be had.
    const char *Data() const { return data_; }

    // False (and nothing stored) when the block cannot grow.
    bool Append(const void *bytes, int n);
    // Stores n more bytes that the caller writes at the returned address (room for n bytes and
    // the terminator that follows them, already set); null, and nothing stored, when the block
    // cannot grow.
    char *Extend(int n);
    // Never cuts the stored bytes: a size below length + 1 is raised to it.
    bool Reserve(int size);
    // Hands the block (malloc'ed, terminated, Length() bytes before the terminator) to the
    // caller, who frees it; the buffer is left empty and without a block.
    char *Release();

  private:
    // Doubles the block until more bytes and a terminator fit.
    bool GrowFor(int more);

    int length_;
    int capacity_;
    char *data_;
};
