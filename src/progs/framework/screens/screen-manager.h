// The screen manager: the stack of active screens, their update and drawing on the virtual screen,
// the routing of the engine's events, and the loading of UI files into UI sets with the component
// factory and the templates. It is what the components see of the screens side (UICompHost) and
// installs itself as their host. One global object, g_ScreenManager.
// Its sources are split by concern: screen-manager.cpp (start-up, the virtual screen, the
// components' host), screen-manager-ui.cpp (UI loading, the factory, the templates),
// screen-manager-comps.cpp (small component operations), ui-lua.cpp (the UI Lua functions).
// Threads: the frame thread, except the start-up event, which arrives on the thread that
// pre-initialises the core, and UI loading, which also runs on the screen loader threads while
// they preload screens (GetUISetForScreen, CreateComp, GetTemplateComp and the Lua functions the
// UI files call; the templates are only read there).
#pragma once

#include <atomic>

#include "components/ui-comp-host.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-types.h"

class Screen;
class UIComp;
class UISet;
struct lua_State;

class ScreenManager : public UICompHost {
  public:
    // Installs itself as the components' host.
    ScreenManager();
    ~ScreenManager() override;
    ScreenManager(const ScreenManager &) = delete;
    ScreenManager &operator=(const ScreenManager &) = delete;

    // Start-up, once: the deprecated-feature warnings, the virtual screen at the program's video
    // size, the UI Lua functions, ui/templates.lua and ui/autoexec.lua, a template for every
    // component kind, and fast-forward for automatic testing.
    void Init(int reference_width, int reference_height);
    // Closes every stacked screen at once.
    void Shutdown();
    void Update(float dt);
    void Draw(float dt);
    // 0 not handled, 1 handled, 2 exit request taken over by the program. The start-up event
    // hands over the interface table and runs the framework's first initialisation.
    int OnEvent(KvEvent *event);
    bool PreloadScreen(Screen *screen);
    // Inserts the screen at a depth from the top (0 is the top) and enters it.
    void PushScreen(Screen *screen, int at_depth);
    // Re-localises every preloaded screen after a change of language.
    void UpdateLocalizations();
    // The next update runs with a time step of 0, so time spent loading or switching does not
    // reach the animations.
    void SkipNextFrameTime();
    // Whether the screen registered under that name is in the stack; false for unknown names.
    bool IsScreenInStack(const char *name);
    // Whether the update clock passed a multiple of the interval (at least 1 ms) in the last
    // step: periodic work at a fixed rate whatever the frame rate.
    bool IsIntervalElapsed(float seconds);

    // The virtual screen: each side at least 16, its origin (centred in the display when
    // center_screen is set) and the scales against the reference size.
    void SetScreenSize(int width, int height);
    // The four control-interface flags and the focus selector's fade, first thing every frame.
    void UpdateControlInterfaces(float dt);
    // Resets every cursor when one of them has the component under it, pressed or focused.
    void ReleaseCompFromCursors(UIComp *comp);

    // UI loading (screen-manager-ui.cpp).
    // Runs the UI file in a new set bound to the screen (which takes it as its ui_set), then the
    // set's event script. The first set loaded is the templates set; later ones need a screen.
    UISet *GetUISetForScreen(const char *file, Screen *screen);
    // The set that owns the Lua state; null for a state no set owns.
    UISet *GetUISetFromLuaState(lua_State *state) const;
    // A new component of the kind the type name gives (without regard to case; an unknown name
    // gives a plain component and, unless it contains "Unknown", a warning), named, copied from
    // the template "Default<type>". The caller adds it to a set.
    UIComp *CreateComp(const char *comp_name, const char *type_name);
    // The first template whose name equals the given one without regard to case.
    UIComp *GetTemplateComp(const char *template_name) const override;
    // The UI Lua functions (ui-lua.cpp).
    void RegisterLuaFunctions();

    // Screen messages (screen-manager-messages.cpp).
    // Delivers a named message to the target screen, then to its set's Lua OnScreenMessage
    // (name, value) when the set defines one; nothing for a null target.
    void SendScreenMessage(Screen *sender, Screen *target, const char *name, const char *value);

    // Small component operations for the screens' code (screen-manager-comps.cpp); false for a
    // null component.
    bool SetCompVisible(UIComp *comp, bool visible);
    bool SetCompActive(UIComp *comp, bool active);
    // With instant the fade jumps to its end.
    bool SetCompFading(UIComp *comp, bool fading, bool instant);
    // Buttons and text boxes; the formatted text is cut at 2047 characters.
    bool SetCompText(UIComp *comp, const char *format, ...) KV_PRINTF_FORMAT(3, 4);
    // The static position; (10, 10) for null.
    Vector2 GetCompPosition(UIComp *comp);
    // Re-parents the component (null: no parent) and moves its position so that it stays where
    // it is on the screen.
    void ChangeComponentParent(UIComp *comp, UIComp *new_parent);

    // UICompHost.
    UIScreenMetrics GetScreenMetrics() const override;
    UICompSet *GetUISetOfLuaState(lua_State *state) const override;
    UICompSet *GetUISetOfScreen(Screen *screen) const override;
    UICompSet *GetLastCreateCompUISet() const override;
    UIComp *GetTemplateCompExact(const char *template_name) const override;
    Vector2 GetCursorPosition() const override;
    bool IsEditModeActive() const override { return edit_mode; }
    bool IsResizeModeActive() const override { return resolution_menu; }

    // The stack, bottom first.
    DynArray<Screen *> stack;
    // Set once every registered screen is preloaded (Screen::PreloadAllScreens).
    std::atomic<bool> all_screens_preloaded;

    // The virtual screen.
    int screen_width; // pixels, at least 16
    int screen_height;
    float screen_min_side;
    Vector2 screen_origin; // offset of the virtual screen inside the display, whole pixels
    bool center_screen;    // centre the virtual screen in the display
    int reference_width;   // the size the layout was made for
    int reference_height;
    float cover_scale; // the scale at which reference-size art covers the virtual screen
    float reference_scale_x, reference_scale_y;
    float reference_scale; // the smaller of the two
    float size_tween_time; // the developer's eased change of the virtual size; 0 idle

    // The next update step runs with a frame time of 0 (set by loading on a loader thread too).
    std::atomic<bool> skip_next_frame_time;
    int ms_clock = 0;          // milliseconds of update time after the last step
    int previous_ms_clock = 0; // and before it
    // Cleared while the application is in the background; the activation event may arrive on
    // another thread than the frame thread.
    std::atomic<bool> application_active{true};
    bool fast_forward; // many short steps per frame
    int fast_forward_steps;
    float fast_forward_step;

    // The focus selector may be shown.
    bool selector_allowed;

    // UI loading.
    UISet *templates; // ui/templates.lua: the components every new one copies
    KvFont *default_font; // the font of the template DefaultTextbox
    int comp_cache_mode_full;    // cache modes the components load their bitmaps with
    int comp_cache_mode_default;
    // The set in which the latest CreateComp ran; written by the loader threads too.
    std::atomic<UISet *> last_create_set;

    // The developer's UI edit mode and display keys.
    bool edit_mode;
    bool resolution_menu;
    bool display_changed; // components are drawn even when they seem out of view
    UIComp *selected_comp;
    UIComp *isolated_comp;
};

extern ScreenManager g_ScreenManager;
