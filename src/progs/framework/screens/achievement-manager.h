// The program's achievements: the catalogue (achievements/achievements.xml), the unlocked ones in
// the active profile, the unlock banner sliding across the bottom of the screen and the
// platform's achievement service ("GameCenter"). One global object, g_AchievementManager; frame
// thread.
#pragma once

#include "korva-string.h"
#include "korva-types.h"

struct KvBitmap;
struct KvEvent;
struct KvSound;
class DataManArray;
class DataManDatabase;

// One banner waiting or showing.
struct AchievementNotification {
    OwnedString text;
    KvBitmap *icon; // one reference held
    float elapsed;  // seconds shown
};

class AchievementManager {
  public:
    static constexpr float kBannerSeconds = 2.75f;

    AchievementManager();
    ~AchievementManager();
    AchievementManager(const AchievementManager &) = delete;
    AchievementManager &operator=(const AchievementManager &) = delete;

    // Reads the catalogue, holding its database until Shutdown (DataMan::HoldDatabase), registers
    // the AM_ functions and makes the texts known to the localisation; false, and inert, without
    // the file or its array.
    bool Initialize();
    // Drops the queued banners, lets go of the catalogue and the unlock sound and goes inert until
    // the next Initialize.
    void Shutdown();
    bool IsReady() const { return ready_; }

    // Marks the achievement in the active profile and announces it (sound, banner, platform) the
    // first time; nothing without an active profile.
    void UnlockAchievement(const char *id);
    bool IsAchievementUnlocked(const char *id) const;
    // The platform's view with Game Center, else the screen "Achievements" pushed on top.
    void ShowAchievements();
    int GetNumberOfAchievements() const;
    const char *GetAchievementIdByIndex(int index) const;
    const char *GetAchievementValue(const char *id, const char *attribute) const;
    int GetNumberOfUnlockedAchievements() const;
    const char *GetUnlockedAchievementIdByIndex(int index) const;
    void ReportAchievementProgress(const char *id, int percent);
    // Queues a banner; without an icon it shows the empty bitmap "!NONE".
    void ShowNotification(const char *text, const char *icon);
    // Game Center's answers (events 19 to 22).
    bool OnPlatformEvent(const KvEvent *event);
    void Update(float dt);
    void Draw();

    int GetNumberOfQueuedNotifications() const { return banners_.Count(); }

  private:
    // The achievement's Game Center identifier; null for an unknown id.
    const char *GetGameCenterId(const char *id) const;
    void QueueBanner(const char *text, KvBitmap *icon);

    DataManDatabase *database_;
    DataManArray *achievements_;
    bool banners_enabled_;
    OwnedString game_center_attribute_;
    DynArray<AchievementNotification *> banners_;
    KvSound *unlock_sound_;
    bool ready_;
};

extern AchievementManager g_AchievementManager;
