// The timeline that leads the player from screen to screen through the events of a timeline
// file: starting an event hands its screens to the transition screen, ending one starts the event
// that follows it. The event to resume at is kept in the player's profile through the game
// manager. One global object, g_Timeline; frame thread.
#pragma once

#include <cstdint>

class DataManArray;
class DataManDatabase;
class DataManNode;
class OwnedString;
class Screen;

// Transition types of timeline events.
enum TimelineTransitionType {
    TIMELINE_TRANSITION_FADE_BLACK = 0,
    TIMELINE_TRANSITION_DYNAMIC = 1,
    TIMELINE_TRANSITION_SMART = 2,
    TIMELINE_TRANSITION_DEFAULT = 3,
};

// What the timeline browser shows of an event.
struct TimelineEventInfo {
    char type[64];
    char game[64];
    char screens[256];
};

class Timeline {
  public:
    Timeline();
    Timeline(const Timeline &) = delete;
    Timeline &operator=(const Timeline &) = delete;

    // Loads the file (once) and records it in the active profile. In developer mode the file is
    // checked for missing screen lists, UI files bound to events and duplicate ids.
    bool SetActiveTimeline(const char *file);
    // The same, but the profile's record stays: it names the timeline of the event saved to
    // resume at, which the start-up's first timeline must not replace before it is resumed.
    bool SetStartTimeline(const char *file);
    // The file name of the active timeline; null when none.
    const char *GetActiveTimeline() const;
    // Hands the event's screens to the transition screen and pushes it; a null id is the first
    // event. The event becomes current only when the transition delivers it.
    bool StartEvent(const char *id, bool restore, int type, bool save);
    // Starts the event after the current one; nothing while a transition runs.
    bool EndEvent();
    // The event after id (wrapping to the first), a JUMP followed one level; null for an
    // unknown id.
    const char *GetNextEventId(const char *id) const;
    void SaveAtNextEvent();
    void RestartEvent();
    void ResumeSavedEvent();
    bool SavedEventExists() const;
    Screen *GetKeyScreenForEvent(const char *id) const;
    // Makes the event current, sends its parm_ values to the key screen, activates its game and
    // restores or records the saved state as the start asked. Called by the transition screen.
    bool SendEventParametersToKeyScreen(const char *id);
    // A plain screen switch through the transition screen: no event, no prefixes, no queries.
    void PushScreens(const char *list);
    void JumpToEvent(const char *id);
    bool GetEventInfo(const char *id, TimelineEventInfo *out) const;
    void SetDefaultTransition(int type);
    int GetDefaultTransition() const { return default_transition_; }
    static int GetTransitionTypeFromString(const char *text);
    // Forgets the active timeline and the current event (its text belongs to the database).
    void Reset();
    void RegisterLuaFunctions();

    const char *GetCurrentEvent() const { return current_event_; }
    DataManNode *GetEvent(const char *id) const;
    // The flags the transition reads when it delivers the event.
    bool GetRestoreOnArrival() const { return restore_on_arrival_; }
    bool GetSaveOnArrival() const { return save_on_arrival_; }
    void SetSaveOnArrival(bool save) { save_on_arrival_ = save; }

  private:
    bool IsActive(const char *file) const;
    // Loads the file and makes it active, without recording it.
    bool Activate(const char *file);
    void CheckFile(const char *file) const;
    // A screen item without its '!' and '&' prefixes, a profile query answered.
    static OwnedString ResolveScreenItem(const char *item, bool strip_prefixes);
    void StartTransition();
    // Makes the timeline recorded in the active profile active and reads its recorded event.
    bool RecordedEvent(OwnedString *event);

    DataManDatabase *database_;
    DataManArray *events_;
    const char *current_event_; // owned by the database
    bool restore_on_arrival_;
    bool save_on_arrival_;
    int default_transition_;
    int32_t event_delivered_ms_; // kv->GetTime when the current event was delivered
};

extern Timeline g_Timeline;
