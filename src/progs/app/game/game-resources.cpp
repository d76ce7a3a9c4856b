#include "game/game-resources.h"

#include "korva-interface.h"
#include "korva-string.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screens/timeline.h"

AssetManager g_GameAssets;

namespace {

const char *const kBitmaps[] = {
    "ui/gfx/panel-small.png",        // preloaded for the screens
    "ui/gfx/button-medium-idle.png", // preloaded for the screens
    "game/trajectory-arrow.png",     // the end of an aim trajectory; actors above the view
    "game/trajectory-dot.png",       // the dots of an aim trajectory
    "actors/gfx/forcefield.png",     // the bubble of actor previews
    "ui/gfx/tutorial-hand.png",      // the world map's tutorial hand
    "fxs/ink-small.png",             // the head's ink ring
};

// Combo pop-ups for 2 to 6 kills of one throw.
const int kFirstCombo = 2;
const int kLastCombo = 6;

const char *const kSounds[] = {
    "sfx/bumper-bounce", "sfx/pick-ammo",  "sfx/combo",
    "sfx/pendulum",      "sfx/extra-rock", "sfx/short-level-won",
};

} // namespace

void LoadGameResources() {
    for (const char *name : kBitmaps)
        g_GameAssets.LoadBitmap(name);
    for (int kills = kFirstCombo; kills <= kLastCombo; kills++)
        g_GameAssets.LoadBitmap(OwnedString::Format("game/%dx.png", kills).Get());
    for (const char *name : kSounds)
        g_GameAssets.LoadSound(name);
}

bool IsSeasonActive(const char *name) {
    if (!KV_StrEqual(name, "Halloween"))
        return false;
    KvDateTime now = kv->GetDateTime();
    if (!KV_IsDate(now))
        return false;
    const int october = 10, november = 11;
    // The first season ran from 9 October; every later one from 24 October.
    if (now.year == 2013 && now.month == october && now.day >= 9)
        return true;
    return (now.month == october && now.day >= 24) || (now.month == november && now.day <= 4);
}

bool StartHalloweenIntro() {
    if (!IsSeasonActive("Halloween") || !g_ActiveProfile)
        return false;
    if (g_ActiveProfile->IsValueAcknowledged("season_intro", "Halloween"))
        return false;
    if (!KV_StrEqual(g_ActiveProfile->GetValue("tutorials", "intro_tutorial", "completed"), "1"))
        return false;
    // A timeline without the event leaves the player to the saved event instead of on the
    // loading screen.
    return g_Timeline.StartEvent("TrickOrTreat", false, TIMELINE_TRANSITION_FADE_BLACK, true);
}
