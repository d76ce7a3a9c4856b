// The screen manager's start-up, its virtual screen and what it answers the components as their
// host. UI loading and the factory are in screen-manager-ui.cpp, the component operations in
// screen-manager-comps.cpp, the UI Lua functions in ui-lua.cpp.
#include "screens/screen-manager.h"

#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "managers/feature-manager.h"
#include "managers/program-hooks.h"
#include "particles/part-fx-manager.h"
#include "screens/screen.h"
#include "screens/ui-comp-selector.h"
#include "screens/ui-set.h"

ScreenManager g_ScreenManager;

namespace {

const char kTemplatesFile[] = "ui/templates.lua";
const char kAutoexecFile[] = "ui/autoexec.lua";
const int kMinScreenSide = 16;
const int kFastForwardSteps = 32;
const float kFastForwardStep = 0.05f;

} // namespace

ScreenManager::ScreenManager()
    : all_screens_preloaded(false), screen_width(800), screen_height(600),
      screen_min_side(600.0f), screen_origin(0.0f, 0.0f), center_screen(true),
      reference_width(800), reference_height(600), cover_scale(1.0f), reference_scale_x(1.0f),
      reference_scale_y(1.0f), reference_scale(1.0f), size_tween_time(0.0f),
      skip_next_frame_time(false), fast_forward(false), fast_forward_steps(64),
      fast_forward_step(1.0f / 30.0f), selector_allowed(true), templates(nullptr),
      default_font(nullptr), comp_cache_mode_full(KV_CACHE_FULL_DATA),
      comp_cache_mode_default(KV_CACHE_HW_DATA), last_create_set(nullptr), edit_mode(false),
      resolution_menu(false), display_changed(false), selected_comp(nullptr),
      isolated_comp(nullptr), cursor_count(0), touch_interface(false), mouse_interface(true),
      keyboard_interface(false), gamepad_interface(false), gamepad_connected(false),
      selector_wanted(true), selector_alpha(0.0f) {
    SetUICompHost(this);
    empty_comp.interactive = false;
    empty_comp.position = Vector3(-1000.0f, -10000.0f, 0.0f);
    selector = new UICompSelector("Default");
}

ScreenManager::~ScreenManager() {
    SetSelector(nullptr);
    if (GetUICompHost() == this)
        SetUICompHost(nullptr);
}

void ScreenManager::Init(int new_reference_width, int new_reference_height) {
    if (g_FeatureManager.FeatureExists("MOUSE_INTERFACE"))
        kv->Popup(KV_LOG_WARNING, "Deprecated feature MOUSE_INTERFACE is defined. Remove it and use "
                                  "control_interfaces=\"MOUSE\" instead.");
    if (g_FeatureManager.FeatureExists("GAMEPAD_INTERFACE"))
        kv->Popup(KV_LOG_WARNING, "Deprecated feature GAMEPAD_INTERFACE is defined. Remove it and "
                                  "use control_interfaces=\"GAMEPAD\" instead.");
    selector_allowed = !g_FeatureManager.FeatureExists("HIDE_UI_SELECTOR_UNTIL_INPUT");
    UpdateControlInterfaces(0.0f);

    reference_width = new_reference_width;
    reference_height = new_reference_height;
    const KvVideoParams &video = ProgramRecord()->parms;
    SetScreenSize(video.width, video.height);
    size_tween_time = 0.0f;

    RegisterLuaFunctions();
    stack.Clear();
    g_PartFXManager.RegisterCommands();

    templates = GetUISetForScreen(kTemplatesFile, nullptr);
    // The autoexec script makes templates and screens; its state is needed only while it runs.
    lua_State *autoexec = g_LuaManager.CreateLuaState();
    if (autoexec) {
        g_LuaManager.SetStateOwner(autoexec, templates);
        g_LuaManager.ExecLuaFile(autoexec, kAutoexecFile);
        g_LuaManager.CloseLuaState(autoexec);
    }

    // Every kind gets a template, whether or not the templates file defines one.
    for (int kind = 0; kind < UICOMP_TYPE_COUNT; kind++) {
        const char *kind_name = UIComp::GetTypeAsString(kind);
        OwnedString template_name = OwnedString::Format("Default%s", kind_name);
        if (GetTemplateComp(template_name.Get()) || !templates)
            continue;
        OwnedString command =
            OwnedString::Format("CreateComp (\"%s\", \"Default%s\")", kind_name, kind_name);
        g_LuaManager.ExecLuaString(templates->lua, command.Get());
    }
    UIComp *textbox = GetTemplateComp("DefaultTextbox");
    if (textbox && textbox->type == UICOMP_TEXTBOX)
        default_font = static_cast<UICompTextbox *>(textbox)->font;

    if ((g_FeatureManager.FeatureExists("AUTO_TESTING_MODE") ||
         g_FeatureManager.FeatureExists("FAST_FORWARD")) &&
        !g_FeatureManager.FeatureExists("NORMAL_SPEED")) {
        fast_forward = true;
        fast_forward_steps = kFastForwardSteps;
        fast_forward_step = kFastForwardStep;
    }
}

void ScreenManager::SetScreenSize(int width, int height) {
    SetScreenGeometry(width, height);
    // Twice: what a screen changes on resize may change its components' sizes again.
    UpdateComponentSizes();
    NotifyResize(screen_width, screen_height);
    UpdateComponentSizes();
}

void ScreenManager::SetScreenGeometry(int width, int height) {
    screen_width = width > kMinScreenSide ? width : kMinScreenSide;
    screen_height = height > kMinScreenSide ? height : kMinScreenSide;
    screen_min_side = (float)KV_Min(screen_width, screen_height);
    screen_origin = Vector2(0.0f, 0.0f);
    if (center_screen) {
        const KvVideoParams &display = ProgramRecord()->parms;
        screen_origin = Vector2((float)((display.width - screen_width) / 2),
                                (float)((display.height - screen_height) / 2));
    }
    bool reference_size = screen_width == reference_width && screen_height == reference_height;
    if (reference_size || reference_width <= 0 || reference_height <= 0) {
        cover_scale = reference_scale_x = reference_scale_y = 1.0f;
    } else {
        float w = (float)screen_width, h = (float)screen_height;
        float rw = (float)reference_width, rh = (float)reference_height;
        cover_scale = KV_Max((w + 2.0f) / rw, (h + 2.0f) / rh);
        reference_scale_x = w / rw;
        reference_scale_y = h / rh;
    }
    reference_scale = KV_Min(reference_scale_x, reference_scale_y);
}

bool ScreenManager::Held(int key) { return kv->GetKeyState(key) != 0; }

UIScreenMetrics ScreenManager::GetScreenMetrics() const {
    const KvVideoParams &display = ProgramRecord()->parms;
    UIScreenMetrics metrics;
    metrics.width = screen_width;
    metrics.height = screen_height;
    metrics.origin = screen_origin;
    metrics.display_width = display.width > kMinScreenSide ? display.width : kMinScreenSide;
    metrics.display_height = display.height > kMinScreenSide ? display.height : kMinScreenSide;
    metrics.reference_width = reference_width > 0 ? reference_width : screen_width;
    metrics.reference_height = reference_height > 0 ? reference_height : screen_height;
    return metrics;
}

UICompSet *ScreenManager::GetUISetOfLuaState(lua_State *state) const {
    return GetUISetFromLuaState(state);
}

UICompSet *ScreenManager::GetUISetOfScreen(Screen *screen) const {
    return screen ? screen->ui_set : nullptr;
}

UICompSet *ScreenManager::GetLastCreateCompUISet() const { return last_create_set; }
