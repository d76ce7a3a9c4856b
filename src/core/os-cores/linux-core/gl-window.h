// The game window: one SDL window with a compatibility-profile OpenGL context, and the offscreen
// backbuffer (a framebuffer object at the game's own size) that the game draws into and that is
// shown in the window when presented: stretched over all of it, or with its aspect kept and
// black bars beside it. Screen coordinates, scissor and read-back therefore keep the game's size
// whatever the window's. The renderer treats the backbuffer as its default framebuffer.
// On X11 the context talks to the server over a connection of its own: the frame thread's
// traffic (every swap) then never wakes the main thread, which waits on SDL's connection for
// input.
// Create and Destroy run on the main thread; everything that draws runs under the context lock,
// on whichever thread holds it.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "context-lock.h"
#include "frame-driver.h"

// Main thread, before SDL starts: opens the game window's X connection, loads the GL driver and
// makes a context for the screen's default visual on a thread of its own while the rest of the
// start-up goes on (the driver is the slowest part of opening the window). The window takes
// them. LinuxFinishPreparingGL waits for that thread and drops a context no window took. The
// connection stays open for the process, and a closed window leaves its connection for the next.
void LinuxPrepareGL();
void LinuxFinishPreparingGL();

// Any thread: the address of a GL function for the contexts this layer makes, whether SDL made
// them or the game window did directly; null when unknown.
void *LinuxGLProcAddress(const char *name);

class GLWindow : public FrameSurface {
  public:
    GLWindow();
    ~GLWindow() override;
    GLWindow(const GLWindow &) = delete;
    GLWindow &operator=(const GLWindow &) = delete;

    // SDL video must be up. A hidden, resizable window of the given size with its context
    // (double buffer, 24-bit colour, 16-bit depth, swap interval 1) and a backbuffer of the same
    // size; the context is left current nowhere. False, with one log line, on failure.
    bool Create(const char *title, int width, int height);
    void Destroy();

    SDL_Window *Window() const { return window_; }
    // The display's refresh rate, 0 when unknown.
    int RefreshRate() const;

    // Under the context lock.
    bool ResizeBackbuffer(int width, int height);
    // Copies the backbuffer into the window's drawable (no swap), where PresentRect puts it.
    void BlitToWindow();
    // Any thread: whether the backbuffer keeps its aspect in the window (from the next present).
    void SetKeepAspect(bool keep) { keep_aspect_ = keep; }
    // Under the context lock: how many display refreshes a swap waits for (0: none).
    void SetSwapInterval(int interval);
    // The window's drawable size in pixels. Under the context lock.
    void GetDrawableSize(int *width, int *height) const;

    void GetBackbufferSize(int *width, int *height) const;
    uint32_t BackbufferFramebuffer() const { return framebuffer_; }
    GLContextLock &ContextLock() { return lock_; }

    // FrameSurface
    void LockContext() override;
    void UnlockContext() override;
    void ClearToBlack() override;
    void Present() override;
    void AttachFrameThread() override;
    void DetachFrameThread() override;
    void IdleUntil(TimePoint deadline) override;
    void WakeIdle() override;

  private:
    struct Functions;
    struct Glx;

    // X11 only: the context for the window's visual on a connection of its own. False when the
    // visual has no fitting GL config or the connection fails.
    bool CreatePrivateContext();
    void DestroyContext();
    bool LoadFunctions();
    bool CreateBackbuffer(int width, int height);
    void DeleteBackbuffer();
    void Bind();
    void Unbind();

    SDL_Window *window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    Glx *glx_ = nullptr;
    Functions *gl_ = nullptr;
    uint32_t framebuffer_ = 0;
    uint32_t color_buffer_ = 0;
    uint32_t depth_buffer_ = 0;
    int backbuffer_width_ = 0;
    int backbuffer_height_ = 0;
    std::atomic<bool> keep_aspect_{false};
    GLContextLock lock_;
};
