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
// The same in three dimensions about (x, y, z), turned by RotationXYZ (ax, ay, az).
Matrix4 RotationXYZAboutPoint(float ax, float ay, float az, float x, float y, float z);
// Scaled, then turned by RotationXYZ (angles), about (x, y, z).
Matrix4 ScaleRotationAboutPoint(const Vector3 &scales, const Vector3 &angles, float x, float y,
                                float z);

// The factor that fits content of w x h into a screen of screen_w x screen_h: the smaller ratio
// of the sides (inside), or the larger (cover). A side of 0 or less has no ratio and is left out;
// with neither, the factor is 1.
float UIFitFactor(float screen_w, float screen_h, float w, float h, bool cover);

// The scale-type factor of kinds that size themselves from content of w x h instead of by
// UIComp::UpdateDynamicScale (ruler, nine-patch): the fit types fit the content (cover takes
// the larger ratio only when cover_takes_larger), the relative types take the screen's factor,
// RELATIVE_TO_PARENT the parent's whole dynamic scale (the height factor without a parent), the
// others 1. The caller multiplies in its own GetScale.
class UIComp;
float UIContentScaleFactor(const UIComp &comp, float w, float h, bool cover_takes_larger);

// The span an edit drag marks out: from the component's static position to the cursor on each
// axis, doubled on an axis the component is centred on (its position is then the middle).
Vector2 UIDragSpan(const UIComp &comp);

// The unscaled box an edit drag marks out (the span over the dynamic scale) into *w and *h; false,
// and nothing written, for a component of no scale.
bool UIDragArea(const UIComp &comp, float *w, float *h);

// How far the align flags step into a box of w x h from its top-left corner: half or all of the
// width for HCENTER and RIGHT, of the height for VCENTER and BOTTOM (each flag on its own).
Vector2 UIAlignOffset(int flags, float w, float h);

// The depth of a parentless component at z 0; kinds set it back after drawing at another depth.
float UIBaseDepth();
