// How the platform runs the core: its four entry points wrapped with the platform's own rules
// (the frame gate, the skip-frame counter, the full-screen toggle, the quit path), one display
// tick, and the frame thread that ticks once per display refresh.
// LinuxPreInit and LinuxInit run on the main thread; ticks, frames and the shutdown on the frame
// thread, or on the main thread when a test ticks by hand.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

// What a tick needs of the window: its GL context and a way to show the finished frame.
class FrameSurface {
  public:
    typedef std::chrono::steady_clock::time_point TimePoint;

    virtual ~FrameSurface() {}

    // The context lock (see context-lock.h).
    virtual void LockContext() = 0;
    virtual void UnlockContext() = 0;
    // Under the context lock, first in every tick: where this tick draws the game, as the
    // framebuffer the renderer takes for the screen (0: the window's own). It stays so until
    // the next tick.
    virtual uint32_t PrepareFrame() = 0;
    // Clears where the game is drawn to opaque black.
    virtual void ClearToBlack() = 0;
    // Shows the finished frame in the window.
    virtual void Present() = 0;

    // Under the context lock, for drawing over the game while a frame waits (a prompt): keeps
    // the picture the window shows now, puts it back where the game is drawn, and lets it go. A
    // surface that cannot keep it answers false, and puts back black.
    virtual bool KeepShownPicture() { return false; }
    virtual void RestoreShownPicture() { ClearToBlack(); }
    virtual void DropShownPicture() {}

    // The frame thread's start and end, and its waits between ticks (during which another thread
    // may borrow the context).
    virtual void AttachFrameThread() = 0;
    virtual void DetachFrameThread() = 0;
    virtual void IdleUntil(TimePoint deadline) = 0;
    virtual void WakeIdle() = 0;
};

// Main thread, before the window: the core's pre-initialisation, the frame gate
// "OS_X_MAIN_FRAME" (made once for the process), then "InitWithFrame" on the log. False when the
// core found no program to run or the program's data packages cannot be read.
bool LinuxPreInit();

// Main thread, under the context lock: the core's initialisation. On failure the ERROR popup
// "Core initialization failed. See generated log for details.\n", and the same line on stderr
// (the popup stays silent until developer mode is known).
bool LinuxInit();

// One engine frame inside the frame gate and the context lock: skips a frame after a
// display-mode request, carries out a full-screen toggle, and runs the shutdown once the core's
// quit flag is set. True when the core ran a frame.
bool LinuxFrame();
// Main thread (F11): asks the next frame to switch between windowed and full screen; presses
// that come before that frame count, so two of them leave the mode as it is. Ignored before the
// core has a program and after its shutdown has started.
void LinuxRequestFullscreenToggle();
void LinuxShutdown();
// Asks the window controller to end the run, once.
void LinuxTerminate();

// One display tick: false when the frame gate was busy and the tick was dropped (nothing drawn
// or presented). The surface's framebuffer for the tick becomes the renderer's screen. Before
// the core is initialised it presents black; after a failed initialisation it also carries out
// a quit request, so closing the window still ends the run. After the first engine frame is
// presented the start-up trace gets its mark (and goes into the log in developer mode); a run
// that is to end after its first frame shuts down right then.
bool LinuxTick(FrameSurface *surface);
// The surface of the tick the calling thread is running now, null elsewhere (on other threads,
// and between ticks).
FrameSurface *LinuxCurrentTickSurface();
// The number of that tick, one of its own in the process's run; 0 outside a tick.
uint64_t LinuxCurrentTickNumber();

// The thread that plays the display's part: a tick per refresh.
class FrameThread {
  public:
    FrameThread() = default;
    ~FrameThread();
    FrameThread(const FrameThread &) = delete;
    FrameThread &operator=(const FrameThread &) = delete;

    // Main thread, before the window exists: starts the thread, which maps in the heap its first
    // frame fills (LinuxPrefaultThreadHeap) while the core and the GL driver load, then waits
    // for Start; a Start that comes first cuts that short. False when the thread runs already.
    bool Prepare();
    // Main thread: the ticks begin (on the prepared thread, or on a new one). refresh_hz of 0 or
    // less means 60. False without a surface or when ticks run already.
    bool Start(FrameSurface *surface, int refresh_hz);
    // Main thread: ends the ticks (or the wait for Start) and waits for the thread.
    void Stop();
    bool Running() const { return thread_.joinable(); }
    // Ticks run so far (dropped ones included).
    int TickCount() const { return ticks_.load(); }

  private:
    void Run();

    std::mutex start_lock_;
    std::condition_variable start_changed_;
    // Set once by Start (under start_lock_) and read by the thread after it, till Stop.
    FrameSurface *surface_ = nullptr;
    int refresh_hz_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // Start or Stop was asked for: the heap need not be readied further.
    std::atomic<bool> start_requested_{false};
    std::atomic<int> ticks_{0};
};
