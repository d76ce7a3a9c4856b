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
    search_.on = true;
    RestartTimingSearch();
}

void GameBaronTumble::ReplayBestTimingSearch() {
    RestartTimingSearch();
    NextTimingSearchAttempt();
    // The last winning combination is replayed only when it fits this level's pieces: none
    // before a win, and another count after a change of level.
    if (search_.best_times.Count() == search_.times.Count())
        search_.times = search_.best_times;
}

void GameBaronTumble::RestartTimingSearch() {
    search_.step_ms = 20;
    search_.limit_ms = 3141;
    search_.throw_index = 0;
    search_.wins = 0;
    search_.losses = 0;
    char file[kLevelFileSize];
    strcpy(file, level_.file);
    InitLevel(file);
    // One programmed time per piece of the level as it is set up now (extra rocks won in the
    // level played before do not count).
    search_.times.Clear();
    for (int i = 0; i < ammo_.Total(); i++)
        search_.times.Add(0);
}

bool GameBaronTumble::IsTimingSearchExhausted() const {
    for (int i = 0; i < search_.times.Count(); i++) {
        if (search_.times[i] < search_.limit_ms)
            return false;
    }
    return true;
}

void GameBaronTumble::NextTimingSearchAttempt() {
    search_.throw_index = 0;
    if (IsTimingSearchExhausted()) {
        kv->Print("Iteration complete. AI won %d, lost %d\n", search_.wins, search_.losses);
        RestartTimingSearch();
        return;
    }
    // An odometer whose first entry is the lowest digit.
    for (int i = 0; i < search_.times.Count(); i++) {
        search_.times[i] += search_.step_ms;
        if (search_.times[i] <= search_.limit_ms + search_.step_ms)
            break;
        search_.times[i] = 0;
    }
    char file[kLevelFileSize];
    strcpy(file, level_.file);
    InitLevel(file);
}

void GameBaronTumble::ThrowAtProgrammedTime() {
    if (swing_.state != BARON_SWING || ammo_.Left() <= 0)
        return;
    // A throw past the programmed ones (the level gained a piece) goes at 0 ms.
    swing_.time_ms = search_.throw_index >= 0 && search_.throw_index < search_.times.Count()
                      ? search_.times[search_.throw_index]
                      : 0;
    swing_.previous_angle = SwingAngleAt(swing_.speed, swing_.time_ms - search_.step_ms);
    swing_.angle = SwingAngleAt(swing_.speed, swing_.time_ms);
    swing_.direction = KV_Sign(swing_.angle - swing_.previous_angle);
    UpdateTongueTip();
    int throws_before = ammo_.Throws();
    Throw();
    // A throw held back (the tutorial's quiet start) keeps its programmed time for later.
    if (ammo_.Throws() != throws_before)
        search_.throw_index += 1;
}

void GameBaronTumble::DecideTimingSearchAttempt(float dt) {
    // A level that cannot be played has nothing to search.
    if (!level_.running || level_.unplayable || world_.GetWorld() == nullptr)
        return;
    if ((!level_.cleared && ammo_.Left() != 0) || !IsLevelAtRest()) {
        level_.end_timer = 0.0f;
        return;
    }
    level_.end_timer += dt;
    if (level_.end_timer < kRestDelay)
        return;
    if (level_.cleared) {
        search_.wins += 1;
        search_.best_times = search_.times;
    } else {
        search_.losses += 1;
    }
    NextTimingSearchAttempt();
}

void GameBaronTumble::DrawTimingSearch() {
    KvFont *font = g_ScreenManager.GetDefaultFont();
    int count = search_.times.Count();
    for (int i = 0; i < count; i++)
        kv->DrawText(font, kLeft, kFirstLine + kLineHeight * (float)i, "throw #%d: %d", i + 1,
                     search_.times[i]);
    kv->DrawText(font, kLeft, kFirstLine + kLineHeight * (float)count, "throw index: %d",
                 search_.throw_index);
    int ratio = search_.losses < 1 ? 0 : search_.wins * 100 / search_.losses;
    kv->DrawText(font, kLeft, kFirstLine + kLineHeight * (float)(count + 1),
                 "won: %d   lost: %d  (ratio %d)", search_.wins, search_.losses, ratio);
}
