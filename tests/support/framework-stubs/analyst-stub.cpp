// Stands in for analytics: records its Lua functions being asked for and its switching.
#include "framework-stubs.h"
#include "managers/analyst.h"

#include <string>

Analyst g_Analyst;

void Analyst::RegisterLuaFunctions() { FrameworkStubs::Record("Analyst::RegisterLuaFunctions"); }

bool Analyst::Enable() {
    FrameworkStubs::Record("Analyst::Enable");
    return true;
}

void Analyst::Disable() { FrameworkStubs::Record("Analyst::Disable"); }

// The text is "event,key,value".
void Analyst::LogEventWithKeyValue(const char *event, const char *key, const char *value) {
    FrameworkStubs::Record("Analyst::LogEventWithKeyValue", {},
                           std::string(event ? event : "") + "," + (key ? key : "") + "," +
                               (value ? value : ""));
}
