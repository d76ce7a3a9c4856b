// The one way tests reach a screen's record that no operation answers or sets: they set up the
// state a case starts from (a screen preloaded or entered by hand, its clocks advanced) without
// running the screen manager's procedures; the fade, the leaving and the stacking by hand go
// through the screen's own SetTrans, StartLeaving, StopLeaving, MarkStacked and MarkUnstacked.
// Made over a screen, it names the screen's fields as the screen itself does, without the
// trailing underscore of its private ones. Program code never includes this. Frame thread, as
// the screens.
#pragma once

#include "screens/screen.h"

struct ScreenTestAccess {
    explicit ScreenTestAccess(Screen &s)
        : screen(&s), ui_set(s.ui_set_), player_control_disabled(s.player_control_disabled_),
          timer(s.timer_), entered(s.entered_), left(s.left_), anim_key(s.anim_key_),
          preloaded(s.preloaded_), time_scale_progress(s.time_scale_progress_) {}
    explicit ScreenTestAccess(Screen *s) : ScreenTestAccess(*s) {}

    // A screen never entered nor stacked, fading out from nothing: as a test that made screens of
    // its own leaves them for the next.
    void ResetStackState() {
        screen->MarkUnstacked();
        entered = left = false;
        screen->StartLeaving();
        screen->SetTrans(0.0f);
    }

    Screen *const screen;
    UISet *&ui_set;
    bool &player_control_disabled;
    double &timer;
    bool &entered, &left;
    float &anim_key;
    std::atomic<bool> &preloaded;
    const float &time_scale_progress;
};
