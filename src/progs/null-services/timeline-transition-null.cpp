// The transition screen "TimelineTransition" until it is built: it covers the display (black for
// a fade, nothing for a dynamic switch), takes the old screens off the stack, delivers the
// event, then preloads and pushes the new screens on the frame thread (no loader thread, no
// news) and uncovers them.
#include "managers/profile-manager.h"
#include "null-service-notice.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"
#include "screens/timeline.h"

namespace {

NullServiceNotice notice("TimelineTransition: the transition screen is not built in this program; "
                         "screens are switched on the frame thread without loading ahead.");

// A speed so fast that one frame finishes the fade.
const float kInstantSpeed = 1.0e6f;

// Runs one transition as a three-step sequence driven by Update: wait until the cover is complete
// and pop the old screens, wait until they have left the stack, then push the targets and leave.
// The object is static and serves every transition, so OnEnter has to put the sequence back to its
// start.
class NullTimelineTransition : public Screen {
  public:
    NullTimelineTransition() { SetName("TimelineTransition"); }

    bool Load() override { return LoadUI("ui/fw/timeline-transition.lua"); }

    void OnEnter() override {
        notice.Say();
        phase_ = kCovering;
        float seconds = g_TimelineTransition.GetTransitionDuration();
        // The speed is the inverse of the duration: 0.5 seconds gives 2.0. A zero or negative
        // duration takes the instant speed, which also avoids dividing by zero.
        enter_speed = leave_speed = seconds > 0.0f ? 1.0f / seconds : kInstantSpeed;
    }

    void Draw(float) override {
        if (g_TimelineTransition.GetTransitionType() != TIMELINE_TRANSITION_FADE_BLACK)
            return;
        Vector2 origin = g_ScreenManager.GetScreenOrigin();
        kv->SetBlend(KV_BLEND_NORMAL);
        kv->SetColor(0.0f, 0.0f, 0.0f);
        kv->SetAlpha(trans);
        kv->DrawRect(origin.x, origin.y, (float)g_ScreenManager.screen_width,
                     (float)g_ScreenManager.screen_height);
        // Colour and alpha go back to opaque white so that what is drawn next is not tinted black
        // or faded.
        kv->SetColor(1.0f, 1.0f, 1.0f);
        kv->SetAlpha(1.0f);
    }

    void Update(float) override {
        switch (phase_) {
        case kCovering:
            // The old screens stay until trans reaches 1, when a black fade hides their removal
            // completely.
            if (trans >= 1.0f && !leaving) {
                PopOldScreens();
                phase_ = kWaiting;
            }
            break;
        case kWaiting:
            // A target to be re-entered was popped too. Pushing before it is gone would find it
            // still in the stack, and PushTargets would skip it.
            if (AnyScreenLeaving())
                break;
            // The event goes out before the push, so the key screen is sent its parameters before
            // PushTargets enters it; a null or empty id sends nothing.
            if (g_TimelineTransition.GetEventId() && g_TimelineTransition.GetEventId()[0])
                g_Timeline.SendEventParametersToKeyScreen(g_TimelineTransition.GetEventId());
            PushTargets();
            g_Timeline.SetSaveOnArrival(true);
            leaving = true;
            phase_ = kUncovering;
            break;
        case kUncovering:
            break;
        }
    }

    bool OnCompClicked(UIComp *, int) override { return true; }
    bool OnScreenMessage(Screen *, const char *, const char *) override { return false; }

  private:
    enum Phase { kCovering, kWaiting, kUncovering };

    // True for a target that may stay in the stack as it is. One marked reenter counts as old, so
    // it is popped and later pushed afresh.
    static bool IsKeptTarget(Screen *screen) {
        for (int i = 0; i < g_TimelineTransition.GetTargetCount(); i++) {
            const TimelineTransition::Target &target = g_TimelineTransition.GetTarget(i);
            if (target.screen == screen)
                return !target.reenter;
        }
        return false;
    }

    void PopOldScreens() {
        // Under full black the pops ask for no fade, since nobody would see it; the other types
        // ask for one.
        bool fade = g_TimelineTransition.GetTransitionType() != TIMELINE_TRANSITION_FADE_BLACK;
        int own = g_ScreenManager.GetStackIndex(this);
        int count = g_ScreenManager.GetNumScreensInStack();
        DynArray<Screen *> old;
        for (int index = 0; index < own; index++) {
            // Stack indices count from the bottom and PeekScreen from the top, hence the
            // conversion: with 4 screens, index 0 is depth 3. Only screens below this one are
            // looked at, and they are gathered before the first pop can shift any position.
            Screen *screen = g_ScreenManager.PeekScreen(count - 1 - index);
            if (!IsKeptTarget(screen))
                old.Add(screen);
        }
        for (int i = 0; i < old.Count(); i++)
            g_ScreenManager.PopScreen(old[i], fade);
    }

    static bool AnyScreenLeaving() {
        for (int depth = 0; depth < g_ScreenManager.GetNumScreensInStack(); depth++) {
            Screen *screen = g_ScreenManager.PeekScreen(depth);
            // This screen is left out by name, and a screen without a name is never waited for.
            if (screen->leaving && screen->GetName() &&
                !KV_StrEqual(screen->GetName(), "TimelineTransition"))
                return true;
        }
        return false;
    }

    // Each target goes right under the one after it, the last right under this screen.
    void PushTargets() {
        Screen *reference = this;
        for (int i = g_TimelineTransition.GetTargetCount() - 1; i >= 0; i--) {
            Screen *screen = g_TimelineTransition.GetTarget(i).screen;
            if (!g_ScreenManager.IsInStack(screen)) {
                g_ScreenManager.PreloadScreen(screen);
                // With this screen on top of 3, its index is 2 and the depth 3 - 2 = 1, right
                // under it. The next target then sees 4 screens and a reference at index 2, giving
                // depth 2. The count is read anew each time because every push changes it.
                int depth = g_ScreenManager.GetNumScreensInStack() -
                            g_ScreenManager.GetStackIndex(reference);
                g_ScreenManager.PushScreen(screen, depth);
            }
            // A kept target is not moved, but still becomes the reference for the one before it.
            reference = screen;
        }
    }

    Phase phase_ = kCovering;
};

NullTimelineTransition transition_screen;

} // namespace
