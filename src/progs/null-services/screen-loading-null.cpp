// The loading screen "Loading" until the game's front-end is built: it preloads every screen on
// the frame thread, one per update, then lets the profiles log in and starts the timeline's
// first event. It shows nothing meanwhile.
#include "managers/profile-manager.h"
#include "null-service-notice.h"
#include "screens/screen.h"
#include "screens/timeline.h"

namespace {

NullServiceNotice notice("Loading: the loading screen is not built in this program; screens are "
                         "preloaded on the frame thread and the first event starts at once.");

class NullScreenLoading : public Screen {
  public:
    NullScreenLoading() { SetName("Loading"); }

    void OnEnter() override { notice.Say(); }

    void Update(float) override {
        if (started_ || !Screen::PreloadAllScreens(true))
            return;
        started_ = true;
        g_ProfileManager.SetReadyToLogInProfiles();
        g_Timeline.StartEvent(nullptr, false, TIMELINE_TRANSITION_DEFAULT, true);
    }

  private:
    bool started_ = false;
};

NullScreenLoading loading_screen;

} // namespace
