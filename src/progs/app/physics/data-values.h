// Values read from and written to the game's data files (actor and world files). Box2D asserts
// on non-finite input, so a value that does not read as a finite number counts as missing
// everywhere in the physics files. Texts are written the way the framework's reader decodes
// them. Any thread.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "korva-string.h"
#include "xml-reader.h"

// The text as a float, or the fallback when the text is null or not a finite number.
inline float ReadFiniteFloat(const char *text, float fallback) {
    if (text == nullptr)
        return fallback;
    float value = KV_StrToFloat(text, fallback);
    return std::isfinite(value) ? value : fallback;
}

// Box2D takes densities, frictions, restitutions and dampings at 0 or above.
inline float NonNegative(float value) { return value > 0.0f ? value : 0.0f; }

// A number as the files write it: "%g", unless its six digits would read back as another float
// than the value is (a position like 1234.567); then with as many digits as a float needs.
inline std::string NumberText(double x) {
    char text[64];
    snprintf(text, sizeof(text), "%g", x);
    if (std::isfinite(x) && KV_StrToFloat(text, 0.0f) != (float)x)
        snprintf(text, sizeof(text), "%.9g", x);
    return text;
}

// A text for a value between double quotes: '"' and '\' escaped and '&' as "&amp;", which the
// reader decodes again. Texts without those characters are written as they are.
inline std::string XmlValueText(const char *value) {
    std::string out(KV_XMLEscapeValue(value, true, nullptr), '\0');
    if (!out.empty())
        KV_XMLEscapeValue(value, true, &out[0]);
    return out;
}
