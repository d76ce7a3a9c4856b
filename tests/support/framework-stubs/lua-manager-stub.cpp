// Stands in for the Lua manager: records the start, the stop and every registered function name.
#include "framework-stubs.h"
#include "lua/lua-manager.h"

LuaManager g_LuaManager;

bool LuaManager::Initialize() {
    FrameworkStubs::Record("LuaManager::Initialize");
    return true;
}

void LuaManager::Shutdown() { FrameworkStubs::Record("LuaManager::Shutdown"); }

void LuaManager::AddLuaFunction(const char *name, lua_CFunction) {
    FrameworkStubs::Record("LuaManager::AddLuaFunction", {}, name ? name : "");
}
