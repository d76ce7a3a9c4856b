// The developer's timeline browser, the screen "Timeline": every event of the active timeline
// file in a list, the game and screens of the selected one, and a Play button that jumps the
// flow to it. One global screen, g_ScreenTimeline; frame thread.
#pragma once

#include "screens/screen.h"

class DataManArray;

class ScreenTimeline : public Screen {
  public:
    static constexpr const char *kUIFile = "ui/fw/timeline.lua";

    ScreenTimeline();

    bool Load() override;
    void Draw(float dt) override;
    // Shows the selected event's game and screens.
    void Update(float dt) override;
    // Lists the events; without an active timeline the list keeps what it showed.
    void OnEnter() override;
    void OnLeave() override {}
    // Play starts the selected event afresh: the saved game goes first.
    bool OnCompClicked(UIComp *comp, int code) override;

    // The active timeline's events, read at each enter; null before one was read.
    const DataManArray *GetEvents() const { return events_; }

  private:
    DataManArray *events_;
};

extern ScreenTimeline g_ScreenTimeline;
