/*
 * Keeps a heap copy of a UI file path and builds the screen from it: CreateScreen makes and names
 * the object, SetUIFile stores the path, and Load reads it later, so a path set after preloading
 * has no effect until another Load.
 */
#include "screens/screen-template.h"

#include "korva-interface.h"
#include "korva-string.h"
#include "screens/screen-manager.h"

ScreenTemplate::ScreenTemplate() : ui_file_(nullptr) {}

ScreenTemplate::~ScreenTemplate() { KV_Free(ui_file_); }

void ScreenTemplate::SetUIFile(const char *file) {
    KV_Free(ui_file_);
    ui_file_ = KV_StrDup(file);
}

bool ScreenTemplate::Load() {
    if (ui_file_ && ui_file_[0])
        LoadUI(ui_file_);
    return true;
}

void ScreenTemplate::Draw(float dt) {
    (void)dt;
    DrawComps();
}

bool ScreenTemplate::OnCompClicked(UIComp *comp, int code) {
    (void)comp, (void)code;
    return true;
}

// Lua-defined screens join the registry like the program's own, so preloading, the stack and the
// timeline treat them alike.
Screen *ScreenManager::CreateScreen(const char *screen_name, const char *ui_file) {
    kv->Print("Creating Screen '%s' ('%s').\n", screen_name ? screen_name : "",
              ui_file ? ui_file : "");
    if (Screen::FindScreen(screen_name)) {
        kv->Log(KV_LOG_WARNING, "Screen with name '%s' already exists.\n", screen_name);
        return nullptr;
    }
    // The constructor has already registered the screen as "Scr<address>", so a lookup by
    // screen_name misses it until SetName has run.
    ScreenTemplate *screen = new ScreenTemplate();
    screen->SetName(screen_name);
    screen->SetUIFile(ui_file);
    return screen;
}
