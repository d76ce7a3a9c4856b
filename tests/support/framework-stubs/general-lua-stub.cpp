// Stands in for the general Lua bindings: records that they were asked to register.
#include "framework-stubs.h"
#include "lua/lua-manager.h"

void LuaManager::RegisterGeneralFunctions() {
    FrameworkStubs::Record("LuaManager::RegisterGeneralFunctions");
}
