// The one way tests look into a level-set screen's state: its set, the selected level, whether
// the crates were revealed, and the splinters. Made over a screen, it names its fields without
// their trailing underscore. Program code never includes this. Frame thread, as the screens.
#pragma once

#include "meta/screen-level-set.h"

struct ScreenLevelSetTemplateTestAccess {
    explicit ScreenLevelSetTemplateTestAccess(ScreenLevelSetTemplate &s)
        : set_name(s.set_name_), selected(s.selected_), revealed(s.revealed_),
          particles(s.particles_) {}

    const OwnedString &set_name;
    const int &selected;
    const bool &revealed;
    ParticlePool &particles;
};
