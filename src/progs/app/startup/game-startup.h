// What the game hands the framework before the core starts: the services the framework calls
// through its hook table (the physics start-up, the wardrobe, the shape listing, the corner-frame
// switch and the profile listener), the game's services to the physics side (effects included),
// and the game's screens.
// Main thread, before the core is pre-initialised.
#pragma once

// Fills the framework's game hooks, installs the physics services and the physics world's
// effects and makes the game's screens.
void InstallGameHooks();
