// The game's shared resources and its calendar: the bitmaps and sounds the game loads once into
// its own asset list and that the head, the world map, the loading screen and the game use by
// name, and the test of whether a season (Halloween) is running, which picks the pumpkin head and
// the default wardrobe item and lets the loading screen and the world map start the season's
// intro. Frame thread.
#pragma once

#include "managers/asset-manager.h"

// The game's asset list; the game releases it whole when it unloads.
extern AssetManager g_GameAssets;

// Loads every shared bitmap (cache mode 4) and sound into g_GameAssets. Each call adds its
// references again, as every load of the game does.
void LoadGameResources();

// Whether the named season runs on today's local date; only "Halloween" is known: 9 to 31
// October 2013, and 24 October to 4 November of every year.
bool IsSeasonActive(const char *name);

// The Halloween intro instead of the saved event: in the season, for a player who finished the
// intro tutorial and has not seen this intro. True when its timeline event started.
bool StartHalloweenIntro();
