// Analytics: events of play (a name with ordered key/value pairs) go to the console, to the
// platform ("LogEvent"), to a per-profile play log under user://logs and, each on its own
// "Analyst" thread, to the analytics service as one HTTP GET. One global object, g_Analyst.
// Threads: events are logged on the caller's thread (the frame thread); the sending threads take
// the named mutex "ANALYST_THREAD" for their whole request, so one request is in flight at a
// time. They read only their own job, which the caller fills.
#pragma once

#include <string>

#include "korva-string.h"
#include "korva-types.h"

// The event query holds at most this many characters.
const int ANALYST_QUERY_LIMIT = 2047;
// A play-log line holds at most this many characters before its line feed.
const int ANALYST_PLAYLOG_LINE_LIMIT = 1022;

// One parameter of an event.
struct KeyValuePair {
    KeyValuePair() = default;
    KeyValuePair(const char *k, const char *v) : key(k), value(v) {}
    OwnedString key;
    OwnedString value;
};

typedef DynArray<KeyValuePair> AnalystPairs;

class Analyst {
  public:
    // true.
    bool Enable();
    void Disable();
    bool IsEnabled() const { return enabled_; }

    // Nothing while disabled or in automatic testing (AUTO_TESTING_MODE); a null name logs
    // nothing.
    void LogEvent(const char *name, const AnalystPairs &pairs);
    void LogEventWithoutValues(const char *name);
    void LogEventWithKeyValue(const char *name, const char *key, const char *value);
    // "LEVELTIME" with ("level", level) and ("time", time).
    void LogEventLevelTime(const char *level, int time);

    // "name,key,value,...": written as it is (the play log is the player's own file).
    static OwnedString MakeCsvLine(const char *name, const AnalystPairs &pairs);
    // "event_id=name&k[key]=value..." with the name, keys and values percent-encoded, cut at
    // ANALYST_QUERY_LIMIT characters.
    static OwnedString MakeEventQuery(const char *name, const AnalystPairs &pairs);
    // With ANALYST_LOCAL_STORE and an active profile: appends the line to
    // user://logs/playlog-<profile name>.csv (the name made safe for a file name).
    void AppendToLocalStore(const char *line);

    // The whole request: the service's address, app_id (with "_devmode" or "_beta"), version,
    // platform, the active profile's random id and the event query.
    static std::string MakeRequestUrl(const char *base, const char *name,
                                      const AnalystPairs &pairs);

  private:
    static void LiveLoggerThread(void *job);

    bool enabled_ = false;
    bool missing_url_logged_ = false;
};

extern Analyst g_Analyst;
