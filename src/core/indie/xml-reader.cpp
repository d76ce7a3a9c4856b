#include "xml-reader.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file-system.h"
#include "korva-interface.h"
#include "korva-string.h"

const KV_XMLDialect kv_engine_xml_dialect = {"KV_XMLReader", "KV_XML", false, true};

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

void KV_XMLUnescape(char *value) {
    if (value == nullptr)
        return;
    char *out = value;
    for (char *in = value; *in != 0; in++) {
        if (*in != '\\') {
            *out++ = *in;
            continue;
        }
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
    ReplaceAllInPlace(value, "&amp;", '&');
}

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
    int run = 0;
    for (int j = i - 1; j >= first && s[j] == '\\'; j--)
        run++;
    return (run & 1) != 0;
}

// ---------------------------------------------------------------------------------------------
// Tokenizer

KV_XMLTokenizer::KV_XMLTokenizer(const KV_XMLDialect &dialect_)
    : file_name(nullptr), size(0), read_position(0), dialect(dialect_), token(nullptr),
      token_length(0), token_capacity(0), text(nullptr), problem(nullptr), problem_line(0),
      counted_position(0), counted_lines(0), overrun(false), parse_error_reported(false),
      max_token(KV_XML_MAX_TOKEN) {
    memcpy(data_name, "DATA", 5);
    token = (char *)malloc(kInitialTokenCapacity);
    if (token != nullptr) {
        token_capacity = kInitialTokenCapacity;
        token[0] = 0;
    }
}

KV_XMLTokenizer::~KV_XMLTokenizer() {
    free(text);
    free(token);
    KV_Free(file_name);
    KV_Free(problem);
}

void KV_XMLTokenizer::SetTokenLimit(int characters) {
    max_token = characters >= 16 && characters <= KV_XML_MAX_TOKEN ? characters : KV_XML_MAX_TOKEN;
}

void KV_XMLTokenizer::NoteProblem(const char *reason, int line) {
    if (problem != nullptr || reason == nullptr)
        return;
    problem = KV_StrDup(reason);
    problem_line = line;
}

void KV_XMLTokenizer::ForgetProblem() {
    KV_Free(problem);
    problem = nullptr;
    problem_line = 0;
}

int KV_XMLTokenizer::LineAt(int position) {
    if (text == nullptr)
        return 0;
    if (position > size)
        position = size;
    if (position < counted_position) {
        counted_position = 0;
        counted_lines = 0;
    }
    for (; counted_position < position; counted_position++) {
        if (text[counted_position] == '\n')
            counted_lines++;
    }
    return counted_lines;
}

void KV_XMLTokenizer::Close() {
    KV_Free(file_name);
    file_name = nullptr;
}

bool KV_XMLTokenizer::BeginOpen(const char *path) {
    Close();
    if (path == nullptr || path[0] == 0)
        return false;
    free(text);
    text = nullptr;
    size = 0;
    read_position = 0;
    ForgetProblem();
    file_name = KV_StrDup(path);
    return true;
}

void KV_XMLTokenizer::AdoptText(char *block, int length) {
    free(text);
    text = block;
    size = length;
    read_position = 0;
    counted_position = 0;
    counted_lines = 0;
    overrun = false;
    parse_error_reported = false;
}

bool KV_XMLTokenizer::CopyText(const void *data, int length, const char *name) {
    Close();
    free(text);
    text = nullptr;
    size = 0;
    read_position = 0;
    ForgetProblem();
    if (data == nullptr || length < 4)
        return false;
    char *block = (char *)malloc((size_t)length + 1);
    if (block == nullptr)
        return false;
    memcpy(block, data, (size_t)length);
    block[length] = 0;
    AdoptText(block, length);
    file_name = KV_StrDup(name);
    return true;
}

bool KV_XMLTokenizer::ReadThroughFileSystem(const char *path) {
    if (kv == nullptr || kv->OpenFile == nullptr)
        return false;
    KvFileHandle *handle = kv->OpenFile(path, "rb");
    if (handle == nullptr)
        return false;
    int length = (int)handle->size;
    char *block = length >= 0 ? (char *)malloc((size_t)length + 1) : nullptr;
    int got = block != nullptr ? kv->ReadFile(block, length, handle) : -1;
    kv->CloseFile(handle);
    if (got != length) {
        // A short read would hand the loaders a cut file as if it were whole.
        NoteProblem("the file cannot be read whole", 0);
        if (kv->Log != nullptr)
            kv->Log(2, "%s::Open read %d of %d bytes of '%s'.\n", dialect.reader_name, got, length,
                    path);
        free(block);
        return false;
    }
    block[length] = 0;
    AdoptText(block, length);
    return true;
}

bool KV_XMLTokenizer::CheckFirstCharacter(const char *path) {
    read_position = 0;
    int i = 0;
    while (i < size && KV_IsWhitespace(text[i]))
        i++;
    if (i >= size)
        NoteProblem("the file is empty", 0);
    if (i >= size || text[i] == '<')
        return true;
    NoteProblem("it does not begin with '<'", LineAt(i) + 1);
    unsigned char c = (unsigned char)text[i];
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
    if (kv != nullptr && kv->Popup != nullptr)
        kv->Popup(1, "%s", message);
    else if (kv == nullptr && dialect.report_to_stdout)
        fputs(message, stdout);
    free(message);
}

void KV_XMLTokenizer::ReportError(const char *reason, char character) {
    if (parse_error_reported)
        return;
    parse_error_reported = true;
    int from = read_position > 0 ? read_position - 1 : 0;
    int remaining = size - from;
    if (remaining < 0)
        remaining = 0;
    if (remaining >= 255)
        remaining = 254;
    char context[256];
    memcpy(context, text + from, (size_t)remaining);
    context[remaining] = 0;
    int line = LineAt(read_position);
    Report("Parsing error (%s) around line %d in %s '%s'. Unexpected character '%c' (%x) at:\n"
           "'%s'\n",
           reason, line, dialect.document_kind, file_name != nullptr ? file_name : "", character,
           (unsigned)(unsigned char)character, context);
}

bool KV_XMLTokenizer::AppendToToken(char c) {
    if (token_length >= max_token) {
        overrun = true;
        return false;
    }
    // One slot always stays free for the terminating NUL.
    if (token_length + 1 >= token_capacity) {
        int wanted = token_capacity < (max_token + 1) / 2 ? token_capacity * 2 : max_token + 1;
        char *grown = (char *)realloc(token, (size_t)wanted);
        if (grown == nullptr) {
            overrun = true;
            return false;
        }
        token = grown;
        token_capacity = wanted;
    }
    token[token_length++] = c;
    return true;
}

void KV_XMLTokenizer::StopAtOverrun() {
    // A token this long means a broken or hostile file: one report, and the rest of the text is
    // not read. Reporting each further byte would flood the log and, for a large file, take
    // minutes.
    ReportError("buffer overrun", ' ');
    char reason[96];
    snprintf(reason, sizeof(reason), "a tag or text is longer than %d characters", max_token);
    NoteProblem(reason, CurrentLine());
    read_position = size;
}

bool KV_XMLTokenizer::NextToken() {
    if (token == nullptr)
        return false;
    token_length = 0;
    bool in_tag = false;
    bool in_quote = false;
    int quote_start = 0;
    int token_start = read_position;
    for (;;) {
        if (overrun) {
            StopAtOverrun();
            return false;
        }
        if (read_position >= size) {
            // Whatever was collected is dropped; a cut tag or quote means a cut file.
            if (in_quote)
                NoteProblem("the text ends inside a quoted value", LineAt(token_start) + 1);
            else if (in_tag)
                NoteProblem("the text ends inside a tag", LineAt(token_start) + 1);
            return false;
        }
        char c = text[read_position++];

        if (in_quote) {
            // Only a backslash run of odd length before the quote keeps the stretch open, so a
            // value that ends in an escaped backslash still closes.
            bool escaped = c == '"' && IsEscapedAt(token, token_length, quote_start);
            AppendToToken(c);
            if (c == '"' && !escaped)
                in_quote = false;
            continue;
        }
        if (c == '"') {
            AppendToToken(c);
            in_quote = true;
            quote_start = token_length;
            continue;
        }

        if (in_tag) {
            if (c == '\t' || c == '\r' || c == '\n')
                c = ' ';
            char last = token_length > 0 ? token[token_length - 1] : 0;
            if (c == ' ' && (token_length == 0 || last == ' ' || last == '<' || last == '='))
                continue;
            if (last == '<') {
                if (c == '<')
                    ReportError("not expecting another '<'", c);
                else if (c == '>')
                    ReportError("not expecting '<' yet", c);
            }
            if (c == '>') {
                if (token_length >= 2 && token[token_length - 2] == ' ' && last == '/') {
                    token[token_length - 2] = '/';
                    token[token_length - 1] = '>';
                    break;
                }
                if (last == ' ') {
                    token[token_length - 1] = '>';
                    break;
                }
            }
            if (token_length >= 4 && memcmp(token + token_length - 4, "<!--", 4) == 0) {
                // A comment: skip it whole; the tag goes on, so blanks after it are dropped.
                int start = read_position - 1;
                for (;;) {
                    if (read_position - start >= 3 &&
                        memcmp(text + read_position - 3, "-->", 3) == 0)
                        break;
                    if (read_position >= size) {
                        ReportError("Comment block not ended properly.", ' ');
                        break;
                    }
                    read_position++;
                    if (read_position - start >= 3 &&
                        memcmp(text + read_position - 3, "<!-", 3) == 0)
                        ReportError("New comment block start within a comment block.", '<');
                }
                token_length -= 4;
                continue;
            }
            if (c == '=' && last == ' ')
                token_length--;
            AppendToToken(c);
            if (c == '>')
                break;
            continue;
        }

        // In text.
        if (c == '<') {
            token[token_length] = 0;
            if (token_length == 0 || KV_XMLIsBlank(token)) {
                token_length = 0;
                token_start = read_position - 1;
                AppendToToken('<');
                in_tag = true;
                continue;
            }
            read_position--;
            break;
        }
        if (c == '>')
            ReportError("not expecting '>'", c);
        AppendToToken(c);
    }
    if (overrun) {
        StopAtOverrun(); // the token ended on the byte that did not fit
        return false;
    }
    token[token_length] = 0;
    return true;
}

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
    if (text == nullptr || IsAtEnd())
        return false;
    if (!NextToken())
        return false;
    *count = 0;
    *name = nullptr;
    *closing = 0;

    if (token[0] != '<') {
        names[0] = data_name;
        values[0] = token;
        *count = 1;
        return true;
    }
    // "<node/>" and "</node>" both set the closing flag; only the first is an element of its
    // own, and a loader that took it for the second would lose a node without attributes.
    bool closing_tag = token[1] == '/';
    bool parsed = ParseTag(name, count, names, values, max_attributes, closing);
    *empty_tag = parsed && *closing && !closing_tag ? 1 : 0;
    return parsed;
}

bool KV_XMLTokenizer::ParseTag(char **name, int *count, char **names, char **values,
                               int max_attributes, unsigned char *closing) {
    char *end = token + token_length;
    char *p = token + 1;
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
        if (equals >= end) {
            if (kv != nullptr && kv->Print != nullptr)
                kv->Print("%s Parsing Error1 at %d/%d\n", dialect.reader_name, read_position, size);
            return false;
        }
        *equals = 0;
        char *value = equals + 1;
        char *value_end = FindValueEnd(value, end, closing);
        char stop = value_end < end ? *value_end : 0;
        *value_end = 0;
        if (*value == '"')
            value++;
        if (value_end > value && value_end[-1] == '"')
            value_end[-1] = 0;
        KV_XMLUnescape(value);
        if (dialect.decode_entities)
            KV_XMLDecodeEntities(value);

        // Attributes past the limit are read over but not stored.
        if (*count < max_attributes) {
            names[*count] = attribute;
            values[*count] = value;
            (*count)++;
            if (*count == max_attributes && !warned) {
                warned = true;
                Report("Too many blocks (%d limit) in object '%s' in xml '%s'.\n", max_attributes,
                       *name, file_name != nullptr ? file_name : "");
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
    memset(&element, 0, sizeof(element));
}

bool KV_XMLReader::Open(const char *path, bool host_file) {
    if (!BeginOpen(path))
        return false;
    if (host_file) {
        FILE *file = fopen(path, "rb");
        if (file == nullptr)
            return false;
        long length = -1;
        if (fseek(file, 0, SEEK_END) == 0)
            length = ftell(file);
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

KV_XMLElement *KV_XMLReader::NextElement() {
    if (!ReadElement(&element.name, &element.num_attributes, element.attribute_names,
                     element.attribute_values, KV_XML_MAX_ATTRIBUTES, &element.closing,
                     &element.empty_tag))
        return nullptr;
    return &element;
}
