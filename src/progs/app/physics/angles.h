// The turn constants the physics side draws and animates with, in radians. Any thread.
#pragma once

const float kPi = 3.14159265f;
const float kTwoPi = 2.0f * kPi;
