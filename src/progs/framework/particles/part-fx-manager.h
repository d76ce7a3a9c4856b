// The particle-effect definitions, written in Lua and run in the effect manager's own Lua state.
// One global object, g_PartFXManager; frame thread.
#pragma once

class PartFXManager {
  public:
    // The effect-definition commands of the effect manager's Lua state.
    void RegisterCommands();
    // Reloads every cached definition from its file.
    void ReloadAll();
};

extern PartFXManager g_PartFXManager;
