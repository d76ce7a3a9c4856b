// The switch of the whole set of screens, which the timeline's transition screen carries out.
// Frame thread.
#include "screens/screen-manager.h"
#include "screens/timeline.h"

void ScreenManager::SwitchScreens(const char *screen_names) { g_Timeline.PushScreens(screen_names); }
