#include "components/ui-comp-text.h"

#include <string.h>

#include <string>

char *UnescapeText(const char *text) {
    if (!text)
        return nullptr;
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

void ReplaceHeapText(char **field, const char *text) {
    char *copy = text ? KV_StrDup(text) : nullptr;
    KV_Free(*field);
    *field = copy;
}
