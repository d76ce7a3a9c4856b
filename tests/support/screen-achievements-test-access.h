// The one way tests look into the achievements screen's state: the selected item and the
// selector's picture. Made over the screen, it names its fields without their trailing
// underscore. Program code never includes this. Frame thread, as the screen.
#pragma once

#include "meta/screen-achievements.h"

struct ScreenAchievementsTestAccess {
    explicit ScreenAchievementsTestAccess(ScreenAchievements &s)
        : selected(s.selected_), selector(s.selector_) {}

    const int &selected;
    KvBitmap *const &selector;
};
