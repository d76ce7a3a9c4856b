// The main menu "MainMenu": the title menu of its UI file, whose buttons its event script
// handles, with the medium head drawn into every custom-drawn component and kept animated. Its
// load also gives the scripts the head bindings (BT_). One global object; frame thread (Load on
// the screen loader thread too).
#pragma once

#include "screens/screen.h"

class ScreenMainMenu : public Screen {
  public:
    ScreenMainMenu();

    bool Load() override;
    void Draw(float dt) override;
    // The medium head, idle and upright, at the component's place and scale.
    void OnDrawComp(UIComp *comp) override;
    void Update(float dt) override;
};

extern ScreenMainMenu g_ScreenMainMenu;
