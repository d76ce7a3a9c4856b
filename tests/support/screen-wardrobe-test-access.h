// The one way tests look into the wardrobe screen's state: the chosen item and the ink frame's
// particles. Made over the screen, it names its fields without their trailing underscore. Program
// code never includes this. Frame thread, as the screen.
#pragma once

#include "meta/screen-wardrobe.h"

struct ScreenWardrobeTestAccess {
    explicit ScreenWardrobeTestAccess(ScreenWardrobe &s)
        : selected(s.selected_), particles(s.particles_) {}

    const int &selected;
    ParticlePool &particles;
};
