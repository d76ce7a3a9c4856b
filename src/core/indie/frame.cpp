/*
 * Starts the core, runs it frame by frame and shuts it down. KVI_PreInit must come first: it loads
 * the program and settles its parameters, and KVI_Init then opens the window, renderer and sound
 * and sets the running flag without which KVI_Frame returns at once. Each KVI_Frame waits for its
 * time slot, turns the measured time into a step, runs one pass (two in stereo) and then does the
 * work that must not happen in mid-draw, such as a requested mode change. The program's own Init
 * runs inside the first drawn pass, not in KVI_Init. KVI_Shutdown takes things down in dependency
 * order: threads, program, resources, sound, renderer, window, log, mutexes.
 */
#include "frame.h"

#include <cstdio>
#include <cstring>

#include "bitmap-sequence.h"
#include "bitmap.h"
#include "config.h"
#include "console.h"
#include "core-state.h"
#include "dev-overlays.h"
#include "display.h"
#include "draw-batcher.h"
#include "draw.h"
#include "file-system.h"
#include "font-generator.h"
#include "font.h"
#include "image-loader.h"
#include "image-prefetch.h"
#include "input.h"
#include "korva-math.h"
#include "korva-names.h"
#include "korva-settings.h"
#include "log.h"
#include "platform.h"
#include "rend-imp.h"
#include "sound-channels.h"
#include "sound-imp.h"
#include "sound.h"
#include "threads.h"
#include "upload-queue.h"

namespace {

// The default values are the state before a run, which KVI_ResetFrameState restores by assigning a
// fresh object.
struct FrameState {
    bool limiter_started = false;
    int32_t previous_release_ms = 0; // clock value at which the previous frame was released
    bool stereo = false;
    // 0 without stereo; 1 for the first stereo pass and 2 for the second. It keeps its last value
    // between frames.
    int32_t current_eye = 0;
    // Copied from the program's parameters in KVI_Init, so that a later change there cannot switch
    // the counting rule in the middle of a run.
    bool reference_counting = false;
    // Set by the first KVI_Shutdown, which turns repeated calls into no-ops.
    bool shut_down = false;
};

FrameState frame_state;

// Does nothing while the interface or its Log entry is missing. The text goes through "%s", so a
// percent sign in it is printed and not read as a format.
void Log(int level, const char *text) {
    if (kv && kv->Log)
        kv->Log(level, "%s", text);
}

// The channel table always plays through the installed implementation, the null one included.
void InstallSoundImp(SoundImp *imp) {
    // The global pointer and the channel table change together; setting one alone would leave
    // channels playing through an implementation the rest of the core has dropped.
    kv_state.sound_imp = imp;
    kv_sound_channels.Init(imp);
}

// Leaves an implementation installed on each path: the null one when sound is off, when none can
// be created or when Init fails. Missing sound therefore never stops the start-up.
void StartSound(KvProgram *program) {
    if (program->parms.no_sound) {
        Log(KV_LOG_SYSTEM, "Sounds disabled. Null Sound Implementation in use.");
        InstallSoundImp(CreateSoundImpNull());
        return;
    }
    SoundImp *imp = KVI_CreateSoundImp();
    if (imp) {
        // Installed before its Init runs; if Init fails, the null implementation installed at the
        // end of the function takes its place.
        InstallSoundImp(imp);
        if (imp->Init(&kv_state, KVI_GetCurrentParams())) {
            Log(KV_LOG_SYSTEM, "SoundImp initialized.");
            return;
        }
    }
    Log(KV_LOG_WARNING, "No Sound Implementation available.");
    InstallSoundImp(CreateSoundImpNull());
}

// Compares just size and windowed state, so a request that differs in other parameters causes no
// video restart.
bool SameMode(const KvVideoParams &a, const KvVideoParams &b) {
    return a.width == b.width && a.height == b.height && a.windowed == b.windowed;
}

// Runs one complete picture for an eye. Program start, events and Update belong to the first pass
// alone: in stereo the second pass draws the same program state again, and updating there would
// run the program at double speed.
void RunEyePass(KvProgram *program, int32_t eye, bool first_pass, int32_t step_ms) {
    float step = 0.001f * (float)step_ms;
    frame_state.current_eye = eye;
    kv_state.rend_imp->BeginFrame(eye);
    kv_draw_batcher.BeginFrame();
    if (first_pass) {
        if (!kv_state.program_initialized) {
            kv->Print("Initializing Program '%s'..", program->title);
            // Set before Init is called, so Init runs once even if it fails. A failure is
            // reported, after which events, Update and Draw still follow, and KVI_Shutdown still
            // calls the program's Shutdown.
            kv_state.program_initialized = true;
            if (!program->Init())
                kv->Popup(KV_LOG_ERROR, "Program initialization failed.");
        }
        // Events are delivered after Init and before Update, so the program never sees one
        // uninitialized and Update works with this frame's input.
        KVI_DispatchQueuedEvents();
        // A step of 0 ms skips Update but not Draw.
        if (step_ms > 0)
            program->Update(step);
    }
    KVI_ResetFrameDrawState();
    KVI_AnimateOrientation(step);
    KVI_PushScreenTransform();
    program->Draw(step);
    // Repeated after Draw, so that a colour, alpha or blend mode the program left set does not
    // tint the letterbox.
    KVI_ResetFrameDrawState();
    KVI_DrawLetterbox();
    KVI_PopScreenTransform();
    // The developer overlay ends with the console, so the console lies on top.
    KVI_DrawDeveloperOverlay(step);
}

// Resources the program still holds at exit are released once, with a warning when it counts
// references; without counting every bitmap goes.
void ReleaseBitmapsAtExit() {
    for (int i = 0; i < KVI_GetBitmapSlotCount(); ++i) {
        KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        // "!" names are empty placeholders that are never counted or freed.
        if (!bitmap || !bitmap->name || bitmap->name[0] == '!')
            continue;
        // With counting, a bitmap whose count is 0 or less has already been let go and is skipped.
        if (frame_state.reference_counting) {
            if (bitmap->ref_count <= 0)
                continue;
            kv->Log(KV_LOG_WARNING, "Bitmap '%s' Reference count %d at exit, releasing...",
                    bitmap->name, bitmap->ref_count);
            // One release must be enough whatever the count was: a bitmap still held 3 times is
            // set to 1, so the call below gives up its last reference.
            bitmap->ref_count = 1;
            bitmap->get_hold = 0;
        }
        kv->ReleaseBitmap(bitmap);
    }
}

} // namespace

// Also clears shut_down and limiter_started, so a later run can shut down again and has its first
// frame released without a wait.
void KVI_ResetFrameState() { frame_state = FrameState(); }

// Fills in fixed values without asking the system. The record is zeroed first, and snprintf cuts a
// text to its field and always terminates it.
void KVI_FillDeviceInfo() {
    KvDeviceInfo *device = KVI_GetDeviceInfo();
    memset(device, 0, sizeof(*device));
    device->platform_id = KV_PLATFORM_LINUX;
    device->size_class = KV_SIZE_CLASS_LARGE;
    snprintf(device->model, sizeof(device->model), "%s", "PC");
    snprintf(device->operating_system, sizeof(device->operating_system), "%s", "Linux");
    snprintf(device->unique_id, sizeof(device->unique_id), "%s", "UNKNOWN");
}

// The order matters: state and mutexes exist before anything uses them, the program is loaded
// before its configuration is read, and the paths and user folders are set up before the log
// opens. False means that the program could not be loaded or its package check failed, and
// KVI_Init must not follow.
bool KVI_PreInit(void *platform_context) {
    KVI_CreateThreadRecordMutex();
    KVI_ResetState(platform_context);
    KVI_SetMainThread();
    KVI_StartClock();
    KVI_SetOverlayZoom(1.0f);
    KVI_CreateCoreMutexes();
    KVI_FillDeviceInfo();
    KVFS_Init();
    if (!KVI_LoadProgram())
        return false;
    KvProgram *program = KVI_GetProgram();
    kv_state.requested_params = program->parms;

    KVI_ReadProgramConfig();
    if (KVI_HasFeature("MULTITOUCH") || KVI_HasFeature("MULTIMOUSE")) {
        // Written to both copies, because requested_params was already taken from the program's
        // parameters above.
        program->parms.multitouch = true;
        kv_state.requested_params.multitouch = true;
    }
    if (KVI_HasFeature("AUTOSCALE"))
        kv_state.autoscale = true;
    if (KVI_HasFeature("NO_SOUND")) {
        program->parms.no_sound = true;
        kv_state.requested_params.no_sound = true;
    }
    KVI_CheckProgramIdentity();
    KVFS_SetupPaths();
    KVFS_CreateUserFolders();

    KvScreenInfo *screen = KVI_GetScreenInfo();
    // Zeroed first, so a field the platform does not fill reads 0.
    memset(screen, 0, sizeof(*screen));
    KVI_PlatformGetDesktopInfo(screen);

    KVI_OpenLog(&kv_console);
    kv->Log(KV_LOG_SYSTEM, "Logging Verbose Level set to %d.", kv_state.verbose_level);
    KVI_CreateRendImpOnce();
    KVI_CheckParametersWithProgram();
    KVI_AddAllPackageSearchPaths();
    if (!KVI_CheckProgramPackages())
        return false;
    KVI_ApplyScreenOverride();

    kv_state.program = program;
    kv->AddSearchPath("res://", true);
    if (KVI_HasFeature("PRINT_REFERENCE_COUNT_CHANGES"))
        KVI_SetPrintReferenceCountChanges(true);
    if (KVI_HasFeature("UNLIMITED_MEMORY")) {
        kv_state.unlimited_memory = true;
        kv->Print("Virtually unlimited memory mode active.");
    }
    kv->Log(KV_LOG_SYSTEM, "KV Core PreInitialized.");
    KVI_InitImageLoader();
    // Sequence files, web bitmaps and fonts without a usable .mft are served by these.
    KVI_InstallBitmapSequenceLoaders();
    KVI_InstallFontGenerator();
    // The first screen's images decode while the platform opens the window and the program
    // starts; its loads then find them decoded.
    if (KVI_StartImagePrefetch(KVI_GetProductValue(KV_SETTING_FIRST_SCREEN_IMAGES)))
        kv->Print("Decoding the first screen's images ahead.");
    return true;
}

// Gives the program a last chance to change its parameters before the window exists, then settles
// the video mode. Without a program it changes nothing.
void KVI_CheckParametersWithProgram() {
    KvProgram *program = KVI_GetProgram();
    if (!program)
        return;
    *KVI_GetCurrentParams() = program->parms;
    kv_state.requested_params = program->parms;
    kv->Print("Checking parameters with the program before video init.");
    if (program->OnEvent) {
        KvEvent event;
        KVI_InitEvent(&event, KV_EVENT_PRE_VIDEO_INIT);
        event.pre_video_init.kv = kv;
        // The handler gets the program's live parameters, not a copy, so what it writes there is
        // in place for the code after the call.
        event.pre_video_init.parms = &program->parms;
        program->OnEvent(event);
    }
    KVI_SelectOptimalResolution(program->parms.windowed, false);
    *KVI_GetCurrentParams() = kv_state.requested_params;
    // The selected mode is copied back, so the program's, the current and the requested parameters
    // agree on size and windowed state.
    program->parms.width = kv_state.requested_params.width;
    program->parms.height = kv_state.requested_params.height;
    program->parms.windowed = kv_state.requested_params.windowed;
}

bool KVI_Init() {
    kv->Log(KV_LOG_SYSTEM, "Endianness: %d.", KV_GetByteOrder());
    // The byte handling of the core assumes that plain characters are signed.
    char minus_one = (char)-1;
    // With signed characters -1 + -1 gives -2, which is below 0. With unsigned ones 255 + 255 =
    // 510 is cut to 254 and the message appears; the start-up goes on either way.
    char sum = (char)(minus_one + minus_one);
    if (!(sum < 0))
        kv->Popup(KV_LOG_ERROR,
                  "Datatype char not signed by default. Add -fsigned-char compiler option "
                  "(depending on the compiler you're using).\n");
    KVI_SetupAutoscale();
    KVI_InitRenderTargets();

    // The window comes before the renderer, and is destroyed again if no renderer starts, so a
    // false result leaves no window open.
    if (!KVI_PlatformCreateWindow()) {
        kv->Popup(KV_LOG_ERROR, "Unable to create window. Please try rebooting your system.");
        return false;
    }
    if (!KVI_InitRendImp()) {
        const char *name = KVI_GetRendImpName();
        kv->Log(KV_LOG_ERROR,
                "Unable to initialize the renderer ('%s'). Tried all listed renderers but was "
                "unable to initialize any.",
                name ? name : "");
        const KvVideoParams &requested = kv_state.requested_params;
        OwnedString text = OwnedString::Format(
            "Unable to initialize the graphics (%dx%d %s). Please try restarting the "
            "application.\nIf that doesn't help, consider updating your display adapter driver "
            "software.\nFor more information on how to do this, please see your hardware "
            "\nmanufacturer's support page.",
            requested.width, requested.height, requested.windowed ? "windowed" : "fullscreen");
        KVI_PlatformMessageBox(KV_LOG_ERROR, text.Get());
        KVI_PlatformDestroyWindow();
        return false;
    }

    // No input implementations exist in this build; the configured names are only reported.
    for (int i = 0; i < KV_MAX_INPUT_IMPS; ++i) {
        const char *name = KVI_GetInputImpName(i);
        if (name)
            kv->Log(KV_LOG_SYSTEM, "No extra input imps in static version: '%s' not loaded.", name);
    }

    KvProgram *program = KVI_GetProgram();
    StartSound(program);

    program->parms.developer_mode = kv_state.developer_mode;
    // A program without a configured locale reads an empty text, never a null pointer.
    program->parms.locale = kv_state.locale.IsNull() ? "" : kv_state.locale.Get();
    frame_state.reference_counting = program->parms.reference_counting;
    kv_state.show_frame_time = KVI_HasFeature("SHOW_FPS");
    frame_state.stereo = KVI_HasFeature("RENDER_STEREO");

    // Set last: until here KVI_Frame returns without doing anything.
    kv_state.running = true;
    kv_state.initialized = true;
    return true;
}

// Waits until the minimum frame time has passed since the previous release and stores the time
// really elapsed in frame_time. With a minimum of 16 ms it sleeps in 1 ms steps while less than 14
// ms have passed, polls at 14 and 15, and leaves at 16. A frame that already took 40 ms is not
// delayed and reports 0.040 s.
void KVI_LimitFrameRate() {
    KvProgram *program = KVI_GetProgram();
    int32_t min_frame_ms = program ? program->parms.min_frame_ms : KV_DEFAULT_MIN_FRAME_MS;
    if (!frame_state.limiter_started) {
        // No frame came before the first, so there is nothing to space it from: it is released
        // at once (a wait here only delays the first picture) with one minimum frame as its step.
        frame_state.previous_release_ms = KV_GetTime();
        frame_state.limiter_started = true;
        kv_state.frame_time = 0.001f * (float)min_frame_ms;
        return;
    }
    int32_t now;
    int32_t elapsed;
    for (;;) {
        // The same reading decides the exit and becomes the next starting point, so no time is
        // lost between two frames.
        now = KV_GetTime();
        // The millisecond count wraps after about 24.8 days; the difference stays exact.
        elapsed = (int32_t)((uint32_t)now - (uint32_t)frame_state.previous_release_ms);
        if (elapsed >= min_frame_ms)
            break;
        // Whole-millisecond sleeps could overshoot the frame, so the last 2 ms are polled;
        // the short pause between polls keeps the wait from spinning a core.
        if (elapsed < min_frame_ms - 2)
            KV_Sleep(1);
        else
            KVI_GetClockSource()->SleepMicroseconds(KV_LIMITER_POLL_US);
    }
    // Taken from the real release and not from the planned one, so a late frame is not made up for
    // by shorter ones after it.
    frame_state.previous_release_ms = now;
    kv_state.frame_time = 0.001f * (float)elapsed;
}

void KVI_ResetFrameDrawState() {
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    // The text rows come with the text layout; a build without it has nothing to reset there.
    if (kv->SetTextTransform)
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
}

void KVI_Frame() {
    KvProgram *program = KVI_GetProgram();
    if (!kv_state.running || !program)
        return;
    KVI_LimitFrameRate();

    KVI_LockCoreMutex(KV_MUTEX_MAIN_LOOP);
    // Compared before the conversion: a stall of weeks (a machine woken from sleep, the clock's
    // wrap) is more milliseconds than an int holds.
    const float frame_ms = 1000.0f * kv_state.frame_time;
    int32_t step_ms;
    // A frame over the limit gets the fixed stall step, not the limit itself, so the program does
    // not jump ahead by the whole pause.
    if (frame_ms > (float)KV_MAX_FRAME_STEP_MS) {
        step_ms = KV_STALL_STEP_MS;
    } else if (frame_ms <= -1.0f) {
        if (kv_state.developer_mode)
            kv->Log(KV_LOG_WARNING,
                    "********************* Found negative time delta in KVI_Frame: %.0f", frame_ms);
        step_ms = 1;
    } else {
        // The fraction is cut off, so anything between -1 and 1 ms becomes 0 and Update is skipped
        // for that frame.
        step_ms = (int32_t)frame_ms;
    }
    float step = 0.001f * (float)step_ms;

    RendImp *rend = kv_state.rend_imp;
    // Without a ready renderer the program is neither updated nor drawn, but the frame limiter
    // above and the housekeeping below still run.
    if (rend && kv_state.renderer_ready) {
        SoundImp *sound = kv_state.sound_imp;
        if (sound)
            sound->BeginFrame();
        kv_sound_channels.Update();
        KVI_AdvanceOrientationTimer(step);
        if (frame_state.stereo) {
            RunEyePass(program, 1, true, step_ms);
            RunEyePass(program, 2, false, step_ms);
        } else {
            RunEyePass(program, 0, true, step_ms);
        }
        // Tested again because the passes have called program code, which may have ended the run
        // or lost the renderer since the check above.
        if (kv_state.running && kv_state.renderer_ready)
            ResourceQueue();
        if (sound)
            sound->Update();
        kv_draw_batcher.EndFrame();
        rend->EndFrame();
    }
    KVI_UnlockCoreMutex(KV_MUTEX_MAIN_LOOP);

    // The mutex is given up for a moment between drawing and housekeeping, so nothing read under
    // the first lock may be relied on under the second.
    KVI_LockCoreMutex(KV_MUTEX_MAIN_LOOP);
    // Applied after the renderer's EndFrame, so the video mode never changes while a picture is
    // being drawn.
    if (kv_state.reinit_requested)
        KVI_ApplyReinit();
    KVI_UpdateAutoscale();
    KVI_UpdateZoomOffsets();
    KVI_DrainPopups();
    KVI_CheckTransformStackAtFrameEnd();
    KVI_UnlockCoreMutex(KV_MUTEX_MAIN_LOOP);
}

void KVI_ApplyReinit() {
    // Cleared first, so the request counts as handled on the early returns too, and one made
    // during the restart is kept for the next frame.
    kv_state.reinit_requested = false;
    KvVideoParams *current = KVI_GetCurrentParams();
    KvVideoParams *requested = &kv_state.requested_params;
    // Both sides go through the same rule before they are compared; adjusting one alone could show
    // a mode difference that is not there.
    KVI_ForceWindowedBelowMinimum(requested);
    KVI_ForceWindowedBelowMinimum(current);
    KvProgram *program = KVI_GetProgram();
    // Handles just the change from no sound to sound, and comes before the video checks so that it
    // works even when the mode stays as it is.
    if (current->no_sound && !requested->no_sound) {
        KVI_RestartSoundImp();
        if (program)
            program->parms.no_sound = requested->no_sound;
    }
    // With a platform context given at start-up the video mode is left alone.
    if (kv_state.platform_context_given)
        return;
    if (SameMode(*current, *requested))
        return;
    kv->Log(KV_LOG_SYSTEM, "Applying ReInit: %dx%d (%s) -> %dx%d (%s)", current->width,
            current->height, current->windowed ? "w" : "fs", requested->width, requested->height,
            requested->windowed ? "w" : "fs");
    KVI_ReinitVideo();
}

void KVI_Shutdown() {
    if (!kv || frame_state.shut_down)
        return;
    frame_state.shut_down = true;
    kv->Log(KV_LOG_SYSTEM, "KORVA Shutdown.");
    kv->RequestShutdown();
    KVI_StopImagePrefetch();

    kv->Log(KV_LOG_SYSTEM, "Waiting for threads to exit... (%d threads)",
            KVI_GetRunningThreadCount());
    // The wait is bounded: at most KV_SHUTDOWN_THREAD_WAITS sleeps, ending early once no thread is
    // left.
    for (int i = 0; i < KV_SHUTDOWN_THREAD_WAITS && KVI_GetRunningThreadCount() > 0; ++i)
        KV_Sleep(KV_SHUTDOWN_THREAD_WAIT_MS);
    int left = KVI_GetRunningThreadCount();
    if (left > 0)
        kv->Log(KV_LOG_WARNING, "Time out: %d threads left running!", left);

    KvProgram *program = KVI_GetProgram();
    // Runs before any resource is released, so the program can still use and release its own.
    if (kv_state.program_initialized && program && program->Shutdown)
        program->Shutdown();
    kv_state.program_initialized = false;

    // Bitmaps, sounds and fonts go while the sound implementation and the renderer still exist,
    // since releasing them can involve either one.
    ReleaseBitmapsAtExit();
    kv->Log(KV_LOG_INFO, "Releasing Input Implementations.");
    kv->Log(KV_LOG_INFO, "Releasing sounds.");
    KVI_ReleaseSoundsAtExit();
    kv->Log(KV_LOG_INFO, "Releasing fonts.");
    KVI_ReleaseFontsAtExit();

    kv->Log(KV_LOG_INFO, "Releasing Sound Implementation.");
    if (kv_state.sound_imp)
        kv_state.sound_imp->Shutdown();
    // The null implementation takes over, so a late sound call does not reach the one just shut
    // down.
    InstallSoundImp(CreateSoundImpNull());

    KVI_ShutdownRendImp();
    KVI_SetRendImp(nullptr);
    KVI_PlatformDestroyWindow();

    if (!kv_state.fallback_program_running)
        KVI_ForgetProgram();

    // The last messages must come before KVI_CloseLog below.
    kv->Print("Shutdown successful. Closing console and logging.");
    KVI_WriteLogSummary(&kv_console);
    KVI_CloseLog(&kv_console);

    KVFS_ShutdownOpeners();
    // Threads that outlived the wait may still hold or take these mutexes, and end through the
    // thread registry: the records stay (reachable and reused by a later start-up) until the
    // process ends.
    if (KVI_GetRunningThreadCount() > 0)
        return;
    KVI_FreeCoreMutexes();
    KVI_FreeNamedMutexes();
    KVI_DestroyThreadRecordMutex();
}

bool KVI_IsDeveloperMode() { return kv_state.developer_mode; }

// Shuts down the renderer alone; window, sound and program stay as they are until
// KVI_EndHibernate.
void KVI_BeginHibernate() {
    kv->Log(KV_LOG_SYSTEM, "Begin Hibernate.");
    KVI_ShutdownRendImp();
}

// False means that no renderer could be started again.
bool KVI_EndHibernate() {
    kv->Log(KV_LOG_SYSTEM, "End Hibernate.");
    return KVI_InitRendImp();
}

int32_t KVI_GetCurrentEye() { return frame_state.current_eye; }
bool KVI_IsStereo() { return frame_state.stereo; }
bool KVI_UsesReferenceCounting() { return frame_state.reference_counting; }
