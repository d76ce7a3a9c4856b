// What tests of the ruler look at beyond its properties: its bitmaps and sizes. Made over a
// ruler, it names that ruler's fields, read-only. Program code never includes this. Frame thread,
// as the component.
#pragma once

#include "components/ui-comp-ruler.h"

struct UICompRulerTestAccess {
    explicit UICompRulerTestAccess(const UICompRuler &r)
        : repeat_bitmap(r.repeat_bitmap_), client_width(r.client_width_),
          client_height(r.client_height_), endpoint_offset(r.endpoint_offset_) {}

    KvBitmap *const &repeat_bitmap;
    const float &client_width;
    const float &client_height;
    const float &endpoint_offset;
};
