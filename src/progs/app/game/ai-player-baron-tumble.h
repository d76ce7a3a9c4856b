// The game's automatic test player: while automatic testing runs and the game screen is on top,
// it clicks random points of the screen at random intervals, so the ammunition leaves the tongue
// at random moments of the swing (a click on a button presses the button). One global object,
// g_AIPlayerBaronTumble, registered with the automatic player's manager when it is made.
// Frame thread only.
#pragma once

#include "screens/ai-player.h"

class AIPlayerBaronTumble : public AIPlayer {
  public:
    // Seconds before the first click.
    static constexpr float kFirstClickDelay = 4.0f;
    // Later clicks come this many seconds apart, at random.
    static constexpr float kMinClickGap = 0.1f;
    static constexpr float kMaxClickGap = 4.0f;

    // Registers itself with g_AIPlayerManager.
    AIPlayerBaronTumble();

    const char *GetName() override { return "BaronTumbleAI"; }
    // The game screen "GameBaronTumble" is on top.
    bool IsInGame() override;
    // The episode selection "EpisodeSelect" is on top.
    bool IsOnCustomScreen() override;
    // Menus are clicked through the navigation table alone.
    const char *GetPreferredComponent(Screen *screen) override;
    // The base's periodic game click is never wanted: this player clicks on its own timer.
    Vector2 GetGameClickPoint(bool &valid) override;
    // Counts the click timer down and clicks when it runs out; true (the base's timer restarts).
    bool UpdateGame(float dt) override;

  private:
    friend struct AIPlayerBaronTumbleTestAccess;

    float click_timer_; // seconds until the next click; runs only while UpdateGame is called
};

extern AIPlayerBaronTumble g_AIPlayerBaronTumble;
