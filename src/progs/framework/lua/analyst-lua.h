// The analytics Lua functions; none returns a value, and all do nothing while analytics is off.
// Registered at the late start-up, whether analytics is on or not; called on the thread that runs
// the script.
#pragma once

struct lua_State;

// (name); a nil name logs nothing.
int Analyst_LogEvent(lua_State *L);
// (level, time); the time is a number truncated toward zero, anything else 0.
int Analyst_LogEventLevelTime(lua_State *L);
// (name, key, value); a nil key or value is empty.
int Analyst_LogEventWithKeyValue(lua_State *L);

// Analyst_LogEvent, Analyst_LogEventLevelTime and Analyst_LogEventWithKeyValue.
void RegisterAnalystLuaFunctions();
