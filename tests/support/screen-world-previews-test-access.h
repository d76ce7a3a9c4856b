// The one way tests look into the world previews screen's state: where the grid starts, the
// selection and the one before, and the thumbnails. Made over the screen, it names its fields
// without their trailing underscore. Program code never includes this. Frame thread, as the
// screen.
#pragma once

#include "meta/screen-world-previews.h"

struct ScreenWorldPreviewsTestAccess {
    explicit ScreenWorldPreviewsTestAccess(ScreenWorldPreviews &s)
        : origin(s.origin_), selected(s.selected_), previous(s.previous_), previews(s.previews_) {}

    const Vector2 &origin;
    const int &selected;
    const int &previous;
    const DynArray<WorldPreview *> &previews;
};
