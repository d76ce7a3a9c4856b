// How well letters read in a captured picture (baron-capture.h): the contrast of the letters
// against the pixels right round them, where the letters are is known from a second picture of
// the same text alone, white on black.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "baron-capture.h"

// The relative luminance of a pixel of a picture (rows from the bottom) at screen coordinates.
inline double Luminance(const std::vector<unsigned char> &image, int x, int y) {
    Pixel p = PictureAt(image, x, y);
    auto linear = [](int c) {
        double v = c / 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(p.r) + 0.7152 * linear(p.g) + 0.0722 * linear(p.b);
}

struct LetterContrast {
    int letter_pixels = 0;
    double ratio = 0.0; // of the letters against the pixels bordering them; 0 when either is none
};

// The letters are the pixels the text alone lights more than half; what borders them, the pixels
// beside a letter pixel that are none. Their mean luminances in the game's picture, compared.
inline LetterContrast MeasureLetterContrast(const std::vector<unsigned char> &drawn,
                                            const std::vector<unsigned char> &letters) {
    auto letter = [&letters](int x, int y) {
        return x >= 0 && y >= 0 && x < kCaptureWidth && y < kCaptureHeight &&
               Luminance(letters, x, y) > 0.5;
    };
    LetterContrast result;
    double inside = 0.0, beside = 0.0;
    int bordering = 0;
    for (int y = 0; y < kCaptureHeight; y++)
        for (int x = 0; x < kCaptureWidth; x++) {
            if (letter(x, y)) {
                result.letter_pixels++;
                inside += Luminance(drawn, x, y);
            } else if (letter(x - 1, y) || letter(x + 1, y) || letter(x, y - 1) ||
                       letter(x, y + 1)) {
                bordering++;
                beside += Luminance(drawn, x, y);
            }
        }
    if (result.letter_pixels == 0 || bordering == 0)
        return result;
    double a = inside / result.letter_pixels, b = beside / bordering;
    result.ratio = (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
    return result;
}
