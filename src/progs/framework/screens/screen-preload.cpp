// Preloading: a screen's Load with its Lua OnLoad and the components' OnLoad files, once; the
// walk over the registry that the loading screen's "Loader" thread runs; and the unloading of
// every screen. A screen's preloading is exclusive: the frame thread may push a screen the
// loader has not reached yet, and then waits for it instead of loading it a second time.
#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

bool Screen::Preload() {
    std::lock_guard<std::mutex> guard(preload_lock_);
    if (preloaded_)
        return true;
    kv->Print("..Preloading Screen '%s'..\n", name_);
    if (!Load()) {
        kv->Popup(KV_LOG_WARNING, "Preloading screen '%s' failed.", name_);
        return false;
    }
    if (ui_set_) {
        lua_State *lua = ui_set_->GetLua();
        // Scripts need not define OnLoad; calling one they lack would only warn.
        if (lua && g_LuaManager.IsLuaFunction(lua, "OnLoad"))
            g_LuaManager.CallLuaFunction(lua, "OnLoad");
        for (int i = 0; i < ui_set_->GetNumComps(); i++) {
            const char *file = ui_set_->GetCompAt(i)->GetHandler(UICOMP_HANDLER_ON_LOAD);
            if (lua && file && file[0])
                g_LuaManager.ExecLuaFile(lua, file);
        }
    }
    preloaded_ = true;
    if (ui_set_)
        ui_set_->UpdateLocalizations();
    OnUpdateLocalizations();
    return true;
}

bool Screen::PreloadAllScreens(bool one_per_call) {
    DynArray<Screen *> screens;
    GetAllScreens(&screens);
    for (int i = 0; i < screens.Count(); i++) {
        Screen *screen = screens[i];
        if (screen->preloaded_ || !screen->Preload())
            continue;
        if (one_per_call) {
            bool last = i == screens.Count() - 1;
            g_ScreenManager.SetAllScreensPreloaded(last);
            return last;
        }
    }
    g_ScreenManager.SetAllScreensPreloaded(true);
    return true;
}

void Screen::UnloadAllScreens() {
    kv->Print("Unloading all screens..\n");
    DynArray<Screen *> screens;
    GetAllScreens(&screens);
    for (int i = 0; i < screens.Count(); i++) {
        kv->Print("..Screen '%s'..\n", screens[i]->name_);
        screens[i]->Unload();
    }
}
