#include "lua/bounded-library.h"

#include <lauxlib.h>
#include <lualib.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "lua/script-budget.h"
#include "script-keep.h"

namespace {

// Comparisons between two looks at the budget: far below a millisecond even with a comparator.
const unsigned kSortBudgetSteps = 1024;

// ---------------------------------------------------------------------------
// Looking at the budget when a C function returns

int TimedCall(lua_State *state) {
    lua_CFunction function =
        *static_cast<lua_CFunction *>(lua_touserdata(state, lua_upvalueindex(1)));
    // Called in the wrapper's own frame: errors name the function as Lua would.
    int results = function(state);
    LuaCheckScriptBudget(state);
    return results;
}

// The call of a binding as the scope of what the game keeps sees it: the state and how many
// arguments the script handed over.
struct BindingFrame {
    lua_State *state;
    int arguments;
};

// A text argument this long found inside a text the game keeps makes that text the script's: the
// game formats keys and paths around what scripts give it. Shorter ones are common words.
const size_t kTellingLength = 16;

// Whether the text is the script's: one of its text arguments, a copy of one, or a text made
// around one that is not too short to tell.
bool HandedOver(void *frame_pointer, const char *text) {
    const BindingFrame *frame = static_cast<const BindingFrame *>(frame_pointer);
    int top = lua_gettop(frame->state);
    size_t length = strlen(text);
    for (int i = 1; i <= frame->arguments && i <= top; i++) {
        if (lua_type(frame->state, i) != LUA_TSTRING)
            continue;
        size_t argument_length = 0;
        const char *argument = lua_tolstring(frame->state, i, &argument_length);
        if (argument == text ||
            (argument_length == length && memcmp(argument, text, length) == 0) ||
            (argument_length >= kTellingLength && argument_length < length &&
             memmem(text, length, argument, argument_length) != nullptr))
            return true;
    }
    return false;
}

bool ChargeState(void *frame_pointer, size_t bytes) {
    return LuaChargeStateMemory(static_cast<const BindingFrame *>(frame_pointer)->state, bytes);
}

uint64_t AccountOf(void *frame_pointer) {
    return LuaStateAccount(static_cast<const BindingFrame *>(frame_pointer)->state);
}

const ScriptKeepAccounts kStateAccounts = {AccountOf, LuaChargeAccount, LuaGiveBackToAccount};

// A function of the game's registry: timed as above, given no text longer than a value may be, and
// run in a scope of what the game keeps for scripts, whose refusal ends the script's call once
// the function has returned.
// No function of the game takes a text longer than one value a script may store: a longer one is
// refused before the function runs, whatever it would do with it.
void RefuseLongTexts(lua_State *state, const char *name) {
    for (int i = 1; i <= lua_gettop(state); i++) {
        if (lua_type(state, i) != LUA_TSTRING || lua_objlen(state, i) <= SCRIPT_KEPT_TEXT_LIMIT)
            continue;
        size_t length = lua_objlen(state, i);
        luaL_error(state, "%s: a value of %d bytes is more than a script may store (%d bytes)",
                   name, length < (size_t)INT_MAX ? (int)length : INT_MAX,
                   (int)SCRIPT_KEPT_TEXT_LIMIT);
    }
}

int BindingCall(lua_State *state) {
    lua_CFunction function =
        *static_cast<lua_CFunction *>(lua_touserdata(state, lua_upvalueindex(1)));
    const char *name = static_cast<const char *>(lua_touserdata(state, lua_upvalueindex(2)));
    RefuseLongTexts(state, name);
    BindingFrame frame = {state, lua_gettop(state)};
    int results;
    char refusal[SCRIPT_KEEP_REFUSAL_BYTES] = "";
    {
        ScriptKeepScope scope(name,
                              ScriptKeepCaller{&frame, HandedOver, ChargeState, &kStateAccounts});
        results = function(state);
        if (scope.Refusal() != nullptr)
            snprintf(refusal, sizeof refusal, "%s", scope.Refusal());
    }
    if (refusal[0] != 0)
        return luaL_error(state, "%s", refusal);
    LuaCheckScriptBudget(state);
    return results;
}

// The base and coroutine functions whose time grows with their input, or that catch errors.
// (ipairs and pairs keep their upvalues; yield must return straight to Lua.)
const char *const kTimedBaseFunctions[] = {"collectgarbage", "load",     "loadstring", "pcall",
                                           "print",          "tonumber", "tostring",   "unpack"};

// Replaces every C function of the table on top by its timed form; a function found under two
// names (string.gfind is string.gmatch) stays one function.
void TimeEveryFunction(lua_State *state) {
    int library = lua_gettop(state);
    lua_newtable(state); // original -> timed
    int done = lua_gettop(state);
    lua_newtable(state); // the names to replace, collected before the table changes
    int names = lua_gettop(state);
    int count = 0;
    lua_pushnil(state);
    while (lua_next(state, library) != 0) {
        if (lua_type(state, -2) == LUA_TSTRING && lua_iscfunction(state, -1)) {
            lua_pushvalue(state, -2);
            lua_rawseti(state, names, ++count);
        }
        lua_pop(state, 1);
    }
    for (int i = 1; i <= count; i++) {
        lua_rawgeti(state, names, i);
        lua_pushvalue(state, -1);
        lua_rawget(state, library); // name, original
        lua_pushvalue(state, -1);
        lua_rawget(state, done); // name, original, timed or nil
        if (lua_isnil(state, -1)) {
            lua_pop(state, 1);
            LuaPushTimedFunction(state, lua_tocfunction(state, -1));
            lua_pushvalue(state, -2);
            lua_pushvalue(state, -2);
            lua_rawset(state, done); // name, original, timed
        }
        lua_remove(state, -2);
        lua_rawset(state, library);
    }
    lua_settop(state, library);
}

// ---------------------------------------------------------------------------
// xpcall

// The script's handler (the upvalue) runs only while the call's budget lasts; after an ending
// the message goes on unchanged.
int GuardedHandler(lua_State *state) {
    if (LuaScriptEndingDue(state))
        return 1;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    return 1;
}

// xpcall (f, handler): Lua's, with the handler guarded.
int GuardedXPCall(lua_State *state) {
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    // A handler that is no function fails as Lua's does, running nothing.
    if (lua_isfunction(state, 2))
        lua_pushcclosure(state, GuardedHandler, 1);
    lua_insert(state, 1); // handler under the function
    int status = lua_pcall(state, 0, LUA_MULTRET, 1);
    LuaCheckScriptBudget(state);
    lua_pushboolean(state, status == 0);
    lua_replace(state, 1);
    return lua_gettop(state);
}

// ---------------------------------------------------------------------------
// table.sort: Lua's quicksort (the same comparisons and moves, so the same order of equal
// elements and the same errors), which turns to heapsort for a part once its partitions have
// gone deeper than twice the logarithm of the length: an order of the elements chosen to make
// every partition lopsided then costs n log n comparisons instead of n squared.

struct Sorter {
    lua_State *state;
    bool has_order; // a comparator at index 2
    unsigned steps;
};

// Whether the value at a orders before the one at b (negative indexes).
bool Before(Sorter &sorter, int a, int b) {
    lua_State *state = sorter.state;
    if (++sorter.steps >= kSortBudgetSteps) {
        sorter.steps = 0;
        LuaCheckScriptBudget(state);
    }
    if (!sorter.has_order)
        return lua_lessthan(state, a, b) != 0;
    lua_pushvalue(state, 2);
    lua_pushvalue(state, a - 1); // past the function
    lua_pushvalue(state, b - 2); // past the function and a
    lua_call(state, 2, 1);
    bool before = lua_toboolean(state, -1) != 0;
    lua_pop(state, 1);
    return before;
}

// t[i] = the top value, t[j] = the one below it; both popped.
void Set2(lua_State *state, int i, int j) {
    lua_rawseti(state, 1, i);
    lua_rawseti(state, 1, j);
}

// Moves t[root] down the heap over t[first..last] (a max-heap under Before).
void SiftDown(Sorter &sorter, int first, int root, int last) {
    lua_State *state = sorter.state;
    for (;;) {
        long long left = (long long)first + 2LL * (root - first) + 1;
        if (left > last)
            return;
        int child = (int)left;
        if (child < last) {
            lua_rawgeti(state, 1, child);
            lua_rawgeti(state, 1, child + 1);
            if (Before(sorter, -2, -1))
                child++;
            lua_pop(state, 2);
        }
        lua_rawgeti(state, 1, root);
        lua_rawgeti(state, 1, child);
        if (!Before(sorter, -2, -1)) {
            lua_pop(state, 2);
            return;
        }
        Set2(state, root, child);
        root = child;
    }
}

void HeapSort(Sorter &sorter, int first, int last) {
    lua_State *state = sorter.state;
    for (long long root = first + ((long long)last - first - 1) / 2; root >= first; root--)
        SiftDown(sorter, first, (int)root, last);
    for (int end = last; end > first; end--) {
        lua_rawgeti(state, 1, first);
        lua_rawgeti(state, 1, end);
        Set2(state, first, end);
        SiftDown(sorter, first, first, end - 1);
    }
}

void QuickSort(Sorter &sorter, int l, int u, int depth) {
    lua_State *state = sorter.state;
    while (l < u) { // the larger part loops, the smaller one recurses
        if (depth-- <= 0) {
            HeapSort(sorter, l, u);
            return;
        }
        // Sort t[l], t[(l+u)/2] and t[u].
        lua_rawgeti(state, 1, l);
        lua_rawgeti(state, 1, u);
        if (Before(sorter, -1, -2)) // t[u] < t[l]?
            Set2(state, l, u);
        else
            lua_pop(state, 2);
        if (u - l == 1)
            break;
        int i = (l + u) / 2;
        lua_rawgeti(state, 1, i);
        lua_rawgeti(state, 1, l);
        if (Before(sorter, -2, -1)) { // t[i] < t[l]?
            Set2(state, i, l);
        } else {
            lua_pop(state, 1);
            lua_rawgeti(state, 1, u);
            if (Before(sorter, -1, -2)) // t[u] < t[i]?
                Set2(state, i, u);
            else
                lua_pop(state, 2);
        }
        if (u - l == 2)
            break;
        lua_rawgeti(state, 1, i); // the pivot P
        lua_pushvalue(state, -1);
        lua_rawgeti(state, 1, u - 1);
        Set2(state, i, u - 1);
        // t[l] <= P == t[u-1] <= t[u]: only t[l+1..u-2] is left to partition.
        i = l;
        int j = u - 1;
        for (;;) {
            while (lua_rawgeti(state, 1, ++i), Before(sorter, -1, -2)) { // t[i] < P
                if (i > u)
                    luaL_error(state, "invalid order function for sorting");
                lua_pop(state, 1);
            }
            while (lua_rawgeti(state, 1, --j), Before(sorter, -3, -1)) { // P < t[j]
                if (j < l)
                    luaL_error(state, "invalid order function for sorting");
                lua_pop(state, 1);
            }
            if (j < i) {
                lua_pop(state, 3); // P, t[i], t[j]
                break;
            }
            Set2(state, i, j);
        }
        lua_rawgeti(state, 1, u - 1);
        lua_rawgeti(state, 1, i);
        Set2(state, u - 1, i); // the pivot to its place: t[l..i-1] <= t[i] == P <= t[i+1..u]
        if (i - l < u - i) {
            j = l;
            i = i - 1;
            l = i + 2;
        } else {
            j = i + 1;
            i = u;
            u = j - 2;
        }
        QuickSort(sorter, j, i, depth);
    }
}

int Sort(lua_State *state) {
    luaL_checktype(state, 1, LUA_TTABLE);
    int n = luaL_getn(state, 1);
    luaL_checkstack(state, 40, "");
    if (!lua_isnoneornil(state, 2))
        luaL_checktype(state, 2, LUA_TFUNCTION);
    lua_settop(state, 2);
    int depth = 2;
    for (int rest = n; rest > 1; rest /= 2)
        depth += 2;
    Sorter sorter = {state, !lua_isnil(state, 2), 0};
    QuickSort(sorter, 1, n, depth);
    return 0;
}

} // namespace

void LuaPushTimedFunction(lua_State *state, lua_CFunction function) {
    *static_cast<lua_CFunction *>(lua_newuserdata(state, sizeof(lua_CFunction))) = function;
    lua_pushcclosure(state, TimedCall, 1);
}

void LuaPushBindingFunction(lua_State *state, lua_CFunction function, const char *name) {
    *static_cast<lua_CFunction *>(lua_newuserdata(state, sizeof(lua_CFunction))) = function;
    lua_pushlightuserdata(state, const_cast<char *>(name));
    lua_pushcclosure(state, BindingCall, 2);
}

void LuaInstallBoundedLibrary(lua_State *state) {
    lua_getfield(state, LUA_GLOBALSINDEX, LUA_TABLIBNAME);
    if (lua_istable(state, -1)) {
        lua_pushcfunction(state, Sort);
        lua_setfield(state, -2, "sort");
        TimeEveryFunction(state);
    }
    lua_pop(state, 1);
    lua_getfield(state, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (lua_istable(state, -1))
        TimeEveryFunction(state);
    lua_pop(state, 1);

    for (const char *name : kTimedBaseFunctions) {
        lua_getfield(state, LUA_GLOBALSINDEX, name);
        if (lua_iscfunction(state, -1)) {
            LuaPushTimedFunction(state, lua_tocfunction(state, -1));
            lua_setfield(state, LUA_GLOBALSINDEX, name);
        }
        lua_pop(state, 1);
    }
    lua_pushcfunction(state, GuardedXPCall);
    lua_setfield(state, LUA_GLOBALSINDEX, "xpcall");
    lua_getfield(state, LUA_GLOBALSINDEX, LUA_COLIBNAME);
    if (lua_istable(state, -1)) {
        lua_getfield(state, -1, "resume");
        if (lua_iscfunction(state, -1)) {
            LuaPushTimedFunction(state, lua_tocfunction(state, -1));
            lua_setfield(state, -3, "resume");
        }
        lua_pop(state, 1);
    }
    lua_pop(state, 1);
}
