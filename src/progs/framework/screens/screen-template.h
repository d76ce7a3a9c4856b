// A screen that a script makes at run time (CreateScreen in ui/autoexec.lua and other scripts):
// everything it shows and does comes from its UI file and that file's event script, so dialogs
// and menus need no compiled code. Made by ScreenManager::CreateScreen; it lives for the run.
// Threads: as every screen (see screen.h); it is made on the thread that runs the script.
#pragma once

#include "screens/screen.h"

class ScreenTemplate : public Screen {
  public:
    ScreenTemplate();
    ~ScreenTemplate() override;

    // Loads the UI file when there is one; true also when there is none or loading failed (the
    // Lua manager has reported it), so the screen still counts as preloaded.
    bool Load() override;
    void Draw(float dt) override;
    bool OnCompClicked(UIComp *comp, int code) override;

    // Null until set; a screen made by a script has it set once, before it is preloaded.
    const char *GetUIFile() const { return ui_file_; }
    void SetUIFile(const char *file);

  private:
    char *ui_file_; // heap copy
};
