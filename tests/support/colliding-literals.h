// Lua source whose string literals Lua 5.1 hashes alike, for the tests of compiles that would run
// long: the compiler interns each literal against every string of the same hash the state holds,
// and enters it among its function's constants against all before it, so such a source takes time
// that grows with the square of its literals. The hash of a string of n characters samples every
// (n / 32 + 1)th character from the last one down; these literals differ only in the characters it
// skips. Any thread.
#pragma once

#include <string>

// A table constructor of count literals of length characters (at least 32, so that the hash
// skips some), one a line: "local t = {\n" ... "}\n".
inline std::string CollidingLiteralsSource(int count, int length = 96) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const int base = (int)sizeof(kDigits) - 1;
    const int step = length / 32 + 1;
    std::string source = "local t = {\n";
    source.reserve((size_t)count * (size_t)(length + 4) + 16);
    for (int i = 0; i < count; i++) {
        std::string literal((size_t)length, 'x');
        int rest = i;
        for (int at = 0; at < length && rest > 0; at++) {
            if ((length - 1 - at) % step == 0)
                continue; // a character the hash samples
            literal[(size_t)at] = kDigits[rest % base];
            rest /= base;
        }
        source += '"';
        source += literal;
        source += "\",\n";
    }
    return source + "}\n";
}
