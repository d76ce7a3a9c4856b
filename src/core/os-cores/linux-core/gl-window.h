// The game window: one SDL window with a compatibility-profile OpenGL context. When the window
// shows the game at its own size (the usual windowed case) the game draws straight into the
// window. While the window scales the game (full screen, a resized window) the game draws into
// the offscreen backbuffer, a framebuffer object at the game's own size, which is shown in the
// window when presented, with its aspect kept and black bars beside it (in full screen too). Screen coordinates, scissor and read-back therefore keep the game's size whatever the
// window's. Each tick decides anew; the renderer treats the chosen framebuffer as its default.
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

// Main thread, before SDL starts: opens the game window's X connection, then loads the GL driver
// and makes a context for the screen's default visual on a thread of its own while the rest of
// the start-up goes on (the driver is the slowest part of opening the window). The window is
// given that visual and takes them. LinuxFinishPreparingGL waits for that thread and drops a
// context no window took. The connection stays open for the process, and a closed window leaves
// its connection for the next window on the same display. With warm_up_draws the thread also draws the renderer's everyday
// draws once in the new context (RendImpOpenGLWarmUp), off the first frame's path.
void LinuxPrepareGL(bool warm_up_draws);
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
    // Why the last Create failed ("" when it did not): the same text as its log line, for a
    // caller whose log may not be open.
    const char *LastError() const { return last_error_; }
    void Destroy();

    SDL_Window *Window() const { return window_; }
    // Main thread, once the window shows: has the X server fill it with black, without waiting
    // for the server. The window never shows what lay beneath it before the first frame, and the
    // server's first drawing into the window is done while the game prepares that frame, not
    // when the frame is presented. The background is black only for this fill (a resize does not
    // flash black before the next frame). Nothing elsewhere than on X11.
    void FillBlack();
    // The display's refresh rate, 0 when unknown.
    int RefreshRate() const;

    // Under the context lock: the game's size, which the backbuffer takes. Its memory is taken
    // only once the window scales the game (here, or at the PrepareFrame that finds it so).
    bool ResizeBackbuffer(int width, int height);
    // Copies the backbuffer into the window's drawable (no swap), where PresentRect puts it.
    void BlitToWindow();
    // Under the context lock: how many display refreshes a swap waits for (0: none).
    void SetSwapInterval(int interval);
    // The window's drawable size in pixels. Under the context lock.
    void GetDrawableSize(int *width, int *height) const;

    void GetBackbufferSize(int *width, int *height) const;
    uint32_t BackbufferFramebuffer() const { return framebuffer_; }
    // Where the game draws, as the last PrepareFrame (or Create) chose.
    uint32_t DrawFramebuffer() const { return draw_framebuffer_; }
    GLContextLock &ContextLock() { return lock_; }

    // FrameSurface. PrepareFrame answers 0 when the window's drawable has the game's size, else
    // the backbuffer. ClearToBlack hands the clear to the driver at once (a flush).
    void LockContext() override;
    void UnlockContext() override;
    uint32_t PrepareFrame() override;
    void ClearToBlack() override;
    void Present() override;
    // The kept picture is a framebuffer of its own at the game's size, filled from the
    // backbuffer, or, when the game is drawn straight into the window, from what the X server
    // shows in the window (from the window's back buffer elsewhere).
    bool KeepShownPicture() override;
    void RestoreShownPicture() override;
    void DropShownPicture() override;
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
    // Under the context lock: gives the backbuffer memory at its size when it has none or
    // another; false, with one log line, when it cannot be made complete.
    bool AllocateBackbuffer();
    // Logs the failure and keeps its text for LastError.
    void Fail(const char *format, ...) __attribute__((format(printf, 2, 3)));
    void DeleteBackbuffer();
    // Copies the game-sized picture between two framebuffers (0: the window's, whose buffer is
    // named by window_buffer), whatever the scissor and bindings; they are put back.
    void CopyPicture(uint32_t from, uint32_t to, unsigned window_buffer);
    // X11: the window's picture as the server has it, into the kept picture; false elsewhere.
    bool KeepPictureFromServer();
    void Bind();
    void Unbind();
    // Under the context lock, between frames: see the definition.
    void AskDriverForWindowSize();

    SDL_Window *window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    Glx *glx_ = nullptr;
    Functions *gl_ = nullptr;
    uint32_t framebuffer_ = 0;
    uint32_t color_buffer_ = 0;
    uint32_t depth_buffer_ = 0;
    // The game's size, and the size the backbuffer's memory has (0 while it has none).
    int backbuffer_width_ = 0;
    int backbuffer_height_ = 0;
    int storage_width_ = 0;
    int storage_height_ = 0;
    // Under the context lock: the framebuffer PrepareFrame chose.
    uint32_t draw_framebuffer_ = 0;
    // The kept picture (KeepShownPicture): its framebuffer, colour buffer and size.
    uint32_t kept_framebuffer_ = 0;
    uint32_t kept_texture_ = 0;
    int kept_width_ = 0;
    int kept_height_ = 0;
    char last_error_[256] = "";
    GLContextLock lock_;
};
