// Playing a level of the game by hand in a test: the frame, the aim and the press that lets the
// rock go live in the program driver.
#pragma once

#include "program-driver.h"
