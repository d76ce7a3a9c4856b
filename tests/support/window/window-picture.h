// What a window shows on the screen, read from the X server, for window tests that check the
// picture a player sees (whatever drew it). Main thread (the thread that made the window).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

// The window's top-left width x height pixels, rows from the top, three bytes (R, G, B) each;
// empty when the window is no X11 window or cannot be read.
std::vector<uint8_t> ReadShownWindow(SDL_Window *window, int width, int height);
