#include "app-shell.h"

#include <pthread.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core-state.h"
#include "display.h"
#include "linux-platform.h"
#include "main-thread-queue.h"
#include "threads.h"

namespace {

// Wakes SDL_WaitEventTimeout when work is queued or the frame thread ends the run.
std::atomic<Uint32> wake_event_type{SDL_USEREVENT};

void PushWakeEvent() {
    SDL_Event event;
    SDL_zero(event);
    event.type = wake_event_type;
    SDL_PushEvent(&event);
}

// Window work queued by the last frame can still run while the frame thread shuts the core
// down and closes the log; it writes only while the core takes calls.
__attribute__((format(printf, 1, 2))) void Print(const char *format, ...) {
    CoreCallScope scope;
    if (!kv || !scope.Allowed())
        return;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    kv->Print("%s", text);
}

} // namespace

AppShell::AppShell() {}

AppShell::~AppShell() { Finish(); }

bool AppShell::Start() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "AppShell::Start unable to start SDL video (%s)\n", SDL_GetError());
        exit_code_ = 1;
        return false;
    }
    sdl_started_ = true;
    Uint32 registered = SDL_RegisterEvents(1);
    wake_event_type = registered != (Uint32)-1 ? registered : (Uint32)SDL_USEREVENT;
    LinuxSetMainThreadWake(PushWakeEvent);
    LinuxResetPlatformState();
    LinuxPlatformState *state = LinuxGetPlatformState();

    if (!LinuxPreInit()) {
        fputs("AppShell::Start the engine found no program to run.\n", stderr);
        LinuxShutdown();
        exit_code_ = 1;
        return false;
    }
    KvProgram *program = KVI_GetProgram();
    const KvVideoParams *current = KVI_GetCurrentParams();
    if (!window_.Create(program->title, current->width, current->height)) {
        fputs("AppShell::Start unable to open the game window; the log has the details.\n", stderr);
        LinuxShutdown();
        exit_code_ = 1;
        return false;
    }
    state->backbuffer_framebuffer = window_.BackbufferFramebuffer();
    state->last_display = SDL_GetWindowDisplayIndex(window_.Window());
    state->controller = this;
    running_ = true;

    // Ticks before the initialisation wait for the context lock, then present black.
    frames_.Start(&window_, window_.RefreshRate());
    window_.LockContext();
    bool initialised = LinuxInit();
    window_.UnlockContext();
    if (!initialised) {
        exit_code_ = 1;
        // Without a mode request the window would stay hidden and could not be closed.
        SDL_ShowWindow(window_.Window());
    }
    return true;
}

bool AppShell::Pump(int timeout_ms) {
    if (!running_)
        return false;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeout_ms)) {
        HandleEvent(event);
        while (SDL_PollEvent(&event))
            HandleEvent(event);
    }
    LinuxRunMainThreadQueue();
    if (quit_wanted_ || terminate_requested_) {
        Quit();
        running_ = false;
    }
    return running_;
}

bool AppShell::Quit() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(LINUX_SHUTDOWN_WAIT_MS);
    // The request is made between two frames: made during the frame that notices a quit, it
    // would race with the shutdown that frame runs (which forgets the program record).
    while (!state->shutdown_done && state->frame_mutex &&
           std::chrono::steady_clock::now() < deadline) {
        if (pthread_mutex_trylock(state->frame_mutex->mutex) == 0) {
            if (kv && !state->shutdown_done)
                kv->RequestShutdown();
            pthread_mutex_unlock(state->frame_mutex->mutex);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (!state->shutdown_complete) {
        if (std::chrono::steady_clock::now() > deadline) {
            fprintf(stderr, "AppShell::Quit the engine did not shut down within %d ms.\n",
                    LINUX_SHUTDOWN_WAIT_MS);
            exit_code_ = 1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void AppShell::Finish() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    if (running_) {
        running_ = false;
        Quit();
    }
    if (frames_.Running() && !state->shutdown_complete && state->init_attempted) {
        // The frame thread is stuck inside the core; it cannot be joined, and tearing the
        // window down under it would crash, so the process ends here.
        fflush(stderr);
        std::_Exit(exit_code_ ? exit_code_ : 1);
    }
    frames_.Stop();
    LinuxWindowController *self = this;
    state->controller.compare_exchange_strong(self, nullptr);
    LinuxSetMainThreadWake(nullptr);
    LinuxClearMainThreadQueue();
    state->backbuffer_framebuffer = 0;
    window_.Destroy();
    if (sdl_started_) {
        sdl_started_ = false;
        SDL_Quit();
    }
}

void AppShell::HandleEvent(const SDL_Event &event) {
    switch (TranslateEvent(event, CurrentInputContext(), &sink_)) {
    case ShellAction::TOGGLE_FULLSCREEN:
        ToggleFullscreen();
        break;
    case ShellAction::QUIT:
        quit_wanted_ = true;
        break;
    case ShellAction::RESHAPE:
        Reshape();
        break;
    case ShellAction::NONE:
        break;
    }
}

void AppShell::ToggleFullscreen() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    if (kv && state->program_loaded && !state->shutdown_done)
        state->fullscreen_toggle_requested = true;
}

InputContext AppShell::CurrentInputContext() const {
    InputContext context;
    LinuxPlatformState *state = LinuxGetPlatformState();
    context.program_loaded = kv && state->program_loaded && !state->shutdown_done;
    context.game_width = state->game_width;
    context.game_height = state->game_height;
    if (window_.Window())
        SDL_GetWindowSize(window_.Window(), &context.window_width, &context.window_height);
    return context;
}

bool AppShell::ScreenChanged() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    if (!window_.Window())
        return false;
    int display = SDL_GetWindowDisplayIndex(window_.Window());
    if (display < 0 || display == state->last_display)
        return false;
    state->last_display = display;
    LinuxUpdateScreenMetrics(display);
    KvScreenInfo *screen = KVI_GetScreenInfo();
    screen->desktop_width = state->desktop_width;
    screen->desktop_height = state->desktop_height;
    return true;
}

void AppShell::Reshape() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    if (!state->frame_mutex || !kv)
        return;
    FrameGateLock gate;
    if (state->shutdown_done)
        return;
    const KvVideoParams *size = KVI_GetCurrentParams();
    if (KvProgram *program = KVI_GetProgram()) {
        // A plain move or resize on the same display changes nothing: the backbuffer keeps the
        // game's size and is stretched over the window.
        if (!ScreenChanged())
            return;
        KVI_SelectOptimalResolution(program->parms.windowed, false);
        // The size chosen for the new display; the current one always equals the screen
        // record, so passing it would leave the game at a size meant for the old display.
        size = &kv_state.requested_params;
    }
    KVI_WindowResized(size->width, size->height);
}

void AppShell::RequestMode(bool windowed) {
    FrameGateLock gate;
    if (!kv || LinuxGetPlatformState()->shutdown_done)
        return;
    KvProgram *program = KVI_GetProgram();
    if (!program)
        return;
    program->parms.windowed = windowed;
    KvVideoParams params = program->parms;
    kv->ReinitializeWithParameters(params);
}

void AppShell::ResizeBackbuffer() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    int width = state->requested_width, height = state->requested_height;
    Print("Resizing OpenGL view backbuffers to %dx%d", width, height);
    window_.LockContext();
    int old_width = 0, old_height = 0;
    window_.GetBackbufferSize(&old_width, &old_height);
    Print("Old backbuffer %dx%d.", old_width, old_height);
    window_.ResizeBackbuffer(width, height);
    window_.UnlockContext();
}

void AppShell::GoFullscreenMode() {
    Print("Switching to full screen mode.");
    RequestMode(false);
    in_fullscreen_ = true;
    LinuxGetPlatformState()->was_fullscreen = true;
    SDL_Window *window = window_.Window();
    if (!window)
        return;
    if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0 && kv)
        kv->Log(KV_LOG_WARNING, "AppShell::GoFullscreenMode %s", SDL_GetError());
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

void AppShell::GoWindowedMode() {
    Print("Switching to windowed mode.");
    RequestMode(true);
    in_fullscreen_ = false;
    SDL_Window *window = window_.Window();
    if (!window)
        return;
    LinuxPlatformState *state = LinuxGetPlatformState();
    SDL_SetWindowFullscreen(window, 0);
    // One backbuffer pixel per device pixel.
    int width = (int)((float)state->requested_width / state->backing_scale);
    int height = (int)((float)state->requested_height / state->backing_scale);
    SDL_SetWindowSize(window, width, height);
    if (state->was_fullscreen) {
        state->was_fullscreen = false;
        int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0)
            display = 0;
        SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    }
    // The title set at window creation stays through mode changes.
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

void AppShell::SetWindowTitle(const char *title_utf8) {
    if (window_.Window())
        SDL_SetWindowTitle(window_.Window(), title_utf8 ? title_utf8 : "");
}

void AppShell::Terminate() {
    terminate_requested_ = true;
    PushWakeEvent();
}

int LinuxRunApplication() {
    AppShell shell;
    if (shell.Start())
        while (shell.Pump(100)) {
        }
    shell.Finish();
    return shell.ExitCode();
}
