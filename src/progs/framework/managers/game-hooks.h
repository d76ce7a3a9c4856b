// The game services the framework calls without linking the game: the game fills this table
// before the core starts, and the framework skips a hook that is left empty. Set it on the main
// thread before the core starts; the framework reads it on the frame thread.
#pragma once

class ProfileChangeListener;

struct GameHooks {
    void (*InitializePhysics)();  // the physics manager with the shape cache, at start-up
    void (*InitializeWardrobe)(); // the wardrobe's items and Lua functions, at start-up
    void (*DumpShapes)();         // developer listing of the cached actor shapes
    bool (*BordersHidden)();      // the game's developer switch that hides the corner frame
    void (*Shutdown)();           // what the game holds goes back, at the orderly shutdown
    ProfileChangeListener *profile_listener;
};

// Copies the table; every field may be null.
void SetGameHooks(const GameHooks &hooks);
const GameHooks &GetGameHooks();
