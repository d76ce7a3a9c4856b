/*
 * Holds the one pointer through which the game reaches the map's progress, and reads and writes
 * the active level and map as profile values. The pointer starts null, so callers test
 * GetMapProgress() before use.
 */
#include "game/map-progress.h"

#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "physics/game-names.h"

const char kMapLevelSet[] = "Main";

namespace {
MapProgress *installed = nullptr;
}

const char *GetCurrentLevelValue(const char *node) {
    return g_ActiveProfile != nullptr ? g_ActiveProfile->GetValue("current_level", node, "value")
                                      : nullptr;
}

OwnedString GetCurrentMapName(const Profile *profile) {
    // A missing profile and a missing value both end as null here, so one fallback covers them.
    const char *map =
        profile != nullptr ? profile->GetValue("worldmap", "current_map", "value") : nullptr;
    return OwnedString(map != nullptr ? map : kCampaignMapName);
}

void SetCurrentMapName(Profile *profile, const char *map) {
    if (profile != nullptr)
        profile->SetValue("worldmap", "current_map", "value", map);
}

void SetMapProgress(MapProgress *progress) { installed = progress; }

MapProgress *GetMapProgress() { return installed; }
