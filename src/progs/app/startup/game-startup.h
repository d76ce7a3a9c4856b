// What the game hands the framework before the core starts: the services the framework calls
// through its hook table (the physics start-up, the wardrobe, the shape listing, the corner-frame
// switch and the profile listener), the game's services to the physics side (effects included),
// and the game's screens.
// Main thread, before the core is pre-initialised.
#pragma once

class Screen;

// Fills the framework's game hooks (the profile listener and the corner frame's switch among
// them), installs the physics services and the physics world's effects, and makes the world map
// the game's map progress.
void InstallGameHooks();

// The game's own screens: global objects, each registered under its name when it was
// constructed. The list is what makes every one of them part of a program that installs the
// game; the loading screen preloads them with every other registered screen.
extern Screen *const kGameScreens[];
extern const int kGameScreenCount;

class AIPlayer;
// The game's automatic player (registered with the automatic player's manager when made).
extern AIPlayer *const kGameAutoPlayer;
