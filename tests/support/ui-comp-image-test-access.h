// What tests of the image set up by hand: the bitmap, the frame and the animation, without going
// through the bitmap cache. Made over an image, it names that image's fields. Program code never
// includes this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-image.h"

struct UICompImageTestAccess {
    explicit UICompImageTestAccess(UICompImage &i)
        : bitmap(i.bitmap_), anim_mode(i.anim_mode_), anim_loop_time(i.anim_loop_time_),
          anim_pause_time(i.anim_pause_time_), frame(i.frame_) {}

    KvBitmap *&bitmap;
    int32_t &anim_mode;
    float &anim_loop_time;
    float &anim_pause_time;
    int32_t &frame;
};
