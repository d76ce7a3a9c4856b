// The map switch screen "MapSwitch": carries the player from one world map to another. A location
// of the map tells it the target ("next_map_id") and switches the stack to it; once it is fully
// shown it makes the target the current map, which restarts the world map through the timeline;
// when it leaves it dresses the title character for the new map. Its UI is "ui/map-switch.lua".
// One global object. Frame thread (Load also on the screen loader thread).
#pragma once

#include "korva-string.h"
#include "screens/screen.h"

class ScreenMapSwitch : public Screen {
  public:
    ScreenMapSwitch();

    bool Load() override;
    // The switch happens once per visit, after the enter's fade.
    void OnEnter() override;
    void Update(float dt) override;
    // The pumpkin head and stem on the Halloween map or in its season, else the plain head and the
    // crown.
    void OnLeave() override;
    // "next_map_id" names the target; a later one replaces it (once switched, the visit does
    // not switch again).
    bool OnScreenMessage(Screen *sender, const char *message, const char *value) override;

  private:
    friend struct ScreenMapSwitchTestAccess;

    bool switched_;
    OwnedString next_map_id_;
};

extern ScreenMapSwitch g_ScreenMapSwitch;
