// What tests of the nine-patch look at beyond its properties: the bitmap, the cut lines and the
// size of the middle part. Made over a nine-patch, it names that component's fields, read-only.
// Program code never includes this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-ninepatch.h"

struct UICompNinePatchTestAccess {
    explicit UICompNinePatchTestAccess(const UICompNinePatch &n)
        : bitmap(n.bitmap_), client_rect(n.client_rect_), client_width(n.client_width_),
          client_height(n.client_height_) {}

    KvBitmap *const &bitmap;
    const float (&client_rect)[4];
    const int32_t &client_width;
    const int32_t &client_height;
};
