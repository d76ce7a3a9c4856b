// How the profile manager tells the game that a profile was created or became active. The game
// derives one global listener and hands it over through the game hooks. Frame thread.
#pragma once

class Profile;

class ProfileChangeListener {
  public:
    virtual ~ProfileChangeListener() {}
    virtual void OnProfileActivated(Profile *profile) = 0;
    virtual void OnProfileCreated(Profile *profile) = 0;
};
