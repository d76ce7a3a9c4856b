// What the game hands the framework before the core starts: the services the framework calls
// through its hook table (the physics start-up and the shape listing), the particle effects the
// physics world reaches through its services, and the game's screens.
// Main thread, before the core is pre-initialised.
#pragma once

// Fills the framework's game hooks, installs the physics world's effects and makes the game's
// screens. The wardrobe, the corner-frame switch and the profile listener stay empty until the
// game has them.
void InstallGameHooks();
