// Owned strings, C-string utilities, token splitting, format helpers and the byte buffer.
#include "korva-string.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "korva-interface.h"

// ---------------------------------------------------------------------------------------------
// C-string functions

bool KV_StrEqual(const char *a, const char *b) {
    // Null equals nothing, not even another null.
    return a != nullptr && b != nullptr && strcmp(a, b) == 0;
}

bool KV_StrEqualNoCase(const char *a, const char *b) {
    return a != nullptr && b != nullptr && strcasecmp(a, b) == 0;
}

bool KV_StrStartsWith(const char *str, const char *prefix) {
    if (str == nullptr || prefix == nullptr)
        return false;
    // No length check is needed: the end of str differs from any remaining prefix character and
    // stops the loop. An empty prefix matches every string.
    for (int i = 0; prefix[i] != 0; i++) {
        if (str[i] != prefix[i])
            return false;
    }
    return true;
}

bool KV_StrEndsWith(const char *str, const char *suffix) {
    if (str == nullptr || suffix == nullptr)
        return false;
    size_t strLength = strlen(str);
    size_t suffixLength = strlen(suffix);
    // The string must be longer than the suffix, so ".png" does not end with ".png" here, while
    // "a.png" does.
    if (strLength <= suffixLength)
        return false;
    return memcmp(str + strLength - suffixLength, suffix, suffixLength) == 0;
}

bool KV_StrContains(const char *str, const char *pattern) {
    return str != nullptr && pattern != nullptr && strstr(str, pattern) != nullptr;
}

const char *KV_StrFind(const char *str, const char *pattern) {
    if (str == nullptr || pattern == nullptr)
        return nullptr;
    return strstr(str, pattern);
}

char *KV_StrFind(char *str, const char *pattern) {
    if (str == nullptr || pattern == nullptr)
        return nullptr;
    return strstr(str, pattern);
}

static bool IsWordDelimiter(char c) { return c == ' ' || c == ',' || c == ';'; }

// Finds word only where it stands between delimiters or at the ends of the list. Looking for "a"
// in "ab,a", the hit at 0 is rejected because b follows, and the one at 3 is accepted.
bool KV_StrHasWord(const char *list, const char *word) {
    if (list == nullptr || word == nullptr || word[0] == 0)
        return false;
    size_t wordLength = strlen(word);
    // The search goes on one character after a rejected hit, not a whole word later, so
    // overlapping occurrences are tried too.
    for (const char *found = strstr(list, word); found != nullptr;
         found = strstr(found + 1, word)) {
        bool startsWord = found == list || IsWordDelimiter(found[-1]);
        char after = found[wordLength];
        bool endsWord = after == 0 || IsWordDelimiter(after);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}

int KV_StrLength(const char *str) { return str == nullptr ? 0 : (int)strlen(str); }

// Null is copied as an empty string, so a null result means that memory ran out. The caller owns
// the copy and releases it with KV_Free.
char *KV_StrDup(const char *str) {
    if (str == nullptr)
        str = "";
    size_t size = strlen(str) + 1;
    char *copy = (char *)malloc(size);
    if (copy != nullptr)
        memcpy(copy, str, size);
    return copy;
}

// Length leaves out the terminator, which is added here. Only the first byte is set; the rest is
// for the caller to fill and end.
char *KV_StrAlloc(int length) {
    if (length < 0)
        return nullptr;
    char *block = (char *)malloc((size_t)length + 1);
    if (block != nullptr)
        block[0] = 0;
    return block;
}

// There is no size to check against: dst must have room for src and its terminator. A null src
// empties dst.
char *KV_StrCopy(char *dst, const char *src) {
    if (dst == nullptr)
        return nullptr;
    if (src == nullptr) {
        dst[0] = 0;
        return dst;
    }
    return strcpy(dst, src);
}

// Unlike KV_StrCopy, a null src gives null and leaves dst as it was. Dst must hold a terminated
// string with room behind it.
char *KV_StrAppend(char *dst, const char *src) {
    if (dst == nullptr || src == nullptr)
        return nullptr;
    return strcat(dst, src);
}

void KV_Free(void *pointer) {
    if (pointer != nullptr)
        free(pointer);
}

void KV_StrReplaceChar(char *str, char from, char to) {
    if (str == nullptr)
        return;
    for (char *p = str; *p != 0; p++) {
        if (*p == from)
            *p = to;
    }
}

// Copies str into dst and replaces there, so str may be dst itself. A str that does not fit leaves
// dst unwritten, though dst is still returned.
char *KV_StrReplaceInto(const char *str, const char *from, const char *to, char *dst, int dstSize) {
    if (str == nullptr || dst == nullptr || dstSize < 1)
        return nullptr;
    size_t length = strlen(str);
    if (length + 1 > (size_t)dstSize)
        return dst;
    memmove(dst, str, length + 1);
    if (from == nullptr || from[0] == 0 || to == nullptr)
        return dst;

    long fromLength = (long)strlen(from);
    long toLength = (long)strlen(to);
    long growth = toLength - fromLength;
    // Room counts the spare bytes behind the terminator. "a-b-c" in 10 bytes leaves 4; replacing
    // "-" with "+++" takes 2 each time, so both fit and room ends at 0.
    long room = (long)dstSize - (long)(length + 1);
    char *search = dst;
    for (;;) {
        char *found = strstr(search, from);
        // When a replacement no longer fits, this and all later occurrences stay as they are, and
        // the result is still terminated.
        if (found == nullptr || growth > room)
            break;
        // The tail after the occurrence, terminator included, moves to make room or close the gap.
        size_t tail = strlen(found + fromLength) + 1;
        memmove(found + toLength, found + fromLength, tail);
        memcpy(found, to, (size_t)toLength);
        // Going on behind the inserted text keeps a replacement that contains from, such as "a" by
        // "aa", from being replaced again without end.
        search = found + toLength;
        room -= growth;
    }
    return dst;
}

// Empty tokens inside the string count, but a separator at the very end opens no new one: "a,,b"
// has 3 tokens and "a,b," has 2. An empty separator makes the whole string one token.
int KV_StrCountTokens(const char *str, const char *separator) {
    if (str == nullptr || separator == nullptr || str[0] == 0)
        return 0;
    size_t separatorLength = strlen(separator);
    if (separatorLength == 0)
        return 1;
    int count = 1;
    for (const char *found = strstr(str, separator); found != nullptr;) {
        const char *next = found + separatorLength;
        if (*next == 0)
            break;
        count++;
        found = strstr(next, separator);
    }
    return count;
}

// Copies the whole string into buffer and cuts the token out in place, so size must cover all of
// str. The result points into buffer, often not at its start, and must not be freed. For "a,b,c"
// and index 1 the token starts at "b,c" and is cut to "b".
char *KV_StrGetToken(char *buffer, int size, const char *str, const char *separator, int index) {
    if (buffer == nullptr || str == nullptr || separator == nullptr || size <= 0)
        return nullptr;
    size_t length = strlen(str);
    if (length >= (size_t)size)
        return nullptr;
    memmove(buffer, str, length + 1);

    size_t separatorLength = strlen(separator);
    char *token = buffer;
    for (int i = 0; i < index; i++) {
        char *found = separatorLength == 0 ? nullptr : strstr(token, separator);
        if (found == nullptr)
            return nullptr;
        token = found + separatorLength;
        // Nothing after the last separator means no token, in step with KV_StrCountTokens: index 1
        // of "a," gives null.
        if (*token == 0)
            return nullptr;
    }
    if (separatorLength > 0) {
        char *end = strstr(token, separator);
        if (end != nullptr)
            *end = 0;
    }
    return token;
}

char *KV_StrGetTokenTemp(const char *str, const char *separator, int index) {
    // Per thread, so that a loader thread splitting names cannot overwrite the frame thread's
    // results.
    static thread_local char buffers[8][256];
    static thread_local int counter = 0;
    // A result stays valid for the next seven calls on the same thread; the eighth reuses its
    // buffer. Strings of 256 characters or more give null.
    counter = (counter + 1) % 8;
    return KV_StrGetToken(buffers[counter], (int)sizeof(buffers[counter]), str, separator, index);
}

// Accepts the string only if the number runs to its end, so "12x" fails. On failure out is left
// unwritten.
bool KV_StrToWholeNumberIn(const char *str, long least, long most, long *out) {
    if (str == nullptr || str[0] == 0)
        return false;
    char *end = nullptr;
    // strtol sets errno on overflow but does not clear it, so an old error would look like a new
    // one.
    errno = 0;
    long number = strtol(str, &end, 10);
    if (errno != 0 || end == str || *end != 0 || number < least || number > most)
        return false;
    *out = number;
    return true;
}

// The default stands in for null only; text without a number gives 0.
int KV_StrToInt(const char *str, int defaultValue) {
    if (str == nullptr)
        return defaultValue;
    // Read as atoi reads, but a number beyond int stops at its ends: atoi would wrap it, so
    // "4294967297" became 1 and a huge size or limit in a data file turned small or negative.
    long long value = strtoll(str, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return (int)value;
}

// As with KV_StrToInt, only null gives the default, and text that is no number gives 0.
float KV_StrToFloat(const char *str, float defaultValue) {
    return str == nullptr ? defaultValue : (float)atof(str);
}

char KV_ToLowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

bool KV_IsWhitespace(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool KV_IsDigit(char c) { return c >= '0' && c <= '9'; }

static bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool KV_IsFileNameChar(char c) {
    return IsAsciiLetter(c) || KV_IsDigit(c) || c == '-' || c == '.' || c == '/' || c == '@' ||
           c == '_';
}

// Stricter than KV_IsFileNameChar: dots and slashes are replaced as well, so "a/b.c" becomes
// "a_b_c" when mapped character by character.
char KV_SafeFileNameChar(char c) {
    if (c == '-' || KV_IsDigit(c) || IsAsciiLetter(c))
        return c;
    return '_';
}

// Walks back from the end and stops at the first dot or slash. "a.tar.gz" gives "gz", "file."
// gives an empty string, and "dir.d/file" gives null because the slash comes first.
const char *KV_GetFileExtension(const char *path) {
    if (path == nullptr)
        return nullptr;
    for (const char *p = path + strlen(path); p > path;) {
        p--;
        if (*p == '.')
            return p + 1;
        if (*p == '/')
            return nullptr;
    }
    return nullptr;
}

char *KV_GetFileExtension(char *path) {
    // Casting const away is sound because the caller passed in a mutable string.
    return const_cast<char *>(KV_GetFileExtension(static_cast<const char *>(path)));
}

bool KV_HasFileExtension(const char *path) {
    if (path == nullptr)
        return false;
    // The character at index 0 is not examined, so ".png" counts as having no extension here,
    // although KV_GetFileExtension returns "png" for it.
    for (size_t i = strlen(path); i > 1;) {
        i--;
        if (path[i] == '.')
            return true;
        if (path[i] == '/')
            return false;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Format helpers

int KV_Snprintf(char *buffer, int size, const char *fmt, ...) {
    // A null buffer or negative size turns the call into a measurement: nothing is written, and
    // the length the text would need is returned.
    if (buffer == nullptr || size < 0)
        size = 0;
    va_list args;
    va_start(args, fmt);
    int length = vsnprintf(size > 0 ? buffer : nullptr, (size_t)size, fmt, args);
    va_end(args);
    return length;
}

// Formats into scratch first, so the arguments may point into dst itself. Output is cut at 1023
// characters and again at dstSize - 1, but the returned length is that of the uncut text.
int FormatInto(char *dst, int dstSize, const char *fmt, ...) {
    char scratch[1024];
    va_list args;
    va_start(args, fmt);
    int length = vsnprintf(scratch, sizeof(scratch), fmt, args);
    va_end(args);
    if (length < 0)
        scratch[0] = 0;
    if (dst != nullptr && dstSize > 0) {
        size_t copy = strlen(scratch);
        if (copy > (size_t)dstSize - 1)
            copy = (size_t)dstSize - 1;
        memcpy(dst, scratch, copy);
        dst[copy] = 0;
    }
    return length;
}

int KV_FilePrintf(KvFileHandle *file, const char *fmt, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, fmt);
    int length = vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (file == nullptr || kv == nullptr || kv->FileWrite == nullptr || length < 0)
        return -1;
    // The length from vsnprintf may exceed the buffer, so the bytes actually there are counted.
    // Longer text is written cut to 1023 characters, while the uncut length is returned.
    int count = (int)strlen(buffer);
    if (count > 0 && kv->FileWrite(buffer, 1, count, file) != count)
        return -1;
    return length;
}

// ---------------------------------------------------------------------------------------------
// OwnedString

OwnedString::OwnedString(const char *source) : text_(KV_StrDup(source)) {}

// Each string owns its own block. Copying one whose text is null gives an empty string, as
// KV_StrDup does.
OwnedString::OwnedString(const OwnedString &other) : text_(KV_StrDup(other.text_)) {}

OwnedString::OwnedString(double number) : text_(nullptr) {
    char buffer[128];
    // %g keeps six significant digits, so 1234567 becomes "1.23457e+06".
    snprintf(buffer, sizeof(buffer), "%g", number);
    text_ = KV_StrDup(buffer);
}

OwnedString::~OwnedString() { KV_Free(text_); }

OwnedString OwnedString::FromInt(int number) {
    char buffer[64];
    snprintf(buffer, sizeof(buffer), "%d", number);
    return OwnedString(buffer);
}

// The result is cut at 4095 characters; a formatting error gives an empty string.
OwnedString OwnedString::Format(const char *fmt, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, fmt);
    int length = vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    if (length < 0)
        buffer[0] = 0;
    return OwnedString(buffer);
}

void OwnedString::Set(const char *source) {
    // The copy is made before the old text is freed, so source may point into this very string, as
    // in self-assignment. Null is kept as null here, not turned into an empty string.
    char *copy = source == nullptr ? nullptr : KV_StrDup(source);
    KV_Free(text_);
    text_ = copy;
}

OwnedString &OwnedString::operator=(const char *source) {
    Set(source);
    return *this;
}

OwnedString &OwnedString::operator=(const OwnedString &other) {
    Set(other.text_);
    return *this;
}

int OwnedString::Length() const { return KV_StrLength(text_); }

bool OwnedString::Equals(const char *other) const { return KV_StrEqual(text_, other); }

bool OwnedString::Contains(const char *pattern) const { return KV_StrContains(text_, pattern); }

char OwnedString::At(int index) const {
    // Length is counted anew on each call, so stepping through a long string with At takes
    // quadratic time.
    if (text_ == nullptr || index < 0 || index >= Length())
        return 0;
    return text_[index];
}

void OwnedString::Append(const char *source) {
    if (source == nullptr)
        return;
    if (text_ == nullptr) {
        text_ = KV_StrDup(source);
        return;
    }
    size_t length = strlen(text_);
    size_t extra = strlen(source);
    // The joined block is complete before the old one is freed, so a string can be appended to
    // itself. Without memory the text stays unchanged.
    char *joined = (char *)malloc(length + extra + 1);
    if (joined == nullptr)
        return;
    memcpy(joined, text_, length);
    memcpy(joined + length, source, extra + 1);
    free(text_);
    text_ = joined;
}

void OwnedString::Append(char c) {
    if (c == 0)
        return;
    char piece[2] = {c, 0};
    Append(piece);
}

// Out-of-range arguments are clamped, not refused. A negative start moves to 0 without shortening
// count: on "hello", Mid(-2, 3) gives "hel" and Mid(3, 10) gives "lo".
OwnedString OwnedString::Mid(int start, int count) const {
    int length = Length();
    OwnedString result;
    if (start < 0)
        start = 0;
    if (start >= length)
        return result;
    if (count < 0)
        count = 0;
    if (count > length - start)
        count = length - start;
    char *piece = KV_StrAlloc(count);
    if (piece == nullptr)
        return result;
    memcpy(piece, text_ + start, (size_t)count);
    piece[count] = 0;
    result.text_ = piece;
    return result;
}

void OwnedString::Replace(const char *from, const char *to) {
    if (from == nullptr || to == nullptr || from[0] == 0)
        return;
    // Room for the worst case: every possible occurrence of from replaced by the longer to.
    long fromLength = (long)strlen(from);
    long toLength = (long)strlen(to);
    long length = Length();
    // For "aaa" with "a" replaced by "bb" this gives 2 * (3 + 1) + 2 = 10 bytes, where the result
    // needs 7.
    long size = fromLength < toLength ? toLength * (length / fromLength + 1) + 2 : length + 2;
    // KV_StrAlloc takes an int, so a larger result is not attempted and the text stays as it is.
    if (size > INT_MAX - 1)
        return;
    char *buffer = KV_StrAlloc((int)size);
    if (buffer == nullptr)
        return;
    // Work happens in a separate buffer, and the old text goes only in Set, so from and to may
    // point into this string.
    KV_StrReplaceInto(text_ != nullptr ? text_ : "", from, to, buffer, (int)size - 1);
    Set(buffer);
    KV_Free(buffer);
}

OwnedString OwnedString::GetToken(int index, const char *separator) const {
    OwnedString result;
    if (text_ == nullptr)
        return result;
    char buffer[1024];
    const char *token = KV_StrGetToken(buffer, (int)sizeof(buffer) - 1, text_, separator, index);
    // A missing token gives an empty string, and so does a text of 1023 characters or more, which
    // KV_StrGetToken turns down for this buffer.
    result.Set(token != nullptr ? token : "");
    return result;
}

float OwnedString::ToFloat() const { return KV_StrToFloat(text_, 0.0f); }

OwnedString operator+(const OwnedString &a, const OwnedString &b) {
    OwnedString result(a);
    result.Append(b.Get());
    return result;
}

// ---------------------------------------------------------------------------------------------
// ByteBuffer

ByteBuffer::ByteBuffer() : length_(0), capacity_(512), data_((char *)malloc(512)) {
    // If the first allocation fails, capacity 0 records that there is no block, and GrowFor tries
    // again on the next extension.
    if (data_ != nullptr)
        data_[0] = 0;
    else
        capacity_ = 0;
}

ByteBuffer::~ByteBuffer() { free(data_); }

// Doubles the capacity until the content, the new bytes and a terminator fit with at least one
// byte to spare. At length 500, 11 more bytes make 512, which reaches the capacity of 512, so it
// grows to 1024. Starting from at least 1 matters, as doubling 0 would not end.
bool ByteBuffer::GrowFor(int more) {
    int newCapacity = capacity_ > 0 ? capacity_ : 1;
    while (length_ + more + 1 >= newCapacity)
        newCapacity *= 2;
    if (newCapacity != capacity_ || data_ == nullptr) {
        // Kept in a separate pointer, so a failed realloc leaves the old block and its content in
        // place.
        char *grown = (char *)realloc(data_, (size_t)newCapacity);
        if (grown == nullptr)
            return false;
        data_ = grown;
        capacity_ = newCapacity;
    }
    return true;
}

char *ByteBuffer::Extend(int n) {
    // The limit of half of INT_MAX keeps the doubling in GrowFor within int.
    if (n < 0 || n > INT_MAX / 2 - length_ - 1 || !GrowFor(n))
        return nullptr;
    // Taken after GrowFor, which may move the block. The n bytes are left for the caller to fill,
    // and the pointer holds only until the buffer is next resized or released.
    char *tail = data_ + length_;
    length_ += n;
    data_[length_] = 0;
    return tail;
}

// Adding 0 bytes succeeds even with a null pointer. The source must not lie inside this buffer,
// since growing may move the block before the copy.
bool ByteBuffer::Append(const void *bytes, int n) {
    if (n <= 0)
        return n == 0;
    if (bytes == nullptr)
        return false;
    char *tail = Extend(n);
    if (tail == nullptr)
        return false;
    memcpy(tail, bytes, (size_t)n);
    return true;
}

bool ByteBuffer::Reserve(int size) {
    // Sets the capacity exactly, so it can shrink the block too, but not below the content and its
    // terminator.
    if (size < length_ + 1)
        size = length_ + 1;
    char *block = (char *)realloc(data_, (size_t)size);
    if (block == nullptr)
        return false;
    // A block that did not exist before has no terminator yet.
    if (data_ == nullptr)
        block[0] = 0;
    data_ = block;
    capacity_ = size;
    return true;
}

// The caller takes over the block and must free it; it is null if there was none. The buffer is
// left empty and can be filled again.
char *ByteBuffer::Release() {
    char *block = data_;
    data_ = nullptr;
    length_ = 0;
    capacity_ = 0;
    return block;
}
