// The timeline that leads the player from screen to screen through the events of a timeline
// file. One global object, g_Timeline; frame thread.
#pragma once

// Transition types of timeline events.
enum TimelineTransitionType {
    TIMELINE_TRANSITION_FADE_BLACK = 0,
    TIMELINE_TRANSITION_DYNAMIC = 1,
    TIMELINE_TRANSITION_SMART = 2,
    TIMELINE_TRANSITION_DEFAULT = 3,
};

class Timeline {
  public:
    bool SetActiveTimeline(const char *file);
    void SetDefaultTransition(int type);
    // Forgets the active timeline.
    void Reset();
    void RegisterLuaFunctions();
};

extern Timeline g_Timeline;
