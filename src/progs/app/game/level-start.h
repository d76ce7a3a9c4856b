// Starting a level, and where the player goes from it: the one way every screen that offers a
// level starts one (the map's cells and its cell editor, the level sets, the hall of diamonds,
// the world previews, the talk screen's secrets). The level's values go to the game and the
// active profile, the screen drawn behind it to the profile, and the level event of the level's
// timeline starts. The timeline also says where the level's end returns: its return event, which
// the end screens' Continue starts and which the next start of the game resumes at as soon as the
// level is decided, so that a level won or lost and left on its end screen is not played again.
// Frame thread.
#pragma once

// The event of every level timeline that plays the current level, and the level its "level"
// attribute hands the game: the one the active profile's "current_level" names.
extern const char kLevelEvent[];
extern const char kCurrentLevelMarker[];

// A timeline that plays levels: its file, and the event the level's end returns to.
struct LevelTimeline {
    const char *file;
    const char *return_event;
};

// The map's own levels (the game's timeline), back to the map.
extern const LevelTimeline kMapLevels;
// A level set's levels, back to the set's screen over the map.
extern const LevelTimeline kLevelSetLevels;
// Conquered levels of the map played again from the hall of diamonds, back to the hall.
extern const LevelTimeline kReplayLevels;
// Single levels away from the map (the world previews, the talk screen's secrets), back to the
// map.
extern const LevelTimeline kSingleLevels;

// A level to start. Null values are left out (a null set, tags or effects is removed from the
// profile's "current_level").
struct LevelStartRequest {
    const char *level = nullptr;   // the level file ("map-1/cell-1-2.xml")
    const char *set = nullptr;     // "Main" for the map's cells, else the set its results go to
    const char *tags = nullptr;    // "EXTRA_LEVEL_SET", "LAST_LEVEL_OF_DISTRICT" ...
    const char *effects = nullptr; // the level modifiers, comma-separated
    // The screen drawn behind the level ("Terrain_green"), kept as the profile's world_map
    // background; null keeps the one kept.
    const char *background = nullptr;
    // Where the level plays and where its end returns.
    const LevelTimeline *timeline = &kMapLevels;
};

// Hands the level to the game and starts it through its timeline (a black fade). False, with a
// log line, when the timeline cannot be made active or the event not started.
bool StartLevel(const LevelStartRequest &request);

// The level timeline that is active; the map's while none of them is.
const LevelTimeline &GetActiveLevelTimeline();

// Keeps where the next start of the game resumes: the level's event while the level runs, its
// return event once the level is decided (or left). Saves the profiles.
void KeepLevelResumePoint(bool level_decided);

// The end screens' Continue and the pause menu's Map: back to where the level was started from,
// which is where the next start resumes from now on.
bool LeaveLevel();
// The end screens' Retry and the pause menu's Restart: the current level set up again from its
// start, resumed there at the next start while it runs.
void RetryLevel();
