#include "app-shell.h"

#include <pthread.h>

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "core-state.h"
#include "display-loss.h"
#include "display.h"
#include "korva-sanitizers.h"
#include "linux-platform.h"
#include "log.h"
#include "main-thread-queue.h"
#include "openal-engine.h"
#include "quit-signals.h"
#include "sound-imp-openal.h"
#include "startup-trace.h"
#include "text-prompt.h"
#include "threads.h"

namespace {

// How often the main loop looks again at work kept for an open prompt's answer.
const int kPromptRecheckMs = 20;

// Wakes SDL_WaitEventTimeout when work is queued, the frame thread ends the run or a quit signal
// comes. Other threads call it; SDL's queue takes events only between SDL_Init and SDL_Quit.
std::mutex wake_lock;
bool wake_events_live = false;
Uint32 wake_event_type = SDL_USEREVENT;

void PushWakeEvent() {
    std::lock_guard<std::mutex> lock(wake_lock);
    // Without the display SDL's wake-up of a waiting loop goes to a broken connection; the main
    // loop looks for the loss by itself.
    if (!wake_events_live || LinuxDisplayLost())
        return;
    SDL_Event event;
    SDL_zero(event);
    event.type = wake_event_type;
    SDL_PushEvent(&event);
}

void SetWakeEventsLive(bool live, Uint32 type) {
    std::lock_guard<std::mutex> lock(wake_lock);
    wake_events_live = live;
    wake_event_type = type;
}

// The main thread waits on a frame (for the frame gate or the GL context) instead of reading its
// events: a quit the player asks for meanwhile (the close button, Ctrl+Q) is looked for among
// them, and starts the quit's deadline, so that a frame that never ends cannot keep the game
// open. The event stays queued for the main loop.
// What a quit the player asks for through the window is called (the close button, Ctrl+Q), or
// null for the other events.
const char *QuitAsked(const SDL_Event &event) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
        return "the window was closed";
    if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_q &&
        (event.key.keysym.mod & KMOD_CTRL) != 0)
        return "Ctrl+Q";
    return nullptr;
}

bool QuitEventWaiting() {
    SDL_PumpEvents();
    SDL_Event events[256];
    int count = SDL_PeepEvents(events, 256, SDL_PEEKEVENT, SDL_QUIT, SDL_KEYDOWN);
    for (int i = 0; i < count; ++i) {
        if (const char *reason = QuitAsked(events[i])) {
            LinuxStartQuitDeadline(reason);
            return true;
        }
    }
    return false;
}

// The frame thread met the loss of the display and waits in it: the shutdown it would run never
// comes.
bool FrameThreadHeldByLostDisplay() {
    return LinuxDisplayLost() && LinuxDisplayLossHeldThreads() > 0;
}

// The shell whose main loop serves an open prompt while it waits for the frame gate.
AppShell *serving_shell = nullptr;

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

AppShell::AppShell(const AppShellOptions &options) : options_(options) {}

AppShellOptions LinuxReadOptions(int argc, char **argv) {
    AppShellOptions options;
    for (int i = 1; i < argc; ++i)
        if (argv[i] && strcmp(argv[i], "--exit-after-first-frame") == 0)
            options.exit_after_first_frame = true;
    return options;
}

AppShell::~AppShell() { Finish(); }

bool LinuxIsDisplayDriver(const char *driver, const char *requested) {
    if (!driver || !driver[0])
        return false;
    const char *const virtual_drivers[] = {"offscreen", "dummy", "evdev"};
    bool is_virtual = false;
    for (const char *name : virtual_drivers)
        is_virtual = is_virtual || strcasecmp(driver, name) == 0;
    if (!is_virtual)
        return true;
    size_t length = strlen(driver);
    for (const char *entry = requested; entry && *entry;) {
        const char *end = strchr(entry, ',');
        size_t entry_length = end ? (size_t)(end - entry) : strlen(entry);
        if (entry_length == length && strncasecmp(entry, driver, length) == 0)
            return true;
        entry = end ? end + 1 : nullptr;
    }
    return false;
}

bool LinuxStartVideo(bool warm_up_draws, bool *started, std::string *error) {
    *started = false;
    // SDL would turn the signals into a quit event that nobody reads while the core loads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    LinuxPrepareGL(warm_up_draws);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        *error = std::string("unable to start SDL video (") + SDL_GetError() + ")";
        return false;
    }
    *started = true;
    LinuxStartupMark("SDL video started");
    if (!LinuxIsDisplayDriver(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER))) {
        // SDL falls back to drawing into memory, and the game would run where nobody sees it.
        *error = "no display: the game needs a graphical session (DISPLAY or WAYLAND_DISPLAY).";
        return false;
    }
    return true;
}

bool AppShell::Start() {
    if (Begin())
        return true;
    // No window will take the context made ahead for it; the thread making it is done with
    // before the caller goes on (and before any library is unloaded).
    LinuxFinishPreparingGL();
    return false;
}

bool AppShell::Begin() {
    // Before SDL and any other thread: the environment is still safe to change.
    LinuxQuietAudioLibraries();
    LinuxClearQuitSignal();
    LinuxClearDisplayLost();
    LinuxStartQuitSignals(PushWakeEvent);
    // Before the first X connection: a lost display ends the run from then on (display-loss.h),
    // as far as the start has come (phase_).
    phase_ = StartPhase::CONNECTING;
    LinuxStartWatchingDisplay(EndRunWithoutDisplay, this);
    std::string error;
    // No warm-up draws: the main thread waits for the context they would delay, and that wait
    // is longer than the first frame's own compiling of the same draws on the software driver.
    if (!LinuxStartVideo(false, &sdl_started_, &error)) {
        // SDL found no server where the GL connection had found one: the display went away.
        if (LinuxCheckDisplay())
            EndWithoutDisplay();
        fprintf(stderr, "AppShell::Start %s\n", error.c_str());
        exit_code_ = 1;
        return false;
    }
    EndIfDisplayLost();
    // The frame thread readies its heap while the core and the GL driver load.
    frames_.Prepare();
    Uint32 registered = SDL_RegisterEvents(1);
    SetWakeEventsLive(true, registered != (Uint32)-1 ? registered : (Uint32)SDL_USEREVENT);
    LinuxSetMainThreadWake(PushWakeEvent);
    LinuxSetQuitProbe(QuitEventWaiting);
    serving_shell = this;
    LinuxSetGateWaitHook(ServePromptWhileWaiting);
    LinuxResetPlatformState();
    LinuxPlatformState *state = LinuxGetPlatformState();
    state->exit_after_first_frame = options_.exit_after_first_frame;
    if (LinuxQuitSignal())
        return false;

    phase_ = StartPhase::PRE_INITIALISING;
    bool pre_initialised = LinuxPreInit();
    phase_ = StartPhase::PRE_INITIALISED;
    EndIfDisplayLost();
    if (!pre_initialised) {
        // Without its data the program has been loaded and the message box has said why.
        if (!KVI_GetProgram())
            fputs("AppShell::Start the engine found no program to run.\n", stderr);
        LinuxShutdown();
        exit_code_ = 1;
        return false;
    }
    LinuxStartupMark("core pre-initialised");
    // The configuration has been read: the quit's deadlines are its own from here on.
    LinuxReadQuitDeadlineSettings();
    // The window shows a game of any size scaled into the desktop's usable area (FitWindow), so
    // every windowed size can be shown here: the start opens a window at the listed size even
    // where the desktop has less room, and leaving full screen asks for that same size again.
    KVI_SetAllowAllResolutions(true);
    // A quit signal during the loads of the pre-initialisation: the window never opens.
    if (LinuxQuitSignal()) {
        LinuxShutdown();
        return false;
    }
    KvProgram *program = KVI_GetProgram();
    // The sound device opens while the window and its GL context do; the core's initialisation
    // takes it.
    if (program && !program->parms.no_sound)
        QuilPrepareDevice();
    const KvVideoParams *current = KVI_GetCurrentParams();
    if (current->width <= 0 || current->height <= 0) {
        // No size was chosen: the configuration (prog.xml) offers none, and the core has said
        // why on stderr where it could not read it.
        fprintf(stderr,
                "AppShell::Start the game has no size to open its window at (%dx%d): the "
                "configuration offers no resolution.\n",
                current->width, current->height);
        LinuxShutdown();
        exit_code_ = 1;
        return false;
    }
    if (!window_.Create(program->title, current->width, current->height)) {
        fprintf(stderr, "AppShell::Start unable to open the game window: %s\n",
                window_.LastError());
        LinuxShutdown();
        exit_code_ = 1;
        return false;
    }
    LinuxStartupMark("window created");
    EndIfDisplayLost();
    state->game_framebuffer = window_.DrawFramebuffer();
    state->last_display = SDL_GetWindowDisplayIndex(window_.Window());
    state->controller = this;
    running_ = true;

    // The context is taken before the frame thread starts: a tick that came first would present
    // black (a full present) while the initialisation waited for it. Ticks before the
    // initialisation wait for the context lock, then present black.
    window_.LockContext();
    frames_.Start(&window_, window_.RefreshRate());
    phase_ = StartPhase::INITIALISING;
    bool initialised = LinuxInit();
    phase_ = StartPhase::RUNNING;
    window_.UnlockContext();
    LinuxStartupMark("core initialised");
    EndIfDisplayLost();
    // The frame thread may be idling until the next refresh: the first frame can start now.
    if (initialised)
        window_.WakeIdle();
    if (!initialised) {
        exit_code_ = 1;
        // Without a mode request the window would stay hidden and could not be closed.
        SDL_ShowWindow(window_.Window());
    }
    return true;
}

void AppShell::EndRunWithoutDisplay(void *shell) {
    static_cast<AppShell *>(shell)->EndWithoutDisplay();
}

void AppShell::EndIfDisplayLost() {
    if (LinuxCheckDisplay())
        EndWithoutDisplay();
}

void AppShell::EndWithoutDisplay() {
    running_ = false;
    exit_code_ = LINUX_DISPLAY_LOST_STATUS;
    // The window, the GL driver and SDL cannot be taken down without their connection and go
    // with the process; so does a thread that met the loss and waits in it.
    LinuxPlatformState *state = LinuxGetPlatformState();
    switch (phase_.load()) {
    case StartPhase::PRE_INITIALISED:
        // The core is pre-initialised and between calls, and no frame runs: its shutdown runs
        // here, as after a quit signal during the pre-initialisation.
        if (!state->shutdown_done.load() && !state->shutdown_complete.load())
            ShutDownHere();
        // The sound device opened meanwhile, which the core's initialisation would have taken.
        QuilFinishPreparingDevice();
        break;
    case StartPhase::RUNNING:
        // Not while this thread keeps what a frame needs (the frame gate, the GL context): the
        // frame thread could not shut the core down, nor this thread after a frame cut short.
        if (FrameGateLock::HeldByThisThread() || window_.ContextLock().HeldByThisThread())
            break;
        // The frame thread shuts the core down as after any quit (what a quit saves is saved).
        if (Quit() || state->shutdown_done.load())
            break;
        // The frame thread met the loss between two frames and waits there: nothing of the core
        // runs, and its shutdown runs here instead, without the GL context, whose calls then do
        // nothing. Not after a frame cut short.
        if (LinuxDisplayLossHeldThreads() > 0 && LinuxDisplayLossHeldMidWork() == 0)
            ShutDownHere();
        break;
    case StartPhase::CONNECTING:       // nothing of the core to shut down yet
    case StartPhase::PRE_INITIALISING: // this thread is inside the core's call
    case StartPhase::INITIALISING:
    case StartPhase::ENDED: // the core has shut down
        break;
    }
    LinuxEndForLostDisplay();
}

void AppShell::ShutDownHere() {
    KVI_SetMainThread();
    if (kv)
        kv->Print("Signalled shutdown, shutting down...");
    LinuxMarkShutdownStarted();
    LinuxShutdown();
}

int AppShell::ExitCode() const {
    if (exit_code_ == 0 && LinuxQuitSignal())
        return 128 + LinuxQuitSignal();
    return exit_code_;
}

bool AppShell::Pump(int timeout_ms) {
    if (!running_)
        return false;
    // A loss another thread met: nothing more is asked of SDL.
    EndIfDisplayLost();
    // Work kept for a prompt's answer is looked at again soon, as the answer frees it.
    if (LinuxPromptOpen() && (LinuxMainThreadQueueLength() > 0 || !waiting_events_.empty() ||
                              reshape_kept_ || kept_mode_ != KeptMode::NONE || sink_.HasKeptWork()))
        timeout_ms = std::min(timeout_ms, kPromptRecheckMs);
    SDL_Event event;
    if (!LinuxQuitSignal() && SDL_WaitEventTimeout(&event, timeout_ms)) {
        HandleEvent(event);
        while (SDL_PollEvent(&event))
            HandleEvent(event);
    }
    EndIfDisplayLost();
    translator_.Flush(&sink_);
    // The queued window work may wait for the frame gate, which a frame waiting in a prompt
    // keeps: it runs once the prompt is answered.
    if (!LinuxPromptOpen())
        LinuxRunMainThreadQueue();
    HandleWaitingEvents();
    DoKeptWindowWork();
    RefitWhenFramed();
    if (quit_wanted_ || terminate_requested_ || LinuxQuitSignal()) {
        Quit();
        running_ = false;
    }
    return running_;
}

bool AppShell::Quit() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    const int wait_ms = LinuxShutdownWaitMs();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    // The request is made between two frames where it can be. A frame that keeps the gate is
    // told at once instead: it may be stuck in a script, which only the quit flag ends; the
    // shutdown that frame then runs is the same as after a quit signal.
    bool told_running_frame = false;
    while (!state->shutdown_done && state->frame_mutex &&
           std::chrono::steady_clock::now() < deadline) {
        if (FrameThreadHeldByLostDisplay())
            return false;
        if (pthread_mutex_trylock(state->frame_mutex->mutex) == 0) {
            if (kv && !state->shutdown_done)
                kv->RequestShutdown();
            pthread_mutex_unlock(state->frame_mutex->mutex);
            break;
        }
        if (!told_running_frame && kv) {
            KVI_RequestShutdown();
            told_running_frame = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (!state->shutdown_complete) {
        if (FrameThreadHeldByLostDisplay())
            return false;
        if (std::chrono::steady_clock::now() > deadline) {
            char line[128];
            snprintf(line, sizeof(line),
                     "AppShell::Quit the engine did not shut down within %d ms.", wait_ms);
            fprintf(stderr, "%s\n", line);
            // The process ends without its teardown: the log says why too, when it comes free.
            KVI_TryLogText(KV_LOG_ERROR, line, LINUX_LOG_LINE_WAIT_MS);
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
    phase_ = StartPhase::ENDED;
    if (frames_.Running() && !state->shutdown_complete && state->init_attempted) {
        // The frame thread is stuck inside the core; it cannot be joined, and tearing the
        // window down under it would crash, so the process ends here.
        fflush(stderr);
        std::_Exit(exit_code_ ? exit_code_ : 1);
    }
    frames_.Stop();
    // A sound device opened ahead that the core never took (its start failed before).
    QuilFinishPreparingDevice();
    LinuxWindowController *self = this;
    state->controller.compare_exchange_strong(self, nullptr);
    LinuxSetMainThreadWake(nullptr);
    LinuxSetQuitProbe(nullptr);
    if (serving_shell == this) {
        LinuxSetGateWaitHook(nullptr);
        serving_shell = nullptr;
    }
    for (SDL_Event &event : waiting_events_)
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
            SDL_free(event.drop.file);
    waiting_events_.clear();
    LinuxClearMainThreadQueue();
    state->game_framebuffer = 0;
    window_.Destroy();
    LinuxFinishPreparingGL();
    SetWakeEventsLive(false, SDL_USEREVENT);
    if (sdl_started_) {
        sdl_started_ = false;
        SDL_Quit();
    }
    LinuxStopWatchingDisplay();
    LinuxStopQuitSignals();
}

void AppShell::HandleEvent(const SDL_Event &event) {
    if (LinuxPromptOpen()) {
        KeepWhilePromptOpen(event);
        return;
    }
    InputContext context = CurrentInputContext();
    if (event.type == SDL_DROPFILE && window_.Window()) {
        // A drag from another application moves no pointer of ours: ask where the mouse is.
        int mouse_x = 0, mouse_y = 0, window_x = 0, window_y = 0;
        SDL_GetGlobalMouseState(&mouse_x, &mouse_y);
        SDL_GetWindowPosition(window_.Window(), &window_x, &window_y);
        context.mouse_x = (float)(mouse_x - window_x);
        context.mouse_y = (float)(mouse_y - window_y);
    }
    ShellAction action = translator_.Translate(event, context, &sink_);
    // SDL hands the dropped file's path over to us.
    if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
        SDL_free(event.drop.file);
    switch (action) {
    case ShellAction::TOGGLE_FULLSCREEN:
        ToggleFullscreen();
        break;
    case ShellAction::QUIT:
        quit_wanted_ = true;
        LinuxStartQuitDeadline(QuitAsked(event));
        break;
    case ShellAction::RESHAPE:
        Reshape();
        break;
    case ShellAction::NONE:
        break;
    }
}

void AppShell::ToggleFullscreen() { LinuxRequestFullscreenToggle(); }

void AppShell::ServePromptWhileWaiting() {
    AppShell *shell = serving_shell;
    if (!shell || !LinuxPromptOpen())
        return;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        shell->KeepWhilePromptOpen(event);
}

void AppShell::KeepWhilePromptOpen(const SDL_Event &event) {
    if (LinuxPromptTakeEvent(event))
        return;
    if (const char *reason = QuitAsked(event)) {
        // The quit ends the prompt; the main loop carries it out when it reads the event.
        LinuxStartQuitDeadline(reason);
        KVI_RequestShutdown();
    }
    waiting_events_.push_back(event);
}

void AppShell::DoKeptWindowWork() {
    if (LinuxPromptOpen())
        return;
    sink_.DoKeptWork();
    if (reshape_kept_) {
        reshape_kept_ = false;
        Reshape();
    }
    if (kept_mode_ != KeptMode::NONE) {
        const bool windowed = kept_mode_ == KeptMode::WINDOWED;
        kept_mode_ = KeptMode::NONE;
        RequestMode(windowed);
    }
}

void AppShell::HandleWaitingEvents() {
    while (!waiting_events_.empty() && !LinuxPromptOpen()) {
        SDL_Event event = waiting_events_.front();
        waiting_events_.pop_front();
        HandleEvent(event);
    }
}

InputContext AppShell::CurrentInputContext() const {
    InputContext context;
    LinuxPlatformState *state = LinuxGetPlatformState();
    context.program_loaded = kv && state->program_loaded && !state->shutdown_done;
    context.game_width = state->game_width;
    context.game_height = state->game_height;
    context.developer_mode = kv_state.developer_mode;
    context.console_character = ConsoleKeyCharacter(kv_state.console, kv_state.console_toggle_key);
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
    FrameGateLock gate(true);
    if (!gate.Held() || state->shutdown_done) {
        reshape_kept_ = !gate.Held() && LinuxPromptOpen();
        return;
    }
    const KvVideoParams *size = KVI_GetCurrentParams();
    if (KvProgram *program = KVI_GetProgram()) {
        // A plain move or resize on the same display changes nothing: the backbuffer keeps the
        // game's size and is scaled into the window.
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
    FrameGateLock gate(true);
    if (!gate.Held() && LinuxPromptOpen()) {
        kept_mode_ = windowed ? KeptMode::WINDOWED : KeptMode::FULLSCREEN;
        return;
    }
    if (!gate.Held() || !kv || LinuxGetPlatformState()->shutdown_done)
        return;
    KvProgram *program = KVI_GetProgram();
    if (!program)
        return;
    program->parms.windowed = windowed;
    KvVideoParams params = KvCopyVideoParams(program->parms);
    kv->ReinitializeWithParameters(params);
}

void AppShell::ResizeBackbuffer() {
    LinuxPlatformState *state = LinuxGetPlatformState();
    int width = state->requested_width, height = state->requested_height;
    Print("Resizing OpenGL view backbuffers to %dx%d", width, height);
    // Only this thread resizes the backbuffer, so it reads the size without the context lock,
    // and waits for the frame thread's context only when there is something to reallocate.
    int old_width = 0, old_height = 0;
    window_.GetBackbufferSize(&old_width, &old_height);
    Print("Old backbuffer %dx%d.", old_width, old_height);
    if (old_width == width && old_height == height)
        return;
    // A frame that does not end keeps the context: the run's end is looked for meanwhile.
    if (!window_.ContextLock().LockUnless(LinuxQuitPending))
        return;
    window_.ResizeBackbuffer(width, height);
    window_.UnlockContext();
}

void AppShell::GoFullscreenMode(bool record_mode) {
    Print("Switching to full screen mode.");
    SDL_Window *shown = window_.Window();
    if (!in_fullscreen_ && shown && (SDL_GetWindowFlags(shown) & SDL_WINDOW_SHOWN)) {
        // The window the player had, given back when full screen ends.
        PlayerWindow &kept = player_window_;
        SDL_GetWindowPosition(shown, &kept.place.x, &kept.place.y);
        SDL_GetWindowSize(shown, &kept.place.w, &kept.place.h);
        if (SDL_GetWindowBordersSize(shown, &kept.borders.top, &kept.borders.left,
                                     &kept.borders.bottom, &kept.borders.right) != 0)
            kept.borders = WindowBorders();
        kept.display = SDL_GetWindowDisplayIndex(shown);
        kept.valid = kept.place.w > 0 && kept.place.h > 0;
    }
    in_fullscreen_ = true;
    LinuxGetPlatformState()->was_fullscreen = true;
    if (SDL_Window *window = window_.Window()) {
        if (SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0 && kv)
            kv->Log(KV_LOG_WARNING, "AppShell::GoFullscreenMode %s", SDL_GetError());
        SDL_ShowWindow(window);
        SDL_RaiseWindow(window);
        window_.FillBlack();
        LinuxStartupMark("window shown");
    }
    // Last: recording the mode waits for a running frame to end.
    if (record_mode)
        RequestMode(false);
}

void AppShell::GoWindowedMode(bool record_mode) {
    Print("Switching to windowed mode.");
    in_fullscreen_ = false;
    if (window_.Window())
        ShowWindowed();
    // Last: recording the mode waits for a running frame to end.
    if (record_mode)
        RequestMode(true);
}

void AppShell::ShowWindowed() {
    SDL_Window *window = window_.Window();
    LinuxPlatformState *state = LinuxGetPlatformState();
    SDL_SetWindowFullscreen(window, 0);
    kept_player_window_ = RestorePlayerWindow();
    if (kept_player_window_) {
        state->was_fullscreen = false;
    } else {
        // Centred the first time it shows and after a full screen it started in; elsewhere it
        // keeps its place.
        bool centre = state->was_fullscreen;
        state->was_fullscreen = false;
        fitted_borders_ = FitWindow(centre);
        refit_centres_ = centre;
    }
    // The title set at window creation stays through mode changes.
    SDL_SetWindowBordered(window, SDL_TRUE);
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    window_.FillBlack();
    LinuxStartupMark("window shown");
    RefitWhenFramed();
}

bool AppShell::RestorePlayerWindow() {
    PlayerWindow kept = player_window_;
    player_window_ = PlayerWindow();
    SDL_Window *window = window_.Window();
    if (!kept.valid || !window || SDL_GetWindowDisplayIndex(window) != kept.display)
        return false;
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(kept.display, &bounds) != 0)
        return false;
    WindowRect usable;
    usable.x = bounds.x;
    usable.y = bounds.y;
    usable.w = bounds.w;
    usable.h = bounds.h;
    // A size the desktop no longer has room for is fitted anew.
    if (kept.place.w + kept.borders.left + kept.borders.right > usable.w ||
        kept.place.h + kept.borders.top + kept.borders.bottom > usable.h)
        return false;
    WindowRect place = KeepFrameInside(kept.place, usable, kept.borders);
    SDL_SetWindowSize(window, place.w, place.h);
    SDL_SetWindowPosition(window, place.x, place.y);
    // Framed again as before, the window is not fitted again.
    fitted_borders_ = kept.borders;
    refit_centres_ = false;
    return true;
}

void AppShell::RefitWhenFramed() {
    SDL_Window *window = window_.Window();
    if (!window || in_fullscreen_ || !(SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN))
        return;
    WindowBorders framed;
    if (SDL_GetWindowBordersSize(window, &framed.top, &framed.left, &framed.bottom,
                                 &framed.right) != 0)
        return;
    if (framed.top == fitted_borders_.top && framed.left == fitted_borders_.left &&
        framed.bottom == fitted_borders_.bottom && framed.right == fitted_borders_.right)
        return;
    if (kept_player_window_) {
        // The player's own size stays; the frame is only kept on the display.
        fitted_borders_ = framed;
        SDL_Rect bounds;
        if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &bounds) != 0)
            return;
        WindowRect content, usable{bounds.x, bounds.y, bounds.w, bounds.h};
        SDL_GetWindowPosition(window, &content.x, &content.y);
        SDL_GetWindowSize(window, &content.w, &content.h);
        WindowRect kept = KeepFrameInside(content, usable, framed);
        if (kept.x != content.x || kept.y != content.y)
            SDL_SetWindowPosition(window, kept.x, kept.y);
        return;
    }
    fitted_borders_ = FitWindow(refit_centres_);
    // Later frames keep the window where the player put it.
    refit_centres_ = false;
}

WindowBorders AppShell::FitWindow(bool centre) {
    WindowBorders borders;
    SDL_Window *window = window_.Window();
    if (!window)
        return borders;
    LinuxPlatformState *state = LinuxGetPlatformState();
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0)
        display = 0;
    SDL_Rect bounds;
    if (SDL_GetDisplayUsableBounds(display, &bounds) != 0 &&
        SDL_GetDisplayBounds(display, &bounds) != 0) {
        bounds.x = bounds.y = 0;
        bounds.w = state->requested_width;
        bounds.h = state->requested_height;
    }
    if (SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom,
                                 &borders.right) != 0)
        borders = WindowBorders();
    WindowRect usable;
    usable.x = bounds.x;
    usable.y = bounds.y;
    usable.w = bounds.w;
    usable.h = bounds.h;
    // One backbuffer pixel per device pixel where the desktop has room for it.
    int width = (int)((float)state->requested_width / state->backing_scale);
    int height = (int)((float)state->requested_height / state->backing_scale);
    WindowRect fitted = FitWindowToDesktop(width, height, usable, borders);
    SDL_SetWindowSize(window, fitted.w, fitted.h);
    if (centre) {
        SDL_SetWindowPosition(window, fitted.x, fitted.y);
    } else {
        int x = 0, y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        WindowRect content = fitted;
        content.x = x;
        content.y = y;
        WindowRect kept = KeepFrameInside(content, usable, borders);
        if (kept.x != x || kept.y != y)
            SDL_SetWindowPosition(window, kept.x, kept.y);
    }
    return borders;
}

void AppShell::SetWindowTitle(const char *title_utf8) {
    if (window_.Window())
        SDL_SetWindowTitle(window_.Window(), title_utf8 ? title_utf8 : "");
}

void AppShell::Terminate() {
    terminate_requested_ = true;
    PushWakeEvent();
}

bool LinuxEndsWithoutTeardown(const AppShellOptions &options, bool shutdown_complete) {
#if defined(KV_ASAN_BUILD) || defined(KV_TSAN_BUILD)
    // The leak checker runs at the process's end and must see the whole teardown.
    (void)options;
    (void)shutdown_complete;
    return false;
#else
    return options.exit_after_first_frame && shutdown_complete;
#endif
}

int LinuxRunApplication(const AppShellOptions &options) {
    AppShell shell(options);
    if (shell.Start())
        while (shell.Pump(LINUX_IDLE_WAIT_MS)) {
        }
    if (LinuxEndsWithoutTeardown(options, LinuxGetPlatformState()->shutdown_complete)) {
        // The core has shut down in order: its log is closed and what it saves is written. The
        // window, the GL driver, SDL and the X connections go with the process, which closes
        // them faster than their own teardown (and the driver's unloading) would.
        LinuxStartupMark("run ended");
        fputs(LinuxStartupReport().c_str(), stdout);
        fflush(stdout);
        fflush(stderr);
        std::_Exit(shell.ExitCode());
    }
    shell.Finish();
    if (options.exit_after_first_frame) {
        LinuxStartupMark("run ended");
        fputs(LinuxStartupReport().c_str(), stdout);
    }
    return shell.ExitCode();
}
