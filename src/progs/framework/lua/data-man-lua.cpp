#include "lua/data-man-lua.h"

#include <lua.h>

#include <map>
#include <memory>
#include <mutex>
#include <cstring>
#include <string>

#include "data-man.h"
#include "korva-interface.h"
#include "lua/binding-helpers.h"
#include "lua/script-budget.h"
#include "managers/program-hooks.h"

namespace {

// One lock per database file name: DataMan keeps one database per name, and a database has no lock
// of its own. Locks are made on first use and kept for the run (file names are few), so a lock
// outlives a database that DM_SaveDatabase drops while another thread waits for it.
class DatabaseLocks {
  public:
    std::mutex &For(const char *file_name) {
        std::lock_guard<std::mutex> guard(table_lock_);
        std::unique_ptr<std::mutex> &slot = locks_[file_name];
        if (!slot)
            slot.reset(new std::mutex());
        return *slot;
    }

  private:
    std::mutex table_lock_;
    std::map<std::string, std::unique_ptr<std::mutex>> locks_;
};

// Never destroyed: a loader thread may still run a script while the process ends.
DatabaseLocks &Locks() {
    static DatabaseLocks *locks = new DatabaseLocks();
    return *locks;
}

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

int DM_SetValue(lua_State *state) {
    if (!HasTexts(state, 5))
        return 0;
    const char *file = lua_tostring(state, 1);
    const char *array = lua_tostring(state, 2);
    const char *node = lua_tostring(state, 3);
    const char *attribute = lua_tostring(state, 4);
    const char *value = lua_tostring(state, 5);
    std::lock_guard<std::mutex> guard(Locks().For(file));
    DataManDatabase *database = g_DataMan.GetDatabase(file);
    const char *old_value = database->GetValue(array, node, attribute);
    // A new value keeps its names too.
    size_t growth = old_value != nullptr
                        ? LuaKeptGrowth(strlen(old_value), strlen(value))
                        : strlen(array) + strlen(node) + strlen(attribute) + strlen(value);
    LuaKeepForScript(state, "DM_SetValue", strlen(value), growth);
    database->SetValue(array, node, attribute, value);
    return 0;
}

int DM_SaveDatabase(lua_State *state) {
    kv->Popup(KV_LOG_WARNING, "Calling DM_SaveDatabase() from lua. This will not work in the final "
                              "build without dev mode");
    if (!IsDeveloperMode() || !HasTexts(state, 1))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(Locks().For(file));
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
    std::lock_guard<std::mutex> guard(Locks().For(file));
    DataManArray *array = PickArray(state, g_DataMan.GetDatabase(file), 2);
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
    std::lock_guard<std::mutex> guard(Locks().For(file));
    DataManArray *array = PickArray(state, g_DataMan.GetDatabase(file), 2);
    if (array == nullptr)
        return 0;
    lua_pushinteger(state, array->GetNodeCount());
    return 1;
}

int DM_GetArrayId(lua_State *state) {
    if (!HasTexts(state, 2))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(Locks().For(file));
    DataManArray *array = g_DataMan.GetDatabase(file)->GetArray(lua_tostring(state, 2));
    if (array == nullptr || array->GetId() == nullptr)
        return 0;
    lua_pushstring(state, array->GetId());
    return 1;
}

int DM_GetNumberOfArrays(lua_State *state) {
    if (!HasTexts(state, 1))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(Locks().For(file));
    lua_pushinteger(state, g_DataMan.GetDatabase(file)->GetArrayCount());
    return 1;
}

int DM_GetNodeIndexById(lua_State *state) {
    if (!HasTexts(state, 3))
        return 0;
    const char *file = lua_tostring(state, 1);
    std::lock_guard<std::mutex> guard(Locks().For(file));
    DataManArray *array = g_DataMan.GetDatabase(file)->GetArray(lua_tostring(state, 2));
    if (array == nullptr)
        return 0;
    lua_pushinteger(state, array->GetNodeIndex(lua_tostring(state, 3)));
    return 1;
}
