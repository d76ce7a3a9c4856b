#include "game/level-start.h"

#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "korva-interface.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screens/game-manager.h"
#include "screens/timeline.h"

const char kLevelEvent[] = "ISOLATED_LEVEL";
const char kCurrentLevelMarker[] = "!ISOLATED_LEVEL";

const LevelTimeline kMapLevels = {"timeline.xml", "WorldMap"};
const LevelTimeline kLevelSetLevels = {"timeline-level-set.xml", "LevelSet"};
const LevelTimeline kReplayLevels = {"timeline-replay.xml", "Return"};
const LevelTimeline kSingleLevels = {"timeline-phone-the-baron.xml", "Return"};

namespace {

const LevelTimeline *const kLevelTimelines[] = {&kMapLevels, &kLevelSetLevels, &kReplayLevels,
                                                &kSingleLevels};

} // namespace

bool StartLevel(const LevelStartRequest &request) {
    const LevelTimeline &timeline = request.timeline != nullptr ? *request.timeline : kMapLevels;
    g_Wardrobe.SetLevelEffects(request.effects);
    g_GameBaronTumble.SetCurrentLevel(request.level, request.set, request.tags, request.effects);
    // The level's timeline names its background screen from here as the event starts.
    if (request.background != nullptr && g_ActiveProfile != nullptr)
        g_ActiveProfile->SetValue("world_map", "background", "value", request.background);
    if (!g_Timeline.SetActiveTimeline(timeline.file)) {
        kv->Log(KV_LOG_WARNING, "StartLevel: no timeline '%s' to play '%s' in", timeline.file,
                request.level != nullptr ? request.level : "");
        return false;
    }
    return g_Timeline.StartEvent(kLevelEvent, false, TIMELINE_TRANSITION_FADE_BLACK, true);
}

const LevelTimeline &GetActiveLevelTimeline() {
    const char *active = g_Timeline.GetActiveTimeline();
    for (const LevelTimeline *timeline : kLevelTimelines)
        if (KV_StrEqual(active, timeline->file))
            return *timeline;
    return kMapLevels;
}

void KeepLevelResumePoint(bool level_decided) {
    g_GameManager.SaveGameState(level_decided ? GetActiveLevelTimeline().return_event
                                              : kLevelEvent);
}

bool LeaveLevel() {
    const LevelTimeline &timeline = GetActiveLevelTimeline();
    // Only the level timelines know the way back; from any other the map's leads to the map.
    if (!KV_StrEqual(g_Timeline.GetActiveTimeline(), timeline.file) &&
        !g_Timeline.SetActiveTimeline(timeline.file))
        return false;
    // From now on, also while the transition covers the screens: a start after a quit or a kill
    // in between lands where the player was going.
    KeepLevelResumePoint(true);
    return g_Timeline.StartEvent(timeline.return_event, true, TIMELINE_TRANSITION_FADE_BLACK, true);
}

void RetryLevel() {
    g_GameManager.InitGameLevel(kCurrentLevelMarker);
    KeepLevelResumePoint(false);
}
