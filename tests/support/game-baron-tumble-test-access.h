// The game's private records for tests that set its state up by hand or look at what it counts:
// the timing search (its programmed times, the throw they are at, its wins and losses). Made over
// a game, it names that game's records as the game itself does. Frame thread, tests only.
#pragma once

#include "game/game-baron-tumble.h"

struct GameBaronTumbleTestAccess {
    explicit GameBaronTumbleTestAccess(GameBaronTumble &game) : search(game.search_) {}

    GameBaronTumble::TimingSearch &search;
};
