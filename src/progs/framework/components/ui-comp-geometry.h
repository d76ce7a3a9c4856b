// The screen frame the components are placed in: the host's metrics with the values placement
// derives from them (depth unit, reference factors), and the rotation the kinds draw in. The
// placement operations themselves are UIComp members (ui-comp-geometry.cpp). Frame thread.
#pragma once

#include "korva-math.h"

struct UIScreenFrame {
    float width, height; // virtual screen
    Vector2 origin;      // of the virtual screen in the display
    float display_width, display_height;
    float depth_unit; // the smaller side of the virtual screen
    // Virtual size over reference size per axis, and the smaller of the two.
    float width_factor, height_factor, size_factor;

    // From the installed host.
    static UIScreenFrame Current();
};

// Translation(x, y) x RotationZ(angle) x Translation(-x, -y): turns about the point.
Matrix4 RotationAboutPoint(float angle, float x, float y);

// How far the align flags step into a box of w x h from its top-left corner: half or all of the
// width for HCENTER and RIGHT, of the height for VCENTER and BOTTOM (each flag on its own).
Vector2 UIAlignOffset(int flags, float w, float h);

// The depth of a parentless component at z 0; kinds set it back after drawing at another depth.
float UIBaseDepth();
