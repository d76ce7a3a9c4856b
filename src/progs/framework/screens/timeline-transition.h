// What the timeline hands the transition screen "TimelineTransition" for the next switch: the
// event, the target screens with their re-enter flags, the type, duration and delay of the fade.
// The screen itself (its phases and drawing) is not built yet. One global object,
// g_TimelineTransition; frame thread.
#pragma once

#include "korva-string.h"
#include "korva-types.h"

class Screen;

class TimelineTransition {
  public:
    struct Target {
        Screen *screen;
        bool reenter; // a target already stacked leaves and enters anew
    };

    TimelineTransition();

    // Null: a plain screen switch, no parameters delivered.
    void SetEventId(const char *id);
    const char *GetEventId() const { return event_id.Get(); }
    void ClearTargetScreens();
    // A null screen is reported and skipped.
    void AddTargetScreen(Screen *screen, bool reenter);
    void SetTransitionType(int type) { transition_type = type; }
    void SetTransitionDuration(float seconds) { transition_duration = seconds; }
    void SetTransitionDelay(float seconds) { transition_delay = seconds; }

    int GetTargetCount() const { return targets.Count(); }
    const Target &GetTarget(int index) const { return targets[index]; }
    int GetTransitionType() const { return transition_type; }
    float GetTransitionDuration() const { return transition_duration; }
    float GetTransitionDelay() const { return transition_delay; }

  private:
    OwnedString event_id;
    DynArray<Target> targets;
    int transition_type;
    float transition_duration;
    float transition_delay;
};

extern TimelineTransition g_TimelineTransition;
