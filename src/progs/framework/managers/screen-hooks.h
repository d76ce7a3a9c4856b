// What the services ask of the screens above them without linking them: whether the program has
// the focus, the frame time to leave out after a long load, the screens' texts after a change of
// language and the loading state. The screen manager fills the table as the program
// starts (screens/screen-manager.cpp); a program without the screens leaves every hook empty, and
// a service then takes what a screen manager that never started would answer: the program active,
// no screens preloaded or stacked, nothing to skip or to translate again. Set before
// main; read on the frame thread and the loader threads.
#pragma once

struct ScreenHooks {
    bool (*IsApplicationActive)();
    void (*SkipNextFrameTime)();   // after a long blocking load (music, a saved game)
    void (*UpdateLocalizations)(); // every screen's texts, after the language changed
    bool (*AreAllScreensPreloaded)();
    bool (*IsScreenInStack)(const char *name);
};

// Copies the table; every field may be null.
void SetScreenHooks(const ScreenHooks &hooks);
const ScreenHooks &GetScreenHooks();

