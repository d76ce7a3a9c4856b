// The one way tests look into the loading screen's clocks and steps: the loader thread started,
// the intro's and the start's clocks, the black cover and the Halloween head swap. Made over the
// screen, it names its fields without their trailing underscore. Program code never includes
// this. Frame thread, as the screen.
#pragma once

#include "meta/screen-loading.h"

struct ScreenLoadingTestAccess {
    explicit ScreenLoadingTestAccess(ScreenLoading &s)
        : loader_started(s.loader_started_), intro_time(s.intro_time_), started(s.started_),
          start_time(s.start_time_), cover_alpha(s.cover_alpha_), screen_time(s.screen_time_),
          halloween_intro(s.halloween_intro_), halloween_time(s.halloween_time_) {}

    const bool &loader_started;
    float &intro_time;
    bool &started;
    float &start_time;
    const float &cover_alpha;
    float &screen_time;
    const bool &halloween_intro;
    float &halloween_time;
};
