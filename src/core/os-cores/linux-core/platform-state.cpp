#include "platform-state.h"

#include <pthread.h>

#include <mutex>
#include <shared_mutex>

#include "threads.h"

namespace {

LinuxPlatformState platform_state;
// Readers are the main thread's calls into the core, the writer the start of the shutdown.
std::shared_mutex core_calls;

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

FrameGateLock::FrameGateLock() : mutex_(platform_state.frame_mutex) {
    if (mutex_)
        pthread_mutex_lock(mutex_->mutex);
}

FrameGateLock::~FrameGateLock() {
    if (mutex_)
        pthread_mutex_unlock(mutex_->mutex);
}

CoreCallScope::CoreCallScope() {
    core_calls.lock_shared();
    allowed_ = !platform_state.shutdown_done.load();
}

CoreCallScope::~CoreCallScope() { core_calls.unlock_shared(); }

void LinuxMarkShutdownStarted() {
    std::unique_lock<std::shared_mutex> lock(core_calls);
    platform_state.shutdown_done = true;
}
