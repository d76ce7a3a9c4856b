/*
 * Loads one XML text whole into a NUL-terminated block and cuts it into elements on demand.
 * Opening drops the old text, fills a new block from a file or from memory, and hands it to
 * AdoptText, which resets the state kept per text. Each NextElement call then has NextToken copy
 * one tag or text into token_, normalizing its blanks, and ParseTag cuts that buffer into name and
 * values by writing NULs into it. Since the next call reuses token_, a caller must copy the
 * strings it wants to keep. Failures end the reading with false or null, and the first noted
 * problem stays available until another load starts.
 */
#include "xml-reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file-system.h"
#include "korva-interface.h"
#include "korva-string.h"

// With entity decoding off, this reader hands out "&amp;" in a value as those five characters, so
// text written for it needs encode_ampersand false in KV_XMLEscapeValue.
const KV_XMLDialect kv_engine_xml_dialect = {"KV_XMLReader", "KV_XML", false, true};

// Only a starting size: AppendToToken doubles the buffer when a longer token arrives, and the
// larger buffer is then kept for later tokens.
static const int kInitialTokenCapacity = 4096;

// ---------------------------------------------------------------------------------------------
// Helpers

bool KV_XMLIsBlank(const char *text) {
    if (text == nullptr)
        return true;
    for (; *text != 0; text++) {
        if (!KV_IsWhitespace(*text))
            return false;
    }
    return true;
}

// Works in place because each step writes at most as many characters as it reads, so out never
// overtakes in. For example, the four characters a\qb become ab.
void KV_XMLUnescape(char *value) {
    if (value == nullptr)
        return;
    char *out = value;
    for (char *in = value; *in != 0; in++) {
        if (*in != '\\') {
            *out++ = *in;
            continue;
        }
        // Steps onto the escaped character. If that is the terminating NUL, the case for 0 must
        // return, or the loop's own increment would carry in past the end of the string.
        in++;
        switch (*in) {
        case 'n':
            *out++ = '\n';
            break;
        case 'r':
            *out++ = '\r';
            break;
        case 't':
            *out++ = '\t';
            break;
        case '"':
            *out++ = '"';
            break;
        case '\\':
            *out++ = '\\';
            break;
        case 0:
            // A backslash that ends the value goes alone.
            *out = 0;
            return;
        default:
            break; // the backslash and the character both go
        }
    }
    *out = 0;
}

// One pass from left to right; a character just written is not looked at again. The pattern must
// not be empty, since it would match everywhere without moving in forward.
static void ReplaceAllInPlace(char *value, const char *from, char to) {
    size_t from_length = strlen(from);
    char *out = value;
    for (char *in = value; *in != 0;) {
        if (strncmp(in, from, from_length) == 0) {
            *out++ = to;
            in += from_length;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
}

void KV_XMLDecodeEntities(char *value) {
    if (value == nullptr)
        return;
    // Two passes in this order, as files written for this reader expect.
    ReplaceAllInPlace(value, "&quot;", '"');
    // Ampersands come last so that an escaped entity is decoded once only: "&amp;quot;" ends as
    // "&quot;", while the opposite order would turn it into a bare quote.
    ReplaceAllInPlace(value, "&amp;", '&');
}

// Meant for two calls, one with a null out to size the buffer and one to fill it. No NUL is
// written, so the caller adds it. The value a"b&c takes 10 bytes with ampersand encoding
// (1+2+1+5+1) and 6 without. Line feeds and tabs go out raw, which works because NextToken keeps
// bytes inside quotes unchanged.
size_t KV_XMLEscapeValue(const char *value, bool encode_ampersand, char *out) {
    size_t n = 0;
    if (value == nullptr)
        return 0;
    for (const char *p = value; *p != 0; p++) {
        if (*p == '"' || *p == '\\') {
            if (out != nullptr) {
                out[n] = '\\';
                out[n + 1] = *p;
            }
            n += 2;
        } else if (*p == '&' && encode_ampersand) {
            if (out != nullptr)
                memcpy(out + n, "&amp;", 5);
            n += 5;
        } else {
            if (out != nullptr)
                out[n] = *p;
            n++;
        }
    }
    return n;
}

// A quote at index i of s is escaped when an odd number of backslashes stands right before it.
static bool IsEscapedAt(const char *s, int i, int first) {
    // Counts backwards but never below first, so backslashes that stand before the value are left
    // out. With \" the run is 1 and the quote is escaped; with \\" it is 2, a pair that stands for
    // one backslash, and the quote is real.
    int run = 0;
    for (int j = i - 1; j >= first && s[j] == '\\'; j--)
        run++;
    return (run & 1) != 0;
}

// ---------------------------------------------------------------------------------------------
// Tokenizer

KV_XMLTokenizer::KV_XMLTokenizer(const KV_XMLDialect &dialect)
    : file_name_(nullptr), size_(0), read_position_(0), dialect_(dialect), token_(nullptr),
      token_length_(0), token_capacity_(0), text_(nullptr), problem_(nullptr), problem_line_(0),
      counted_position_(0), counted_lines_(0), overrun_(false), parse_error_reported_(false),
      max_token_(KV_XML_MAX_TOKEN) {
    // Five bytes take in the NUL. The name lives in a writable member because the attribute name
    // slots are plain char pointers.
    memcpy(data_name_, "DATA", 5);
    // A failed allocation leaves token_ null; NextToken checks for that and returns false, so the
    // reader then yields no elements.
    token_ = (char *)malloc(kInitialTokenCapacity);
    if (token_ != nullptr) {
        token_capacity_ = kInitialTokenCapacity;
        token_[0] = 0;
    }
}

// Two allocators are in play: text_ and token_ come from malloc and realloc, while the name and
// the problem come from KV_StrDup. Each must go back through its own free function.
KV_XMLTokenizer::~KV_XMLTokenizer() {
    free(text_);
    free(token_);
    KV_Free(file_name_);
    KV_Free(problem_);
}

void KV_XMLTokenizer::SetTokenLimit(int characters) {
    max_token_ = characters >= 16 && characters <= KV_XML_MAX_TOKEN ? characters : KV_XML_MAX_TOKEN;
}

// Keeps a copy, so a caller may pass a local buffer, as StopAtOverrun does. Later problems are
// often consequences of the first, which therefore stays until ForgetProblem runs at the next
// load.
void KV_XMLTokenizer::NoteProblem(const char *reason, int line) {
    if (problem_ != nullptr || reason == nullptr)
        return;
    problem_ = KV_StrDup(reason);
    problem_line_ = line;
}

void KV_XMLTokenizer::ForgetProblem() {
    KV_Free(problem_);
    problem_ = nullptr;
    problem_line_ = 0;
}

// The result is the number of line feeds passed, so it is 0 on the first line and callers that
// want a line number add 1. Asking for an earlier position than last time restarts the count from
// the beginning of the text.
int KV_XMLTokenizer::LineAt(int position) {
    if (text_ == nullptr)
        return 0;
    if (position > size_)
        position = size_;
    if (position < counted_position_) {
        counted_position_ = 0;
        counted_lines_ = 0;
    }
    for (; counted_position_ < position; counted_position_++) {
        if (text_[counted_position_] == '\n')
            counted_lines_++;
    }
    return counted_lines_;
}

void KV_XMLTokenizer::Close() {
    KV_Free(file_name_);
    // Cleared so that the next Close or the destructor does not free the same name again.
    file_name_ = nullptr;
}

bool KV_XMLTokenizer::BeginOpen(const char *path) {
    Close();
    if (path == nullptr || path[0] == 0)
        return false;
    free(text_);
    text_ = nullptr;
    // With size and position both 0, IsAtEnd holds, so a load that fails after this point leaves a
    // reader that hands out nothing.
    size_ = 0;
    read_position_ = 0;
    ForgetProblem();
    file_name_ = KV_StrDup(path);
    return true;
}

// Takes ownership: the block must come from malloc, because free releases it later, and the caller
// must already have put the NUL at block[length]. The line count, overrun and report flags belong
// to one text, so all are reset here. The noted problem is not; BeginOpen and CopyText clear that.
void KV_XMLTokenizer::AdoptText(char *block, int length) {
    free(text_);
    text_ = block;
    size_ = length;
    read_position_ = 0;
    counted_position_ = 0;
    counted_lines_ = 0;
    overrun_ = false;
    parse_error_reported_ = false;
}

// Does not run CheckFirstCharacter, so text before the first tag is accepted: "abc<a/>" gives a
// DATA element "abc" and then the element a.
bool KV_XMLTokenizer::CopyText(const void *data, int length, const char *name) {
    Close();
    free(text_);
    text_ = nullptr;
    size_ = 0;
    read_position_ = 0;
    ForgetProblem();
    if (data == nullptr || length < 4)
        return false;
    char *block = (char *)malloc((size_t)length + 1);
    if (block == nullptr)
        return false;
    memcpy(block, data, (size_t)length);
    block[length] = 0;
    AdoptText(block, length);
    file_name_ = KV_StrDup(name);
    return true;
}

// What one piece of a read holds between two looks at whether to give up.
static const int kReadPiece = 4 << 20;

// Asks give_up only between pieces: a 10 MiB file is read as 4, 4 and 2 MiB, with a question after
// the first and the second piece but none after the last, when the text is already whole.
bool KV_XMLTokenizer::ReadThroughFileSystem(const char *path, bool (*give_up)()) {
    if (kv == nullptr || kv->OpenFile == nullptr)
        return false;
    KvFileHandle *handle = kv->OpenFile(path, "rb");
    if (handle == nullptr)
        return false;
    int length = (int)handle->size;
    char *block = length >= 0 ? (char *)malloc((size_t)length + 1) : nullptr;
    int got = block != nullptr ? 0 : -1;
    bool given_up = false;
    while (got >= 0 && got < length && !given_up) {
        int piece = length - got < kReadPiece ? length - got : kReadPiece;
        int read = kv->ReadFile(block + got, piece, handle);
        // A piece that comes back short ends the read. Its bytes are still counted so that the log
        // below tells how far the read got.
        if (read != piece) {
            got += read > 0 ? read : 0;
            break;
        }
        got += piece;
        given_up = give_up != nullptr && got < length && give_up();
    }
    // Closed before the outcome is examined, so the abandoned, the short and the complete read all
    // release the handle here.
    kv->CloseFile(handle);
    // Tested before the byte count, because an abandoned read is also short and would otherwise be
    // noted as an unreadable file.
    if (given_up) {
        NoteProblem("the read was given up", 0);
        free(block);
        return false;
    }
    if (got != length) {
        // A short read would hand the loaders a cut file as if it were whole.
        NoteProblem("the file cannot be read whole", 0);
        if (kv->Log != nullptr)
            kv->Log(2, "%s::Open read %d of %d bytes of '%s'.\n", dialect_.reader_name, got, length,
                    path);
        free(block);
        return false;
    }
    block[length] = 0;
    AdoptText(block, length);
    return true;
}

// A blank text notes a problem yet returns true: the open succeeds, the first NextElement returns
// null, and GetProblem tells why.
bool KV_XMLTokenizer::CheckFirstCharacter(const char *path) {
    read_position_ = 0;
    int i = 0;
    while (i < size_ && KV_IsWhitespace(text_[i]))
        i++;
    if (i >= size_)
        NoteProblem("the file is empty", 0);
    if (i >= size_ || text_[i] == '<')
        return true;
    NoteProblem("it does not begin with '<'", LineAt(i) + 1);
    // The unsigned cast makes bytes above 127 print as positive numbers; the first byte of a UTF-8
    // BOM, 0xEF, shows as #239 and not as -17.
    unsigned char c = (unsigned char)text_[i];
    Report("First non-whitespace char in XML document needs to be '<'. First char in '%s' is #%d "
           "'%c'. Note: UTF8 BOM is not supported.\n",
           path, (int)c, (char)c);
    return false;
}

// Formats a report and shows it as a level-1 popup, or (engine dialect, no interface table yet)
// prints it to standard output.
void KV_XMLTokenizer::Report(const char *format, ...) {
    va_list args;
    va_start(args, format);
    // The measuring call uses up the argument list it is given, so it works on a copy and the
    // original is left for the call that formats the message.
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (length < 0) {
        va_end(args);
        return;
    }
    char *message = (char *)malloc((size_t)length + 1);
    if (message == nullptr) {
        va_end(args);
        return;
    }
    vsnprintf(message, (size_t)length + 1, format, args);
    va_end(args);
    // The message goes out through "%s" because it can quote file text, in which a percent sign
    // must not act as a format. When the table exists but has no Popup, the message is dropped.
    if (kv != nullptr && kv->Popup != nullptr)
        kv->Popup(1, "%s", message);
    else if (kv == nullptr && dialect_.report_to_stdout)
        fputs(message, stdout);
    free(message);
}

void KV_XMLTokenizer::ReportError(const char *reason, char character) {
    if (parse_error_reported_)
        return;
    parse_error_reported_ = true;
    // The character in question has already been consumed, so stepping back by one makes the
    // quoted context begin with it.
    int from = read_position_ > 0 ? read_position_ - 1 : 0;
    int remaining = size_ - from;
    if (remaining < 0)
        remaining = 0;
    // Clipping to 254 bytes keeps the copy and its NUL within the 256-byte buffer.
    if (remaining >= 255)
        remaining = 254;
    char context[256];
    memcpy(context, text_ + from, (size_t)remaining);
    context[remaining] = 0;
    int line = LineAt(read_position_);
    Report("Parsing error (%s) around line %d in %s '%s'. Unexpected character '%c' (%x) at:\n"
           "'%s'\n",
           reason, line, dialect_.document_kind, file_name_ != nullptr ? file_name_ : "", character,
           (unsigned)(unsigned char)character, context);
}

// Callers in NextToken ignore the result: the failure is remembered in overrun_, which NextToken
// tests at the top of its loop and again before it returns a token.
bool KV_XMLTokenizer::AppendToToken(char c) {
    if (token_length_ >= max_token_) {
        overrun_ = true;
        return false;
    }
    // One slot always stays free for the terminating NUL.
    if (token_length_ + 1 >= token_capacity_) {
        // Doubles until the next doubling would reach the limit, then takes exactly the limit plus
        // the NUL. With the standard limit the size goes 4096, 8192 and so on up to 8388608, and
        // then 16777217.
        int wanted = token_capacity_ < (max_token_ + 1) / 2 ? token_capacity_ * 2 : max_token_ + 1;
        // Kept apart from token_ because a failed realloc leaves the old block allocated, and the
        // destructor still has to free it.
        char *grown = (char *)realloc(token_, (size_t)wanted);
        if (grown == nullptr) {
            overrun_ = true;
            return false;
        }
        token_ = grown;
        token_capacity_ = wanted;
    }
    token_[token_length_++] = c;
    return true;
}

void KV_XMLTokenizer::StopAtOverrun() {
    // A token this long means a broken or hostile file: one report, and the rest of the text is
    // not read. Reporting each further byte would flood the log and, for a large file, take
    // minutes.
    ReportError("buffer overrun", ' ');
    char reason[96];
    snprintf(reason, sizeof(reason), "a tag or text is longer than %d characters", max_token_);
    // Notes the line on which the limit was hit, not the one on which the token began. This and
    // the report above use the read position, so both must come before it is moved to the end.
    NoteProblem(reason, CurrentLine());
    read_position_ = size_;
}

// Builds one token in three states: plain text, inside a tag, and inside quotes, which can occur
// in either. Tags come out with single blanks and none around '=', the form ParseTag expects: <a
// x = "1" /> becomes <a x="1"/>. Text keeps its blanks.
bool KV_XMLTokenizer::NextToken() {
    if (token_ == nullptr)
        return false;
    token_length_ = 0;
    bool in_tag = false;
    bool in_quote = false;
    int quote_start = 0;
    // Used for the line number when the text ends too early; it moves to the '<' once a tag
    // begins.
    int token_start = read_position_;
    for (;;) {
        if (overrun_) {
            StopAtOverrun();
            return false;
        }
        if (read_position_ >= size_) {
            // Whatever was collected is dropped; a cut tag or quote means a cut file.
            if (in_quote)
                NoteProblem("the text ends inside a quoted value", LineAt(token_start) + 1);
            else if (in_tag)
                NoteProblem("the text ends inside a tag", LineAt(token_start) + 1);
            return false;
        }
        char c = text_[read_position_++];

        // Handled before the tag rules, so blanks, line ends, '<', '>' and '=' within a quoted
        // value reach the token unchanged.
        if (in_quote) {
            // Only a backslash run of odd length before the quote keeps the stretch open, so a
            // value that ends in an escaped backslash still closes.
            bool escaped = c == '"' && IsEscapedAt(token_, token_length_, quote_start);
            AppendToToken(c);
            if (c == '"' && !escaped)
                in_quote = false;
            continue;
        }
        // Quotes count in plain text as well: in say "<b>" the <b> belongs to the text and does
        // not start a tag.
        if (c == '"') {
            AppendToToken(c);
            in_quote = true;
            // Taken after the opening quote was appended, so a backslash in front of that quote is
            // never counted as escaping a later one.
            quote_start = token_length_;
            continue;
        }

        if (in_tag) {
            if (c == '\t' || c == '\r' || c == '\n')
                c = ' ';
            char last = token_length_ > 0 ? token_[token_length_ - 1] : 0;
            // An empty token inside a tag occurs after a skipped comment; blanks there are dropped
            // so that the next tag starts cleanly.
            if (c == ' ' && (token_length_ == 0 || last == ' ' || last == '<' || last == '='))
                continue;
            // Both cases are only reported; the character is still processed and the tag goes on.
            if (last == '<') {
                if (c == '<')
                    ReportError("not expecting another '<'", c);
                else if (c == '>')
                    ReportError("not expecting '<' yet", c);
            }
            if (c == '>') {
                // This and the next case remove the blank before the end of a tag. Left in, <a >
                // would make ParseTag look for an attribute after the name, find no '=' and reject
                // the element.
                if (token_length_ >= 2 && token_[token_length_ - 2] == ' ' && last == '/') {
                    token_[token_length_ - 2] = '/';
                    token_[token_length_ - 1] = '>';
                    break;
                }
                if (last == ' ') {
                    token_[token_length_ - 1] = '>';
                    break;
                }
            }
            if (token_length_ >= 4 && memcmp(token_ + token_length_ - 4, "<!--", 4) == 0) {
                // A comment: skip it whole; the tag goes on, so blanks after it are dropped.
                int start = read_position_ - 1;
                for (;;) {
                    // Three characters must follow the opening before the end mark can match, so
                    // the dashes of "<!--" are not counted twice: "<!-->" does not close itself.
                    if (read_position_ - start >= 3 &&
                        memcmp(text_ + read_position_ - 3, "-->", 3) == 0)
                        break;
                    if (read_position_ >= size_) {
                        // The loop above then finds the end of the text with in_tag still set, so
                        // the problem noted is a text that ends inside a tag.
                        ReportError("Comment block not ended properly.", ' ');
                        break;
                    }
                    read_position_++;
                    // Comments do not nest: a second opening is reported, but the first "-->"
                    // still ends the whole stretch.
                    if (read_position_ - start >= 3 &&
                        memcmp(text_ + read_position_ - 3, "<!-", 3) == 0)
                        ReportError("New comment block start within a comment block.", '<');
                }
                // Takes the four characters "<!--" off the token again. For a comment between tags
                // this leaves it empty, and the '<' of the next tag becomes its first character.
                token_length_ -= 4;
                continue;
            }
            // Removes the blank kept before '=', since ParseTag takes everything up to '=' as the
            // attribute name.
            if (c == '=' && last == ' ')
                token_length_--;
            AppendToToken(c);
            if (c == '>')
                break;
            continue;
        }

        // In text.
        if (c == '<') {
            token_[token_length_] = 0;
            // Blank text between tags, such as indentation, is discarded here and never becomes a
            // DATA element.
            if (token_length_ == 0 || KV_XMLIsBlank(token_)) {
                token_length_ = 0;
                token_start = read_position_ - 1;
                AppendToToken('<');
                in_tag = true;
                continue;
            }
            // Gives the '<' back, so the text is returned now and the next call starts with the
            // tag.
            read_position_--;
            break;
        }
        if (c == '>')
            ReportError("not expecting '>'", c);
        AppendToToken(c);
    }
    if (overrun_) {
        StopAtOverrun(); // the token ended on the byte that did not fit
        return false;
    }
    token_[token_length_] = 0;
    return true;
}

// Returns the blank, '>' or "/>" that ends the value, or stop if none does. Values without quotes
// work too: in x=a/b the slash stays, because only a slash followed by '>' ends a value. Looking
// at p[1] is within bounds since the token ends in a NUL.
char *KV_XMLTokenizer::FindValueEnd(char *value, char *stop, unsigned char *closing) {
    bool in_quote = false;
    char *p = value;
    for (; p < stop && *p != 0; p++) {
        if (*p == '"') {
            // As in the tokenizer: any quote opens, only an unescaped one closes.
            if (!in_quote || !IsEscapedAt(value, (int)(p - value), 0))
                in_quote = !in_quote;
            continue;
        }
        if (in_quote)
            continue;
        if (*p == ' ' || *p == '>')
            break;
        if (*p == '/' && p[1] == '>') {
            *closing = 1;
            break;
        }
    }
    return p;
}

bool KV_XMLTokenizer::ReadElement(char **name, int *count, char **names, char **values,
                                  int max_attributes, unsigned char *closing,
                                  unsigned char *empty_tag) {
    *empty_tag = 0;
    if (text_ == nullptr || IsAtEnd())
        return false;
    if (!NextToken())
        return false;
    *count = 0;
    *name = nullptr;
    *closing = 0;

    // Text is passed on raw: neither backslash escapes nor entities are decoded, unlike attribute
    // values. The caller must provide at least one slot.
    if (token_[0] != '<') {
        names[0] = data_name_;
        values[0] = token_;
        *count = 1;
        return true;
    }
    // "<node/>" and "</node>" both set the closing flag; only the first is an element of its
    // own, and a loader that took it for the second would lose a node without attributes.
    bool closing_tag = token_[1] == '/';
    bool parsed = ParseTag(name, count, names, values, max_attributes, closing);
    *empty_tag = parsed && *closing && !closing_tag ? 1 : 0;
    return parsed;
}

// Copies nothing: name and values are pointers into token_, separated by NULs written over the
// delimiters. For <a x="1" y="2"/> it cuts off the name a, then x with value 1, then y with value
// 2, where the slash ends the value and sets closing.
bool KV_XMLTokenizer::ParseTag(char **name, int *count, char **names, char **values,
                               int max_attributes, unsigned char *closing) {
    char *end = token_ + token_length_;
    char *p = token_ + 1;
    if (*p == '/') {
        *closing = 1;
        p++;
    }
    *name = p;
    while (p < end && *p != ' ' && *p != '>')
        p++;
    if (p >= end || *p == '>') {
        *p = 0;
        size_t n = strlen(*name);
        // Without attributes the slash of <a/> is still attached to the name, so it is cut off
        // here.
        if (n > 0 && (*name)[n - 1] == '/') {
            (*name)[n - 1] = 0;
            *closing = 1;
        }
        return true;
    }
    *p = 0;
    char *attribute = p + 1;
    bool warned = false;
    for (;;) {
        if (attribute >= end)
            return true;
        char *equals = attribute;
        while (equals < end && *equals != '=')
            equals++;
        // A remainder without '=' makes the whole element fail, as in <a b>. The token is already
        // consumed, so a further read goes on behind this tag.
        if (equals >= end) {
            if (kv != nullptr && kv->Print != nullptr)
                kv->Print("%s Parsing Error1 at %d/%d\n", dialect_.reader_name, read_position_,
                          size_);
            return false;
        }
        *equals = 0;
        char *value = equals + 1;
        // The end must be found on the raw value: unescaping turns \" into a bare quote, which
        // would then look like a closing one.
        char *value_end = FindValueEnd(value, end, closing);
        // Saved because the NUL written next overwrites the delimiter, which later decides whether
        // another attribute follows.
        char stop = value_end < end ? *value_end : 0;
        *value_end = 0;
        if (*value == '"')
            value++;
        // The length check covers an empty unquoted value, where the byte before value_end lies
        // outside the value.
        if (value_end > value && value_end[-1] == '"')
            value_end[-1] = 0;
        KV_XMLUnescape(value);
        if (dialect_.decode_entities)
            KV_XMLDecodeEntities(value);

        // Attributes past the limit are read over but not stored.
        if (*count < max_attributes) {
            names[*count] = attribute;
            values[*count] = value;
            (*count)++;
            if (*count == max_attributes && !warned) {
                warned = true;
                Report("Too many blocks (%d limit) in object '%s' in xml '%s'.\n", max_attributes,
                       *name, file_name_ != nullptr ? file_name_ : "");
            }
        }

        if (stop == 0 || stop == '>' || stop == '/')
            return true;
        char *next = value_end + 1;
        if (next >= end || *next == '>')
            return true;
        if (next[0] == '/' && next + 1 < end && next[1] == '>') {
            *closing = 1;
            return true;
        }
        attribute = next;
    }
}

// ---------------------------------------------------------------------------------------------
// Engine reader

KV_XMLReader::KV_XMLReader() : KV_XMLTokenizer(kv_engine_xml_dialect) {
    memset(&element_, 0, sizeof(element_));
}

// False does not imply a noted problem: a file that cannot be opened leaves GetProblem null on
// both routes, as does a failed read on the host-file route. After a refused first character the
// text and the name stay loaded.
bool KV_XMLReader::Open(const char *path, bool host_file) {
    if (!BeginOpen(path))
        return false;
    if (host_file) {
        FILE *file = fopen(path, "rb");
        if (file == nullptr)
            return false;
        // Stays -1 when seeking to the end fails, so one test below covers that and a failing
        // ftell.
        long length = -1;
        if (fseek(file, 0, SEEK_END) == 0)
            length = ftell(file);
        // The upper bound keeps the length plus its NUL within an int, the type of size_ and of
        // the read position.
        if (length < 0 || length > 0x7ffffffe || fseek(file, 0, SEEK_SET) != 0) {
            fclose(file);
            return false;
        }
        char *block = (char *)malloc((size_t)length + 1);
        if (block == nullptr) {
            fclose(file);
            return false;
        }
        size_t got = fread(block, 1, (size_t)length, file);
        fclose(file);
        if (got != (size_t)length) {
            free(block);
            return false;
        }
        block[length] = 0;
        AdoptText(block, (int)length);
    } else if (!ReadThroughFileSystem(path)) {
        return false;
    }
    return CheckFirstCharacter(path);
}

bool KV_XMLReader::OpenFromMemory(const void *data, int length) {
    return CopyText(data, length, "FromMem");
}

// Returns the same record each time, overwritten by the next call. Slots from num_attributes on
// are not cleared and can hold pointers from earlier elements, so loops must stop at the count.
KV_XMLElement *KV_XMLReader::NextElement() {
    if (!ReadElement(&element_.name, &element_.num_attributes, element_.attribute_names,
                     element_.attribute_values, KV_XML_MAX_ATTRIBUTES, &element_.closing,
                     &element_.empty_tag))
        return nullptr;
    return &element_;
}
