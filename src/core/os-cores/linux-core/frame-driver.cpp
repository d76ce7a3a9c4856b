#include "frame-driver.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "core-state.h"
#include "display-loss.h"
#include "frame-pacer.h"
#include "frame.h"
#include "heap-tuning.h"
#include "platform-state.h"
#include "startup-trace.h"
#include "threads.h"

namespace {

// After the core's initialisation, how many ticks without a frame may be followed by the next
// at once: the skipped one, and one dropped at a busy gate.
const int kQuickStartTicks = 2;

const char *const INIT_FAILED_TEXT = "Core initialization failed. See generated log for details.\n";

// The surface of the tick this thread runs, while it runs it, and the tick's number (counted
// across the process's ticks, never again the same).
thread_local FrameSurface *tick_surface = nullptr;
thread_local uint64_t tick_number = 0;
std::atomic<uint64_t> ticks_started{0};

// Takes one frame off the skip counter when there is one to take.
bool ConsumeSkippedFrame(LinuxPlatformState *state) {
    int32_t left = state->skip_frames.load();
    while (left > 0)
        if (state->skip_frames.compare_exchange_weak(left, left - 1))
            return true;
    return false;
}

// The quit path, inside "KV_OSX_FRAME" (unlocked here before the shutdown runs).
void ShutDownOnQuit(KvMutex *frame_lock) {
    kv->Print("Signalled shutdown, shutting down...");
    LinuxMarkShutdownStarted();
    kv->UnlockMutex(frame_lock);
    LinuxShutdown();
    LinuxTerminate();
}

// The frame thread owns the program's parameters; the main thread maps the mouse with this copy.
void PublishGameSize(LinuxPlatformState *state) {
    if (KvProgram *program = KVI_GetProgram()) {
        state->game_width = program->parms.width;
        state->game_height = program->parms.height;
        state->program_loaded = true;
    }
}

double Seconds(std::chrono::steady_clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

std::chrono::steady_clock::time_point TimePointOf(double seconds) {
    return std::chrono::steady_clock::time_point(
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
}

// The screen record is the window's size, which always follows the game's current size here.
void SyncScreenToCurrentSize() {
    KvScreenInfo *screen = KVI_GetScreenInfo();
    const KvVideoParams *current = KVI_GetCurrentParams();
    screen->width = current->width;
    screen->height = current->height;
}

// The first frame the player sees is on the screen: the start is over.
void AfterFirstFrame(LinuxPlatformState *state) {
    LinuxStartupMark("first frame presented");
    bool ending = state->exit_after_first_frame && !state->shutdown_done;
    if (!ending && !kv_state.developer_mode)
        return;
    std::string trace = LinuxStartupReport();
    for (size_t at = 0; at < trace.size();) {
        size_t end = trace.find('\n', at);
        kv->Print("%s", trace.substr(at, end - at).c_str());
        at = end + 1;
    }
    if (!ending)
        return;
    // The same orderly path as a quit the program asks for.
    KvMutex *frame_lock = kv->GetMutex("KV_OSX_FRAME");
    kv->LockMutex(frame_lock);
    kv->RequestShutdown();
    ShutDownOnQuit(frame_lock);
}

} // namespace

bool LinuxPreInit() {
    bool pre_initialised = KVI_PreInit(nullptr);
    LinuxPlatformState *state = LinuxGetPlatformState();
    if (!state->frame_mutex)
        state->frame_mutex = KVI_CreateMutex("OS_X_MAIN_FRAME");
    PublishGameSize(state);
    if (kv)
        kv->Print("InitWithFrame");
    return pre_initialised;
}

bool LinuxInit() {
    KVI_SetMainThread();
    bool initialised = KVI_Init();
    if (!initialised) {
        kv->Popup(KV_LOG_ERROR, "%s", INIT_FAILED_TEXT);
        fputs(INIT_FAILED_TEXT, stderr);
    }
    LinuxGetPlatformState()->init_attempted = true;
    return initialised;
}

bool LinuxFrame() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    if (!kv || state->shutdown_done)
        return false;
    KvMutex *frame_lock = kv->GetMutex("KV_OSX_FRAME");
    kv->LockMutex(frame_lock);
    // Frames run on this thread, so this is the thread kv->IsMainThread must recognise.
    KVI_SetMainThread();

    KvProgram *program = KVI_GetProgram();
    // Without the display a frame would only meet the broken connection inside the driver (and
    // the loss has asked for the quit, which this tick carries out).
    bool ran = program && !LinuxCheckDisplay() && !ConsumeSkippedFrame(state);
    bool first = ran && state->frames_presented == 0;
    if (first)
        LinuxStartupMark("first frame started");
    if (ran)
        KVI_Frame();
    if (first)
        LinuxStartupMark("first frame drawn");

    int32_t toggles = state->fullscreen_toggles.exchange(0);
    if (toggles % 2 != 0 && program) {
        program->parms.windowed = !program->parms.windowed;
        ++state->toggles_done;
        KvVideoParams params = KvCopyVideoParams(program->parms);
        kv->ReinitializeWithParameters(params);
    }

    if (kv_state.quit_requested) {
        ShutDownOnQuit(frame_lock);
        return ran;
    }
    kv->UnlockMutex(frame_lock);
    return ran;
}

void LinuxRequestFullscreenToggle() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    if (kv && state->program_loaded && !state->shutdown_done)
        ++state->fullscreen_toggles;
}

void LinuxShutdown() {
    KVI_Shutdown();
    LinuxStartupMark("core shut down");
    LinuxGetPlatformState()->shutdown_complete = true;
}

void LinuxTerminate() {
    LinuxWindowController *controller = LinuxGetPlatformState()->controller.exchange(nullptr);
    if (controller)
        controller->Terminate();
}

bool LinuxTick(FrameSurface *surface) {
    LinuxPlatformState *state = LinuxGetPlatformState();
    KvMutex *gate = state->frame_mutex;
    if (!gate || pthread_mutex_trylock(gate->mutex) != 0)
        return false;

    surface->LockContext();
    tick_surface = surface;
    tick_number = ++ticks_started;
    state->game_framebuffer = surface->PrepareFrame();
    bool drew = false;
    if (kv_state.initialized) {
        SyncScreenToCurrentSize();
        // Before the start's first frame (not the one skipped after the start's mode request):
        // the clear is flushed at once, so the driver takes in the frame's memory while the
        // program initialises instead of when the frame is presented.
        if (state->frames_presented == 0 && state->skip_frames.load() == 0)
            surface->ClearToBlack();
        DisplayLossWorkScope frame;
        drew = LinuxFrame();
        // A frame that applied a new size must leave the screen record holding it: the main
        // thread compares against it when the window changes display between two ticks.
        SyncScreenToCurrentSize();
        if (!state->shutdown_done)
            PublishGameSize(state);
    } else {
        surface->ClearToBlack();
        // A failed initialisation leaves no frames to notice the quit flag; without this the
        // run could only end by the main thread giving up on the shutdown.
        if (state->init_attempted && kv && !state->shutdown_done && kv_state.quit_requested) {
            DisplayLossWorkScope shutdown;
            KvMutex *frame_lock = kv->GetMutex("KV_OSX_FRAME");
            kv->LockMutex(frame_lock);
            ShutDownOnQuit(frame_lock);
        }
    }
    surface->Present();
    if (drew && state->frames_presented++ == 0) {
        DisplayLossWorkScope first_frame_end;
        AfterFirstFrame(state);
    }
    tick_surface = nullptr;
    surface->UnlockContext();
    pthread_mutex_unlock(gate->mutex);
    return true;
}

FrameSurface *LinuxCurrentTickSurface() { return tick_surface; }

uint64_t LinuxCurrentTickNumber() { return tick_surface != nullptr ? tick_number : 0; }

FrameThread::~FrameThread() { Stop(); }

bool FrameThread::Prepare() {
    if (thread_.joinable())
        return false;
    stop_ = false;
    start_requested_ = false;
    thread_ = std::thread(&FrameThread::Run, this);
    return true;
}

bool FrameThread::Start(FrameSurface *surface, int refresh_hz) {
    if (!surface)
        return false;
    if (!thread_.joinable())
        Prepare();
    {
        std::lock_guard<std::mutex> hold(start_lock_);
        if (surface_ || stop_)
            return false;
        surface_ = surface;
        refresh_hz_ = refresh_hz;
    }
    start_requested_ = true;
    start_changed_.notify_all();
    return true;
}

void FrameThread::Stop() {
    if (!thread_.joinable())
        return;
    FrameSurface *surface = nullptr;
    {
        std::lock_guard<std::mutex> hold(start_lock_);
        stop_ = true;
        surface = surface_;
    }
    start_requested_ = true;
    start_changed_.notify_all();
    if (surface)
        surface->WakeIdle();
    thread_.join();
    std::lock_guard<std::mutex> hold(start_lock_);
    surface_ = nullptr;
}

void FrameThread::Run() {
    pthread_setname_np(pthread_self(), "frame");
    LinuxPrefaultThreadHeap(kLinuxFrameHeapPrefaultBytes, &start_requested_);
    LinuxStartupMark("frame heap ready");
    int refresh_hz = 0;
    {
        std::unique_lock<std::mutex> hold(start_lock_);
        start_changed_.wait(hold, [this] { return surface_ != nullptr || stop_; });
        if (!surface_)
            return;
        refresh_hz = refresh_hz_;
    }
    surface_->AttachFrameThread();
    FramePacer pacer(refresh_hz);
    LinuxPlatformState *state = LinuxGetPlatformState();
    double due = Seconds(std::chrono::steady_clock::now());
    // Ticks that may follow the one before at once (see below).
    int quick_ticks = kQuickStartTicks;
    while (!stop_) {
        bool awaiting_first = kv_state.initialized && state->frames_presented == 0;
        LinuxTick(surface_);
        ++ticks_;
        // The start's first frame is not kept waiting a refresh behind a tick that showed no
        // frame (the one skipped after the start's mode request): the first frame follows at once.
        if (awaiting_first && state->frames_presented == 0 && !state->shutdown_done &&
            quick_ticks > 0) {
            --quick_ticks;
            due = Seconds(std::chrono::steady_clock::now());
            continue;
        }
        due = pacer.NextTickStart(due, Seconds(std::chrono::steady_clock::now()));
        if (!stop_)
            surface_->IdleUntil(TimePointOf(due));
    }
    surface_->DetachFrameThread();
}
