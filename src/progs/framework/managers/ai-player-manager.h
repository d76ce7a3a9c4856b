// The automatic player that drives the program for automated testing. One global object,
// g_AIPlayerManager; frame thread.
#pragma once

class AIPlayerManager {
  public:
    // Reads the navigation of "ai-player.xml"; enabled with the feature AUTO_TESTING_MODE.
    void Initialize();
    void Start();
};

extern AIPlayerManager g_AIPlayerManager;
