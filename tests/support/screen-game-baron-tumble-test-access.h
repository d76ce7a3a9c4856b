// The one way tests look into the game screen's buttons and tutorial text as it found them on
// load. Made over the screen, it names its fields without their trailing underscore. Program code
// never includes this. Frame thread, as the screen.
#pragma once

#include "game/screen-game-baron-tumble.h"

struct ScreenGameBaronTumbleTestAccess {
    explicit ScreenGameBaronTumbleTestAccess(ScreenGameBaronTumble &s)
        : pause_button(s.pause_button_), restart_button(s.restart_button_),
          tutorial_text(s.tutorial_text_) {}

    UIComp *const &pause_button;
    UIComp *const &restart_button;
    UIComp *const &tutorial_text;
};
