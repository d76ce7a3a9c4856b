/*
 * Builds query strings by appending to the caller's string, with values passing byte by byte
 * through the encoder.
 */
#include "managers/web-query.h"

namespace {

bool StaysAsIs(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

std::string UrlEncode(const char *text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    if (!text)
        return out;
    // Bytes are read as unsigned so that both hex digits index 0 to 15: byte 0xE9 gives 14 and 9,
    // hence "%E9".
    for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
        if (StaysAsIs(*p)) {
            out += (char)*p;
        } else {
            out += '%';
            out += kHex[*p >> 4];
            out += kHex[*p & 15];
        }
    }
    return out;
}

void AppendQueryPair(std::string *query, const char *key, const char *value) {
    if (!query->empty() && query->back() != '?' && query->back() != '&')
        *query += '&';
    *query += key ? key : "";
    *query += '=';
    *query += UrlEncode(value);
}
