// The game's profile listener: when a profile becomes active the world map reads its progress
// and the game forgets the last level's effects; a new profile starts on the first map with no
// current level and no wardrobe choice (the default item is worn). One global object, handed to
// the profile manager through the game hooks. Frame thread.
#pragma once

#include "managers/profile-change-listener.h"

class BaronTumbleProfileChangeListener : public ProfileChangeListener {
  public:
    void OnProfileActivated(Profile *profile) override;
    void OnProfileCreated(Profile *profile) override;
};

extern BaronTumbleProfileChangeListener g_BaronTumbleProfileListener;
