// Analytics: events of play sent to the analytics service, each on its own "Analyst" thread.
// One global object, g_Analyst; switched on and off on the frame thread.
#pragma once

class Analyst {
  public:
    // The analytics Lua functions, registered whether analytics is on or not.
    void RegisterLuaFunctions();
    // true.
    bool Enable();
    void Disable();
    // One event of play with one named value.
    void LogEventWithKeyValue(const char *event, const char *key, const char *value);
};

extern Analyst g_Analyst;
