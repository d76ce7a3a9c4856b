/*
 * Rereads the flag from the active profile before each award instead of relying on the last
 * reading, so a location discovered since then, or another profile, counts at once.
 */
#include "game/achievement-gate.h"

#include "korva-string.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screens/achievement-manager.h"

AchievementGate g_AchievementGate;

void AchievementGate::Refresh() {
    const char *discovered =
        g_ActiveProfile ? g_ActiveProfile->GetValue("LOCATIONS", "Achievements", "discovered")
                        : nullptr;
    open_ = KV_StrEqual(discovered, "1");
}

void AchievementGate::Unlock(const char *achievement_id) {
    Refresh();
    if (open_)
        g_AchievementManager.UnlockAchievement(achievement_id);
}
