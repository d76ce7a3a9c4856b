// Analytics until it is built: no Lua functions, and no event of play leaves the program.
#include "managers/analyst.h"
#include "null-service-notice.h"

Analyst g_Analyst;

namespace {
NullServiceNotice notice("Analyst: analytics is not built in this program; no events are sent.");
}

void Analyst::RegisterLuaFunctions() { notice.Say(); }

bool Analyst::Enable() {
    notice.Say();
    return true;
}

void Analyst::Disable() {}

void Analyst::LogEventWithKeyValue(const char *, const char *, const char *) { notice.Say(); }
