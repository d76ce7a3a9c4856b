#include "meta/halloween-intro.h"

#include "game/game-resources.h"
#include "korva-string.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screens/timeline.h"

bool StartHalloweenIntro() {
    if (!IsSeasonActive("Halloween") || g_ActiveProfile == nullptr)
        return false;
    if (g_ActiveProfile->IsValueAcknowledged("season_intro", "Halloween"))
        return false;
    if (!KV_StrEqual(g_ActiveProfile->GetValue("tutorials", "intro_tutorial", "completed"), "1"))
        return false;
    // A timeline without the event leaves the caller to its own next step.
    return g_Timeline.StartEvent("TrickOrTreat", false, TIMELINE_TRANSITION_FADE_BLACK, true);
}
