// The game's private state for tests that set it up by hand or look at what it counts: the
// timing search, the swing, the latest throw, the level record, the hidden HUD and the head they
// set; the music, the end screens' phrases and the game screen it found, which they only read.
// The world and the editor hand-off go through the game's own operations. Made over a game, it
// names that game's records as the game itself does. Frame thread, tests only.
#pragma once

#include "game/game-baron-tumble.h"

struct GameBaronTumbleTestAccess {
    explicit GameBaronTumbleTestAccess(GameBaronTumble &game)
        : search(game.search_), swing(game.swing_), projectile(game.projectile_),
          level(game.level_), music(game.music_), phrases(game.phrases_),
          hud_hidden(game.hud_hidden_), head(game.head_), screen(game.screen_) {}

    GameBaronTumble::TimingSearch &search;
    GameBaronTumble::Swing &swing;
    GameBaronTumble::Projectile &projectile;
    GameBaronTumble::LevelRecord &level;
    const GameBaronTumble::Music &music;
    const GameBaronTumble::Phrases &phrases;
    bool &hud_hidden;
    CharacterHead &head;
    Screen *const &screen;
};
