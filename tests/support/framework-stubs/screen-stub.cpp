// Stands in for the screen base: the registry ring and the name, nothing a screen does.
#include <stdio.h>

#include "framework-stubs.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "screens/screen.h"

namespace {

// The first screen constructed, or null before that; each later one joins the ring behind it.
Screen *head = nullptr;

Screen *Search(const char *name) {
    if (!head || !name)
        return nullptr;
    Screen *screen = head;
    // The test comes last so that head itself is compared, even when it is alone in the ring and
    // next leads back to it.
    do {
        if (KV_StrEqual(screen->name, name))
            return screen;
        screen = screen->next;
    } while (screen != head);
    return nullptr;
}

} // namespace

Screen::Screen() : next(this), name(nullptr) {
    char buffer[256];
    snprintf(buffer, sizeof(buffer), "Scr%X", (unsigned int)(uintptr_t)this);
    name = KV_StrDup(buffer);
    if (!head) {
        head = this;
    } else {
        // With A as head, adding B and then C gives A, C, B and back to A.
        next = head->next;
        head->next = this;
    }
}

Screen::~Screen() {}

void Screen::SetName(const char *new_name) {
    // Copied before the old name is freed, so new_name may be the current name itself.
    char *copy = KV_StrDup(new_name);
    KV_Free(name);
    name = copy;
}

Screen *Screen::GetScreen(const char *name) {
    if (!head || !name)
        return nullptr;
    Screen *screen = Search(name);
    // A missing screen is reported here, while FindScreen returns null silently.
    if (!screen && kv)
        kv->Popup(KV_LOG_WARNING, "Screen::GetScreen ('%s') -- screen not found!\n", name);
    return screen;
}

Screen *Screen::FindScreen(const char *name) { return Search(name); }
