// Answers whether a feature word is on and what the platform offers: the configuration's feature
// list and control interfaces, fetched once from the engine at the framework's first start-up,
// and the engine's product, platform and service answers. One global object, g_FeatureManager.
// Filled on the thread that pre-initialises the core and read-only afterwards, so any thread may
// ask; GetPlatformName in particular is called from the news and analytics threads.
#pragma once

#include "korva-string.h"

// The number of comma-separated words of a required-features list that are looked at.
const int FEATURE_LIST_MAX_TOKENS = 32;
// Pad n is connected while key state FEATURE_GAMEPAD_BASE_KEY + n * FEATURE_GAMEPAD_KEY_STRIDE
// is set.
const int FEATURE_GAMEPAD_BASE_KEY = 800;
const int FEATURE_GAMEPAD_KEY_STRIDE = 64;
const int FEATURE_MAX_GAMEPADS = 4;

class FeatureManager {
  public:
    // Reads both lists from the engine and registers the FM_ Lua functions; true.
    bool Initialize();

    // The word stands whole in the feature list (bounded by the ends, blank, comma or semicolon).
    bool FeatureExists(const char *name) const;
    // Every comma-separated word of the list is on, or off when written with a leading "!".
    // False for a null list; words after the 32nd are not looked at.
    bool CheckFeatureList(const char *list) const;

    const char *GetProductValue(const char *name) const;
    // Some search path's folder is named so.
    bool UsesPackage(const char *name) const;
    bool IsGameCenterEnabled() const;
    bool IsDeviceModel(const char *model) const;
    const char *GetDeviceModel() const;
    // "platform/size class", or the platform alone when there is no size class.
    OwnedString GetPlatformName() const;
    // The platform answers exactly "YES" for "<service>_IsAvailable".
    bool IsServiceAvailable(const char *service) const;
    bool IsGamepadConnected() const;

    // One of TOUCH, MOUSE, GAMEPAD and KEYBOARD that the configuration lists.
    bool IsControlInterfaceSupported(const char *id) const;
    // The first listed control interface; "" when none is listed.
    const char *GetPrimaryControlInterface() const;
    int GetNumberOfControlInterfaces() const;
    // "" outside 0..count-1.
    OwnedString GetControlInterface(int index) const;

    // Profiles are written on their own thread unless the configuration forbids threads for
    // saving or loading.
    bool UsesMultithreadedSaving() const { return multithreaded_saving_; }

  private:
    OwnedString features_;
    OwnedString control_interfaces_;
    OwnedString primary_control_interface_;
    bool multithreaded_saving_ = false;
};

extern FeatureManager g_FeatureManager;
