// The base of every screen: its name and the global registry, a ring of screens searched by name.
// Screens are made before the program starts (or by scripts) and live for the whole run. The
// registry is used from the frame thread and from the screen loader threads.
#pragma once

class Screen {
  public:
    // Names the screen after its address and registers it.
    Screen();
    virtual ~Screen();

    // A null name becomes "".
    void SetName(const char *name);
    const char *GetName() const { return name; }

    // The first registered screen of that name; a warning popup and null when there is none.
    static Screen *GetScreen(const char *name);
    // The same without a message.
    static Screen *FindScreen(const char *name);

    Screen *next; // next screen of the registry ring
    char *name;   // heap copy
};
