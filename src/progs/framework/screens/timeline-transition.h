// The transition screen "TimelineTransition" through which every timeline event and every screen
// switch passes: it covers the display, takes the old screens off the stack, delivers the event's
// parameters, loads the new screens' resources on the "TimelineLoader" thread and pushes them
// under itself before it fades out. One global screen, g_TimelineTransition.
// Threads: the frame thread; the loader thread touches only the loader record and the UI sets of
// the screens it loads, which nothing else uses until the frame thread reads the state 2, and it
// loads each screen under the main-loop lock (the components measure text with the engine's
// shared text state).
#pragma once

#include <atomic>

#include "korva-string.h"
#include "korva-types.h"
#include "screens/screen.h"

// What the frame thread shares with the loader thread. The loader publishes the loaded sets by
// storing 2 with release; the frame thread reads the state with acquire before it pushes.
struct TimelineTransitionLoader {
    enum { IDLE = 0, LOADING = 1, LOADED = 2 };
    std::atomic<int> state{IDLE};
    DynArray<Screen *> screens;
};

// The "TimelineLoader" thread's body: the enter-time resources of every listed screen, each under
// the main-loop lock, then the state 2.
void TimelineTransition_LoadingThread(void *loader);

class TimelineTransition : public Screen {
  public:
    static constexpr const char *kUIFile = "ui/fw/timeline-transition.lua";

    struct Target {
        Screen *screen;
        bool reenter; // a target already stacked leaves and enters anew
    };

    TimelineTransition();

    bool Load() override;
    void Draw(float dt) override;
    void Update(float dt) override;
    void OnEnter() override;
    void OnLeave() override {}
    bool OnCompClicked(UIComp *comp, int code) override;
    bool OnScreenMessage(Screen *sender, const char *message, const char *value) override;

    // Null: a plain screen switch, no parameters delivered and no news shown.
    void SetEventId(const char *id);
    // Null when empty.
    const char *GetEventId() const;
    void ClearTargetScreens();
    // A null screen is reported and skipped.
    void AddTargetScreen(Screen *screen, bool reenter);
    // Also shows or hides the UI's "fader" component.
    void SetTransitionType(int type);
    // Seconds of the fade in and of the fade out; 0 (or less) fades at once.
    void SetTransitionDuration(float seconds);
    // Seconds from the full cover until the new screens may be pushed.
    void SetTransitionDelay(float seconds) { delay_ = seconds; }

    int GetTargetCount() const { return targets_.Count(); }
    const Target &GetTarget(int index) const { return targets_[index]; }
    int GetTransitionType() const { return transition_type_; }
    float GetTransitionDelay() const { return delay_; }
    int GetPhase() const { return phase_; }
    int GetLoaderState() const { return loader_.state.load(std::memory_order_acquire); }

    // The phase step, and the steps of its phases.
    void UpdatePhases();
    void DoTransitionPhasePop();
    void DoTransitionPhaseWait();
    void StartLoading();
    void DoTransitionPhasePush();

  private:
    TimelineTransitionLoader loader_;
    int transition_type_;
    int phase_;
    DynArray<Target> targets_;
    OwnedString event_id_;
    float delay_;
    bool parameters_sent_; // this run's event was delivered (phase 3 may wait for the loader)
};

extern TimelineTransition g_TimelineTransition;
