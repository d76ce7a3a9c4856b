// Stands in for analytics: records its Lua functions being asked for and its switching.
#include "framework-stubs.h"
#include "managers/analyst.h"

Analyst g_Analyst;

void Analyst::RegisterLuaFunctions() { FrameworkStubs::Record("Analyst::RegisterLuaFunctions"); }

bool Analyst::Enable() {
    FrameworkStubs::Record("Analyst::Enable");
    return true;
}

void Analyst::Disable() { FrameworkStubs::Record("Analyst::Disable"); }
