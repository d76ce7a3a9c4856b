// Stands in for the timeline: records its calls; there is never an active timeline.
#include "framework-stubs.h"
#include "screens/timeline.h"

Timeline g_Timeline;

bool Timeline::SetActiveTimeline(const char *file) {
    FrameworkStubs::Record("Timeline::SetActiveTimeline", {}, file ? file : "");
    return false;
}

void Timeline::SetDefaultTransition(int type) {
    FrameworkStubs::Record("Timeline::SetDefaultTransition", {(double)type});
}

void Timeline::Reset() { FrameworkStubs::Record("Timeline::Reset"); }

void Timeline::RegisterLuaFunctions() { FrameworkStubs::Record("Timeline::RegisterLuaFunctions"); }
