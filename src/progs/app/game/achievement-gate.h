// The achievement gate: every achievement the game, the world map, the level sets and the hall of
// diamonds award passes here, and is awarded only once the player has discovered the
// achievements location on the world map; before that an award is dropped for good. One global
// object, g_AchievementGate, closed from before start-up. Frame thread.
#pragma once

class AchievementGate {
  public:
    constexpr AchievementGate() : open_(false) {}

    // Open when the active profile's LOCATIONS/Achievements/discovered is exactly "1".
    void Refresh();
    // Refreshes, then unlocks the achievement when the gate is open; otherwise nothing, and
    // nothing is kept for later.
    void Unlock(const char *achievement_id);
    bool IsOpen() const { return open_; }

  private:
    bool open_;
};

extern AchievementGate g_AchievementGate;
