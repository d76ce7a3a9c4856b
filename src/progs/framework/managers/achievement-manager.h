// The program's achievements: their definitions, the profile's progress and the platform's
// achievement service. One global object, g_AchievementManager; frame thread.
#pragma once

class AchievementManager {
  public:
    bool Initialize();
};

extern AchievementManager g_AchievementManager;
