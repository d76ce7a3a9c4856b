// Numbers read from the game's data files. Box2D asserts on non-finite input, so a value that
// does not read as a finite number counts as missing everywhere in the physics files. Any thread.
#pragma once

#include <cmath>

#include "korva-string.h"

// The text as a float, or the fallback when the text is null or not a finite number.
inline float ReadFiniteFloat(const char *text, float fallback) {
    if (text == nullptr)
        return fallback;
    float value = KV_StrToFloat(text, fallback);
    return std::isfinite(value) ? value : fallback;
}

// Box2D takes densities, frictions, restitutions and dampings at 0 or above.
inline float NonNegative(float value) { return value > 0.0f ? value : 0.0f; }
