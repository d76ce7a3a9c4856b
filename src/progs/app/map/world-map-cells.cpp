// What the map does when the avatar's hop ends on a cell: a location runs its actions, a
// conquered cell only lands, an empty cell is claimed and an enemy's cell starts its level.
#include "game/achievement-gate.h"
#include "game/game-resources.h"
#include "game/level-start.h"
#include "korva-interface.h"
#include "managers/analyst.h"
#include "managers/audio-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "physics/game-names.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"

namespace {

// Held in developer mode, the cell is claimed without playing its level.
const int kKeyShift = 16;
const int kPadButtonA = 826;

void PushScreen(const char *name) { g_ScreenManager.PushScreenByName(name, 0); }

// A screen message to a registered screen; nothing when there is none.
void SendMessage(const char *screen_name, const char *message, const char *value) {
    if (Screen *screen = Screen::FindScreen(screen_name))
        g_ScreenManager.SendScreenMessage(nullptr, screen, message, value);
}

void StartTimelineEvent(const char *id) {
    g_Timeline.StartEvent(id, false, TIMELINE_TRANSITION_DEFAULT, true);
}

} // namespace

// Two of the sound's parameters vary a little at random, so that repeated hops do not sound
// identical.
void WorldMap::PlayLandingSound() {
    g_AudioManager.PlaySound(snd_move_land_, KV_RandomFloat(0.9f, 1.0f), 0.0f,
                             KV_RandomFloat(0.9f, 1.1f));
}

bool WorldMap::ToggleEditMode() {
    edit_mode_ = !edit_mode_;
    g_AudioManager.PlaySound(snd_move_land_, 1.0f, 0.0f, 1.0f);
    return edit_mode_;
}

bool WorldMap::AdvanceDistrictClearing(int district, float step) {
    clear_fade_ += step;
    SetDistrictFade(district, KV_Clamp01(clear_fade_));
    if (clear_fade_ < 1.0f)
        return false;
    g_AudioManager.PlaySound(snd_move_land_, 1.0f, 0.0f, 1.0f);
    SetDistrictCleared(district);
    clear_fade_ = 0.0f;
    return true;
}

// Runs the cell's actions first and then, unless one of them returned, settles the cell itself:
// conquered, free or held by an enemy. A locked cell skips the actions but still goes through the
// second part.
void WorldMap::EnterCell(int x, int y) {
    MapCell *cell = GetCell(x, y);
    if (cell == nullptr || edit_mode_)
        return;
    const char *content = cell->content_id.Get();
    bool unlocked = IsUnlocked(cell->required_unlock.Get());
    // Read before "discovered" is written below, so the actions still see a first visit as one.
    // Without a profile every visit counts as the first.
    bool first_time = g_ActiveProfile == nullptr ||
                      !KV_StrEqual(g_ActiveProfile->GetValue("LOCATIONS", content, "discovered"),
                                   "1");
    // A consumable location acts once: on the second visit first_time is false, so process is
    // false and only the landing part runs.
    bool process = unlocked && !(!first_time && KV_StrHasWord(cell->tags.Get(), "CONSUMABLE"));

    if (first_time && unlocked) {
        g_Analyst.LogEventWithKeyValue("DiscoveredLocation", "location", content);
        // An ordinary cell has no value name: the profile keeps nothing for it.
        if (g_ActiveProfile != nullptr && content[0] != 0)
            g_ActiveProfile->SetValue("LOCATIONS", content, "discovered", "1");
    }

    // The words are independent tests, taken in the order of this code and not in that of the
    // action text. One cell can run several, but SWITCH_MAP and TIMELINE_JUMP return, so nothing
    // after them runs.
    if (process && !cell->action.IsEmpty()) {
        const char *action = cell->action.Get();
        auto has = [action](const char *word) { return KV_StrHasWord(action, word); };
        if (has("TRIGGER_UNLOCK"))
            TriggerUnlock(content);
        if (has("UNLOCK_ACHIEVEMENTS")) {
            PushScreen(first_time ? "UnlockedAchievementsScreen" : "Achievements");
            g_AchievementGate.Refresh();
        }
        if (has("PHONE")) {
            // The greeting's query runs while the note or the timeline brings the talk screen.
            SendMessage(kPhoneScreenName, kPhoneGreetMessage, "");
            if (first_time) {
                PushScreen("NotePhone");
            } else {
                StartTimelineEvent("Speak");
                // The map applies a won level when it is entered again, so an old win is dropped
                // here before the talk leads away from the map.
                SetWonFlag(ProgressMapName().Get(), false);
                SaveProgress();
            }
        }
        if (has("REPLAY"))
            PushScreen(first_time ? "NoteReplay" : "HallOfDiamonds");
        if (has("PUSH_SCREEN")) {
            SaveProgress();
            PushScreen(content);
        }
        if (has("ENABLE_REPLAY")) {
            TriggerUnlock(content);
            SaveProgress();
            PushScreen("NoteReplay");
        }
        if (has("ZOOM_OUT")) {
            ZoomOut();
            SendMessage("Note", "text", zoom_out_note_.Get());
            PushScreen("Note");
        }
        if (has("NOTE")) {
            ZoomOut();
            SendMessage("Note", "text", secret_note_.Get());
            PushScreen("Note");
        }
        if (has("SWITCH_SCREEN")) {
            g_AchievementGate.Refresh();
            g_ScreenManager.SwitchScreens(content);
            // Marked directly, without ConquerCell, and before the save so that the progress
            // includes it. This action does not return, so the conquered branch below ends the
            // visit and no level starts.
            cell->conquered = cell->revealed = true;
            SaveProgress();
        }
        if (has("SWITCH_MAP")) {
            // When the intro starts, it takes the place of the switch; otherwise the Halloween map
            // is entered like the others.
            if (cell->content_id.Equals(kHalloweenMapName) && StartHalloweenIntro())
                return;
            // Sent before the switch, so that the screen has its target map by the time it is
            // shown.
            SendMessage("MapSwitch", "next_map_id", content);
            g_ScreenManager.SwitchScreens("MapSwitch");
            return;
        }
        if (has("TIMELINE_JUMP")) {
            g_AchievementGate.Refresh();
            StartTimelineEvent(content);
            SetWonFlag(ProgressMapName().Get(), false);
            SaveProgress();
            return;
        }
    }

    // Tested before the enemy, so that landing on a conquered cell neither starts its level nor
    // claims it again.
    if (cell->conquered) {
        CheckHalloweenUnlock();
        PlayLandingSound();
        return;
    }
    if (IsDeveloperMode() && (kv->GetKeyState(kKeyShift) || kv->GetKeyState(kPadButtonA)))
        cell->enemy = false;
    if (!cell->enemy) {
        PlayLandingSound();
        ConquerCell(x, y);
        return;
    }
    g_AudioManager.PlaySound(snd_attack_, 1.0f, 0.0f, 1.0f);
    // Only a win of the level started now conquers the cell.
    SetWonFlag(ProgressMapName().Get(), false);
    PlayCell(x, y);
}

// Starts the cell's level with its district's tags and effects. Both local strings live until the
// method ends, so the pointers taken from them stay valid through StartLevel.
void WorldMap::PlayCell(int x, int y) {
    MapCell *cell = GetCell(x, y);
    if (cell == nullptr)
        return;
    OwnedString level = GetCellLevelFile(x, y);
    OwnedString background;
    // A terrain with the id "x" gives "Terrain_x"; a cell without a terrain leaves the name empty.
    if (cell->terrain != nullptr)
        background = OwnedString::Format("Terrain_%s", cell->terrain->id.Get());
    LevelStartRequest request;
    request.level = level.Get();
    request.set = kMapLevelSet;
    // The district's last enemy: its level knows it.
    request.tags = CountEnemiesInDistrict(cell->district) == 1 ? "LAST_LEVEL_OF_DISTRICT" : "";
    request.effects = GetDistrictEffects(cell->district);
    request.background = background.Get();
    request.timeline = &kMapLevels;
    StartLevel(request);
    if (g_ActiveProfile != nullptr)
        g_ActiveProfile->SetValueFormatted(name_.Get(), "avatar", "district", "%d", cell->district);
    SaveProgress();
}
