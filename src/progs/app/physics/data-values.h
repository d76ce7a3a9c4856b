// Values read from and written to the game's data files (actor and world files). Box2D asserts
// on non-finite input, so a value that does not read as a finite number counts as missing
// everywhere in the physics files. Texts are written the way the framework's reader decodes
// them. Any thread.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "korva-math.h"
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

// The value as "%g", unless reads_back(text) says that those six digits would not give back what
// was written; then with nine, as many as a float needs.
template <typename ReadsBack> std::string ShortestFloatText(double x, ReadsBack reads_back) {
    char text[64];
    snprintf(text, sizeof(text), "%g", x);
    if (std::isfinite(x) && !reads_back(text))
        snprintf(text, sizeof(text), "%.9g", x);
    return text;
}

// A number as the files write it: six digits, unless they would read back as another float than
// the value is (a position like 1234.567).
inline std::string NumberText(double x) {
    return ShortestFloatText(
        x, [x](const char *text) { return KV_StrToFloat(text, 0.0f) == (float)x; });
}

// An angle as the files keep it: degrees in the text, radians in the game. The degrees are read
// as a double and turned to radians before they are rounded to a float, so that the text the
// writer chose gives back the very float it was written from (degrees read as a float first lose
// the last bit of angles like -105.246692 degrees, and each save and load moved them by one step).
// Missing or not finite: 0.
inline float ReadAngleRadians(const char *text) {
    if (text == nullptr)
        return 0.0f;
    float radians = (float)(atof(text) / 180.0 * kPiDouble);
    return std::isfinite(radians) ? radians : 0.0f;
}

// The angle in degrees, with six digits when they read back as the same radians, else nine
// (which always do: their rounding is well under half a float's step).
inline std::string AngleText(float radians) {
    return ShortestFloatText(radians * 180.0 / kPiDouble, [radians](const char *text) {
        return ReadAngleRadians(text) == radians;
    });
}

// A text for a value between double quotes: '"' and '\' escaped and '&' as "&amp;", which the
// reader decodes again. Texts without those characters are written as they are.
inline std::string XmlValueText(const char *value) {
    std::string out(KV_XMLEscapeValue(value, true, nullptr), '\0');
    if (!out.empty())
        KV_XMLEscapeValue(value, true, &out[0]);
    return out;
}
