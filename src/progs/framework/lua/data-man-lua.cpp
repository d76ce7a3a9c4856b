#include "lua/data-man-lua.h"

#include <lua.h>

#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>

#include "data-man.h"
#include "korva-interface.h"
#include "lua/binding-helpers.h"
#include "managers/program-record.h"

namespace {

// Calls on one database file hold one lock while they use it: DataMan keeps one database per name,
// and a database has no lock of its own. The locks are a fixed set, one chosen by the name, so none
// is kept for a name (scripts give names of their own), and a lock outlives a database that
// DM_SaveDatabase drops while another thread waits for it.
const size_t kDatabaseLocks = 64;

// Never destroyed: a loader thread may still run a script while the process ends.
std::mutex &LockFor(const char *file_name) {
    static std::mutex *locks = new std::mutex[kDatabaseLocks];
    return locks[std::hash<std::string_view>{}(std::string_view(file_name)) % kDatabaseLocks];
}

// The database a read names: the registered one, else the file read whole and registered; null,
// with nothing kept, when there is no such file (a name a script made up stays the script's).
DataManDatabase *ReadDatabase(const char *file_name) { return g_DataMan.LoadDatabase(file_name); }

// The text arguments from 1 to count, all given.
bool HasTexts(lua_State *state, int count) {
    for (int i = 1; i <= count; i++) {
        if (lua_tostring(state, i) == nullptr)
            return false;
    }
    return true;
}

DataManArray *PickArray(lua_State *state, const DataManDatabase *database, int index) {
    if (lua_isnumber(state, index))
        return database->GetArrayByIndex(IntegerArgument(state, index));
    return database->GetArray(lua_tostring(state, index));
}

DataManNode *PickNode(lua_State *state, const DataManArray *array, int index) {
    if (lua_isnumber(state, index))
        return array->GetNodeByIndex(IntegerArgument(state, index));
    return array->GetNode(lua_tostring(state, index));
}

} // namespace

// What it keeps is bounded where the database keeps it (script-keep.h).
int DM_SetValue(lua_State *state) {
    if (!HasTexts(state, 5))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(LockFor(file));
    g_DataMan.GetDatabase(file)->SetValue(lua_tostring(state, 2), lua_tostring(state, 3),
                                          lua_tostring(state, 4), lua_tostring(state, 5));
    return 0;
}

int DM_SaveDatabase(lua_State *state) {
    kv->Popup(KV_LOG_WARNING, "Calling DM_SaveDatabase() from lua. This will not work in the final "
                              "build without dev mode");
    if (!IsDeveloperMode() || !HasTexts(state, 1))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(LockFor(file));
    DataManDatabase *database = g_DataMan.GetDatabase(file);
    // A database that could not be written keeps what the scripts changed in it. One that a
    // manager holds stays loaded: the manager's pointer must stay good.
    if (database->Save(file, false) && !g_DataMan.UnloadDatabase(file))
        kv->Print("DM_SaveDatabase: '%s' is in use by the game and stays loaded.\n", file);
    return 0;
}

int DM_GetValue(lua_State *state) {
    if (!HasTexts(state, 4))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(LockFor(file));
    DataManDatabase *database = ReadDatabase(file);
    DataManArray *array = database != nullptr ? PickArray(state, database, 2) : nullptr;
    DataManNode *node = array != nullptr ? PickNode(state, array, 3) : nullptr;
    const char *value = node != nullptr ? node->GetAttribute(lua_tostring(state, 4)) : nullptr;
    if (value == nullptr)
        return 0;
    lua_pushstring(state, value);
    return 1;
}

int DM_GetArraySize(lua_State *state) {
    if (!HasTexts(state, 2))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(LockFor(file));
    DataManDatabase *database = ReadDatabase(file);
    DataManArray *array = database != nullptr ? PickArray(state, database, 2) : nullptr;
    if (array == nullptr)
        return 0;
    lua_pushinteger(state, array->GetNodeCount());
    return 1;
}

int DM_GetArrayId(lua_State *state) {
    if (!HasTexts(state, 2))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(LockFor(file));
    DataManDatabase *database = ReadDatabase(file);
    DataManArray *array = database != nullptr ? database->GetArray(lua_tostring(state, 2)) : nullptr;
    if (array == nullptr || array->GetId() == nullptr)
        return 0;
    lua_pushstring(state, array->GetId());
    return 1;
}

int DM_GetNumberOfArrays(lua_State *state) {
    if (!HasTexts(state, 1))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(LockFor(file));
    DataManDatabase *database = ReadDatabase(file);
    lua_pushinteger(state, database != nullptr ? database->GetArrayCount() : 0);
    return 1;
}

int DM_GetNodeIndexById(lua_State *state) {
    if (!HasTexts(state, 3))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(LockFor(file));
    DataManDatabase *database = ReadDatabase(file);
    DataManArray *array = database != nullptr ? database->GetArray(lua_tostring(state, 2)) : nullptr;
    if (array == nullptr)
        return 0;
    lua_pushinteger(state, array->GetNodeIndex(lua_tostring(state, 3)));
    return 1;
}
