/*
 * Keeps the registered games and ties the active one to its saved state. Selecting a game loads it
 * on first use; level and state calls then go to that active game. Saved states live in numbered
 * slot files, while the active profile records under each timeline's file name which event, game
 * and slot belong to it. Saving therefore depends on the active timeline, and loading restores the
 * timeline first, then the game, then the state.
 */
#include "screens/game-manager.h"

#include <cstdio>
#include <cstring>

#include "file-system.h"
#include "korva-string.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "managers/save-file-names.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"
#include "screens/virtual-buttons.h"

GameManager g_GameManager;

namespace {

// Plain zero-initialised storage: the game registers from its static constructor, which may run
// before the manager's.
GameImplementation *registered_games[GameManager::MAX_GAMES];
// Slots below this count are in use. Entries are never moved or removed, so a game's index here
// stays valid for its flag in loaded_.
int registered_count;

// The active timeline's file, under which the profile keeps the saved event.
const char *TimelineFile() { return g_Timeline.GetActiveTimeline(); }

const char *RecordedSaveFile() {
    const char *file = TimelineFile();
    if (!g_ActiveProfile || !file)
        return nullptr;
    return g_ActiveProfile->GetValue("!TIMELINES", file, "savefile");
}

// The game must not be null. Without a profile or a timeline there is nowhere to record, and the
// call does nothing.
void RecordEvent(const char *event, GameImplementation *game) {
    const char *file = TimelineFile();
    if (!g_ActiveProfile || !file)
        return;
    g_ActiveProfile->SetValue("!TIMELINES", file, "event", event);
    g_ActiveProfile->SetValue("!TIMELINES", file, "game", game->GetName());
}

} // namespace

// Clearing the flags after early registrations loses nothing, since registering also only writes
// false.
GameManager::GameManager() : active_(nullptr) { memset(loaded_, 0, sizeof(loaded_)); }

void GameManager::RegisterGame(GameImplementation *game) {
    if (registered_count >= MAX_GAMES)
        return;
    for (int i = 0; i < registered_count; i++)
        if (registered_games[i] == game)
            kv->Popup(KV_LOG_WARNING,
                      "Trying to add already registered game imp '%s' to GameManager.\n",
                      game->GetName());
    g_GameManager.loaded_[registered_count] = false;
    registered_games[registered_count++] = game;
}

// The first registered match wins, and a null name matches nothing.
GameImplementation *GameManager::FindGame(const char *name) {
    for (int i = 0; i < registered_count; i++)
        if (name && KV_StrEqual(registered_games[i]->GetName(), name))
            return registered_games[i];
    return nullptr;
}

int GameManager::GetGameIndex(GameImplementation *game) {
    for (int i = 0; i < registered_count; i++)
        if (registered_games[i] == game)
            return i;
    return -1;
}

int GameManager::GetGameCount() { return registered_count; }

GameImplementation *GameManager::GetGameByIndex(int index) {
    return index >= 0 && index < registered_count ? registered_games[index] : nullptr;
}

bool GameManager::SetActiveGame(const char *name) {
    if (KV_StrEqualNoCase(name, "!DEFAULT")) {
        active_ = GetGameByIndex(0);
    } else {
        // An unknown name leaves no game active; the previous one is deselected but not unloaded.
        active_ = FindGame(name);
        if (!active_)
            kv->Popup(KV_LOG_WARNING, "GameManager::SetActiveGame - Unknown game imp name '%s'\n",
                      name ? name : "");
    }
    // An empty registry has no default game to load.
    if (!active_)
        return false;
    LoadGameImplementation(active_);
    return true;
}

void GameManager::LoadGameImplementation(GameImplementation *game) {
    if (!game)
        return;
    int index = GetGameIndex(game);
    if (index < 0) {
        kv->Popup(KV_LOG_WARNING,
                  "GameManager::LoadGameImplementation trying to load unregistered game '%s'\n",
                  game->GetName());
        return;
    }
    // Makes repeated selection cheap: Load runs again only after UnloadGameImplementation has
    // cleared the flag.
    if (loaded_[index])
        return;
    kv->Print("Loading Game '%s'..\n", game->GetName());
    game->Load();
    loaded_[index] = true;
}

// Returns the registry index whether or not anything was unloaded, or -1 for an unregistered game.
// The active game is not changed.
int GameManager::UnloadGameImplementation(GameImplementation *game) {
    int index = GetGameIndex(game);
    if (index >= 0 && loaded_[index]) {
        kv->Print("Unloading Game '%s'..\n", game->GetName());
        game->Unload();
        loaded_[index] = false;
    }
    return index;
}

bool GameManager::InitGameLevel(const char *level) {
    if (!active_)
        return false;
    active_->InitLevel(level);
    return true;
}

// True needs a game that supports saving, a recorded name and the file itself. A record whose file
// has gone counts as no save, and the record is left in place.
bool GameManager::SaveGameExists() {
    if (!active_ || !active_->SupportsSaveState())
        return false;
    const char *saved = RecordedSaveFile();
    if (!saved)
        return false;
    char path[512];
    snprintf(path, sizeof(path), "user://%s", saved);
    if (KVFS_FileExists(path))
        return true;
    kv->Log(KV_LOG_WARNING,
            "Conflict: Profile claims save state game state exists, but the file doesn't. "
            "Ignoring save state: '%s'\n",
            saved);
    return false;
}

void GameManager::SaveGameState(const char *event) {
    if (!active_)
        return;
    g_ScreenManager.SkipNextFrameTime();
    const char *timeline = TimelineFile();
    // With nothing to store, the older state is deleted so that it cannot be resumed by mistake.
    // The timeline, event and game are still recorded, so LoadGameState can select them again
    // although it then returns false.
    if (!(active_->SupportsSaveState() && active_->HasStateToSave())) {
        DeleteGameState();
        if (g_ActiveProfile && timeline)
            g_ActiveProfile->SetValue("!SAVE_STATE", "timeline", "value", timeline);
        RecordEvent(event, active_);
        g_ProfileManager.SaveProfiles();
        return;
    }
    kv->CreateDirectory(SAVE_FILE_FOLDER);
    char path[512] = "";
    char relative[64];
    // Takes the first free slot and never overwrites a file, so the old state survives until the
    // new one is written. With slot 1 recorded and slot 2 free, the save goes to 2 and 1 is
    // deleted; the next save goes back to 1.
    for (int slot = 1; slot <= SAVE_FILE_LAST_SLOT; slot++) {
        snprintf(relative, sizeof(relative), SAVE_FILE_FORMAT, slot);
        snprintf(path, sizeof(path), "user://%s", relative);
        if (KVFS_FileExists(path))
            continue;
        kv->Print("Saving current game (slot #%d)..\n", slot);
        // A failed save leaves before the profile is touched, so the earlier state stays recorded
        // and on disk.
        if (!active_->SaveState(path))
            return;
        if (g_ActiveProfile && timeline) {
            g_ActiveProfile->SetValue("!SAVE_STATE", "timeline", "value", timeline);
            const char *old = RecordedSaveFile();
            if (old && strstr(path, old)) {
                kv->Log(KV_LOG_ERROR, "Trying to delete the game just saved!");
                if (IsDeveloperMode())
                    kv->Popup(KV_LOG_ERROR, "Trying to delete the game just saved (%s)!", old);
            } else if (old) {
                // Must run before the new name is recorded, since DeleteGameState deletes whatever
                // file the profile names at that moment.
                DeleteGameState();
            }
            RecordEvent(event, active_);
            g_ActiveProfile->SetValue("!TIMELINES", timeline, "savefile", relative);
        }
        g_ProfileManager.SaveProfiles();
        return;
    }
    // Reached only when every slot is occupied; the profile keeps its earlier record.
    kv->Popup(KV_LOG_WARNING, "Unable to save game to any file. Last tried: '%s'.\n", path);
}

bool GameManager::LoadGameState() {
    if (!g_ActiveProfile)
        return false;
    // The timeline comes first because the game and the save file are looked up under its name.
    // Without a recorded one, the timeline already active is used.
    const char *recorded = g_ActiveProfile->GetValue("!SAVE_STATE", "timeline", "value");
    if (recorded)
        g_Timeline.SetActiveTimeline(OwnedString(recorded).Get());
    const char *timeline = TimelineFile();
    const char *game = timeline ? g_ActiveProfile->GetValue("!TIMELINES", timeline, "game") : nullptr;
    if (!game)
        return false;
    SetActiveGame(OwnedString(game).Get());
    const char *saved = RecordedSaveFile();
    // An unknown game name has left active_ null by now. A game saved without a state also ends
    // here, selected but with nothing to load.
    if (!saved || !active_)
        return false;
    char path[256];
    snprintf(path, sizeof(path), "user://%s", saved);
    g_ScreenManager.SkipNextFrameTime();
    return active_->LoadState(path);
}

void GameManager::DeleteGameState() {
    const char *saved = RecordedSaveFile();
    if (!saved)
        return;
    char path[512];
    snprintf(path, sizeof(path), "user://%s", saved);
    // The name is text from the profile, so it must have the form of a saved game's name before a
    // file is deleted by it.
    if (!IsSaveFileName(saved))
        kv->Log(KV_LOG_WARNING,
                "GameManager::DeleteGameState '%s' is no saved game's name; the file stays.\n",
                saved);
    else if (!kv->DeleteFile(path))
        kv->Log(KV_LOG_WARNING, "Deleting save file '%s' failed.\n", saved);
    // The record goes even when the file stayed, so the state is no longer offered. The profile
    // cannot be null here, or no name would have been found above.
    g_ActiveProfile->RemoveAttribute("!TIMELINES", TimelineFile(), "savefile");
}
