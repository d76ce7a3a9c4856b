// What the game writes into the world map's progress when a level ends, and what it asks of it
// when another profile becomes active or the game is paused: the statistics of the played cell, a
// won cell, the unlock keys, the reloading of the map's progress and the avatar's place. The game
// reaches the map through this interface only. The world map installs itself here; until
// something is installed the game's calls go nowhere. Frame thread.
#pragma once

#include "korva-string.h"

class Profile;

class MapProgress {
  public:
    virtual ~MapProgress() {}
    // Adds the amount to, or sets, the statistic of the cell whose level is played (the
    // avatar's cell for a level of no cell).
    virtual void AddToAvatarCellStat(const char *statistic, int amount) = 0;
    virtual void SetAvatarCellStat(const char *statistic, int value) = 0;
    // The level of that file, a level of a map cell, was won: the map conquers the cell when it
    // next loads its progress. False when the file is no map cell's level.
    virtual bool SetLevelWon(const char *level_file) = 0;
    // Sets the unlock key in the active profile.
    virtual void TriggerUnlock(const char *key) = 0;
    // Reads the current map's progress from the active profile.
    virtual void LoadProgress() = 0;
    // Where the avatar stands on the map its progress belongs to: its district (0 when absent)
    // and its saved cell (each -1 when absent), all read from that one map.
    virtual void GetAvatarPlace(int *district, int *x, int *y) const = 0;
};

// The level set of the world map's own levels: their wins and statistics belong to their cells.
extern const char kMapLevelSet[];
// A value of the level being played ("level", "set", "tags", "effects"), as the game sets it up in
// the active profile; null when it is not there or there is no profile.
const char *GetCurrentLevelValue(const char *node);

// The map the profile is on, as its "worldmap" "current_map" value keeps it; kCampaignMapName
// without a profile or value.
OwnedString GetCurrentMapName(const Profile *profile);
// Records the map the profile is on; nothing without a profile.
void SetCurrentMapName(Profile *profile, const char *map);

// Null uninstalls. Not owned; it must outlive its use.
void SetMapProgress(MapProgress *progress);
// The installed progress; null when none is.
MapProgress *GetMapProgress();
