#include "game/map-progress.h"

#include "managers/profile-manager.h"
#include "managers/profile.h"

const char kMapLevelSet[] = "Main";

namespace {
MapProgress *installed = nullptr;
}

const char *GetCurrentLevelValue(const char *node) {
    return g_ActiveProfile != nullptr ? g_ActiveProfile->GetValue("current_level", node, "value")
                                      : nullptr;
}

void SetMapProgress(MapProgress *progress) { installed = progress; }

MapProgress *GetMapProgress() { return installed; }
