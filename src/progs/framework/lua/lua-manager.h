// The program's one bridge to Lua 5.1: the table of C functions scripts may call (installed as
// globals in every state, whenever the state was made), the live states, running files and strings,
// and calling global Lua functions by name. One global object, g_LuaManager, for the whole run.
// Every call into Lua it makes runs under the scripts' time limit (script-budget.h).
// Threads: the registry and the list of live states are guarded by one lock, so loader threads
// may create and close states while the frame thread registers functions. A state itself belongs
// to one thread at a time: running code, calling functions and setting the owner are for the
// thread that uses the state.
#pragma once

#include <lua.h>

#include <cstddef>

#include "korva-string.h"
#include "lua/script-budget.h"

class UISet;

// The most source one compile takes (a script file, the text of loadstring, what load's reader
// function hands over): a longer one is refused before it is compiled. The compiler looks at the
// scripts' time limit between pieces of the source, but not inside the one step that grows a
// function's table of constants, which takes the longer the more of them Lua's string hash cannot
// tell apart: from a source of this size such a step stays near a fifth of a second, from 4 MiB it
// takes seconds. The game's own scripts are a few KiB each.
const size_t LUA_MOST_SOURCE_BYTES = (size_t)1 << 20;

class LuaManager {
  public:
    // Registers the engine bindings, then creates the main state. True.
    bool Initialize();
    // Closes the main state; states owned by others stay open.
    void Shutdown();

    // A new state with the base (with coroutines), math, string and table libraries and every
    // registered function; null when Lua cannot allocate one, or the scripts' shared memory
    // cannot hold a POOLED one (script-budget.h). Its owner is null.
    lua_State *CreateLuaState(LuaStateMemory memory = LuaStateMemory::OWN_PART);
    void CloseLuaState(lua_State *state);
    // What the states made and not yet closed (the main state and those owned by others) hold
    // together, as their limits count it (LuaStateMemoryUsed: what Lua allocated in them and what
    // was charged to them).
    size_t GetStatesMemory();
    // The state Initialize made; null before it and after Shutdown.
    lua_State *GetMainState();

    // Makes the function a global of that name in every live state and in every state made
    // later. A name registered before keeps its first function.
    void AddLuaFunction(const char *name, lua_CFunction function);
    // Whether the global of that name (read without metamethods) is a Lua or C function.
    bool IsLuaFunction(lua_State *state, const char *name);
    // The registered functions, in registration order: what every state offers scripts. A name
    // stays valid for the run; null outside 0 .. count - 1.
    int GetNumFunctions();
    const char *GetFunctionName(int index);

    // The UI set a state belongs to, or null. Kept in the state's registry, so a coroutine
    // finds the owner of the state it was made in.
    void SetStateOwner(lua_State *state, UISet *owner);
    UISet *GetStateOwner(lua_State *state);

    // A null state runs in the main state. True when the file was read, compiled and ran
    // without error; every failure is a warning popup. A downloaded file (web names, and any
    // name of a file in the cache folder) is never run.
    bool ExecLuaFile(lua_State *state, const char *file_name);
    // False only when the text does not compile (silently); a run error is logged and still
    // counts as true. A null or empty text is true.
    bool ExecLuaString(lua_State *state, const char *text);

    // Call the global function of that name with one result. A null state does nothing and
    // gives 0 (or an empty string); an error is a popup, and the result is then read from
    // Lua's message. The stack is left as it was.
    float CallLuaFunction(lua_State *state, const char *function);
    float CallLuaFunctionS(lua_State *state, const char *function, const char *s1);
    float CallLuaFunctionSS(lua_State *state, const char *function, const char *s1, const char *s2);
    float CallLuaFunctionSSS(lua_State *state, const char *function, const char *s1, const char *s2,
                             const char *s3);
    float CallLuaFunctionSSSN(lua_State *state, const char *function, const char *s1,
                              const char *s2, const char *s3, float n1);
    float CallLuaFunctionN(lua_State *state, const char *function, float n1);
    float CallLuaFunctionNN(lua_State *state, const char *function, float n1, float n2);
    float CallLuaFunctionNNN(lua_State *state, const char *function, float n1, float n2, float n3);
    float CallLuaFunctionNNNN(lua_State *state, const char *function, float n1, float n2, float n3,
                              float n4);
    int CallLuaFunctionI(lua_State *state, const char *function, int i1);
    int CallLuaFunctionII(lua_State *state, const char *function, int i1, int i2);
    float CallLuaFunctionNNSI(lua_State *state, const char *function, float n1, float n2,
                              const char *s1, int i1);
    OwnedString CallLuaFunctionForString(lua_State *state, const char *function, const char *s1);

    // A global read through metamethods; 0 when it is missing or not a number.
    float GetLuaGlobalNumber(lua_State *state, const char *name);
    int GetLuaGlobalInteger(lua_State *state, const char *name);

    // The KV_ family of engine bindings (engine-lua.cpp).
    void RegisterEngineFunctions();
};

extern LuaManager g_LuaManager;
