/*
 * Formats, cuts and escapes texts byte by byte while keeping UTF-8 characters whole.
 * Utf8NextBoundary decides what counts as a character, and the backward step, the count and the
 * cut all rely on it, so they agree on malformed bytes. FormatCompText formats into a slightly
 * larger buffer and lets CompTextCutLength choose the end. UnescapeText and EscapeText are a pair,
 * and a change to one must keep the other its inverse. The Replace functions free a field's old
 * text and leave it owning the new one.
 */
#include "components/ui-comp-text.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "managers/localization-manager.h"
#include "text-layout.h"

namespace {

bool IsContinuation(char c) { return ((unsigned char)c & 0xC0) == 0x80; }

} // namespace

char *FormatCompText(int max_length, const char *format, va_list args) {
    if (max_length < 0)
        max_length = 0;
    // Room for the whole character the cut may fall into, so the cut can see it.
    size_t size = (size_t)max_length + 5;
    char *buffer = (char *)malloc(size);
    if (!buffer)
        return KV_StrDup("");
    if (format != nullptr)
        vsnprintf(buffer, size, format, args);
    else
        buffer[0] = 0;
    buffer[CompTextCutLength(buffer, max_length)] = 0;
    // The copy is only as long as the cut text and can be freed with KV_Free; the buffer came from
    // malloc and goes back through free.
    char *text = KV_StrDup(buffer);
    free(buffer);
    return text;
}

int CompTextCutLength(const char *text, int max_length) {
    if (!text)
        return 0;
    int length = (int)strlen(text);
    if (length <= max_length)
        return length;
    if (max_length <= 0)
        return 0;
    // Back from the first byte that goes to the lead byte of its character.
    int start = max_length;
    // Three steps back are enough, as a UTF-8 character has at most four bytes. For the bytes 61
    // C3 A9 and a maximum of 2 the search goes from A9 to C3, whose character ends at 3, so 1 byte
    // is kept.
    while (start > 0 && max_length - start < 3 && IsContinuation(text[start]))
        start--;
    // That character starts before the cut and reaches past it: the cut goes before it.
    if (start < max_length && Utf8NextBoundary(text, length, start) > max_length)
        return start;
    return max_length;
}

int Utf8NextBoundary(const char *text, int length, int pos) {
    if (pos >= length)
        return length;
    int announced = KV_Utf8SequenceLength((unsigned char)text[pos]);
    int end = pos + 1;
    // E2 82 followed by x announces three bytes but yields two, so the step covers E2 alone and 82
    // is met next on its own.
    while (end < length && end < pos + announced && IsContinuation(text[end]))
        end++;
    // A lead byte without all its continuation bytes stands alone.
    return end - pos == announced ? end : pos + 1;
}

int Utf8PreviousBoundary(const char *text, int pos) {
    if (pos <= 0)
        return 0;
    int start = pos - 1;
    while (start > 0 && pos - start < 4 && IsContinuation(text[start]))
        start--;
    // The candidate counts only if its character ends exactly at pos; otherwise the step is a
    // single byte.
    return Utf8NextBoundary(text, pos, start) == pos ? start : pos - 1;
}

int Utf8CharacterCount(const char *text, int bytes) {
    int count = 0;
    for (int pos = 0; pos < bytes; pos = Utf8NextBoundary(text, bytes, pos))
        count++;
    return count;
}

char *UnescapeText(const char *text) {
    if (!text)
        return nullptr;
    // An escape only shortens the text, so the input's length is room enough.
    char *out = KV_StrAlloc((int)strlen(text));
    char *w = out;
    for (const char *c = text; *c; c++) {
        if (*c != '\\' || c[1] == 0) {
            *w++ = *c;
            continue;
        }
        c++;
        switch (*c) {
        case '\\':
            *w++ = '\\';
            break;
        case 'b':
            *w++ = '\b';
            break;
        case 'n':
            *w++ = '\n';
            break;
        case 'r':
            *w++ = '\r';
            break;
        case 't':
            *w++ = '\t';
            break;
        default:
            *w++ = *c;
            break;
        }
    }
    *w = 0;
    return out;
}

OwnedString EscapeStringForLua(const char *text) {
    if (!text)
        return OwnedString();
    std::string out;
    for (const char *c = text; *c; c++) {
        char escaped = 0;
        switch (*c) {
        case '\b':
            escaped = 'b';
            break;
        case '\t':
            escaped = 't';
            break;
        case '\n':
            escaped = 'n';
            break;
        case '\r':
            escaped = 'r';
            break;
        case '"':
            escaped = '"';
            break;
        case '\\':
            escaped = '\\';
            break;
        default:
            break;
        }
        if (escaped) {
            out += '\\';
            out += escaped;
        } else {
            out += *c;
        }
    }
    return OwnedString(out.c_str());
}

OwnedString EscapeText(const char *text) {
    if (!text)
        return OwnedString();
    std::string out;
    for (const char *c = text; *c; c++) {
        if (*c == '\\')
            out += '\\';
        out += *c;
    }
    return OwnedString(out.c_str());
}

void ReplaceHeapText(char **field, const char *text) {
    char *copy = text ? KV_StrDup(text) : nullptr;
    KV_Free(*field);
    *field = copy;
}

void ReplaceShownText(char **shown, const char *text, bool translate) {
    if (!translate) {
        ReplaceHeapText(shown, text);
        return;
    }
    // The translation is held only until ReplaceHeapText has copied it.
    OwnedString translated = g_LocalizationManager.TranslateCopy(text);
    ReplaceHeapText(shown, translated.Get());
}
