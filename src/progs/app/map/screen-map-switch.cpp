/*
 * Performs one map change per visit: a message stores the target, OnEnter arms the switch, Update
 * carries it out and OnLeave dresses the characters by the same stored name. The name must
 * therefore arrive before Update makes the switch.
 */
#include "map/screen-map-switch.h"

#include "game/game-baron-tumble.h"
#include "game/game-resources.h"
#include "game/wardrobe.h"
#include "map/world-map.h"
#include "physics/game-names.h"
#include "screens/screen-manager.h"

ScreenMapSwitch g_ScreenMapSwitch;

ScreenMapSwitch::ScreenMapSwitch() : switched_(false), next_map_id_("") { SetName("MapSwitch"); }

bool ScreenMapSwitch::Load() {
    LoadUI("ui/map-switch.lua");
    return true;
}

bool ScreenMapSwitch::OnScreenMessage(Screen *, const char *message, const char *value) {
    if (KV_StrEqual(message, "next_map_id"))
        next_map_id_ = value != nullptr ? value : "";
    return true;
}

void ScreenMapSwitch::OnEnter() { switched_ = false; }

void ScreenMapSwitch::Update(float) {
    // Waits until this screen is on top and its transition is over, so the map is not changed in
    // the middle of a fade.
    if (switched_ || g_ScreenManager.PeekScreen(0) != this || !IsEntered() ||
        !IsTransitionFinished())
        return;
    switched_ = true;
    g_WorldMap.SetCurrentMap(next_map_id_.Get());
}

void ScreenMapSwitch::OnLeave() {
    // In the season the heads are pumpkins on any map, but the stem below is forced by the
    // Halloween map alone.
    if (next_map_id_.Equals(kHalloweenMapName) || IsSeasonActive("Halloween"))
        SetAllHeadBaseGraphics("head-base-pumpkin.png");
    else
        SetAllHeadBaseGraphics("head-base.png");
    // The Halloween map dresses the Baron for itself; every other map shows the player's choice.
    if (next_map_id_.Equals(kHalloweenMapName))
        g_Wardrobe.ForceItem("PUMPKIN_STEM");
    else
        g_Wardrobe.WearChoice();
}
