// The registry of game implementations and the active game, with the game Lua functions.
// One global object, g_GameManager; frame thread.
#pragma once

class GameManager {
  public:
    // Registers the game Lua functions.
    void Initialize();
};

extern GameManager g_GameManager;
