/*
 * Turns text into whole numbers and token lists, accepting a number only if nothing but blanks
 * surrounds it.
 */
#include "map/map-values.h"

#include <climits>
#include <cstdlib>

#include "korva-string.h"

bool ReadMapInt(const char *text, int *out) {
    if (text == nullptr)
        return false;
    const char *p = text;
    while (KV_IsWhitespace(*p))
        p++;
    // Looks past the sign for a digit, so a lone "-" or "+ 5" is refused before strtoll runs.
    const char *digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (!KV_IsDigit(*digits))
        return false;
    char *end = nullptr;
    long long value = strtoll(p, &end, 10);
    while (KV_IsWhitespace(*end))
        end++;
    if (*end != 0)
        return false;
    // strtoll already stops at the ends of long long, so "99999999999999999999" also arrives here
    // and becomes INT_MAX.
    if (value > INT_MAX)
        value = INT_MAX;
    if (value < INT_MIN)
        value = INT_MIN;
    *out = (int)value;
    return true;
}

int MapIntOr(const char *text, int fallback) {
    int value = fallback;
    return ReadMapInt(text, &value) ? value : fallback;
}

std::vector<std::string> SplitMapList(const char *text, char separator) {
    std::vector<std::string> tokens;
    if (text == nullptr)
        return tokens;
    const char *start = text;
    for (const char *p = text;; p++) {
        if (*p == separator || *p == 0) {
            tokens.emplace_back(start, (size_t)(p - start));
            // The terminator closes the last token too, so "a," gives "a" and "".
            if (*p == 0)
                break;
            start = p + 1;
        }
    }
    return tokens;
}
