// The game's private state for tests that set it up by hand or look at what it counts: the
// timing search, the swing, the latest throw, the level record, the music, the end screens'
// phrases, the editor hand-off, the hidden HUD, the objects the game owns (head, tongue, world)
// and the game screen it found. Made over a game, it names that game's records as the game
// itself does. Frame thread, tests only.
#pragma once

#include "game/game-baron-tumble.h"

struct GameBaronTumbleTestAccess {
    explicit GameBaronTumbleTestAccess(GameBaronTumble &game)
        : search(game.search_), swing(game.swing_), projectile(game.projectile_),
          level(game.level_), music(game.music_), phrases(game.phrases_), editor(game.editor_),
          hud_hidden(game.hud_hidden_), head(game.head_), tongue(game.tongue_),
          world(game.world_), screen(game.screen_) {}

    GameBaronTumble::TimingSearch &search;
    GameBaronTumble::Swing &swing;
    GameBaronTumble::Projectile &projectile;
    GameBaronTumble::LevelRecord &level;
    GameBaronTumble::Music &music;
    GameBaronTumble::Phrases &phrases;
    GameBaronTumble::EditorHandOff &editor;
    bool &hud_hidden;
    CharacterHead &head;
    TongueCurve &tongue;
    PhysicsManager &world;
    Screen *&screen;
};
