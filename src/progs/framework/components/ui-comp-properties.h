// The property protocol's vocabulary: how property values are read from the Lua stack of a UI
// set's state, and the words the UI files use for align flags and the base's enumerations. The
// base's own properties are UIComp::SetProperty and UIComp::GetProperty
// (ui-comp-properties.cpp); the kinds read their values with the same readers. Frame thread, or
// whichever thread runs the UI file.
#pragma once

#include "korva-math.h"

struct lua_State;

// Readers of the value at a Lua stack index.
// A number (0 when it is none or NaN; a value beyond float's range as its nearest finite end).
float UIPropNumber(lua_State *L, int index);
// The number as the script gave it, as a float (inf or NaN included): for properties that refuse
// what is not a finite number.
float UIPropNumberAsGiven(lua_State *L, int index);
// A whole number, the fraction dropped.
int UIPropWhole(lua_State *L, int index);
// A Lua boolean, else a number that is true when not zero.
bool UIPropFlag(lua_State *L, int index);
// Lua truth: nil and false are false, anything else (0 too) is true.
bool UIPropTruth(lua_State *L, int index);
// A string (a number as its text); null for anything else.
const char *UIPropText(lua_State *L, int index);
// Four numbers from the index on; a missing one reads as 0.
ColorRGBA UIPropColor(lua_State *L, int index);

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
