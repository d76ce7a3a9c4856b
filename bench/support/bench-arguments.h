// Reading the benchmark programs' command lines. Any thread.
#pragma once

#include <cstdlib>

// The whole decimal number the text holds, when it lies from low to high.
inline bool ParseWholeNumber(const char *text, int low, int high, int *out) {
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high)
        return false;
    *out = (int)value;
    return true;
}
