// The one way tests look into the logo splash's clock and whether it gave the noise filter back.
// Made over the screen, it names its fields without their trailing underscore. Program code never
// includes this. Frame thread, as the screen.
#pragma once

#include "meta/screen-logo-splash.h"

struct ScreenLogoSplashTestAccess {
    explicit ScreenLogoSplashTestAccess(ScreenLogoSplash &s)
        : splash_timer(s.splash_timer_), noise_restored(s.noise_restored_) {}

    const float &splash_timer;
    const bool &noise_restored;
};
