// The one way tests reach the game's automatic player's own clock: they set its click timer back
// before a run, since the player is one global object that earlier tests have already driven.
// Made over the player, it names its field without the trailing underscore. Program code never
// includes this. Frame thread, as the player.
#pragma once

#include "game/ai-player-baron-tumble.h"

struct AIPlayerBaronTumbleTestAccess {
    explicit AIPlayerBaronTumbleTestAccess(AIPlayerBaronTumble &player)
        : click_timer(player.click_timer_) {}

    float &click_timer;
};
