// The global screen registry: a ring closed through each screen's `next_`, whose head is the first
// screen ever registered; later screens are inserted right after the head. Screens register from
// their constructors, also during static construction and on loader threads, so the storage is
// constant-initialised and every walk and change of the ring holds one lock. The program's screens
// live for the whole run, so a pointer found under the lock stays valid after it is released; a
// screen that is destroyed all the same (at exit, or one a test made) leaves the ring first.
#include <stdio.h>

#include "korva-string.h"
#include "screens/screen.h"

namespace {

std::mutex registry_lock;
Screen *head = nullptr;
int screen_count = 0;

} // namespace

// Under the lock.
Screen *Screen::Search(const char *name, int *index) {
    *index = -1;
    if (!head || !name)
        return nullptr;
    Screen *screen = head;
    int position = 0;
    do {
        if (KV_StrEqual(screen->name_, name)) {
            *index = position;
            return screen;
        }
        screen = screen->next_;
        position++;
    } while (screen != head);
    return nullptr;
}

void Screen::Register() {
    std::lock_guard<std::mutex> guard(registry_lock);
    if (!head) {
        head = this;
        next_ = this;
    } else {
        next_ = head->next_;
        head->next_ = this;
    }
    screen_count++;
}

void Screen::Unregister() {
    std::lock_guard<std::mutex> guard(registry_lock);
    if (!head)
        return;
    Screen *previous = head;
    while (previous->next_ != this) {
        previous = previous->next_;
        if (previous == head)
            return; // not in the ring
    }
    if (previous == this) {
        head = nullptr; // the only one
    } else {
        previous->next_ = next_;
        // The walk then starts at the most recently registered of the others.
        if (head == this)
            head = next_;
    }
    next_ = this;
    screen_count--;
}

void Screen::SetName(const char *new_name) {
    char *copy = KV_StrDup(new_name);
    char *old;
    {
        // Lookups compare names under the lock.
        std::lock_guard<std::mutex> guard(registry_lock);
        old = name_;
        name_ = copy;
    }
    KV_Free(old);
}

Screen *Screen::GetScreen(const char *name) {
    Screen *found = nullptr;
    bool empty;
    {
        std::lock_guard<std::mutex> guard(registry_lock);
        int index;
        found = Search(name, &index);
        empty = head == nullptr;
    }
    if (!found && name && !empty)
        kv->Popup(KV_LOG_WARNING, "Screen::GetScreen ('%s') -- screen not found!\n", name);
    return found;
}

Screen *Screen::FindScreen(const char *name) {
    std::lock_guard<std::mutex> guard(registry_lock);
    int index;
    return Search(name, &index);
}

int Screen::GetScreenIndex(const char *name) {
    std::lock_guard<std::mutex> guard(registry_lock);
    int index;
    Search(name, &index);
    return index;
}

Screen *Screen::GetScreenByIndex(int index) {
    std::lock_guard<std::mutex> guard(registry_lock);
    if (index < 0 || index >= screen_count)
        return nullptr;
    Screen *screen = head;
    for (int i = 0; i < index; i++)
        screen = screen->next_;
    return screen;
}

int Screen::GetScreenCount() {
    std::lock_guard<std::mutex> guard(registry_lock);
    return screen_count;
}

void Screen::GetAllScreens(DynArray<Screen *> *out) {
    out->Clear();
    std::lock_guard<std::mutex> guard(registry_lock);
    if (!head)
        return;
    out->SetCapacity(screen_count + 1);
    Screen *screen = head;
    do {
        out->Add(screen);
        screen = screen->next_;
    } while (screen != head);
}
