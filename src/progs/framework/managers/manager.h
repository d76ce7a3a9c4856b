// Starts and stops the framework's services in their fixed order. The first stage runs for the
// core's start-up event, on the thread that pre-initialises the core, before any window exists;
// the late stage and the shutdown run on the frame thread. One global object, g_Manager.
#pragma once

#include "korva-interface.h"

class Manager {
  public:
    Manager();

    // Lua, features, the windowed flag, audio, localisation, profiles and the Lua commands of the
    // particle effects and the game manager; true.
    bool Initialize();
    // Everything that draws, reads the screen size or talks to the platform; true.
    bool LateInitialize();
    void Shutdown();

    // The display settings scripts ask for: a copy of the program record's, taken at the late
    // start-up; they take effect only when a script asks the core to re-initialise.
    const KvVideoParams &GetRequestedParams() const { return requested_params_; }
    void RequestWindowed(bool windowed) { requested_params_.windowed = windowed; }

  private:
    friend struct ManagerTestAccess;

    KvVideoParams requested_params_;
};

extern Manager g_Manager;
