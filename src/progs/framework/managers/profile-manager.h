// The player profiles, the active one and the profile index with the installation's global
// settings. One global object, g_ProfileManager; started on the thread that pre-initialises the
// core, frame thread afterwards. Profile files are written on "ProfileSave" threads.
#pragma once

class Profile;
class ProfileChangeListener;

class ProfileManager {
  public:
    // Creates the saving mutex, registers the profile Lua functions and loads the profiles.
    void Initialize();
    // The game's listener, told when a profile is created or becomes active; may stay null.
    void SetProfileChangeListener(ProfileChangeListener *listener);
    // A global setting of the profile index; null when missing.
    const char *GetGlobalValue(const char *name) const;
    void SetGlobalValue(const char *name, const char *text);
    // Returns once a profile save in progress has finished.
    void WaitForSaving();
};

extern ProfileManager g_ProfileManager;
// The active profile; null until one is set.
extern Profile *g_ActiveProfile;
