// Starts and stops the framework's services in their fixed order. The first stage runs for the
// core's start-up event, on the thread that pre-initialises the core, before any window exists;
// the late stage and the shutdown run on the frame thread. One global object, g_Manager.
#pragma once

#include "korva-interface.h"
#include "managers/display-request.h"

class Manager {
  public:
    // Lua, features, the windowed flag, audio, localisation, profiles and the Lua commands of the
    // particle effects and the game manager; true.
    bool Initialize();
    // Everything that draws, reads the screen size or talks to the platform; true.
    bool LateInitialize();
    void Shutdown();

    // The display settings scripts ask for (managers/display-request.h).
    const KvVideoParams &GetRequestedParams() const { return g_DisplayRequest.Get(); }
    void RequestWindowed(bool windowed) { g_DisplayRequest.RequestWindowed(windowed); }
};

extern Manager g_Manager;
