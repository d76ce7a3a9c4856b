// The one way tests look into the object palette: its strip and cell size. Made over the palette,
// it names its fields without their trailing underscore. Program code never includes this. Frame
// thread, as the palette.
#pragma once

#include "editors/screen-world-lab-object-selector.h"

struct ScreenWorldLabObjectSelectorTestAccess {
    explicit ScreenWorldLabObjectSelectorTestAccess(ScreenWorldLabObjectSelector &s)
        : strip(s.strip_), cell_size(s.cell_size_) {}

    UICompTouchField *const &strip;
    const float &cell_size;
};
