// The screen manager: the stack of active screens, their update and drawing on the virtual screen,
// and the routing of the engine's events. One global object, g_ScreenManager. Frame thread, except
// the start-up event, which arrives on the thread that pre-initialises the core.
#pragma once

#include <atomic>

#include "korva-interface.h"
#include "korva-math.h"

class Screen;

class ScreenManager {
  public:
    ScreenManager();

    // Virtual screen size from the display and the layout's reference size, the UI Lua functions
    // and the UI start-up scripts.
    void Init(int reference_width, int reference_height);
    // Closes every stacked screen at once.
    void Shutdown();
    void Update(float dt);
    void Draw(float dt);
    // 0 not handled, 1 handled, 2 exit request taken over by the program. The start-up event
    // hands over the interface table and runs the framework's first initialisation.
    int OnEvent(KvEvent *event);
    bool PreloadScreen(Screen *screen);
    // Inserts the screen at a depth from the top (0 is the top) and enters it.
    void PushScreen(Screen *screen, int at_depth);
    // Re-localises every preloaded screen after a change of language.
    void UpdateLocalizations();
    // The next update runs with a time step of 0, so time spent loading or switching does not
    // reach the animations.
    void SkipNextFrameTime();

    int screen_width; // virtual screen size in pixels
    int screen_height;
    Vector2 screen_origin; // offset of the virtual screen inside the display, whole pixels
    bool center_screen;    // centre the virtual screen in the display
    float cover_scale;     // the scale at which reference-size art covers the virtual screen
    // Cleared while the application is in the background; the activation event may arrive on
    // another thread than the frame thread.
    std::atomic<bool> application_active{true};
};

extern ScreenManager g_ScreenManager;
