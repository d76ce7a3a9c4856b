/*
 * Carries a change of profile into the game's global objects: activation reloads the map progress
 * and sets the achievement gate anew, while creation clears the current level and writes the
 * starting map into the profile.
 */
#include "game/baron-tumble-profile-listener.h"

#include "game/achievement-gate.h"
#include "game/game-baron-tumble.h"
#include "game/map-progress.h"
#include "game/wardrobe.h"
#include "managers/profile.h"
#include "physics/game-names.h"

BaronTumbleProfileChangeListener g_BaronTumbleProfileListener;

void BaronTumbleProfileChangeListener::OnProfileActivated(Profile *) {
    if (MapProgress *progress = GetMapProgress())
        progress->LoadProgress();
    g_Wardrobe.SetLevelEffects("");
    g_AchievementGate.Refresh();
}

void BaronTumbleProfileChangeListener::OnProfileCreated(Profile *profile) {
    g_GameBaronTumble.SetCurrentLevel(nullptr, nullptr, nullptr, nullptr);
    g_Wardrobe.SetLevelEffects("");
    // Level and effects are cleared even without a profile; only the stored values need one.
    if (profile == nullptr)
        return;
    profile->SetValue("world_map", "background", "value", "Terrain_green");
    SetCurrentMapName(profile, kCampaignMapName);
}
