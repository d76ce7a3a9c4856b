#include "lua/lua-manager.h"

#include <lauxlib.h>
#include <lualib.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <strings.h>

#include "file-system.h"
#include "file.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-types.h"
#include "lua/binding-helpers.h"
#include "lua/bounded-library.h"
#include "lua/bounded-strings.h"
#include "lua/lua-text.h"
#include "lua/script-budget.h"
#include "script-keep.h"
#include "threads.h"
#include "upload-queue.h"

namespace {

struct LuaFunctionEntry {
    char *name; // heap copy, kept for the whole run
    lua_CFunction function;
};

// Never destroyed: loader threads may still create or close states while the process ends.
struct LuaRegistry {
    std::mutex lock;
    lua_State *main_state = nullptr;
    DynArray<LuaFunctionEntry> functions;
    DynArray<lua_State *> states;
};

LuaRegistry &Registry() {
    static LuaRegistry *registry = new LuaRegistry();
    return *registry;
}

// Its address is the registry key of a state's owner.
const char kOwnerKey = 0;

const char kBinaryRefused[] = "binary chunks are not accepted";

const char *ErrorText(lua_State *state, int index) {
    const char *text = lua_tostring(state, index);
    return text != nullptr ? text : "(error object is not a string)";
}

bool IsBinaryChunk(const char *data, size_t length) {
    return length > 0 && data[0] == LUA_SIGNATURE[0];
}

// A downloaded file must never run as code. Web names are refused before they are opened (opening
// one downloads it); every other name is judged by where the opened file lies
// (KVFS_IsInCacheFolder).
bool IsDownloadedName(const char *name) {
    return strncasecmp(name, "http://", 7) == 0 || strncasecmp(name, "cache://", 8) == 0;
}

// Popups reach the developer only: a script that was refused says so in the log in every mode (in
// developer mode the popup's own line is that line).
void ReportRefusedScript(const char *format, ...) KV_PRINTF_FORMAT(1, 2);
void ReportRefusedScript(const char *format, ...) {
    va_list args;
    va_start(args, format);
    char small[1024];
    va_list again;
    va_copy(again, args);
    int length = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length >= (int)sizeof small) {
        text.resize((size_t)length + 1);
        vsnprintf(&text[0], text.size(), format, again);
        text.resize((size_t)length);
    } else {
        text = length > 0 ? small : "";
    }
    va_end(again);
    kv->Popup(KV_LOG_WARNING, "%s", text.c_str());
    if (!KVI_InDeveloperMode())
        kv->Log(KV_LOG_WARNING, "%s", text.c_str());
}

void RefuseDownloaded(const char *name) {
    ReportRefusedScript(
        "WARNING: ExecLuaFile: '%s' is a downloaded file; it is not run as a script.\n", name);
}

// How much source the compiler is handed at a time; it looks at the running call's budget before
// each piece. Lua interns every literal and name as it reads it, comparing it with each string of
// the same hash the state holds, and literals can be made to share a hash: then one costs about a
// millisecond against 200,000 such strings, a few against as many as a state's memory holds. 128
// bytes hold few enough literals to keep the time between two looks far below a second, and the
// looks add some 5 per cent to the compile of an ordinary script.
const size_t kCompilePieceBytes = 128;

// A script's source on its way to the compiler: a text given whole, or what load's reader function
// (at stack index 1) hands over, each of its pieces kept at index 3 while the compiler reads it.
struct SourceReader {
    const char *rest = nullptr;
    size_t rest_length = 0;
    size_t handed = 0; // what the compiler was given so far
    bool from_function = false;
    bool first = true;
    bool refused = false;
    // What an ending names when no script function runs on the state (a file the game runs).
    const char *script = nullptr;
};

// Another piece from load's reader function; an empty one (or nil) ends the source.
void FetchPiece(lua_State *state, SourceReader *reader) {
    lua_pushvalue(state, 1);
    lua_call(state, 0, 1);
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    if (!lua_isstring(state, -1))
        luaL_error(state, "reader function must return a string");
    lua_replace(state, 3);
    reader->rest = lua_tolstring(state, 3, &reader->rest_length);
}

// The compiler's reader: it runs inside the compile, which lua_load protects, so an ending raised
// here ends the compile with the ending's message (and the call's wrappers raise it again).
// Lua decides between text and bytecode on the first byte, and an empty piece ends the chunk, so
// only the first piece needs looking at.
const char *ReadSource(lua_State *state, void *data, size_t *size) {
    SourceReader *reader = static_cast<SourceReader *>(data);
    *size = 0;
    luaL_checkstack(state, 2, "too many nested functions");
    LuaCheckScriptBudget(state, reader->script);
    if (reader->rest_length == 0 && reader->from_function)
        FetchPiece(state, reader);
    if (reader->rest_length == 0)
        return nullptr;
    if (reader->first) {
        reader->first = false;
        if (IsBinaryChunk(reader->rest, reader->rest_length)) {
            reader->refused = true;
            return nullptr;
        }
    }
    const char *piece = reader->rest;
    *size = std::min(reader->rest_length, kCompilePieceBytes);
    if (reader->handed + *size > LUA_MOST_SOURCE_BYTES)
        luaL_error(state, "the source is longer than %d bytes and is not compiled",
                   (int)LUA_MOST_SOURCE_BYTES);
    reader->handed += *size;
    reader->rest += *size;
    reader->rest_length -= *size;
    return piece;
}

// Compiles a script's source: the text, or with a null text what the reader function at stack
// index 1 hands over (index 3 must exist). Pushes the chunk, or the message; lua_load's status,
// LUA_ERRSYNTAX for a precompiled chunk. Every compile a script causes goes through here, so that
// it looks at the limits as it goes: the compiler runs inside C, where the count hook does not.
int CompileSource(lua_State *state, const char *text, size_t length, const char *chunk_name,
                  const char *script) {
    SourceReader reader;
    reader.rest = text;
    reader.rest_length = text != nullptr ? length : 0;
    reader.from_function = text == nullptr;
    reader.script = script;
    int status = lua_load(state, ReadSource, &reader, chunk_name);
    if (!reader.refused)
        return status;
    if (status == 0)
        lua_pop(state, 1);
    lua_pushstring(state, kBinaryRefused);
    return LUA_ERRSYNTAX;
}

enum class ChunkResult { RAN, NOT_COMPILED, FAILED };

// Compiles the text and runs it as one call into Lua; Lua's message is on top when it did not
// compile or failed. The compiling counts against the state's memory and time too: a huge text
// is the script's own doing.
ChunkResult CompileAndRun(lua_State *state, const char *text, size_t length,
                          const char *chunk_name, const char *script) {
    LuaScriptCall call(state);
    int status = CompileSource(state, text, length, chunk_name, script);
    if (status != 0) {
        call.NameMemoryError(status, script);
        return ChunkResult::NOT_COMPILED;
    }
    status = lua_pcall(state, 0, LUA_MULTRET, 0);
    call.NameMemoryError(status, script);
    return status == 0 ? ChunkResult::RAN : ChunkResult::FAILED;
}

// Where the global function of that name was written (its chunk), for messages; the name itself
// when it is no Lua function. Read without metamethods: no script runs here.
std::string FunctionSource(lua_State *state, const char *function) {
    std::string source = function != nullptr ? function : "?";
    if (function == nullptr || !lua_checkstack(state, 2))
        return source;
    lua_pushstring(state, function);
    lua_rawget(state, LUA_GLOBALSINDEX);
    lua_Debug info;
    if (lua_isfunction(state, -1) && !lua_iscfunction(state, -1) &&
        lua_getinfo(state, ">S", &info))
        source = info.short_src;
    else
        lua_pop(state, 1);
    return source;
}

// What load and loadstring give: the chunk, or nil and the message.
int LoadResults(lua_State *state, int status) {
    if (status == 0)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

// loadstring (text [, chunk name]) that refuses precompiled chunks: string.dump would otherwise
// hand scripts bytecode, which Lua 5.1 runs unchecked.
int LoadStringChecked(lua_State *state) {
    size_t length = 0;
    const char *text = luaL_checklstring(state, 1, &length);
    const char *chunk_name = luaL_optstring(state, 2, text);
    return LoadResults(state, CompileSource(state, text, length, chunk_name, nullptr));
}

// load (reader function [, chunk name]), refusing precompiled chunks like LoadStringChecked.
int LoadChecked(lua_State *state) {
    const char *chunk_name = luaL_optstring(state, 2, "=(load)");
    luaL_checktype(state, 1, LUA_TFUNCTION);
    lua_settop(state, 3);
    return LoadResults(state, CompileSource(state, nullptr, 0, chunk_name, nullptr));
}

// Runs protected (lua_cpcall), so a state that runs out of memory while being set up is
// closed instead of taking the process down.
int OpenLibraries(lua_State *state) {
    static const luaL_Reg libraries[] = {
        {"", luaopen_base},
        {LUA_MATHLIBNAME, luaopen_math},
        {LUA_STRLIBNAME, luaopen_string},
        {LUA_TABLIBNAME, luaopen_table},
    };
    for (const luaL_Reg &library : libraries) {
        lua_pushcfunction(state, library.func);
        lua_pushstring(state, library.name);
        lua_call(state, 1, 0);
    }
    // The string library's searches and repetitions run inside C, where the time limit's hook
    // does not reach: these versions look at the limit as they go.
    LuaInstallBoundedStringFunctions(state);
    // Scripts reach files only through the engine's file system: these two read host files.
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, "dofile");
    lua_pushnil(state);
    lua_setfield(state, LUA_GLOBALSINDEX, "loadfile");
    lua_pushcfunction(state, LoadStringChecked);
    lua_setfield(state, LUA_GLOBALSINDEX, "loadstring");
    lua_pushcfunction(state, LoadChecked);
    lua_setfield(state, LUA_GLOBALSINDEX, "load");
    // The other library functions that could outlive the limits: xpcall's handler, table.sort,
    // and every call that may run long inside C.
    LuaInstallBoundedLibrary(state);
    LuaInstallTimeLimit(state);
    return 0;
}

// Raw sets: a script that guards its globals with a metatable runs no code from here, which
// matters because these run under the registry lock. A binding looks at the scripts' time limit
// when it returns, as the library functions do: a loop of slow bindings ends within one call of
// the limit. And it runs in a scope of what the game keeps for scripts under its own name, so that
// whatever store it reaches bounds what it is given.
void InstallFunction(lua_State *state, const LuaFunctionEntry &entry) {
    lua_pushstring(state, entry.name);
    LuaPushBindingFunction(state, entry.function, entry.name);
    lua_rawset(state, LUA_GLOBALSINDEX);
}

int InstallAllFunctions(lua_State *state) {
    const LuaRegistry &registry = Registry();
    for (int i = 0; i < registry.functions.Count(); i++)
        InstallFunction(state, registry.functions[i]);
    return 0;
}

int InstallOneFunction(lua_State *state) {
    InstallFunction(state, *static_cast<const LuaFunctionEntry *>(lua_touserdata(state, 1)));
    return 0;
}

lua_State *OrMainState(lua_State *state) {
    return state != nullptr ? state : g_LuaManager.GetMainState();
}

// The global is read inside the protected call: a script that guards its globals with an
// __index metamethod that raises errors then gets the popup instead of a Lua panic.
int CallGlobal(lua_State *state) {
    lua_pushvalue(state, 1);
    lua_gettable(state, LUA_GLOBALSINDEX);
    lua_replace(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

struct LuaArgument {
    enum Kind { NUMBER, INTEGER, TEXT } kind;
    double number;
    int integer;
    const char *text;
};

LuaArgument Number(float n) { return LuaArgument{LuaArgument::NUMBER, n, 0, nullptr}; }
LuaArgument Integer(int i) { return LuaArgument{LuaArgument::INTEGER, 0.0, i, nullptr}; }
LuaArgument Text(const char *s) { return LuaArgument{LuaArgument::TEXT, 0.0, 0, s}; }

// Leaves one value above the stack height it started from, the function's result or Lua's
// message after an error (which has been shown); false when not even that fitted.
bool CallByName(lua_State *state, const char *function, const LuaArgument *arguments, int count) {
    if (!lua_checkstack(state, count + 2)) {
        kv->Popup(KV_LOG_WARNING, "Unable to call '%s'\n\n%s\n", OrNull(function),
                  "the Lua stack is full");
        return false;
    }
    lua_pushcfunction(state, CallGlobal);
    lua_pushstring(state, function);
    for (int i = 0; i < count; i++) {
        const LuaArgument &argument = arguments[i];
        if (argument.kind == LuaArgument::NUMBER)
            lua_pushnumber(state, argument.number);
        else if (argument.kind == LuaArgument::INTEGER)
            lua_pushinteger(state, argument.integer);
        else
            lua_pushstring(state, argument.text);
    }
    LuaScriptCall call(state);
    int status = lua_pcall(state, count + 1, 1, 0);
    if (status == LUA_ERRMEM)
        call.NameMemoryError(status, FunctionSource(state, function).c_str());
    if (status != 0)
        kv->Popup(KV_LOG_WARNING, "Unable to call '%s'\n\n%s\n", OrNull(function),
                  ErrorText(state, -1));
    return true;
}

float CallForNumber(lua_State *state, const char *function, const LuaArgument *arguments,
                    int count) {
    if (state == nullptr)
        return 0.0f;
    int top = lua_gettop(state);
    float result = 0.0f;
    if (CallByName(state, function, arguments, count))
        result = (float)lua_tonumber(state, -1);
    lua_settop(state, top);
    return result;
}

int CallForInteger(lua_State *state, const char *function, const LuaArgument *arguments,
                   int count) {
    if (state == nullptr)
        return 0;
    int top = lua_gettop(state);
    int result = 0;
    if (CallByName(state, function, arguments, count))
        result = LuaToInt(state, -1);
    lua_settop(state, top);
    return result;
}

int GetGlobalProtected(lua_State *state) {
    lua_getfield(state, LUA_GLOBALSINDEX, static_cast<const char *>(lua_touserdata(state, 1)));
    return 1;
}

// Pushes the global (through metamethods, protected); nil when reading it raised an error.
void PushGlobal(lua_State *state, const char *name) {
    lua_pushcfunction(state, GetGlobalProtected);
    lua_pushlightuserdata(state, const_cast<char *>(name));
    LuaScriptCall call(state); // an __index metamethod is script code
    if (lua_pcall(state, 1, 1, 0) != 0) {
        lua_pop(state, 1);
        lua_pushnil(state);
    }
}

} // namespace

LuaManager g_LuaManager;

bool LuaManager::Initialize() {
    LuaReadScriptLimitSettings();
    LuaInstallWorkWatch();
    ScriptKeepForgetGrowth();
    RegisterEngineFunctions();
    lua_State *state = CreateLuaState();
    LuaRegistry &registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.main_state = state;
    return true;
}

void LuaManager::Shutdown() {
    kv->Log(KV_LOG_SYSTEM, "LuaManager::Shutdown.\n");
    LuaRegistry &registry = Registry();
    lua_State *main_state;
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        main_state = registry.main_state;
    }
    if (main_state != nullptr)
        CloseLuaState(main_state);
}

lua_State *LuaManager::CreateLuaState(LuaStateMemory memory) {
    lua_State *state = LuaNewBudgetedState(memory);
    if (state == nullptr)
        return nullptr;
    if (lua_cpcall(state, OpenLibraries, nullptr) != 0) {
        LuaCloseBudgetedState(state);
        return nullptr;
    }
    LuaRegistry &registry = Registry();
    // Installing and joining the live states under one lock: a function registered meanwhile
    // reaches this state either way.
    std::lock_guard<std::mutex> guard(registry.lock);
    if (lua_cpcall(state, InstallAllFunctions, nullptr) != 0) {
        LuaCloseBudgetedState(state);
        return nullptr;
    }
    registry.states.Add(state);
    LuaEndStateSetUp(state);
    return state;
}

void LuaManager::CloseLuaState(lua_State *state) {
    if (state == nullptr)
        return;
    LuaRegistry &registry = Registry();
    {
        std::lock_guard<std::mutex> guard(registry.lock);
        int index = registry.states.Find(state);
        if (index < 0) {
            // Closing a state twice would free it twice.
            kv->Log(KV_LOG_WARNING, "LuaManager::CloseLuaState: %p is not a live Lua state.\n",
                    (void *)state);
            return;
        }
        registry.states.Remove(index);
        if (registry.main_state == state)
            registry.main_state = nullptr;
    }
    // Outside the lock: finalisers run scripts, which may register functions.
    LuaCloseBudgetedState(state);
}

size_t LuaManager::GetStatesMemory() {
    LuaRegistry &registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    size_t total = 0;
    for (int i = 0; i < registry.states.Count(); i++)
        total += LuaStateMemoryUsed(registry.states[i]);
    return total;
}

lua_State *LuaManager::GetMainState() {
    LuaRegistry &registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.main_state;
}

void LuaManager::AddLuaFunction(const char *name, lua_CFunction function) {
    if (name == nullptr || function == nullptr) {
        kv->Popup(KV_LOG_WARNING,
                  "LuaManager::AddLuaFunction: a function needs a name and a body ('%s').\n",
                  OrNull(name));
        return;
    }
    kv->CallExtension("Console_AddCommand", name);
    // Loader threads register their bindings while they hold the main loop, which keeps the
    // frame (and every Lua state it runs) waiting: that is as safe as the main thread.
    if (KVI_InDeveloperMode() && !kv->IsMainThread() && !KVI_HoldsMainLoopLock())
        kv->Log(KV_LOG_WARNING,
                "Adding lua-function '%s' from non-main thread! Should not do this unless you're "
                "doing this within kv->Synchronize block.\n",
                name);

    LuaRegistry &registry = Registry();
    std::unique_lock<std::mutex> guard(registry.lock);
    for (int i = 0; i < registry.functions.Count(); i++) {
        if (KV_StrEqual(registry.functions[i].name, name)) {
            guard.unlock();
            kv->Popup(KV_LOG_WARNING,
                      "LuaManager::AddLuaFunction: adding function with name %s multiple times!\n",
                      name);
            return;
        }
    }
    LuaFunctionEntry entry = {KV_StrDup(name), function};
    registry.functions.Add(entry);
    int failures = 0;
    for (int i = 0; i < registry.states.Count(); i++) {
        if (lua_cpcall(registry.states[i], InstallOneFunction, &entry) != 0) {
            lua_pop(registry.states[i], 1);
            failures++;
        }
    }
    guard.unlock();
    if (failures > 0)
        kv->Log(KV_LOG_WARNING,
                "LuaManager::AddLuaFunction: '%s' could not be installed in %d Lua state(s): out "
                "of memory.\n",
                name, failures);
}

int LuaManager::GetNumFunctions() {
    LuaRegistry &registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return registry.functions.Count();
}

const char *LuaManager::GetFunctionName(int index) {
    LuaRegistry &registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    return index >= 0 && index < registry.functions.Count() ? registry.functions[index].name
                                                            : nullptr;
}

bool LuaManager::IsLuaFunction(lua_State *state, const char *name) {
    if (state == nullptr || name == nullptr)
        return false;
    lua_pushstring(state, name);
    lua_rawget(state, LUA_GLOBALSINDEX);
    bool is_function = lua_isfunction(state, -1);
    lua_pop(state, 1);
    return is_function;
}

void LuaManager::SetStateOwner(lua_State *state, UISet *owner) {
    if (state == nullptr)
        return;
    lua_pushlightuserdata(state, const_cast<char *>(&kOwnerKey));
    if (owner != nullptr)
        lua_pushlightuserdata(state, owner);
    else
        lua_pushnil(state);
    lua_rawset(state, LUA_REGISTRYINDEX);
}

UISet *LuaManager::GetStateOwner(lua_State *state) {
    if (state == nullptr)
        return nullptr;
    lua_pushlightuserdata(state, const_cast<char *>(&kOwnerKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    UISet *owner = static_cast<UISet *>(lua_touserdata(state, -1));
    lua_pop(state, 1);
    return owner;
}

bool LuaManager::ExecLuaFile(lua_State *state, const char *file_name) {
    state = OrMainState(state);
    if (state == nullptr || file_name == nullptr) {
        kv->Popup(KV_LOG_WARNING, "WARNING: ExecLuaFile: nothing to run '%s' in.\n",
                  OrNull(file_name));
        return false;
    }
    if (IsDownloadedName(file_name)) {
        RefuseDownloaded(file_name);
        return false;
    }
    KvFileHandle *file = kv->OpenFile(file_name, "rb");
    if (file == nullptr) {
        // A name the file system refuses is a refused script; a missing file may be an optional
        // one (a screen's event script).
        const char *problem = KVFS_FileNameProblem(file_name);
        kv->Popup(KV_LOG_WARNING, "WARNING: ExecLuaFile: File '%s' not found.\n", file_name);
        if (problem != nullptr && !KVI_InDeveloperMode())
            kv->Log(KV_LOG_WARNING, "WARNING: ExecLuaFile: '%s' is refused: %s\n", file_name,
                    problem);
        return false;
    }
    // The same file has other names (user://cache/..., a search path, a link): where it lies
    // decides.
    if (KVFS_IsInCacheFolder(file)) {
        kv->CloseFile(file);
        RefuseDownloaded(file_name);
        return false;
    }
    uint32_t size = file->size;
    if (size > LUA_MOST_SOURCE_BYTES) {
        kv->CloseFile(file);
        ReportRefusedScript("WARNING: ExecLuaFile: '%s' is %u bytes; a script file may have at "
                            "most %d.\n",
                            file_name, size, (int)LUA_MOST_SOURCE_BYTES);
        return false;
    }
    char *buffer = (char *)malloc((size_t)size + 1);
    int read = buffer != nullptr ? kv->ReadFile(buffer, (int)size, file) : -1;
    kv->CloseFile(file);
    if (read != (int)size) {
        kv->Popup(KV_LOG_WARNING, "WARNING: ExecLuaFile: error reading '%s' (%u bytes).\n",
                  file_name, size);
        free(buffer);
        return false;
    }
    buffer[size] = 0;

    int top = lua_gettop(state);
    bool ok = false;
    ChunkResult result = ChunkResult::NOT_COMPILED;
    if (IsBinaryChunk(buffer, size)) {
        ReportRefusedScript("WARNING: ExecLuaFile: error compiling '%s':\n\n%s\n", file_name,
                            kBinaryRefused);
    } else if ((result = CompileAndRun(state, buffer, size, file_name, file_name)) ==
               ChunkResult::NOT_COMPILED) {
        kv->Popup(KV_LOG_WARNING, "WARNING: ExecLuaFile: error compiling '%s':\n\n%s\n", file_name,
                  ErrorText(state, -1));
    } else if (result == ChunkResult::FAILED) {
        kv->Popup(KV_LOG_WARNING, "WARNING: ExecLuaFile: error running '%s':\n\n%s\n", file_name,
                  ErrorText(state, -1));
    } else {
        ok = true;
    }
    lua_settop(state, top);
    free(buffer);
    return ok;
}

bool LuaManager::ExecLuaString(lua_State *state, const char *text) {
    state = OrMainState(state);
    if (text == nullptr || text[0] == 0)
        return true;
    if (state == nullptr) {
        kv->Log(KV_LOG_WARNING, "LuaManager::ExecLuaString: no Lua state to run '%s' in.\n", text);
        return false;
    }
    size_t length = strlen(text);
    if (IsBinaryChunk(text, length)) {
        kv->Log(KV_LOG_WARNING, "LuaManager::ExecLuaString: a precompiled chunk is not run.\n");
        return false;
    }
    int top = lua_gettop(state);
    // Named in messages as Lua names such a chunk: its first line, cut short.
    std::string shown(text, strcspn(text, "\r\n"));
    if (shown.size() > 40 || shown.size() < length)
        shown = shown.substr(0, 40) + "...";
    shown = "[string \"" + shown + "\"]";
    ChunkResult result = CompileAndRun(state, text, length, text, shown.c_str());
    if (result == ChunkResult::FAILED)
        kv->Log(KV_LOG_WARNING, "WARNING: ExecLuaString: error running string '%s'.\n", text);
    lua_settop(state, top);
    return result != ChunkResult::NOT_COMPILED;
}

float LuaManager::CallLuaFunction(lua_State *state, const char *function) {
    return CallForNumber(state, function, nullptr, 0);
}

float LuaManager::CallLuaFunctionS(lua_State *state, const char *function, const char *s1) {
    LuaArgument arguments[] = {Text(s1)};
    return CallForNumber(state, function, arguments, 1);
}

float LuaManager::CallLuaFunctionSS(lua_State *state, const char *function, const char *s1,
                                    const char *s2) {
    LuaArgument arguments[] = {Text(s1), Text(s2)};
    return CallForNumber(state, function, arguments, 2);
}

float LuaManager::CallLuaFunctionSSS(lua_State *state, const char *function, const char *s1,
                                     const char *s2, const char *s3) {
    LuaArgument arguments[] = {Text(s1), Text(s2), Text(s3)};
    return CallForNumber(state, function, arguments, 3);
}

float LuaManager::CallLuaFunctionSSSN(lua_State *state, const char *function, const char *s1,
                                      const char *s2, const char *s3, float n1) {
    LuaArgument arguments[] = {Text(s1), Text(s2), Text(s3), Number(n1)};
    return CallForNumber(state, function, arguments, 4);
}

float LuaManager::CallLuaFunctionN(lua_State *state, const char *function, float n1) {
    LuaArgument arguments[] = {Number(n1)};
    return CallForNumber(state, function, arguments, 1);
}

float LuaManager::CallLuaFunctionNN(lua_State *state, const char *function, float n1, float n2) {
    LuaArgument arguments[] = {Number(n1), Number(n2)};
    return CallForNumber(state, function, arguments, 2);
}

float LuaManager::CallLuaFunctionNNN(lua_State *state, const char *function, float n1, float n2,
                                     float n3) {
    LuaArgument arguments[] = {Number(n1), Number(n2), Number(n3)};
    return CallForNumber(state, function, arguments, 3);
}

float LuaManager::CallLuaFunctionNNNN(lua_State *state, const char *function, float n1, float n2,
                                      float n3, float n4) {
    LuaArgument arguments[] = {Number(n1), Number(n2), Number(n3), Number(n4)};
    return CallForNumber(state, function, arguments, 4);
}

int LuaManager::CallLuaFunctionI(lua_State *state, const char *function, int i1) {
    LuaArgument arguments[] = {Integer(i1)};
    return CallForInteger(state, function, arguments, 1);
}

int LuaManager::CallLuaFunctionII(lua_State *state, const char *function, int i1, int i2) {
    LuaArgument arguments[] = {Integer(i1), Integer(i2)};
    return CallForInteger(state, function, arguments, 2);
}

float LuaManager::CallLuaFunctionNNSI(lua_State *state, const char *function, float n1, float n2,
                                      const char *s1, int i1) {
    LuaArgument arguments[] = {Number(n1), Number(n2), Text(s1), Integer(i1)};
    return CallForNumber(state, function, arguments, 4);
}

OwnedString LuaManager::CallLuaFunctionForString(lua_State *state, const char *function,
                                                 const char *s1) {
    if (state == nullptr)
        return OwnedString();
    LuaArgument arguments[] = {Text(s1)};
    int top = lua_gettop(state);
    OwnedString result;
    if (CallByName(state, function, arguments, 1))
        result.Set(lua_tostring(state, -1));
    lua_settop(state, top);
    return result;
}

float LuaManager::GetLuaGlobalNumber(lua_State *state, const char *name) {
    if (state == nullptr || name == nullptr)
        return 0.0f;
    PushGlobal(state, name);
    float value = (float)lua_tonumber(state, -1);
    lua_pop(state, 1);
    return value;
}

int LuaManager::GetLuaGlobalInteger(lua_State *state, const char *name) {
    if (state == nullptr || name == nullptr)
        return 0;
    PushGlobal(state, name);
    int value = LuaToInt(state, -1);
    lua_pop(state, 1);
    return value;
}
