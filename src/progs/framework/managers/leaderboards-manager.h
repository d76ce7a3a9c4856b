// Leaderboards: their definitions, the local score database and the platform's score service,
// with the LM_ Lua functions. One global object, g_LeaderboardsManager; frame thread.
#pragma once

class LeaderboardsManager {
  public:
    // Reads the leaderboards and registers the LM_ functions; true.
    bool Initialize();
};

extern LeaderboardsManager g_LeaderboardsManager;
