// The screen manager's start-up, its virtual screen and what it answers the components as their
// host. UI loading and the factory are in screen-manager-ui.cpp, the component operations in
// screen-manager-comps.cpp, the UI Lua functions in ui-lua.cpp.
#include "screens/screen-manager.h"

#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "managers/feature-manager.h"
#include "managers/program-record.h"
#include "managers/screen-hooks.h"
#include "particles/part-fx-manager.h"
#include "screens/screen.h"
#include "screens/ui-comp-selector.h"
#include "screens/ui-set.h"

// Builds the one global manager, connects it to the components and the lower services, and keeps
// the virtual screen's size and scales. Construction, during static initialisation, only sets
// defaults, the component host, the placeholder and the selector; whatever needs features, video
// parameters or Lua waits for Init. Init's order matters: the reference size comes before the
// geometry computed from it, and the Lua functions before the scripts that call them. Every size
// change then goes through SetScreenGeometry, whose result GetScreenSize and GetScreenMetrics hand
// out.
ScreenManager g_ScreenManager;

namespace {

// The services below the screens reach the one screen manager through their hook table, filled
// as the program starts.
struct ScreenHooksInstaller {
    // The installer object is defined after g_ScreenManager in the same source, so the manager is
    // already constructed when the table is filled. The lambdas capture nothing and reach the
    // global at each call.
    ScreenHooksInstaller() {
        ScreenHooks hooks = {};
        hooks.IsApplicationActive = [] { return g_ScreenManager.IsApplicationActive(); };
        hooks.SkipNextFrameTime = [] { g_ScreenManager.SkipNextFrameTime(); };
        hooks.UpdateLocalizations = [] { g_ScreenManager.UpdateLocalizations(); };
        hooks.AreAllScreensPreloaded = [] { return g_ScreenManager.AreAllScreensPreloaded(); };
        hooks.IsScreenInStack = [](const char *name) { return g_ScreenManager.IsScreenInStack(name); };
        SetScreenHooks(hooks);
    }
} screen_hooks_installer;

const char kTemplatesFile[] = "ui/templates.lua";
const char kAutoexecFile[] = "ui/autoexec.lua";
const int kMinScreenSide = 16;
const int kFastForwardSteps = 32;
const float kFastForwardStep = 0.05f;

} // namespace

// Returns a reference to the live record, so a caller that keeps it sees later resizes.
const ScreenSize &GetScreenSize() { return g_ScreenManager.size_; }

ScreenManager::ScreenManager()
    : all_screens_preloaded_(false), size_tween_time_(0.0f), skip_next_frame_time_(false),
      fast_forward_(false), fast_forward_steps_(64), fast_forward_step_(1.0f / 30.0f),
      templates_(nullptr), default_font_(nullptr), comp_cache_mode_full_(KV_CACHE_FULL_DATA),
      comp_cache_mode_default_(KV_CACHE_HW_DATA), last_create_set_(nullptr), edit_mode_(false),
      resolution_menu_(false), display_changed_(false), selected_comp_(nullptr),
      isolated_comp_(nullptr), cursor_count_(0), touch_interface_(false), mouse_interface_(true),
      keyboard_interface_(false), gamepad_interface_(false), gamepad_connected_(false),
      selector_allowed_(true), selector_wanted_(true), selector_alpha_(0.0f) {
    SetUICompHost(this);
    empty_comp_.SetInteractive(false);
    empty_comp_.MoveTo(Vector3(-1000.0f, -10000.0f, 0.0f));
    selector_ = new UICompSelector("Default");
}

ScreenManager::~ScreenManager() {
    SetSelector(nullptr);
    // A host that something else installed in the meantime stays in place.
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
    selector_allowed_ = !g_FeatureManager.FeatureExists("HIDE_UI_SELECTOR_UNTIL_INPUT");
    UpdateControlInterfaces(0.0f);

    size_.reference_width = new_reference_width;
    size_.reference_height = new_reference_height;
    const KvVideoParams &video = ProgramRecord()->parms;
    SetScreenSize(video.width, video.height);
    // Zero means idle; a size change still running would overwrite the video size at the next
    // update.
    size_tween_time_ = 0.0f;

    RegisterLuaFunctions();
    stack_.Clear();
    g_PartFXManager.RegisterCommands();

    // GetUISetForScreen already stores the set in templates_ before it runs the file, so
    // components created there can copy templates defined earlier in the same file. It accepts a
    // null screen without an error only while templates_ is null.
    templates_ = GetUISetForScreen(kTemplatesFile, nullptr);
    // The autoexec script makes templates and screens; its state is needed only while it runs.
    lua_State *autoexec = g_LuaManager.CreateLuaState();
    if (autoexec) {
        // With this owner, GetUISetFromLuaState answers the templates set for the autoexec state,
        // which has no set of its own.
        g_LuaManager.SetStateOwner(autoexec, templates_);
        g_LuaManager.ExecLuaFile(autoexec, kAutoexecFile);
        g_LuaManager.CloseLuaState(autoexec);
    }

    // Every kind gets a template, whether or not the templates file defines one.
    for (int kind = 0; kind < UICOMP_TYPE_COUNT; kind++) {
        const char *kind_name = UIComp::GetTypeAsString(kind);
        OwnedString template_name = OwnedString::Format("Default%s", kind_name);
        if (GetTemplateComp(template_name.Get()) || !templates_)
            continue;
        // The Lua call takes the type first and the name second, the reverse of the C++
        // CreateComp. A missing kind called "Textbox" runs CreateComp ("Textbox",
        // "DefaultTextbox").
        OwnedString command =
            OwnedString::Format("CreateComp (\"%s\", \"Default%s\")", kind_name, kind_name);
        g_LuaManager.ExecLuaString(templates_->GetLua(), command.Get());
    }
    // The templates file may give this name to a component of another kind, so the type is checked
    // before the cast; otherwise the default font stays null.
    UIComp *textbox = GetTemplateComp("DefaultTextbox");
    if (textbox && textbox->GetType() == UICOMP_TEXTBOX)
        default_font_ = static_cast<UICompTextbox *>(textbox)->GetFont();

    // NORMAL_SPEED overrides both features. The 32 steps of 0.05 s make a nominal 1.6 s per frame,
    // which Update varies by a random factor for each step.
    if ((g_FeatureManager.FeatureExists("AUTO_TESTING_MODE") ||
         g_FeatureManager.FeatureExists("FAST_FORWARD")) &&
        !g_FeatureManager.FeatureExists("NORMAL_SPEED")) {
        fast_forward_ = true;
        fast_forward_steps_ = kFastForwardSteps;
        fast_forward_step_ = kFastForwardStep;
    }
}

void ScreenManager::SetScreenSize(int width, int height) {
    SetScreenGeometry(width, height);
    // Twice: what a screen changes on resize may change its components' sizes again.
    UpdateComponentSizes();
    // Passes on the clamped size, not the arguments: a request for 0 x 0 reaches the screens as 16
    // x 16.
    NotifyResize(size_.width, size_.height);
    UpdateComponentSizes();
}

void ScreenManager::SetScreenGeometry(int width, int height) {
    size_.width = width > kMinScreenSide ? width : kMinScreenSide;
    size_.height = height > kMinScreenSide ? height : kMinScreenSide;
    size_.min_side = (float)KV_Min(size_.width, size_.height);
    size_.origin = Vector2(0.0f, 0.0f);
    if (size_.centered) {
        const KvVideoParams &display = ProgramRecord()->parms;
        // The halves are whole pixels: a display 1921 wide with a virtual width of 1280 gives 641
        // / 2 = 320. A virtual screen larger than the display gets a negative origin.
        size_.origin = Vector2((float)((display.width - size_.width) / 2),
                               (float)((display.height - size_.height) / 2));
    }
    bool reference_size =
        size_.width == size_.reference_width && size_.height == size_.reference_height;
    // An unset reference would divide by zero. An exact match is set to 1 here because the two
    // extra pixels below would make cover_scale slightly larger than 1.
    if (reference_size || size_.reference_width <= 0 || size_.reference_height <= 0) {
        size_.cover_scale = size_.reference_scale_x = size_.reference_scale_y = 1.0f;
    } else {
        float w = (float)size_.width, h = (float)size_.height;
        float rw = (float)size_.reference_width, rh = (float)size_.reference_height;
        // The larger ratio covers the whole screen, with two pixels to spare; the smaller one, in
        // reference_scale, fits inside it. For 1000 x 1000 against a reference of 1000 x 500,
        // cover_scale is max(1.002, 2.004) = 2.004, the axis scales are 1 and 2, and
        // reference_scale is 1.
        size_.cover_scale = KV_Max((w + 2.0f) / rw, (h + 2.0f) / rh);
        size_.reference_scale_x = w / rw;
        size_.reference_scale_y = h / rh;
    }
    size_.reference_scale = KV_Min(size_.reference_scale_x, size_.reference_scale_y);
}

// Any set bit counts as down, whereas Pressed in the update code tests only the lowest bit.
bool ScreenManager::Held(int key) { return kv->GetKeyState(key) != 0; }

UIScreenMetrics ScreenManager::GetScreenMetrics() const {
    const KvVideoParams &display = ProgramRecord()->parms;
    UIScreenMetrics metrics;
    metrics.width = size_.width;
    metrics.height = size_.height;
    metrics.origin = size_.origin;
    metrics.display_width = display.width > kMinScreenSide ? display.width : kMinScreenSide;
    metrics.display_height = display.height > kMinScreenSide ? display.height : kMinScreenSide;
    // Without a reference size the virtual size stands in, so ratios between the two come out as
    // 1, as in SetScreenGeometry.
    metrics.reference_width = size_.reference_width > 0 ? size_.reference_width : size_.width;
    metrics.reference_height = size_.reference_height > 0 ? size_.reference_height : size_.height;
    return metrics;
}

UICompSet *ScreenManager::GetUISetOfLuaState(lua_State *state) const {
    return GetUISetFromLuaState(state);
}

UICompSet *ScreenManager::GetUISetOfScreen(Screen *screen) const {
    return screen ? screen->GetUISet() : nullptr;
}

// Loader threads also write this atomic pointer, so two calls in a row may answer different sets.
// It is null until the first CreateCompInSet and after ForgetUISet for the set it holds.
UICompSet *ScreenManager::GetLastCreateCompUISet() const { return last_create_set_; }
