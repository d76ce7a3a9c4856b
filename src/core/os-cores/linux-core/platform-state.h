// The platform layer's state for the process: the frame gate, the hand-over of display-mode
// requests between the frame thread and the main thread, the window controller and the flags of
// the quit path. The main thread and the frame thread both read and write it; the fields they
// share are atomic words, the others belong to the thread named beside them.
#pragma once

#include <atomic>
#include <cstdint>

struct KvMutex;

// The window side of the platform: the application shell implements it. The window methods run
// on the main thread only (other threads queue them with LinuxRunOnMainThread); Terminate may be
// called from any thread.
class LinuxWindowController {
  public:
    virtual ~LinuxWindowController() {}

    // Gives the offscreen backbuffer the requested backbuffer size.
    virtual void ResizeBackbuffer() = 0;
    // The window takes the mode the core applied. record_mode: the mode is also written into the
    // program's parameters and passed to the core again; false when a newer full-screen toggle
    // has changed them since the core applied this one (writing it would undo the toggle).
    virtual void GoFullscreenMode(bool record_mode) = 0;
    virtual void GoWindowedMode(bool record_mode) = 0;
    virtual void SetWindowTitle(const char *title_utf8) = 0;
    // Asks the main loop to end the run.
    virtual void Terminate() = 0;
    // True between GoFullscreenMode and GoWindowedMode.
    virtual bool IsInFullscreenMode() const = 0;
};

struct LinuxPlatformState {
    // "OS_X_MAIN_FRAME": a tick try-locks it and is dropped when it is busy. Created once for the
    // process and never freed (it is not one of the core's listed mutexes).
    KvMutex *frame_mutex = nullptr;

    // Engine frames still to skip; a display-mode request sets 1 so that the frame after it only
    // presents.
    std::atomic<int32_t> skip_frames{1};
    std::atomic<int32_t> requested_width{640};
    std::atomic<int32_t> requested_height{480};
    // Device pixels per window point; SDL on X11 has no scaled windows, so it stays 1.
    float backing_scale = 1.0f;
    // Main thread: the window is centred the next time it goes windowed.
    bool was_fullscreen = true;
    // F11 presses on the main thread not yet carried out; the next frame toggles once for an odd
    // count and leaves the mode for an even one.
    std::atomic<int32_t> fullscreen_toggles{0};
    // Counts the toggles frames have carried out, so that a window mode queued before one of
    // them is known to be overtaken.
    std::atomic<uint32_t> toggles_done{0};

    std::atomic<LinuxWindowController *> controller{nullptr};

    // Main thread: the desktop the window is on, and which display that is.
    int32_t desktop_width = 0;
    int32_t desktop_height = 0;
    int last_display = -1;
    bool desktop_info_given = false;

    // The program's backbuffer size as of the last frame, for mapping the mouse on the main
    // thread (the frame thread changes the program's own copy when the mode changes).
    std::atomic<int32_t> game_width{0};
    std::atomic<int32_t> game_height{0};
    std::atomic<bool> program_loaded{false};

    // The framebuffer the game draws into this tick: the window's own (0) or the offscreen
    // backbuffer the window scales. The frame thread sets it at the start of each tick.
    std::atomic<uint32_t> game_framebuffer{0};

    // Main thread, before the frames: a developer run that ends after its first frame.
    std::atomic<bool> exit_after_first_frame{false};
    // Frame thread: the ticks that ran an engine frame and presented it.
    int32_t frames_presented = 0;

    // The core's initialisation has been attempted (whatever its result).
    std::atomic<bool> init_attempted{false};
    // The quit path: set when the frame thread starts the core's shutdown, and when it is over.
    std::atomic<bool> shutdown_done{false};
    std::atomic<bool> shutdown_complete{false};
};

LinuxPlatformState *LinuxGetPlatformState();

// Back to the values of a fresh process, all but the frame mutex, which is kept. For a new run
// (and for tests); no frame may be running.
void LinuxResetPlatformState();

// The frame gate, taken with waiting: the main thread holds it while it calls into the core
// (mode requests, activation, window changes) so that such a call never overlaps a frame; a tick
// that comes meanwhile is dropped. Nothing happens when the gate does not exist yet. A frame that
// does not end must not keep the main thread from seeing a quit: the wait gives up once the run
// is ending (LinuxQuitPending), and the caller then leaves the core alone (Held is false).
// A frame also keeps the gate while a prompt over the game waits for typing, which only the main
// thread can read: on the thread that set a wait hook, the hook runs between the waits.
// The main thread's own window work waits giving way to a prompt (give_way_to_prompt): once a
// prompt is open it stops waiting, not held, and the caller keeps its work for after the answer;
// the typing the prompt waits for may not have come yet, and the main loop must go on to hand it.
class FrameGateLock {
  public:
    explicit FrameGateLock(bool give_way_to_prompt = false);
    ~FrameGateLock();
    FrameGateLock(const FrameGateLock &) = delete;
    FrameGateLock &operator=(const FrameGateLock &) = delete;

    // The gate is held (or does not exist): the caller may go on.
    bool Held() const { return held_; }
    // Whether the calling thread holds the gate through a FrameGateLock now.
    static bool HeldByThisThread();

  private:
    KvMutex *mutex_;
    bool held_;
};

// The run is ending: a quit signal came, a quit's deadline runs, or the quit probe finds the
// player asking to quit. Any thread; the probe is asked only on the thread that set it.
bool LinuxQuitPending();
// The main loop's look for a quit the player asked for that waits among its events, for when it
// waits on a frame instead of reading them; null for none. Set on the main thread.
void LinuxSetQuitProbe(bool (*probe)());
// The main thread's errand while it waits for the frame gate; null for none. It runs only on the
// thread that set it.
void LinuxSetGateWaitHook(void (*hook)());

// Keeps the core's shutdown from starting while the main thread posts input into the core: the
// frame thread marks the shutdown (LinuxMarkShutdownStarted) only when no such call runs, and no
// call goes on once it is marked. Check Allowed() before touching the core.
class CoreCallScope {
  public:
    CoreCallScope();
    ~CoreCallScope();
    CoreCallScope(const CoreCallScope &) = delete;
    CoreCallScope &operator=(const CoreCallScope &) = delete;

    bool Allowed() const { return allowed_; }

  private:
    bool allowed_;
};

// Frame thread: sets shutdown_done once every running CoreCallScope has ended.
void LinuxMarkShutdownStarted();
