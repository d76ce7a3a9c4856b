// The screen manager: the stack of active screens, their update and drawing on the virtual screen,
// the routing of the engine's events, and the loading of UI files into UI sets with the component
// factory and the templates. It is what the components see of the screens side (UICompHost) and
// installs itself as their host. One global object, g_ScreenManager.
// Its sources are split by concern: screen-manager.cpp (start-up, the virtual screen, the
// components' host), -stack.cpp (the stack, entering and leaving, shutdown, screen messages),
// -update.cpp (the frame's update), -draw.cpp (drawing and the loading indicator),
// -cursors.cpp (cursors and input routing), -navigation.cpp (keyboard and gamepad navigation),
// -events.cpp (engine events and hot keys), -switch.cpp (switching the whole set of screens),
// -ui.cpp (UI loading, the factory, the templates), -comps.cpp (small component operations),
// screen-template.cpp (Lua-defined screens), ui-comp-selector.cpp (the focus selector),
// ui-lua.cpp (the UI Lua functions), and for developer mode -developer.cpp (keys and
// resolutions), -screenshots.cpp (screenshots and screens rendered alone), -overlays.cpp (the
// developer overlays), -edit.cpp and -edit-ops.cpp (the UI edit mode), -pickers.cpp (the
// component picker's openers); "-" stands for screen-manager.
// Threads: the frame thread, except the start-up event, which arrives on the thread that
// pre-initialises the core, and UI loading, which also runs on the screen loader threads while
// they preload screens (GetUISetForScreen, CreateComp, GetTemplateComp and the Lua functions the
// UI files call; the templates are only read there).
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "components/ui-comp-host.h"
#include "components/ui-comp.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"
#include "screens/screen-size.h"

class Screen;
class UIComp;
class UICompSelector;
class UISet;
struct lua_State;

// A cursor: a pointer (mouse or touch) or a navigation cursor moved between components by keys
// and pads. It has the component under it, the one it presses and the one that gets keys.
// A plain record of the screen manager's: only the manager reads and writes its fields (its
// cursor, navigation, drawing and edit files); components get a cursor only to hand it back to
// the manager's operations.
struct ScreenCursor {
    bool in_use = false;
    int drag_mode = 0; // edit-mode drag of the pressed component: 0 none, 2 move, 3 scale, 4 tilt, 5 rotate
    Vector2 position = Vector2(0.0f, 0.0f); // display pixels
    UIComp *comp = nullptr;                 // under the cursor
    UIComp *locked_comp = nullptr;          // pressed by this cursor
    Vector2 grab_offset = Vector2(0.0f, 0.0f);
    Vector2 press_position = Vector2(0.0f, 0.0f);
    Vector2 press_comp_position = Vector2(0.0f, 0.0f);
    float press_comp_scale = 1.0f;
    float press_comp_angles[3] = {0.0f, 0.0f, 0.0f};
    float idle_time = 6.0f; // above 5 the cursor counts as absent
    float active_time = 0.0f;
    UIComp *focus_comp = nullptr; // gets keys, characters and the wheel
    int16_t player = -1;          // -1 any player
    bool button_held = false;
    bool key_driven = false;
    float repeat_delay = 0.0f;
};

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
    // Closes every stacked screen at once; then every screen's components give back what their
    // entries took, what stays loaded between entries included.
    void Shutdown();
    void Update(float dt);
    void Draw(float dt);
    // 0 not handled, 1 handled, 2 exit request taken over by the program. The start-up event,
    // after which the program has started the framework's services, is handled at once on its
    // own thread.
    int OnEvent(KvEvent *event);
    bool PreloadScreen(Screen *screen);
    // Inserts the screen at a depth from the top (0 is the top) and enters it. A screen not yet
    // preloaded is preloaded first; one whose preloading fails is not pushed.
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

    // The stack (screen-manager-stack.cpp). Depths count from the top: 0 is the top screen.
    void PushScreenByName(const char *name, int at_depth);
    // With fade the screen only starts fading out (the update pops it when the fade ends);
    // without it leaves at once and is removed by the next update step. Null for a null screen,
    // and without fade for one that is not in the stack.
    Screen *PopScreen(Screen *screen, bool fade);
    // Always with fade.
    Screen *PopScreenByName(const char *name);
    // Leaves the screen at that depth at once.
    Screen *PopScreenAtDepth(int depth);
    // Fades out every stacked screen; screens pushed meanwhile stay.
    void PopAllScreens();
    // Index max(count - depth - 1, 0): past the bottom gives the bottom; null on an empty stack
    // and for a negative depth.
    Screen *PeekScreen(int depth) const;
    bool IsInStack(Screen *screen) const;
    int GetNumScreensInStack() const { return stack_.Count(); }
    // From the bottom; -1 when absent.
    int GetStackIndex(Screen *screen) const;
    Screen *GetScreenForUISet(UISet *set) const;
    // Each runs at most once in a row for a screen.
    void EnterScreen(Screen *screen);
    void LeaveScreen(Screen *screen);
    // Named string values to and from a screen and its event script (whose OnScreenMessage and
    // OnGetScreenMessage are looked up at each call).
    void SendScreenMessage(Screen *sender, Screen *target, const char *message, const char *value);
    OwnedString GetScreenMessage(Screen *screen, const char *message);
    // The screen loader threads count themselves in and out; the indicator shows while any runs.
    void IncLoadingCount() { loading_count_++; }
    void DecLoadingCount() { loading_count_--; }
    int GetLoadingCount() const { return loading_count_; }
    // The same with both clock values shifted back by the offset.
    bool IsIntervalElapsedWithOffset(float seconds, int offset_ms);

    // What the other parts read of the manager's state (the virtual screen's size is
    // GetScreenSize(), screen-size.h).
    // The stack, bottom first.
    const DynArray<Screen *> &GetStack() const { return stack_; }
    // Set once every registered screen is preloaded (Screen::PreloadAllScreens sets it).
    bool AreAllScreensPreloaded() const { return all_screens_preloaded_; }
    void SetAllScreensPreloaded(bool all) { all_screens_preloaded_ = all; }
    // Cleared while the application is in the background.
    bool IsApplicationActive() const { return application_active_; }
    bool HasGamepadInterface() const { return gamepad_interface_; }
    // The mouse in display pixels, refreshed every step.
    Vector2 GetMousePosition() const { return mouse_position_; }
    // Milliseconds of update time; it stands still in edit mode.
    int GetClockMs() const { return ms_clock_; }
    // 0..1 saw-tooth that the blinking and breathing of the screens follow.
    float GetBlinkPhase() const { return blink_phase_; }
    // Frames drawn so far.
    int GetDrawCount() const { return draw_count_; }
    // The font of the template DefaultTextbox; null before Init.
    KvFont *GetDefaultFont() const { return default_font_; }
    // ui/templates.lua's set: the components every new one copies; null before Init.
    UISet *GetTemplates() const { return templates_; }
    // The developer's display key: components are drawn even when they seem out of view.
    bool IsDisplayChanged() const { return display_changed_; }
    // Whether the virtual screen sits in the middle of the display; it moves there at the next
    // change of size.
    void SetScreenCentered(bool centered) { size_.centered = centered; }
    // The pointer's shape by its name ("ARROW", ...), set by the screens' scripts.
    void SetCursorShape(const char *shape) { cursor_shape_ = shape; }

    // The frame's update (screen-manager-update.cpp). One step over a copy of the stack: each
    // screen with its scaled time, its fade, timers and component clocks; then the screens
    // closed during the step are removed.
    void UpdateStack(float dt);
    void UpdateScreen(Screen *screen, float dt);
    // (point - origin) x cover_scale + origin.
    Vector2 ApplyReferenceScale(Vector2 point) const;
    // The indicator fades in while a loader thread runs and out after.
    void UpdateLoadingIndicator(float dt);

    // Drawing (screen-manager-draw.cpp): the stack from the highest screen that covers the whole
    // screen upwards, then the overlays of the other services and the loading indicator.
    void DrawLoadingIndicator();

    // The virtual screen: each side at least 16, its origin (centred in the display when
    // center_screen is set) and the scales against the reference size.
    void SetScreenSize(int width, int height);
    // The four control-interface flags and the focus selector's fade, first thing every frame.
    void UpdateControlInterfaces(float dt);
    // The key (an engine key code) is down now.
    static bool Held(int key);
    // Resets every cursor when one of them has the component under it, pressed or focused.
    void ReleaseCompFromCursors(UIComp *comp);
    // Everything the screens side holds of a component that is about to go: the cursors (as
    // above), the edit mode's selected, isolated and highlighted component, the component
    // picker's list, and each screen's default_comp and selector_on_enter.
    void ForgetComp(UIComp *comp);

    // UI loading (screen-manager-ui.cpp).
    // Runs the UI file in a new set bound to the screen (which takes it as its ui_set), then the
    // set's event script. The first set loaded is the templates set; later ones need a screen.
    // Null, with a warning, for a file that is already being loaded on this thread (a UI file
    // that loads itself, directly or in a cycle): the screen keeps the set it had.
    UISet *GetUISetForScreen(const char *file, Screen *screen);
    // The set that owns the Lua state; null for a state no set owns.
    UISet *GetUISetFromLuaState(lua_State *state) const;
    // A new component of the kind the type name gives (without regard to case; an unknown name
    // gives a plain component and, unless it contains "Unknown", a warning), named, copied from
    // the template "Default<type>". The caller adds it to a set.
    UIComp *CreateComp(const char *comp_name, const char *type_name);
    // CreateComp's component added at the end of the set, which makes it its active component
    // and becomes the set GetLastCreateCompUISet answers (the UI files' CreateComp).
    UIComp *CreateCompInSet(UISet *set, const char *comp_name, const char *type_name);
    // For a set deleted outside the screens' own paths (benchmarks, fuzzing): the manager no
    // longer answers it as the set of the latest CreateComp.
    void ForgetUISet(UISet *set) {
        UISet *expected = set;
        last_create_set_.compare_exchange_strong(expected, nullptr);
    }
    // The first template whose name equals the given one without regard to case.
    UIComp *GetTemplateComp(const char *template_name) const override;
    // The UI Lua functions (ui-lua.cpp).
    void RegisterLuaFunctions();

    // Lua-defined screens (screen-template.cpp).
    // A new registered screen of that name whose UI file loads when it is preloaded; null, with
    // a warning, when the name is taken.
    Screen *CreateScreen(const char *screen_name, const char *ui_file);

    // Small component operations for the screens' code (screen-manager-comps.cpp); false for a
    // null component.
    bool SetCompVisible(UIComp *comp, bool visible);
    bool SetCompActive(UIComp *comp, bool active);
    // With instant the fade jumps to its end.
    bool SetCompFading(UIComp *comp, bool fading, bool instant);
    // Buttons, check boxes, edit boxes and text boxes; the formatted text is cut at 2047
    // characters (an edit box keeps what it can hold).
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
    bool IsEditModeActive() const override { return edit_mode_; }
    bool IsResizeModeActive() const override { return resolution_menu_; }

    // UICompHost: clicks, focus and cursor buttons for the input components.
    void ClickComponent(UIComp *comp, UICompSet *set) override;
    UICompSet *GetTopScreenUISet() const override;
    bool IsCompFocused(const UIComp *comp) const override;
    bool IsCursorButtonHeld(const ScreenCursor *cursor) const override;
    bool IsCursorLockedTo(const UIComp *comp) const override;
    bool IsCursorLockedWithin(const UIComp *ancestor) const override;
    void LockCursorsToPlaceholder() override;

    // Cursors and input routing (screen-manager-cursors.cpp).
    static const int kMaxCursors = 16;
    void UpdateCursors(float dt);
    void MoveCursor(ScreenCursor *cursor, const Vector2 &new_position, float dt);
    void SetCursorComp(ScreenCursor *cursor, UIComp *comp);
    void LockCursor(ScreenCursor *cursor, UIComp *comp);
    void ResetCursors() override;
    // Runs a click on a component of the top screen: the set's active component, the keyboard
    // extension, the release sound, the component, Lua OnClick, its OnClick file and the screen.
    void ClickComponent(UIComp *comp, UISet *set);
    void SetFocusComp(UIComp *comp);
    // The navigation cursors of one-player screens that rest on the component's screen move to
    // the component, which the screen keeps as their place: the focus brackets follow a choice
    // made with the pointer. Nothing for a component that cannot be focused.
    void MoveNavigationTo(UIComp *comp);
    bool IsCursorOver(UIComp *comp) const;
    bool IsCursorFocusOver(UIComp *comp) const;
    UIComp *GetCompAtPosition(Screen *screen, const Vector2 &point) const;
    void OnPointerEvent(KvEvent *event);

    // Switching the whole set of screens (screen-manager-switch.cpp).
    // Replaces the stacked screens with the comma-separated list, the first lowest, through the
    // transition screen with a black fade of 0.5 s.
    void SwitchScreens(const char *screen_names);

    // Developer overlays (screen-manager-overlays.cpp): what the edit mode and the resolution
    // menu show over the screens, and the resize drag of the virtual screen's edges.
    // The measuring line: SHIFT with the left button starts it at the mouse, releasing ends it.
    void UpdateMeasuring();
    // Dragging an edge of the virtual screen resizes it (both sides at once when centred).
    void UpdateResizeMode();
    // Red, green and blue in turn every 750 ms behind the screens.
    void DrawDeveloperBackground();
    // The component's frame, corner handles when selected, its centre, the not-localised mark
    // and the F2, F3 and F4 labels.
    void DrawCompEditFrame(UIComp *comp, bool selected);
    // The frame round a virtual screen smaller than the display, black beyond it, and its size.
    void DrawVirtualScreenFrame();
    // Align flags as for text: 1 right, 2 bottom, 4 vertical centre, 8 horizontal centre.
    void DrawLabel(int x, int y, const char *text, int flags);
    // The overlays drawn after the screens: edit frames and the virtual-screen frame before the
    // automatic player's pointer, the rest after it.
    void DrawOverlaysUnderPointer();
    void DrawOverlaysOverPointer(float dt);
    void DrawHelpPanel();
    // Over a darkened display at half its alpha, framed and labelled.
    void DrawIsolatedComp();

    // Engine events (screen-manager-events.cpp). OnEvent runs on the frame thread; an event
    // other than start-up that arrives on another thread (the platform's activation change) is
    // copied into a queue and handled at the start of the next update.
    // An input event to the top screen (or, for social events, any stacked screen): its
    // components, the screen and the Lua handler of its UI set.
    void DispatchEvent(KvEvent *event, Screen *screen);
    // Handles what other threads queued; the frame's update calls it first.
    void HandleQueuedEvents();
    // Every component of every preloaded stacked screen re-measures itself; the screens hear of
    // a new virtual size.
    void UpdateComponentSizes();
    void NotifyResize(int width, int height);

    // Keyboard and gamepad navigation (screen-manager-navigation.cpp). Players are 0 to 3, -1
    // any player.
    void NavigateCursor(ScreenCursor *cursor, float dt);
    bool HasNavigationInterface() const { return keyboard_interface_ || gamepad_interface_; }
    bool IsPlayerInputPresent(int player) const;
    // LEFT, RIGHT, UP or DOWN on the arrow keys (player 0, with the keyboard interface), a
    // thumb stick past 0.35 or the D-pad.
    bool IsDirectionKeyDown(int player, int key) const;
    bool IsConfirmDown(int player) const;
    UIComp *GetFirstCompForPlayer(const ScreenCursor *cursor) const;
    // The next (direction 1 or more) or previous interactive component in list order; the
    // current one at either end; null when the current one is not an interactive member.
    UIComp *GetNextComp(UISet *set, UIComp *current, int direction) const;
    // The nearest interactive component of the player in that direction, by a score that
    // weighs the sideways offset five times; null when none qualifies.
    UIComp *FindCompInDirection(UISet *set, UIComp *current, const Vector2 &direction,
                                int player) const;
    bool IsNavigationKey(int key) const;

    // The focus selector (ui-comp-selector.cpp): the manager owns one and deletes the one it
    // replaces.
    void SetSelector(UICompSelector *new_selector);

    // The edit mode's drag of the component the first cursor presses (screen-manager-cursors.cpp).
    void DragComp(ScreenCursor *cursor);
    // The cursors' part of the frame: the press clock's test (screen-manager-update.cpp) and the
    // focus selectors of a drawn screen (screen-manager-draw.cpp).
    bool IsPressedWithin(UIComp *comp) const;
    void DrawSelectors(Screen *screen);

    // The developer's keys, screenshots and resolutions (screen-manager-developer.cpp,
    // screen-manager-screenshots.cpp). Developer mode only, frame thread.
    // Every event while developer mode is on: CONTROL+S screenshots in the sizes developer.xml
    // lists, CONTROL+E the edit mode, CONTROL+R the resolution menu (whose digit keys animate the
    // virtual size), CONTROL+T the window back at the virtual size; then, with the edit mode on,
    // the event goes to it; a command typed at the console runs as Lua in the main state.
    void HandleDeveloperKeys(KvEvent *event);
    // Renders the stack at that size into a render target and saves it under the first free
    // "user://screenshot-NNN-WxH" name (never overwriting); the virtual size stays as it was.
    void TakeScreenshot(int width, int height);
    // Renders that screen alone, faded in, at the bitmap's size into the bitmap (a render target).
    void RenderScreenToBitmap(Screen *screen, KvBitmap *bitmap);
    // Starts the one-second eased change of the virtual size; a running change to the same size
    // goes on untouched.
    void AnimateScreenSize(int width, int height);

    // The edit mode's component picker (screen-manager-pickers.cpp). Each opener sets up the one
    // picker for its mode, enters it and puts it in overlay_screens; none acts while that list
    // holds a screen, so only one picker is open at a time.
    // The list at the position cut to whole pixels plus (20, 50); comp is the selection.
    void ShowSelectPicker(const Vector2 &position, const char *mode, UIComp *comp);
    // Next to the component ("inherit" or "parent"); current is its template or parent.
    void ShowPropertyPicker(UIComp *comp, const char *mode, UIComp *current);
    // For a new component at the point (virtual-screen pixels).
    void ShowAddPicker(const Vector2 &point);
    // What the open picker tells the edit mode: the component its highlighted row names (null
    // for none), the selection picked from its list (the cursors' focus stays where it is), and
    // its closing, which empties the overlay list.
    void HighlightComp(UIComp *comp) { highlighted_comp_ = comp; }
    void PickSelectedComp(UIComp *comp) { selected_comp_ = comp; }
    void CloseOverlayScreens() { overlay_screens_.Clear(); }
    bool IsOverlayScreen(Screen *screen) const { return overlay_screens_.Contains(screen); }
    UIComp *GetSelectedComp() const { return selected_comp_; }
    // In edit mode the last overlay screen, while shown, sees each event before everyone else:
    // its components, then the screen. True when the screen used it.
    bool OfferToOverlayScreen(KvEvent *event);

    // The UI edit mode (screen-manager-edit.cpp, screen-manager-edit-ops.cpp): developer mode
    // only; while edit_mode is on the developer keys hand it every event that reaches the
    // manager. 1 when the event was used, else 0 (the caller ignores the value).
    int HandleEditModeEvent(KvEvent *event);
    // One place back (delta below 0) or forward (above 0) in the drawing order of its set; the
    // magnitude does not matter and 0 does nothing.
    void ChangeComponentZOrder(UIComp *comp, int delta);
    // Gives the component another template of its kind and keeps its place, alignment and
    // localisation.
    void ChangeComponentInheritTemplate(UIComp *comp, UIComp *template_comp);
    // A new component of that kind on the top screen at the point (virtual-screen pixels), named
    // untitled_1 to untitled_256 and selected; null, with a warning, when none was made.
    UIComp *CreateComponentAtPosition(const char *type_name, const Vector2 &point);
    // A copy named after the component (button -> button2, button7 -> button8), right after it
    // in the top screen's set, a little down and to the right, and selected; null without a set.
    UIComp *CloneComponent(UIComp *comp);
    // The selection that the keys, a drop and new components make: the first cursor's focus too.
    void SelectEditedComp(UIComp *comp);
    // The edit mode's parts. A screen the edit mode works on has a UI set loaded from a file.
    bool HasEditableUISet(Screen *screen) const;
    // What one press of an arrow or page key moves the component by, in its position units.
    Vector3 GetEditStepSizes(const UIComp *comp) const;
    // The keys that act with or without a selection; true when the event ends there.
    bool HandleEditScreenKey(int key);
    int EditSelectedComp(int key, const Vector3 &step);
    void StepEditSelection(Screen *top);
    // Loads the screen's UI file again into a new set; the old one is retired.
    void ReloadScreenUI(Screen *screen);
    // An Image made from a file dropped at the point ("x,y", display pixels).
    void HandleDroppedFile(const char *path, const char *point);
    // The file dialog's bitmap or model (B) and font or effect (F) for the component.
    void BrowseCompBitmap(UIComp *comp);
    void BrowseCompFont(UIComp *comp);

  private:
    // The virtual size, origin and scales alone: SetScreenSize adds the component-size and resize
    // passes, the display-change event runs its own.
    void SetScreenGeometry(int width, int height);
    // The depth planes of the virtual screen's drawing, which puts its depth at the plane where
    // pixels map one to one. The renderer takes them when a render target is pushed or popped
    // (and at each frame's start), so a render target drawn at another size needs them set
    // before it is pushed and set back before it is popped.
    void ApplyScreenProjection();
    // An event handed over by another thread, with copies of the texts it points to (the
    // sender's may be gone by the next frame); the pointers are set again when it is handled.
    struct QueuedEvent {
        KvEvent event;
        std::vector<std::string> texts;
        std::vector<bool> has_text;
        std::vector<KvGcScoreEntry> scores;
    };
    int HandleEvent(KvEvent *event);
    int HandleExitRequest();
    void HandleHotKeys(int key);
    void QueueEvent(const KvEvent &event);
    // Enters the component picker, set up by the caller, as the one overlay screen.
    void OpenPicker();
    std::mutex queued_events_mutex_;
    std::vector<QueuedEvent> queued_events_;

    friend const ScreenSize &GetScreenSize();
    // Tests set up the state they start from through this one door (tests/support).
    friend struct ScreenManagerTestAccess;

    // The stack, bottom first.
    DynArray<Screen *> stack_;
    std::atomic<bool> all_screens_preloaded_;
    // The screen loader threads running; the indicator shows while any runs.
    std::atomic<int> loading_count_{0};
    bool trace_lua_enter_leave_ = true; // log the Lua calls of the enter and leave procedures

    // The virtual screen, and the developer's eased change of its size (0 idle).
    ScreenSize size_;
    float size_tween_time_;
    int size_tween_from_width_ = 0, size_tween_from_height_ = 0;
    int size_tween_to_width_ = 0, size_tween_to_height_ = 0;

    // Clocks. The next update step runs with a frame time of 0 (set by loading on a loader
    // thread too).
    std::atomic<bool> skip_next_frame_time_;
    int ms_clock_ = 0;          // milliseconds of update time after the last step
    int previous_ms_clock_ = 0; // and before it
    int step_count_ = 0;
    int draw_count_ = 0;
    int draw_ms_clock_ = 0;
    float blink_phase_ = 0.0f;       // 0..1 saw-tooth
    float hover_sound_timer_ = 0.0f; // seconds since the last hover sound
    float loading_alpha_ = 0.0f;
    // Cleared while the application is in the background; the activation event may arrive on
    // another thread than the frame thread.
    std::atomic<bool> application_active_{true};
    bool fast_forward_; // many short steps per frame
    int fast_forward_steps_;
    float fast_forward_step_;

    // UI loading.
    UISet *templates_;
    KvFont *default_font_;
    int comp_cache_mode_full_; // cache modes the components load their bitmaps with
    int comp_cache_mode_default_;
    // The set in which the latest CreateComp ran; written by the loader threads too.
    std::atomic<UISet *> last_create_set_;

    // The developer's UI edit mode and display keys.
    bool edit_mode_;
    bool resolution_menu_;
    bool display_changed_;
    UIComp *selected_comp_;
    UIComp *isolated_comp_;
    DynArray<Screen *> overlay_screens_; // the edit mode's own screens, over the stack
    bool measuring_ = false;
    Vector2 measure_anchor_{0.0f, 0.0f};
    UIComp *highlighted_comp_ = nullptr; // the component picker's choice
    int resize_edges_ = 0;               // the edges being dragged; 0 while no drag runs
    bool resize_button_was_down_ = false;
    Vector2 resize_last_mouse_{0.0f, 0.0f};
    // Sets the L key replaced: screens and scripts may still point into them, so they stay alive.
    DynArray<UISet *> retired_ui_sets_;

    // Cursors, input routing and the focus selector.
    ScreenCursor cursors_[kMaxCursors];
    int cursor_count_;
    bool touch_interface_, mouse_interface_, keyboard_interface_, gamepad_interface_;
    bool gamepad_connected_;
    Vector2 mouse_position_{0.0f, 0.0f}; // display pixels, refreshed every step
    const char *cursor_shape_ = "ARROW";
    bool selector_allowed_; // the focus selector may be shown
    bool selector_wanted_;
    float selector_alpha_;
    UICompSelector *selector_ = nullptr;
    // Stands for an empty place under a pointer: not interactive, in no set, far off screen.
    UIComp empty_comp_;
};

extern ScreenManager g_ScreenManager;
