// The program's one bridge to Lua 5.1: the table of C functions every script may call, the Lua
// states and the running of scripts. One global object, g_LuaManager, for the whole run. It is
// started on the thread that pre-initialises the core and used from the frame thread afterwards.
#pragma once

#include <lua.h>

class LuaManager {
  public:
    // Registers the engine and general bindings and creates the main state; true.
    bool Initialize();
    // Closes the main state.
    void Shutdown();
    // The function becomes a global of that name in every state, existing or made later.
    void AddLuaFunction(const char *name, lua_CFunction function);
};

extern LuaManager g_LuaManager;
