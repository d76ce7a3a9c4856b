// The developer's editor screens: the object editor, the level editor and its three panels, made
// once and kept for the whole run like the program's other screens. The game's start-up makes
// them so that the loading screen preloads them; scripts and the game reach them by name.
// Main thread before the core starts, then the frame thread.
#pragma once

#include "editors/screen-object-lab.h"
#include "editors/screen-world-lab-actor-parms.h"
#include "editors/screen-world-lab-object-selector.h"
#include "editors/screen-world-lab-parms.h"
#include "editors/screen-world-lab.h"

struct EditorScreens {
    ScreenObjectLab object_lab;
    ScreenWorldLab world_lab;
    ScreenWorldLabParms world_parms{&world_lab};
    ScreenWorldLabActorParms actor_parms{&world_lab};
    ScreenWorldLabObjectSelector object_selector{&world_lab};
};

// Made (and registered) on the first call.
EditorScreens &GetEditorScreens();
