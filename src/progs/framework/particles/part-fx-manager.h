// The particle-effect definitions, written in Lua and run in the effect manager's own Lua state.
// One global object, g_PartFXManager; frame thread.
#pragma once

class PartFX;

class PartFXManager {
  public:
    // The effect-definition commands of the effect manager's Lua state.
    void RegisterCommands();
    // The cached definition of the effect, loaded from its file with its bitmaps the first time
    // it is asked for; null for a null name.
    PartFX *GetFX(const char *name);
    // Reloads every cached definition from its file.
    void ReloadAll();
};

extern PartFXManager g_PartFXManager;
