// The timeline until it is built: there is never an active timeline, so no event starts.
#include "null-service-notice.h"
#include "screens/timeline.h"

Timeline g_Timeline;

namespace {
NullServiceNotice notice("Timeline: the timeline is not built in this program; no event starts.");
}

bool Timeline::SetActiveTimeline(const char *) {
    notice.Say();
    return false;
}

void Timeline::SetDefaultTransition(int) {}

void Timeline::Reset() {}

void Timeline::RegisterLuaFunctions() { notice.Say(); }
