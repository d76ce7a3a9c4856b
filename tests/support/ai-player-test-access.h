// The one way tests reach an automatic player's private state: they set its click timer, its time
// in the game or its wandering point before an update, and read how far a smooth move has got.
// Made over a player, it names that player's fields. Program code never includes this. Frame
// thread, as the player.
#pragma once

#include "screens/ai-player.h"

struct AIPlayerTestAccess {
    explicit AIPlayerTestAccess(AIPlayer &player)
        : timer(player.timer_), move_progress(player.move_progress_),
          total_time(player.total_time_), wander_target(player.wander_target_),
          moving(player.moving_) {}

    float &timer;
    const float &move_progress;
    float &total_time;
    Vector2 &wander_target;
    const bool &moving;
};
