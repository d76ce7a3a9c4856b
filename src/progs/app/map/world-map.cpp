#include "map/world-map.h"

#include "managers/profile-manager.h"
#include "managers/profile.h"

WorldMap g_WorldMap;

OwnedString WorldMap::GetCurrentMapName() const {
    const char *name =
        g_ActiveProfile ? g_ActiveProfile->GetValue("worldmap", "current_map", "value") : nullptr;
    return OwnedString(name ? name : "map-1");
}
