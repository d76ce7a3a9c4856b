// The developer's timing search: the current level replayed over and over with programmed
// release times, one attempt per combination, counting the combinations that clear it.
#include <cmath>
#include <cstring>

#include "game/game-baron-tumble.h"
#include "screens/screen-manager.h"

namespace {

const float kLineHeight = 40.0f;
const float kFirstLine = 50.0f;
const float kLeft = 10.0f;
// An attempt is decided once the world has stayed at rest this long: a piece released at a
// turning point of the swing starts at rest and would otherwise decide it before it falls.
const float kRestDelay = 0.25f;

} // namespace

void GameBaronTumble::StartTimingSearch() {
    timingSearch = true;
    RestartTimingSearch();
}

void GameBaronTumble::ReplayBestTimingSearch() {
    RestartTimingSearch();
    NextTimingSearchAttempt();
    // The last winning combination is replayed only when it fits this level's pieces: none
    // before a win, and another count after a change of level.
    if (searchBestTimes.Count() == searchTimes.Count())
        searchTimes = searchBestTimes;
}

void GameBaronTumble::RestartTimingSearch() {
    searchStepMs = 20;
    searchLimitMs = 3141;
    searchThrowIndex = 0;
    searchWins = 0;
    searchLosses = 0;
    char file[kLevelFileSize];
    strcpy(file, levelFile);
    InitLevel(file);
    // One programmed time per piece of the level as it is set up now (extra rocks won in the
    // level played before do not count).
    searchTimes.Clear();
    for (int i = 0; i < ammo.Total(); i++)
        searchTimes.Add(0);
}

bool GameBaronTumble::IsTimingSearchExhausted() const {
    for (int i = 0; i < searchTimes.Count(); i++) {
        if (searchTimes[i] < searchLimitMs)
            return false;
    }
    return true;
}

void GameBaronTumble::NextTimingSearchAttempt() {
    searchThrowIndex = 0;
    if (IsTimingSearchExhausted()) {
        kv->Print("Iteration complete. AI won %d, lost %d\n", searchWins, searchLosses);
        RestartTimingSearch();
        return;
    }
    // An odometer whose first entry is the lowest digit.
    for (int i = 0; i < searchTimes.Count(); i++) {
        searchTimes[i] += searchStepMs;
        if (searchTimes[i] <= searchLimitMs + searchStepMs)
            break;
        searchTimes[i] = 0;
    }
    char file[kLevelFileSize];
    strcpy(file, levelFile);
    InitLevel(file);
}

void GameBaronTumble::ThrowAtProgrammedTime() {
    if (state != BARON_SWING || ammo.Left() <= 0)
        return;
    // A throw past the programmed ones (the level gained a piece) goes at 0 ms.
    swingTimeMs = searchThrowIndex >= 0 && searchThrowIndex < searchTimes.Count()
                      ? searchTimes[searchThrowIndex]
                      : 0;
    previousSwingAngle = SwingAngleAt(swingSpeed, swingTimeMs - searchStepMs);
    swingAngle = SwingAngleAt(swingSpeed, swingTimeMs);
    swingDirection = KV_Sign(swingAngle - previousSwingAngle);
    UpdateTongueTip();
    int throws_before = ammo.Throws();
    Throw();
    // A throw held back (the tutorial's quiet start) keeps its programmed time for later.
    if (ammo.Throws() != throws_before)
        searchThrowIndex += 1;
}

void GameBaronTumble::DecideTimingSearchAttempt(float dt) {
    // A level that cannot be played has nothing to search.
    if (!levelRunning || unplayable || world.GetWorld() == nullptr)
        return;
    if ((!cleared && ammo.Left() != 0) || !IsLevelAtRest()) {
        endTimer = 0.0f;
        return;
    }
    endTimer += dt;
    if (endTimer < kRestDelay)
        return;
    if (cleared) {
        searchWins += 1;
        searchBestTimes = searchTimes;
    } else {
        searchLosses += 1;
    }
    NextTimingSearchAttempt();
}

void GameBaronTumble::DrawTimingSearch() {
    KvFont *font = g_ScreenManager.GetDefaultFont();
    int count = searchTimes.Count();
    for (int i = 0; i < count; i++)
        kv->DrawText(font, kLeft, kFirstLine + kLineHeight * (float)i, "throw #%d: %d", i + 1,
                     searchTimes[i]);
    kv->DrawText(font, kLeft, kFirstLine + kLineHeight * (float)count, "throw index: %d",
                 searchThrowIndex);
    int ratio = searchLosses < 1 ? 0 : searchWins * 100 / searchLosses;
    kv->DrawText(font, kLeft, kFirstLine + kLineHeight * (float)(count + 1),
                 "won: %d   lost: %d  (ratio %d)", searchWins, searchLosses, ratio);
}
