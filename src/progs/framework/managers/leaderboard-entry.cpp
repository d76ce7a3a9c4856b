/*
 * Fills score records; the named constructor zeroes everything first, then applies the same name
 * rule as a later rename.
 */
#include "managers/leaderboard-entry.h"

#include <cstring>

#include "korva-string.h"

LeaderboardEntry::LeaderboardEntry()
    : rank(0), player_name{}, points(0), duration(0), time_created(0), reserved{0, 0} {}

LeaderboardEntry::LeaderboardEntry(const char *name, int points_, int duration_)
    : LeaderboardEntry() {
    points = points_;
    duration = duration_;
    SetPlayerName(name);
}

void LeaderboardEntry::SetPlayerName(const char *name) {
    if (!name)
        name = "";
    // 29 characters still pass; 30 are replaced whole, not cut.
    if (strlen(name) >= 30)
        name = "Unknown";
    KV_StrCopy(player_name, name);
}
