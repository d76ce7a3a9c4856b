// The loading screen "Loading", the first screen the program pushes: the title artwork with the
// medium head and the start prompt, the main theme, and the "Loader" thread that preloads every
// screen while the artwork plays. A start key then hands over to the timeline: the player's saved
// event, or in the Halloween season the "TrickOrTreat" intro. One global object.
// Frame thread; the "Loader" thread only preloads screens and counts itself out of the screen
// manager's loading count.
#pragma once

#include "korva-string.h"
#include "screens/screen.h"

class ScreenLoading : public Screen {
  public:
    ScreenLoading();

    // The prompts, the UI, the music held, both shared heads and the wardrobe screen (whose load
    // measures the head's attach points).
    bool Load() override;
    // Back to the start of the intro; "MenuBackground" below, "MusicPermission" and "LogoSplash"
    // on top when their features are on.
    void OnEnter() override;
    void Update(float dt) override;
    // The components unless the black cover hides them, then the cover.
    void Draw(float dt) override;
    // The medium head, waiting, happy once the intro runs, raging once started.
    void OnDrawComp(UIComp *comp) override;
    // The default wardrobe item and the season's head base come back.
    void OnLeave() override;
    bool OnCompClicked(UIComp *comp, int code) override;
    // Every event is used up: Escape quits, a start key starts once the intro has run half a
    // second.
    bool OnInputEvent(KvEvent *event) override;

    // Once per entry: the music fades, the pick sound plays and the display sizes are logged.
    void ConfirmStart();
    // A pointer press, Space, Return, or a trigger, shoulder, thumb-stick press, Start or face
    // button of any of the four pads.
    static bool IsStartKey(const KvEvent &event);

  private:
    friend struct ScreenLoadingTestAccess;

    // The frame thread's preloading (NO_MULTITHREADED_LOADING) has counted itself out.
    bool frame_loading_done_;
    OwnedString prompt_tap_, prompt_click_, prompt_gamepad_;

    bool loader_started_; // the "Loader" thread was started for this entry
    float intro_time_;    // seconds of artwork animation once every screen is preloaded
    bool started_;        // the player pressed a start key
    float start_time_;    // seconds since then
    float cover_alpha_;   // black over the whole screen, 1 under a logo splash
    float screen_time_;   // seconds since the screen was more than half entered
    bool music_started_;
    bool halloween_intro_; // the Halloween season ran when the screen loaded
    float halloween_time_; // the head swap, 0 to 1 over half a second
};

extern ScreenLoading g_ScreenLoading;

// The "Loader" thread's body (no argument): preloads one screen per call until every screen is
// preloaded or the program quits, then lowers the loading count.
void ScreenLoadingThread(void *argument);
