// The virtual screen's size, where it sits in the display and its scales against the size the
// layout was made for: one read-only value that only the screen manager changes (its start-up,
// SetScreenSize, the display-change event, the developer's resize and screenshots). Code that
// only needs the size includes this header rather than the whole screen manager.
// Frame thread.
#pragma once

#include "korva-math.h"

struct ScreenSize {
    int width = 800; // whole pixels, at least 16
    int height = 600;
    float min_side = 600.0f;
    Vector2 origin = Vector2(0.0f, 0.0f); // offset inside the display, whole pixels
    bool centered = true;                 // the virtual screen sits in the middle of the display
    int reference_width = 800;            // the size the layout was made for
    int reference_height = 600;
    float cover_scale = 1.0f; // the scale at which reference-size art covers the virtual screen
    float reference_scale_x = 1.0f, reference_scale_y = 1.0f;
    float reference_scale = 1.0f; // the smaller of the two
};

// The screen manager's current size.
const ScreenSize &GetScreenSize();
