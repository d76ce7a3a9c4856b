// The base of every screen: its record, the operations the screen manager calls on it, the
// global registry (a ring of screens searched by name), preloading, the time scale and the
// drawing of and lookups on its own components. Screens are made before the program starts (or
// by scripts) and live for the whole run.
// Threads: the frame thread, and the screen loader threads ("Loader", "TimelineLoader"), which
// preload screens while the frame thread draws. The registry has its own lock, so screens may be
// registered and looked up from any of them; Preload is exclusive per screen. Everything else is
// for the thread that owns the screen at the time: the loader while it preloads it, the frame
// thread once it is stacked.
#pragma once

#include <atomic>
#include <mutex>

#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"

class UIComp;
class UISet;

class Screen {
  public:
    // Names the screen "Scr<address>" and registers it.
    Screen();
    Screen(const Screen &) = delete;
    Screen &operator=(const Screen &) = delete;

    // Virtual operations, in the order every screen knows them.
    // 0 with player control disabled or without a UI set; else 1 + the highest control mask of
    // its components (-1, any player, counting as 0).
    virtual int GetNumPlayers();
    // The program's screens live for the whole run. One that is destroyed all the same leaves the
    // registry and frees its name; its UI set stays (whoever made it deletes it while the core
    // is up).
    virtual ~Screen();
    // Loads the screen's UI file and resources (at preloading); false when that failed.
    virtual bool Load() { return true; }
    virtual void Unload() {}
    // Screens with components call DrawComps.
    virtual void Draw(float dt) { (void)dt; }
    // After each drawn component whose custom_draw flag is set.
    virtual void OnDrawComp(UIComp *comp) { (void)comp; }
    // dt is already scaled by the time scale.
    virtual void Update(float dt) { (void)dt; }
    // The enter procedure's two hooks, before the components hear of the enter; then the leave
    // procedure's two.
    virtual void OnEnter() {}
    virtual void OnEntered() {}
    virtual void OnLeave() {}
    virtual void OnLeft() {}
    // After preloading and after a change of language.
    virtual void OnUpdateLocalizations() {}
    // After the virtual screen changed size.
    virtual void OnResize(int width, int height) { (void)width, (void)height; }
    virtual bool OnCompClicked(UIComp *comp, int code) {
        (void)comp, (void)code;
        return false;
    }
    // Every input event while the screen is on top and faded in, after its components.
    virtual bool OnInputEvent(KvEvent *event) {
        (void)event;
        return true;
    }
    virtual bool OnScreenMessage(Screen *sender, const char *message, const char *value) {
        (void)sender, (void)message, (void)value;
        return true;
    }
    // An empty answer lets the UI set's Lua OnGetScreenMessage answer.
    virtual OwnedString GetScreenMessage(const char *message) {
        (void)message;
        return OwnedString();
    }
    // Developer mode only: components that require DEVELOPER_MODE are hidden or shown.
    virtual void SetDeveloperCompsHidden(bool hidden);
    // Asked by a touch field while a press has not become a drag yet: a point the screen claims
    // for itself does not scroll the field.
    virtual bool ClaimsPoint(const Vector2 &point) {
        (void)point;
        return false;
    }

    // A null name becomes "". Rename a screen only before other threads look it up.
    void SetName(const char *new_name);
    const char *GetName() const { return name_; }

    // The registry, walked from the head (the first screen registered) and then from the most
    // recently registered to the earliest.
    // The first screen of that name; a warning popup and null when there is none. Null names
    // and an empty registry give null silently.
    static Screen *GetScreen(const char *name);
    // The same without a message.
    static Screen *FindScreen(const char *name);
    // Position in walk order; -1 when absent.
    static int GetScreenIndex(const char *name);
    // Null outside 0..count-1.
    static Screen *GetScreenByIndex(int index);
    // How many screens are registered.
    static int GetScreenCount();
    // A copy of the ring in walk order, so that a walk never holds the registry's lock.
    static void GetAllScreens(DynArray<Screen *> *out);

    // Load, Lua OnLoad (when the set defines it), the components' OnLoad files, then the
    // localisations. True once preloaded; a failed Load is reported and tried again next time.
    // Exclusive per screen: a second caller waits and finds the screen preloaded.
    bool Preload();
    // Preloads the screens not preloaded yet, in walk order. With one_per_call it stops after
    // the first screen preloaded and answers whether that was the last of the walk; either way
    // the answer is stored in the screen manager's all_screens_preloaded.
    static bool PreloadAllScreens(bool one_per_call);
    static void UnloadAllScreens();

    // Loads a UI file ("ui/options.lua") into a new UI set bound to this screen.
    bool LoadUI(const char *file);

    // The fade speed (trans per second) of a fade that lasts that many seconds. A duration of 0
    // or less, or one that is no finite number, is an instant fade: a finite speed that ends the
    // fade in whatever step comes next.
    static float FadeSpeedForDuration(float seconds);

    // Moves the time scale to target over duration seconds (eased); at once for a duration of 0 or
    // less.
    void SetTimeScale(float target, float duration);
    // dt is the unscaled frame time.
    void UpdateTimeScale(float dt);

    // The UI set's components in list order, clipped by their touch fields, then the drawing
    // state put back (alpha 1, white, normal blend).
    void DrawComps();

    // By exact name; null without a UI set or when absent.
    UIComp *GetComp(const char *comp_name);
    // The component of that name when it is of Kind (UICompButton ...); a warning popup and null
    // when it is of another kind, null silently when it is missing.
    template <class Kind> Kind *GetComp(const char *comp_name) {
        return static_cast<Kind *>(GetCompOfType(comp_name, Kind::TYPE, Kind::CLASS_NAME));
    }
    // True for player -1; false with player control disabled or without a UI set.
    bool HasCompForPlayer(int player);
    // The fade has reached its end: 0 while leaving, 1 otherwise.
    bool IsTransitionFinished() const;

    // The UI set drawn and driven with the screen; null until a UI file is loaded for it.
    UISet *GetUISet() const { return ui_set_; }
    // Binds the set to the screen and the screen to the set (either may be null).
    void AttachUISet(UISet *set);
    // Unbinds the screen's set from it and answers it; the set stays alive with its owner.
    UISet *DetachUISet();

    // Where the focus selector stands on the screen, and where it starts at every enter.
    UIComp *GetDefaultComp() const { return default_comp_; }
    void SetDefaultComp(UIComp *comp) { default_comp_ = comp; }
    UIComp *GetSelectorOnEnter() const { return selector_on_enter_; }
    void SetSelectorOnEnter(UIComp *comp) { selector_on_enter_ = comp; }
    // A component going away: the screen no longer starts or keeps its focus there.
    void ForgetComp(const UIComp *comp);

    float GetTimeScale() const { return time_scale_; }
    bool IsPlayerControlDisabled() const { return player_control_disabled_; }
    // The screen's update then gets no time while another screen is on top of it.
    bool UpdatesOnlyWhenTop() const { return only_update_when_top_screen_; }
    void SetUpdatesOnlyWhenTop(bool only_when_top) { only_update_when_top_screen_ = only_when_top; }
    // Nothing below the screen needs drawing while it is stacked.
    bool CoversScreen() const { return covers_screen_; }
    void SetCoversScreen(bool covers) { covers_screen_ = covers; }
    // Fade speeds in trans per second (FadeSpeedForDuration).
    float GetEnterSpeed() const { return enter_speed_; }
    float GetLeaveSpeed() const { return leave_speed_; }
    void SetEnterSpeed(float speed) { enter_speed_ = speed; }
    void SetLeaveSpeed(float speed) { leave_speed_ = speed; }
    // Seconds since the last enter, and the saw-tooth 0..1 of the unscaled time.
    double GetTimer() const { return timer_; }
    float GetAnimKey() const { return anim_key_; }

    // The enter and leave state the screen manager drives. Stacked: on the manager's stack (a
    // screen popped at once stays in the stack's list until the next update removes it).
    bool IsPreloaded() const { return preloaded_; }
    bool IsInStack() const { return in_stack_; }
    bool IsEntered() const { return entered_; }
    bool HasLeft() const { return left_; }
    // Fading out, to be popped once the fade reaches 0.
    bool IsLeaving() const { return leaving_; }
    // The fade has reached 1 since the screen was last stacked.
    bool IsFullyEntered() const { return fully_entered_; }
    // The fade, 0 (out) .. 1 (in).
    float GetTrans() const { return trans_; }
    void SetTrans(float trans) { trans_ = trans; }
    // Stacking and unstacking; neither runs the enter or leave procedure.
    void MarkStacked();
    void MarkUnstacked();
    // The start of the enter procedure: entered, not leaving, the fade and the clocks at 0 and
    // the focus at its start.
    void StartEnter();
    // The start of the leave procedure: no longer entered, left.
    void StartLeave();
    // Starts the fade out (the manager pops the screen when it reaches 0), or takes it back.
    void StartLeaving() { leaving_ = true; }
    void StopLeaving() { leaving_ = false; }
    // The timer (wrapping at a day) and the animation key advance by the unscaled frame time.
    void StepClock(float dt);
    // The fade moves by the scaled frame time towards 0 while leaving, else towards 1 (fully
    // entered on reaching it).
    void StepFade(float dt);

  protected:
    UISet *ui_set_;
    bool player_control_disabled_;
    bool covers_screen_;
    float enter_speed_;
    float leave_speed_;
    double timer_; // seconds since the last enter

  private:
    UIComp *GetCompOfType(const char *comp_name, int type, const char *class_name);
    void Register();
    void Unregister();
    // The first screen of that name in walk order and its position (-1 when absent). Under the
    // registry's lock.
    static Screen *Search(const char *name, int *index);

    friend struct ScreenTestAccess;

    Screen *next_;              // next screen of the registry ring, under the registry's lock
    char *name_;                // heap copy
    UIComp *default_comp_;      // where the focus selector starts
    UIComp *selector_on_enter_; // becomes default_comp_ at every enter
    float time_scale_;
    float time_scale_target_;
    float time_scale_start_;
    float time_scale_progress_; // 0..1, 1 finished
    float time_scale_rate_;     // progress per second
    bool entered_;
    bool left_;
    bool only_update_when_top_screen_;
    bool in_stack_;
    float trans_; // fade 0..1
    bool leaving_;
    float anim_key_; // saw-tooth 0..1 of the unscaled time
    std::atomic<bool> preloaded_;
    bool fully_entered_;
    std::mutex preload_lock_;
};
