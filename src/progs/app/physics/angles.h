// The turn constants the game draws and animates with (kPi, kHalfPi, kTwoPi, in radians) come
// from the shared math header, where pi is written once for every layer. Any thread.
#pragma once

#include "korva-math.h"
