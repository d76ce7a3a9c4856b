// The game's services as the physics side asks for them: the audio manager plays its sounds, the
// screen manager answers for the screen, developer mode and the keys come from the program's
// settings and the engine, the automatic player from its manager, and achievements pass the
// achievement gate (or, where the physics says so, go straight to the achievement manager). The
// small global head draws world previews. Main thread before the core starts; the services are
// then used on the frame thread.
#pragma once

// Installs every adapter into PhysicsServices, and HeadSmall as the preview head. The particle
// effects are installed by the effects' own start-up.
void InstallPhysicsServices();
