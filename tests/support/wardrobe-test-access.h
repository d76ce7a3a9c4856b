// The wardrobe's private record for tests that place the eyelids and the mouth on the head by hand
// instead of measuring them on the wardrobe screen. Made over the wardrobe, it names its fields as
// the wardrobe itself does. Frame thread, tests only.
#pragma once

#include "game/wardrobe.h"

struct WardrobeTestAccess {
    explicit WardrobeTestAccess(Wardrobe &wardrobe)
        : eyes_offset(wardrobe.eyes_offset_), mouth_offset(wardrobe.mouth_offset_) {}

    Vector2 &eyes_offset;
    Vector2 &mouth_offset;
};
