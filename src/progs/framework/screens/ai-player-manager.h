// The automatic player that drives the program for automated testing: the registry of players
// (the game registers its own from a static constructor), the one that runs, the navigation table
// of "ai-player.xml" and the developer's toggle. One global object, g_AIPlayerManager; frame
// thread.
#pragma once

#include "korva-interface.h"
#include "screens/ai-player.h"

class DataManArray;
class Screen;

class AIPlayerManager {
  public:
    static const int kMaxPlayers = 5;

    // Clears its own fields only: players may have registered before it was constructed.
    AIPlayerManager();

    // Enabled with the feature AUTO_TESTING_MODE; reads the navigation of "ai-player.xml" when
    // that file exists.
    void Initialize();
    // Ignored once kMaxPlayers are registered.
    void Register(AIPlayer *player);
    // Null outside 0..count-1.
    AIPlayer *GetByIndex(int index) const;
    int GetCount() const;
    // The first registered player of exactly that name.
    AIPlayer *FindByName(const char *name) const;
    bool IsActive() const { return enabled_; }
    // Puts the run on the profile "dev_AIPlayer" (reused, or created once), starts the current
    // player and saves the profiles.
    void Start();
    // Picks the first registered player when none runs yet.
    void Update(float dt);
    void Draw();
    // The developer's toggle: CONTROL+A, or the first pad's BACK with Y held. True when taken.
    bool OnEvent(KvEvent *event);
    // The component to click on a screen when moving in the direction ("forward"): the screen's
    // own entries of the navigation table first, then the general list, each taken with its
    // probability in percent. Null when nothing is chosen.
    const char *ChooseComponent(Screen *screen, const char *direction);
    // The player that runs; null until the first update while enabled.
    AIPlayer *GetCurrent() const { return current_; }

  private:
    friend struct AIPlayerManagerTestAccess;

    bool enabled_;
    DataManArray *navigation_; // per screen: the component to click and its probability
    DataManArray *forward_;    // components to click on any screen that has them
    AIPlayer *current_;

    // The roll the probabilities are compared with: an integer in low..high, both included.
    int (*random_int_)(int low, int high);
};

extern AIPlayerManager g_AIPlayerManager;
