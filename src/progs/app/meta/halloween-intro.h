// The Halloween season's introduction, which the world map (before a switch to the seasonal map)
// and the loading screen start instead of their own next step. Frame thread.
#pragma once

// In the Halloween season, for a player who finished the intro tutorial and has not yet
// acknowledged the season's intro ("season_intro"/"Halloween"), starts the timeline event
// "TrickOrTreat" (not saved, fade to black, kept). True when the event started.
bool StartHalloweenIntro();
