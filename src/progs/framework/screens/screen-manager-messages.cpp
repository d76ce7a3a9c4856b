/*
 * Delivers a named message to one screen, first to its C++ handler and then to its script's
 * OnScreenMessage if there is one; a null target is ignored.
 */
#include "screens/screen-manager.h"

#include "lua/lua-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

void ScreenManager::SendScreenMessage(Screen *sender, Screen *target, const char *name,
                                      const char *value) {
    if (!target)
        return;
    target->OnScreenMessage(sender, name, value);
    UISet *set = target->ui_set;
    // The script receives the name and value but not the sender.
    if (set && set->lua && g_LuaManager.IsLuaFunction(set->lua, "OnScreenMessage"))
        g_LuaManager.CallLuaFunctionSS(set->lua, "OnScreenMessage", name, value);
}
