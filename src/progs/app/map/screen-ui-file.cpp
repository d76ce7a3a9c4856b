#include "map/screen-ui-file.h"

ScreenUIFile::ScreenUIFile(const char *screen_name, const char *ui_file) : ui_file_(ui_file) {
    SetName(screen_name);
}

bool ScreenUIFile::Load() { return LoadUI(ui_file_); }

void ScreenUIFile::Draw(float) { DrawComps(); }

void CreateFrontScreens() {
    // Screens live for the whole run, like the program's global screens.
    static ScreenUIFile title("Title", "ui/title.lua");
    static ScreenUIFile menu("Menu", "ui/menu.lua");
}
