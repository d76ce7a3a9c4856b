// One score of a leaderboard as the clients and the manager hand it around: a plain record,
// copied by value. Any thread.
#pragma once

#include <cstdint>

struct LeaderboardEntry {
    int32_t rank;
    char player_name[32];
    int32_t points;
    int32_t duration;
    int32_t time_created; // seconds since 1970; only the profile's personal best carries it
    int32_t reserved[2];

    // Rank 0, an empty name and 0 in every number.
    LeaderboardEntry();
    // Rank 0 and time 0. Names of 30 characters or more do not fit the score services' name
    // field and become "Unknown".
    LeaderboardEntry(const char *name, int points, int duration);

    void SetPlayerName(const char *name);
};
