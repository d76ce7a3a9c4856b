// Stand-ins of the game's own pictures and sounds that its screens and objects name, written into
// a test's tree as the game's tree holds them: a name that opens no file takes no record of the
// engine's tables, so a test whose code draws the Baron's head or plays the game's sounds needs
// their files. Small one-colour pictures and sound files the recording sound double accepts.
// Test thread.
#pragma once

#include <string>

#include "temp-tree.h"
#include "test-bitmap.h"

// Every sound the game's code and its tests name, as "<name>.wav".
inline bool WriteGameSounds(const TempTree &tree) {
    for (const char *name : {"music/in-game-basic",
                             "music/in-game-basic-piano",
                             "music/in-game-boss",
                             "music/in-game-halloween",
                             "music/main-theme",
                             "music/map",
                             "sfx/bumper-bounce",
                             "sfx/combo",
                             "sfx/dirt-destroyed-01",
                             "sfx/extra-rock",
                             "sfx/map-attack",
                             "sfx/map-move-land",
                             "sfx/map-move-start",
                             "sfx/pendulum",
                             "sfx/pick-ammo",
                             "sfx/short-level-won",
                             "sfx/a",
                             "sfx/b",
                             "sfx/c",
                             "sfx/d",
                             "sfx/clang",
                             "sfx/crash",
                             "sfx/crunch",
                             "sfx/knock",
                             "sfx/ring"})
        if (!tree.WriteRes(std::string(name) + ".wav", "RIFF"))
            return false;
    return true;
}

// A picture of one colour at res://<relative>, 8 pixels square unless told otherwise.
inline bool WriteGamePicture(const TempTree &tree, const std::string &relative, int width = 8,
                             int height = 8) {
    return WriteImageFile(tree.ResPath(relative), width, height, Rgba{200, 90, 60, 255});
}

// The Baron's head in both sizes (every part, the pumpkin's base) and the ink of its ring.
inline bool WriteHeadPictures(const TempTree &tree) {
    for (const char *size : {"small", "medium"})
        for (const char *part : {"head-base", "head-base-pumpkin", "mouth-open", "mouth-happy",
                                 "mouth-sad", "mouth-angry", "mouth-rage", "mouth-waiting",
                                 "mouth-confused", "eyes-closed", "eyes-big", "eyes-star"})
            if (!WriteGamePicture(tree, std::string("head/") + size + "/" + part + ".png"))
                return false;
    return WriteGamePicture(tree, "fxs/ink-small.png");
}

// The world map's own pictures (cells, enemies, district edges, the hint's hand).
inline bool WriteMapPictures(const TempTree &tree) {
    for (const char *name :
         {"world-map/map-cell-darkener.png", "world-map/map-avatar-shadow.png",
          "world-map/map-enemy-tank.png", "world-map/map-enemy-tank-halloween.png",
          "world-map/district-edge.png", "world-map/district-edge-6.png",
          "world-map/map-cell-unknown.png", "ui/gfx/tutorial-hand.png"})
        if (!WriteGamePicture(tree, name))
            return false;
    return true;
}
