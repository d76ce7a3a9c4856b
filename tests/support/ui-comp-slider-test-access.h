// What tests of the slider look at beyond its operations: the track bitmap. Made over a slider,
// it names that slider's field, read-only. Program code never includes this. Frame thread, as the
// component.
#pragma once

#include "components/ui-comp-slider.h"

struct UICompSliderTestAccess {
    explicit UICompSliderTestAccess(const UICompSlider &s) : bm_full(s.bm_full_) {}

    KvBitmap *const &bm_full;
};
