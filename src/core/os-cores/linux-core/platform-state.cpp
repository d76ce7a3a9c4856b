#include "platform-state.h"

#include <mutex>
#include <shared_mutex>
#include <thread>

#include "quit-signals.h"
#include "text-prompt.h"
#include "threads.h"

namespace {

LinuxPlatformState platform_state;
// Readers are the main thread's calls into the core, the writer the start of the shutdown.
std::shared_mutex core_calls;
// The main thread's look at its events for a quit, and that thread.
std::atomic<bool (*)()> quit_probe{nullptr};
std::atomic<std::thread::id> quit_probe_thread{std::thread::id()};
// The FrameGateLocks holding the gate on this thread.
thread_local int gate_locks_held = 0;
// How long one wait for the frame gate lasts before the run's end is looked for.
const int32_t kGateWaitMs = 20;

// The main thread's errand while it waits for the gate, and that thread.
std::atomic<void (*)()> gate_wait_hook{nullptr};
std::atomic<std::thread::id> gate_wait_thread{std::thread::id()};

} // namespace

LinuxPlatformState *LinuxGetPlatformState() { return &platform_state; }

void LinuxResetPlatformState() {
    LinuxPlatformState &s = platform_state;
    s.skip_frames = 1;
    s.requested_width = 640;
    s.requested_height = 480;
    s.backing_scale = 1.0f;
    s.was_fullscreen = true;
    s.fullscreen_toggles = 0;
    s.toggles_done = 0;
    s.controller = nullptr;
    s.desktop_width = 0;
    s.desktop_height = 0;
    s.last_display = -1;
    s.desktop_info_given = false;
    s.game_width = 0;
    s.game_height = 0;
    s.program_loaded = false;
    s.game_framebuffer = 0;
    s.exit_after_first_frame = false;
    s.frames_presented = 0;
    s.init_attempted = false;
    s.shutdown_done = false;
    s.shutdown_complete = false;
}

bool LinuxQuitPending() {
    if (LinuxQuitSignal() != 0 || LinuxQuitDeadlineRunning())
        return true;
    bool (*probe)() = quit_probe.load();
    return probe != nullptr && std::this_thread::get_id() == quit_probe_thread.load() && probe();
}

void LinuxSetQuitProbe(bool (*probe)()) {
    quit_probe = nullptr;
    quit_probe_thread = std::this_thread::get_id();
    quit_probe = probe;
}

FrameGateLock::FrameGateLock(bool give_way_to_prompt)
    : mutex_(platform_state.frame_mutex), held_(mutex_ == nullptr) {
    if (!mutex_)
        return;
    // In short waits, between which the run's end is looked for. (The wall clock times them:
    // a jump of it changes one wait's length only.)
    for (;;) {
        if (give_way_to_prompt && LinuxPromptOpen())
            return;
        if (KVI_MutexLockWithin(mutex_, kGateWaitMs)) {
            held_ = true;
            ++gate_locks_held;
            return;
        }
        if (give_way_to_prompt && LinuxPromptOpen())
            return;
        // A prompt over the game holds the frame until the main thread hands it the typing.
        void (*hook)() = gate_wait_hook.load();
        if (hook && gate_wait_thread.load() == std::this_thread::get_id())
            hook();
        if (LinuxQuitPending())
            return;
    }
}

void LinuxSetGateWaitHook(void (*hook)()) {
    gate_wait_hook = nullptr;
    gate_wait_thread = std::this_thread::get_id();
    gate_wait_hook = hook;
}

FrameGateLock::~FrameGateLock() {
    if (mutex_ && held_) {
        --gate_locks_held;
        KVI_MutexUnlock(mutex_);
    }
}

bool FrameGateLock::HeldByThisThread() { return gate_locks_held > 0; }

CoreCallScope::CoreCallScope() {
    core_calls.lock_shared();
    allowed_ = !platform_state.shutdown_done.load();
}

CoreCallScope::~CoreCallScope() { core_calls.unlock_shared(); }

void LinuxMarkShutdownStarted() {
    std::unique_lock<std::shared_mutex> lock(core_calls);
    platform_state.shutdown_done = true;
}
