// The level benchmark's window for its OpenGL runs: SDL video and the game window with its GL
// context made as the game makes them (app-shell.h, gl-window.h), the platform's OpenGL renderer
// handed to the headless core in place of the null one, and the context taken by this thread
// around the core's start and around each frame. Main thread only.
#pragma once

#include <string>

#include "gl-window.h"

class CoreBoot;

class LevelWindow {
  public:
    LevelWindow() = default;
    ~LevelWindow();
    LevelWindow(const LevelWindow &) = delete;
    LevelWindow &operator=(const LevelWindow &) = delete;

    enum OpenResult { kOpened, kNoDisplay, kFailed };
    // Before the core boots: a shown window of the game's size whose context this thread keeps,
    // and the core told to draw with the OpenGL renderer. The reason of a failure in `error`.
    OpenResult Open(CoreBoot &core, int width, int height, std::string *error);

    // Around everything that may reach the renderer (the core's start, a frame): takes the
    // context and points the renderer at the framebuffer the game draws into this time.
    void Lock();
    void Unlock();
    // Inside Lock: waits until GL has carried out every command given so far, so that a frame's
    // drawing is timed to its last pixel rather than to the last command queued.
    void FinishDrawing();
    // Inside Lock: shows the frame (a buffer swap).
    void Present();

    // Closes the window; SDL stays up for the process (see sprites-main.cpp).
    void Close();

  private:
    GLWindow window_;
    bool open_ = false;
    bool attached_ = false;
};
