// The developer's screen browser, the screen "ScreenBrowser": every registered screen's UI shown
// in turn over a checkerboard, A or keypad + for the next, Z or keypad - for the previous, ESCAPE
// back to its own list of the screens, whose Edit button shows the chosen one. While a screen is
// shown the browser borrows its UI set, so the screen manager updates and draws those components
// as the browser's; clicks on them reach no screen, since their screen is not on top. One global
// screen, g_ScreenScreenBrowser; frame thread.
#pragma once

#include "screens/screen.h"

class ScreenScreenBrowser : public Screen {
  public:
    static constexpr const char *kUIFile = "ui/fw/screen-browser.lua";

    ScreenScreenBrowser();

    // Its own UI file, in developer mode only.
    bool Load() override;
    void Draw(float dt) override;
    void Update(float dt) override { time_ += dt; }
    // Starts on its own list, filled afresh.
    void OnEnter() override;
    // Leaves the shown screen and takes its own UI set back, so that the set it borrowed is not
    // released under a screen that stays entered.
    void OnLeave() override;
    bool OnCompClicked(UIComp *comp, int code) override;
    bool OnInputEvent(KvEvent *event) override;

    // Shows the registry screen at that position: a negative one stands for the last, others
    // wrap round. The browser's own position changes nothing, nor does the screen already shown.
    void ShowScreen(int n);
    // One line per registered screen in registry order, the screen's name as text and id.
    void FillScreenList();
    // Leaves the shown screen and takes back its own UI set and position.
    void ShowOwnList();

    // Null while the browser shows its own list.
    Screen *GetShownScreen() const { return shown_; }
    // Registry position of the shown screen; may go below 0 (see OnInputEvent).
    int GetShownIndex() const { return index_; }
    // From the UI file; null outside developer mode or without the file.
    UISet *GetOwnUISet() const { return own_uiset_; }

  private:
    friend struct ScreenScreenBrowserTestAccess;

    Screen *shown_;
    int index_;
    float time_; // seconds since the last switch: the caption fades out by it
    UISet *own_uiset_;
    // Whether showing the screen entered it: a screen entered before (one on the stack) is left
    // entered when the browser moves on.
    bool entered_shown_;
};

extern ScreenScreenBrowser g_ScreenScreenBrowser;
