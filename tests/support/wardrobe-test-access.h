// The wardrobe's private record for tests that place the mouth on the head by hand instead of
// measuring it on the wardrobe screen. Made over the wardrobe, it names its field as the wardrobe
// itself does. Frame thread, tests only.
#pragma once

#include "game/wardrobe.h"

struct WardrobeTestAccess {
    explicit WardrobeTestAccess(Wardrobe &wardrobe) : mouth_offset(wardrobe.mouth_offset_) {}

    Vector2 &mouth_offset;
};
