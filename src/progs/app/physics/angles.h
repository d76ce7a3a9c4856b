// The turn constants the game draws and animates with, in radians: pi is written here once for
// every part of the game. Any thread.
#pragma once

constexpr double kPiDouble = 3.14159265358979323846;
constexpr float kPi = (float)kPiDouble;
constexpr float kHalfPi = 0.5f * kPi;
constexpr float kTwoPi = 2.0f * kPi;
