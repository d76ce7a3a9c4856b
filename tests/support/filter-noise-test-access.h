// What tests of the film grain look at beyond its operations: the two bitmaps (a test swaps the
// grain's for one without size) and the strengths with their fades. Made over the filter, it
// names that filter's fields. Program code never includes this. Frame thread, as the filter.
#pragma once

#include "screens/filter-noise.h"

struct FilterNoiseTestAccess {
    explicit FilterNoiseTestAccess(FilterNoise &filter = g_FilterNoise)
        : noise_bitmap(filter.noise_bitmap_), edge_bitmap(filter.edge_bitmap_),
          noise(filter.noise_), edge(filter.edge_) {}

    KvBitmap *&noise_bitmap;
    KvBitmap *const &edge_bitmap;
    const FilterNoise::Strength &noise;
    const FilterNoise::Strength &edge;
};
