// What the level editor's three panels share: each is a screen of its own UI file, pushed over
// the editor, that fades in and out in 0.2 s, takes every input event while it is on top, and
// acts directly on the editor it was made for. Frame thread (Load also on a screen loader
// thread).
#pragma once

#include "screens/screen.h"

class ScreenWorldLab;

class ScreenWorldLabPanel : public Screen {
  public:
    // The name registers the screen; the UI file ("ui/labs/...") loads at preloading.
    ScreenWorldLabPanel(ScreenWorldLab *editor, const char *screen_name, const char *ui_file);

    bool Load() override;
    void Draw(float dt) override;
    bool OnInputEvent(KvEvent *event) override {
        (void)event;
        return true;
    }

  protected:
    // "CalculateBounds": the world's bounds from its terrain, the view fitted to them, and a
    // popup saying so; a world without terrain keeps its bounds and view.
    void RecalculateBounds();

    ScreenWorldLab *editor_;

  private:
    const char *ui_file_;
};
