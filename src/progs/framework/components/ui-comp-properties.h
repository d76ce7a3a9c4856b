// The property protocol's vocabulary: the values a property is set with and the values it
// answers, and the words the UI files use for align flags and the base's enumerations. Who supplies
// the values and takes the answers is the binder's business (ui-comp-lua.cpp reads them from a
// script's arguments and pushes the answers back); a component sees only these two interfaces.
// Frame thread, or whichever thread runs the UI file.
#pragma once

#include "korva-math.h"

class UICompSet;

// How far from 0 a number a property is set with may go. Scripts and the UI files a mod ships
// give any number Lua holds; no setting of the game needs one near a million (positions and sizes
// in units of the virtual screen, paddings, scales, times, counts), and a component's sums and
// products of its settings (a size times a scale, a height less two paddings, a count of lines
// on a page) stay well inside what its ints and floats hold when none goes further.
const int UI_PROP_NUMBER_LIMIT = 1000000;

// The values a property is set with, the first at index 0.
class UIPropArgs {
  public:
    virtual ~UIPropArgs() = default;
    // Whether there is no value at the index (none given, or nil).
    virtual bool IsNone(int index) const = 0;
    virtual bool IsBoolean(int index) const = 0;
    // Whether the value is a string itself (a number is not, though it reads as text).
    virtual bool IsString(int index) const = 0;
    // The value as a number as it was given (0 for what is not one; inf and NaN as they are).
    virtual double Raw(int index) const = 0;
    // Truth as scripts know it: a missing value and false are false, anything else (0 too) true.
    virtual bool Truth(int index) const = 0;
    // A string (a number as its text); null for anything else.
    virtual const char *Text(int index) const = 0;
    // The UI set whose script set the property, for its messages and its components; null when
    // the values come from elsewhere.
    virtual UICompSet *CallingSet() const = 0;

    // A number (0 when it is none or NaN), within +-UI_PROP_NUMBER_LIMIT: a larger one, an
    // infinity included, stops at the nearer end.
    float Number(int index) const;
    // The same number not rounded to a float: for a clock kept as a double.
    double Exact(int index) const;
    // A whole number, the fraction dropped (NaN as 0), within +-UI_PROP_NUMBER_LIMIT as Number.
    int Whole(int index) const;
    // The number as the script gave it, as a float, NaN and what a float cannot hold as NaN and
    // the infinities: for properties that refuse what is not a finite number. A finite one stops
    // within +-UI_PROP_NUMBER_LIMIT as Number.
    float NumberAsGiven(int index) const;
    // A boolean, else a number that is true when not zero.
    bool Flag(int index) const { return IsBoolean(index) ? Truth(index) : Raw(index) != 0.0; }
    // Four numbers from the index on; a missing one reads as 0.
    ColorRGBA Color(int index) const;
    // The calling set's name, "unknown" without one.
    const char *CallingSetName() const;
};

// Where a property's values are answered, in order.
class UIPropAnswer {
  public:
    virtual ~UIPropAnswer() = default;
    virtual void Number(double value) = 0;
    virtual void Integer(long long value) = 0;
    virtual void Boolean(bool value) = 0;
    // Null answers nil, as no text.
    virtual void Text(const char *value) = 0;
    virtual void Nil() = 0;
};

// Align words: "BOTTOM", "RIGHT", "VCENTER" and "HCENTER" are looked for inside the word; a word
// with none of them that contains "CENTER" is CENTER (12). So TOPLEFT is 0, BOTTOMRIGHT 3 and
// RIGHTCENTER only RIGHT.
int UIAlignFromWords(const char *words);
// "TOPLEFT" for 0, "CENTER" for 12, else "BOTTOM", "RIGHT", "VCENTER" and "HCENTER" joined: the
// words read back as the same flags.
const char *UIAlignToWords(int flags);

// The words of the base's enumerations as the getter and the export write them.
const char *UIScaleTypeWord(int scale_type);
const char *UICacheModeWord(int cache_mode);
const char *UIDrawModeWord(int draw_mode);
const char *UIBlendModeWord(int blend_mode);
const char *UIPixelFilterWord(int pixel_filter);
const char *UIControlMaskWord(int control_mask);
const char *UIScreenOriginWord(int screen_origin);
const char *UIPositionTypeWord(int position_type);
