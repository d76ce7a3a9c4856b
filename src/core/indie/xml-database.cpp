/*
 * Small string helpers for owned text, file endings and name comparison.
 */
#include "xml-database.h"

#include <cstring>
#include <strings.h>

void KV_ReplaceOwnedText(char **slot, const char *text) {
    // Copied before the old text is freed, so text may point into *slot itself.
    char *copy = KV_StrDup(text);
    KV_Free(*slot);
    *slot = copy;
}

bool KV_HasFileEnding(const char *path, const char *ending) {
    if (path == nullptr || ending == nullptr)
        return false;
    size_t n = strlen(path);
    // For "a.xml" n is 5 and the comparison starts at ".xml"; shorter than four characters never
    // matches.
    return n >= 4 && strcasecmp(path + n - 4, ending) == 0;
}

bool KV_DataNameEquals(const char *a, const char *b, bool ignore_case) {
    return ignore_case ? KV_StrEqualNoCase(a, b) : KV_StrEqual(a, b);
}
