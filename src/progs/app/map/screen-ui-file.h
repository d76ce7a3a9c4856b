// A screen that is nothing but one UI file: its components, drawn in order, with their behaviour
// in the file's event script. The game's title and menu are such screens until the front-end
// screens of the world map replace them. Frame thread (Load also on a screen loader thread).
#pragma once

#include "screens/screen.h"

class ScreenUIFile : public Screen {
  public:
    // The name registers the screen; the file ("ui/title.lua") is loaded at preloading.
    ScreenUIFile(const char *screen_name, const char *ui_file);

    bool Load() override;
    void Draw(float dt) override;

  private:
    const char *ui_file_;
};

// The title screen "Title" (ui/title.lua) and the menu "Menu" (ui/menu.lua), made once.
void CreateFrontScreens();
