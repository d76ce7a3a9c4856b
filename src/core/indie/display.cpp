/*
 * Chooses a screen mode, starts and restarts the renderer in it, and keeps the transform that maps
 * program coordinates onto the screen. A mode change is first written to kv_state.requested_params
 * and flagged there; KVI_ReinitVideo later applies it, through the renderer's own Reinit or by
 * rebuilding window and renderer, and then recomputes autoscale and zoom. The display object holds
 * the resulting scales, offsets and angle, which the per-frame functions read when pushing the
 * base transform and drawing the bars. KVI_ResetDisplayState has to run before the zoom is used,
 * because the letterbox code divides by it.
 */
#include "display.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "bitmap.h"
#include "config.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "draw.h"
#include "font.h"
#include "image-loader.h"
#include "input.h"
#include "korva-math.h"
#include "korva-names.h"
#include "platform.h"
#include "rend-imp.h"
#include "report.h"
#include "threads.h"
#include "upload-queue.h"

namespace {

// Static storage starts as zeroes, so the zoom is 0 until KVI_ResetDisplayState sets it to 1.
KvDisplayState display;

// One item of the resolution list. A "*" item keeps width and height at 0, and the code that walks
// the list puts the screen's size in their place.
struct ResolutionEntry {
    int32_t width;
    int32_t height;
    bool screen_size; // "*": whatever the screen is
};

// The program's display parameters, or the current ones while no program is loaded.
KvVideoParams *ProgramParams() {
    KvProgram *program = KVI_GetProgram();
    // The pointer leads to the live parameters, not to a copy: KVI_SetupAutoscale changes the
    // program's size by writing through it.
    return program ? &program->parms : KVI_GetCurrentParams();
}

// Reads "W x H" with blanks allowed around the numbers; anything unreadable is 0.
int32_t ReadNumber(const char *&p, const char *end) {
    // p is advanced past whatever is read here, so the caller finds the separator, or the first
    // unreadable character, at p.
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    int64_t value = 0;
    bool any = false;
    while (p < end && *p >= '0' && *p <= '9') {
        // Digits are still consumed once the value reaches 1000000 but no longer added, so the
        // result stays at or below 9999999 and fits an int32_t. "12345678" gives 1234567.
        if (value < 1000000)
            value = value * 10 + (*p - '0');
        p++;
        any = true;
    }
    while (p < end && (*p == ' ' || *p == '\t'))
        p++;
    return any ? (int32_t)value : 0;
}

// Splits the list at its commas and returns how many entries it filled; the array needs room for
// KV_MAX_RESOLUTIONS of them. A missing list, or one of 512 characters or more, gives 0.
// Unreadable items still take a slot as 0x0, which the callers drop by their area. "1280x720, *"
// gives 1280x720 and one screen-size entry.
int ParseResolutionList(const char *list, ResolutionEntry *entries) {
    if (!list || strlen(list) >= (size_t)KV_RESOLUTION_LIST_LIMIT)
        return 0;
    int count = 0;
    const char *p = list;
    while (count < KV_MAX_RESOLUTIONS) {
        const char *end = strchr(p, ',');
        // The last item has no comma, so it ends at the terminating zero, which is also what stops
        // the loop below.
        if (!end)
            end = p + strlen(p);
        ResolutionEntry &entry = entries[count++];
        const char *q = p;
        while (q < end && (*q == ' ' || *q == '\t'))
            q++;
        entry.screen_size = q < end && *q == '*';
        entry.width = 0;
        entry.height = 0;
        if (!entry.screen_size) {
            entry.width = ReadNumber(q, end);
            // Without an "x" after the first number the height stays 0, so an item such as "1280"
            // ends up with no area and is not selected.
            if (q < end && (*q == 'x' || *q == 'X')) {
                q++;
                entry.height = ReadNumber(q, end);
            }
        }
        if (*end == 0)
            break;
        p = end + 1;
    }
    return count;
}

// The factors are widened before multiplying, because two numbers of up to 9999999 from the list
// would overflow a 32-bit product.
int64_t Area(int32_t width, int32_t height) { return (int64_t)width * (int64_t)height; }

// The screen's size as the program sees it: turned when the screen lies the other way.
void ProgramFacingScreenSize(float *width, float *height) {
    // With a 1080x1920 screen in orientation 1 and a landscape program in orientation 4, the
    // result is 1920x1080. The autoscale and zoom offsets are computed from this turned size.
    const KvScreenInfo *screen = KVI_GetScreenInfo();
    float w = (float)screen->width;
    float h = (float)screen->height;
    if (screen->orientation != KVI_GetProgramOrientation())
        KV_Swap(w, h);
    *width = w;
    *height = h;
}

void DispatchAtOnce(KvEvent event) { KVI_DispatchEvent(event); }

// Compares just the fields a mode change can alter; reference sizes and other parameters play no
// part.
bool SameMode(const KvVideoParams &a, const KvVideoParams &b) {
    return a.width == b.width && a.height == b.height && a.windowed == b.windowed;
}

// ---------------------------------------------------------------------------
// GPU data of bitmaps and fonts across a renderer (re)start
// ---------------------------------------------------------------------------

void RestoreBitmaps();
void RestoreFonts();
void ReleaseGpuResources();

} // namespace

KvDisplayState *KVI_GetDisplayState() { return &display; }

void KVI_ResetDisplayState() {
    // The scales are 0 after this as well, until KVI_SetupAutoscale writes either real factors or
    // the neutral 1.
    memset(&display, 0, sizeof(display));
    display.zoom = 1.0f;
}

void KVI_FillDisplayInterface(KvInterface *table) {
    table->ReinitializeWithParameters = KV_ReinitializeWithParameters;
}

bool KVI_RendererUsesBGRAPixels() { return display.bgra_pixels; }
bool KVI_RendererUsesBGRAColors() { return display.bgra_colors; }

// ---------------------------------------------------------------------------
// The renderer
// ---------------------------------------------------------------------------

RendImp *KVI_CreateRendImp() { return KVI_PlatformCreateRendImp(); }

// Calling it again is harmless: an existing renderer object is kept. When the platform supplies
// none, nothing is installed.
bool KVI_CreateRendImpOnce() {
    if (kv_state.rend_imp)
        return true;
    RendImp *rend = KVI_CreateRendImp();
    if (!rend)
        return false;
    KVI_SetRendImp(rend);
    return true;
}

void KVI_ForceWindowedBelowMinimum(KvVideoParams *params) {
    if (!params || params->windowed)
        return;
    // One short side is enough: 800x400 goes to a window because 400 is below 480. The change is
    // one-way, so a windowed request is never made full-screen here.
    if (params->width < KV_MIN_FULLSCREEN_WIDTH || params->height < KV_MIN_FULLSCREEN_HEIGHT)
        params->windowed = true;
}

// Starts the renderer in the requested mode, falls back to the previous mode if that fails, and
// then restores everything that lived in the old renderer. It returns false without a renderer
// object or once the retries are used up.
bool KVI_InitRendImp() {
    RendImp *rend = kv_state.rend_imp;
    if (!rend) {
        KVI_ReportPrint("Renderer doesn't exist, can't continue with init.");
        return false;
    }
    if (kv_state.renderer_ready) {
        KVI_ReportPrint("Renderer in ready state, shutting it down before new init.");
        // The shutdown releases the GPU data of bitmaps and fonts while the old renderer is still
        // running, which would be too late after a new Init.
        KVI_ShutdownRendImp();
    }
    kv_state.renderer_ready = false;

    KvVideoParams *current = KVI_GetCurrentParams();
    // The mode in force before this attempt is what a failed start rolls back to. Only size and
    // windowed are taken from the request below, so the reference size in the current parameters
    // survives.
    KvVideoParams kept = *current;
    current->width = kv_state.requested_params.width;
    current->height = kv_state.requested_params.height;
    current->windowed = kv_state.requested_params.windowed;
    // This may change the mode in the current parameters only; requested_params keeps what was
    // asked for.
    KVI_ForceWindowedBelowMinimum(current);

    KVI_ReportLog(KV_LOG_SYSTEM, "Renderer Initializing: %dx%d %s..", current->width,
                  current->height, current->windowed ? "windowed" : "fullscreen");
    if (rend->Init(kv, &kv_state, current)) {
        display.renderer_failures = 0;
    } else {
        display.renderer_failures++;
        // There is no point in rolling back to the mode that has just failed. Otherwise, with the
        // count starting at 0 and nothing able to start, the order is requested, kept, requested,
        // kept, requested: the third failure of the requested mode makes the count 3 and ends the
        // recursion with the popup.
        if (display.renderer_failures > 2 || SameMode(*current, kept)) {
            KVI_ReportPopup(KV_LOG_ERROR,
                            "Unable to initialize the renderer.\n\nPlease try updating your "
                            "display adapter drivers and rebooting.");
            return false;
        }
        *current = kept;
        KVI_ReportLog(KV_LOG_SYSTEM, "Rolling back parms..");
        // The failure count ends the retries after the third failed start.
        if (!rend->Init(kv, &kv_state, current))
            return KVI_InitRendImp();
    }

    KVI_ReportLog(KV_LOG_SYSTEM, "Renderer Initialization done.");
    kv_draw_batcher.Reset();
    if (KvProgram *program = KVI_GetProgram())
        program->parms.renderer_ready = true;
    // The byte order has to be known, and passed to the image loader, before RestoreBitmaps below
    // loads images again for this renderer.
    display.bgra_pixels = rend->UsesBGRAPixels();
    display.bgra_colors = rend->UsesBGRAColors();
    KVI_SetImageLoaderBGRAPixels(display.bgra_pixels);
    // Depth and projection planes are kept in the draw state, so they can be handed to the freshly
    // started renderer, which has not been given them yet.
    const KvDrawState *draw = KVI_GetDrawState();
    kv->SetDepth(draw->depth);
    kv->SetProjectionParameters(draw->near_plane, draw->middle_plane, draw->far_plane);

    RestoreBitmaps();
    RestoreFonts();

    // Set last, so that the ready flag is not raised while bitmaps and fonts are still being
    // restored.
    kv_state.renderer_ready = true;
    return true;
}

// The order matters: GPU data and batch buffers belong to the running renderer, so they are
// released before its Shutdown. The renderer object itself stays installed, and KVI_InitRendImp
// can start it again.
void KVI_ShutdownRendImp() {
    KVI_ReportLog(KV_LOG_SYSTEM, "Korva RendImp Shutdown.");
    RendImp *rend = kv_state.rend_imp;
    if (!rend)
        return;
    ReleaseGpuResources();
    kv_draw_batcher.DestroyBuffers();
    rend->Shutdown();
    kv_state.renderer_ready = false;
}

// ---------------------------------------------------------------------------
// Resolutions and mode changes
// ---------------------------------------------------------------------------

bool KVI_IsResolutionSupported(int32_t width, int32_t height, bool windowed) {
    const KvScreenInfo *screen = KVI_GetScreenInfo();
    if (windowed && screen->desktop_width > 0 && screen->desktop_height > 0) {
        // A window is judged by fit alone, without asking the renderer. On a 1920x1080 desktop the
        // largest accepted window is 1870x1010.
        return width <= screen->desktop_width - KV_WINDOW_MARGIN_X &&
               height <= screen->desktop_height - KV_WINDOW_MARGIN_Y;
    }
    RendImp *rend = kv_state.rend_imp;
    if (!rend) {
        KVI_ReportLog(KV_LOG_ERROR,
                      "KVI_IsResolutionSupported %dx%d asked before the renderer exists.", width,
                      height);
        return false;
    }
    // Full-screen modes, and windows while the desktop size is unknown, are left to the renderer
    // to decide.
    if (!rend->IsResolutionSupported(width, height))
        return false;
    KVI_ReportLog(KV_LOG_SYSTEM, "Requested resolution %dx%d (windowed=%d) is supported.", width,
                  height, (int)windowed);
    return true;
}

// Writes its choice into requested_params and returns whether it found one. It tries three things
// in turn: the supported entry closest to the desktop's aspect ratio, then the first usable entry
// in list order, then, for a window, the smallest entry. Forcing skips the first step and accepts
// an entry without asking whether it is supported.
bool KVI_SelectOptimalResolution(bool windowed, bool forcing) {
    const char *list = KVI_GetSupportedResolutions();
    if (!list)
        return false;

    const KvScreenInfo *screen = KVI_GetScreenInfo();
    KvVideoParams &requested = kv_state.requested_params;
    KVI_ReportPrint("Selecting optimal resolution for %s %s.", windowed ? "windowed" : "fullscreen",
                    forcing ? "(forcing)" : "");
    KVI_ReportPrint("Desktop size %dx%d.", screen->desktop_width, screen->desktop_height);
    // Stored before the search, so the windowed flag is changed even when no resolution is found.
    requested.windowed = windowed;

    ResolutionEntry entries[KV_MAX_RESOLUTIONS];
    int count = ParseResolutionList(list, entries);
    // An unknown desktop has no aspect ratio to compare with, and dividing by its height could
    // mean dividing by zero.
    bool desktop_known = screen->desktop_width > 0 && screen->desktop_height > 0;

    if (!forcing && desktop_known) {
        float desktop_aspect = (float)screen->desktop_width / (float)screen->desktop_height;
        float best_aspect = 10000.0f;
        bool chosen = false;
        int32_t chosen_width = 0, chosen_height = 0;
        for (int i = 0; i < count; i++) {
            int32_t w = entries[i].screen_size ? screen->width : entries[i].width;
            int32_t h = entries[i].screen_size ? screen->height : entries[i].height;
            if (Area(w, h) <= 0)
                continue;
            float aspect = (float)w / (float)h;
            // A later entry must be closer to the desktop's aspect and also differ from the best
            // so far by more than 0.03, so among nearly equal shapes the earlier one wins. On a
            // 1920x1080 desktop, 1366x768 (1.7786) followed by 1280x720 (1.7778) keeps 1366x768,
            // although the second is marginally closer.
            bool candidate =
                !chosen || (fabsf(aspect - desktop_aspect) < fabsf(best_aspect - desktop_aspect) &&
                            fabsf(aspect - best_aspect) > 0.03f);
            // The support check comes second because it can involve the renderer and the log;
            // entries with a worse aspect do not get that far.
            if (candidate && KVI_IsResolutionSupported(w, h, windowed)) {
                chosen = true;
                best_aspect = aspect;
                chosen_width = w;
                chosen_height = h;
            }
        }
        if (chosen) {
            KVI_ReportPrint("Closest supported aspect ratio is %dx%d (aspect %.2f vs desktop %.2f)",
                            chosen_width, chosen_height, (double)best_aspect,
                            (double)desktop_aspect);
            requested.width = chosen_width;
            requested.height = chosen_height;
            return true;
        }
    }

    KVI_ReportPrint("Trying to find any resolution.");
    bool have_smallest = false;
    int32_t smallest_width = 0, smallest_height = 0;
    for (int i = 0; i < count; i++) {
        int32_t w = entries[i].width;
        int32_t h = entries[i].height;
        if (entries[i].screen_size) {
            w = screen->width;
            h = screen->height;
            // Before the screen size is known, a "*" entry stands for the program's reference
            // size, so it can still be selected.
            if (w < 1 || h < 1) {
                const KvVideoParams *program = ProgramParams();
                w = program->reference_width;
                h = program->reference_height;
                KVI_ReportPrint(
                    "Device screen size not set. Using typical fallback resolution %dx%d.", w, h);
            }
        }
        if (Area(w, h) <= 0)
            continue;
        // Recorded before the support check, so that the last step has a candidate even when every
        // entry is refused. Equal areas keep the earlier entry.
        if (!have_smallest || Area(w, h) < Area(smallest_width, smallest_height)) {
            have_smallest = true;
            smallest_width = w;
            smallest_height = h;
        }
        if (forcing || KVI_IsResolutionSupported(w, h, windowed)) {
            KVI_ReportPrint("Selected resolution %dx%d.", w, h);
            requested.width = w;
            requested.height = h;
            return true;
        }
    }

    KVI_ReportPrint("Trying to select the smallest possible resolution.");
    // On an 800x600 desktop a window may be at most 750x530, so a list of 1024x768 and 800x600 has
    // no fitting entry; 800x600 is then taken as the smaller one. This size has not passed the
    // support check, which is why KV_ReinitializeWithParameters checks again.
    if (windowed && desktop_known) {
        requested.width = smallest_width;
        requested.height = smallest_height;
        return true;
    }
    KVI_ReportLog(KV_LOG_WARNING, "No resolution found in KVI_SelectOptimalResolution!");
    return false;
}

// Only records and validates the request; the switch itself happens in KVI_ReinitVideo. Except for
// a window with all resolutions allowed, the size in params is replaced by the one selected from
// the list, so true does not mean that exactly the given size will be used.
bool KV_ReinitializeWithParameters(KvVideoParams params) {
    if (!KVI_GetProgram() || !kv_state.rend_imp)
        return false;
    KvVideoParams &requested = kv_state.requested_params;
    requested = params;
    KVI_ReportLog(KV_LOG_SYSTEM, "Attempting to reinitialize with parameters: %dx%d windowed=%d",
                  requested.width, requested.height, (int)requested.windowed);

    // This path skips both the list and the desktop check, so the window takes the size in params
    // as it stands.
    if (requested.windowed && display.allow_all_resolutions) {
        KVI_ReportLog(KV_LOG_SYSTEM, "Allowing all resolutions.");
        kv_state.reinit_requested = true;
        return true;
    }

    if (!KVI_SelectOptimalResolution(requested.windowed, false))
        return false;
    KVI_ReportPrint("Selected resolution %dx%d", requested.width, requested.height);

    if (!KVI_IsResolutionSupported(requested.width, requested.height, requested.windowed)) {
        // A refused mode gets one more chance as a window, with a new selection, since the list is
        // judged by different limits there.
        requested.windowed = true;
        KVI_SelectOptimalResolution(true, false);
        if (!KVI_IsResolutionSupported(requested.width, requested.height, true)) {
            KVI_ReportLog(KV_LOG_WARNING, "Requested resolution %dx%d (windowed=%d) not available.",
                          requested.width, requested.height, (int)requested.windowed);
            // The warning above reads requested_params, so it has to be printed before the revert
            // overwrites the refused mode.
            KVI_RevertRequestedMode();
            kv_state.reinit_requested = false;
            return false;
        }
    }
    kv_state.reinit_requested = true;
    return true;
}

// Puts the mode in force back into the request, so a refused mode does not linger there for a
// later renderer start. The other requested parameters are left alone.
void KVI_RevertRequestedMode() {
    if (!KVI_GetProgram())
        return;
    const KvVideoParams *current = KVI_GetCurrentParams();
    kv_state.requested_params.width = current->width;
    kv_state.requested_params.height = current->height;
    kv_state.requested_params.windowed = current->windowed;
}

void KVI_WindowResized(int32_t width, int32_t height) {
    KvScreenInfo *screen = KVI_GetScreenInfo();
    // A report of an unchanged size ends here, so it does not cause a reinitialisation.
    if (width == screen->width && height == screen->height)
        return;
    screen->width = width;
    screen->height = height;
    // This has to be set before KVI_GetProgramOrientation is asked, because a program without a
    // reference size gets the screen's orientation as its answer. A square window counts as 4.
    screen->orientation = width < height ? 1 : 4;
    // The request is made in the program's orientation: a window of 1080x1920 under a landscape
    // program asks for 1920x1080.
    if (screen->orientation != KVI_GetProgramOrientation())
        KV_Swap(width, height);
    KvVideoParams params = *ProgramParams();
    params.width = width;
    params.height = height;
    kv->ReinitializeWithParameters(params);
}

// The program is told twice about the change, with flag 0 before anything is touched and flag 1
// once the new mode and its scaling are in place, followed by a resize event. If the window cannot
// be created again, shutdown is requested and the later events are not sent.
void KVI_ReinitVideo() {
    KvEvent event;
    memset(&event, 0, sizeof(event));
    event.type = KV_EVENT_REINIT;
    event.flag = 0;
    DispatchAtOnce(event);

    RendImp *rend = kv_state.rend_imp;
    const KvVideoParams &requested = kv_state.requested_params;
    KvVideoParams *current = KVI_GetCurrentParams();
    // Both mutexes are held while the renderer switches in place, and are released in the reverse
    // order. They are no longer held when the slower rebuild below begins.
    KVI_LockCoreMutex(KV_MUTEX_GET_BITMAP);
    KVI_LockCoreMutex(KV_MUTEX_GET_SOUND);
    bool reinitialised =
        rend && rend->Reinit(requested.width, requested.height, requested.windowed);
    if (reinitialised)
        *current = requested;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_SOUND);
    KVI_UnlockCoreMutex(KV_MUTEX_GET_BITMAP);

    // When the renderer cannot switch in place, everything is rebuilt: the renderer goes down
    // before its window is destroyed, and comes up only after the new window exists.
    if (!reinitialised) {
        KVI_ShutdownRendImp();
        KVI_PlatformDestroyWindow();
        *current = requested;
        if (!KVI_PlatformCreateWindow()) {
            KVI_ReportPopup(KV_LOG_ERROR,
                            "Reinitialization failed. Please restart the application.");
            KVI_RequestShutdown();
            return;
        }
        KVI_InitRendImp();
    }

    // The program draws at the new size, as at start-up, unless autoscaling takes it back to
    // its reference size; without this autoscaling would find the reference size again and
    // switch itself off, and the resize event would carry the old size.
    if (KvProgram *program = KVI_GetProgram()) {
        program->parms.width = current->width;
        program->parms.height = current->height;
        program->parms.windowed = current->windowed;
    }

    // The setup must come first, because it may switch autoscaling off or put the program back to
    // its reference size, and the calls after it depend on the outcome.
    KVI_SetupAutoscale();
    KVI_UpdateAutoscale();
    KVI_UpdateZoomOffsets();
    KVI_ClearInputAfterReinit();

    // The type is still KV_EVENT_REINIT from the start of the function, so only the flag changes.
    event.flag = 1;
    DispatchAtOnce(event);
    memset(&event, 0, sizeof(event));
    event.type = KV_EVENT_RESIZED;
    // Read after the autoscale setup, so the event carries the size the program draws in: its
    // reference size while autoscaling is on, the new mode's size otherwise. The fields take
    // 16-bit values.
    const KvVideoParams *program = ProgramParams();
    event.resized.width = (int16_t)program->width;
    event.resized.height = (int16_t)program->height;
    DispatchAtOnce(event);
}

// ---------------------------------------------------------------------------
// Autoscale, zoom and orientation
// ---------------------------------------------------------------------------

void KVI_SetupAutoscale() {
    if (!kv_state.autoscale) {
        // Neutral values, so code that multiplies by the scales or adds the offsets needs no
        // separate case for autoscaling being off.
        display.autoscale_offset_x = display.autoscale_offset_y = 0.0f;
        display.autoscale_scale_x = display.autoscale_scale_y = 1.0f;
        display.inverse_scale_x = display.inverse_scale_y = 1.0f;
        return;
    }
    KvVideoParams *program = ProgramParams();
    KVI_ReportLog(KV_LOG_SYSTEM, "Setting up autoscaling from %dx%d -> %dx%d.",
                  program->reference_width, program->reference_height, program->width,
                  program->height);
    // A missing reference size leaves nothing to scale from, and an equal one needs no scaling.
    // Both clear the autoscale flag, so later calls take the neutral branch above for as long as
    // it stays cleared.
    bool no_reference = program->reference_width <= 0 || program->reference_height <= 0;
    if (no_reference || (program->reference_width == program->width &&
                         program->reference_height == program->height)) {
        if (no_reference)
            KVI_ReportLog(KV_LOG_ERROR,
                          "KVI_SetupAutoscale needs a reference_resolution in prog.xml; "
                          "autoscaling switched off.");
        else
            KVI_ReportLog(KV_LOG_SYSTEM, "Target resolution matches source, no need for scaling.");
        kv_state.autoscale = false;
        display.autoscale_offset_x = display.autoscale_offset_y = 0.0f;
        display.autoscale_scale_x = display.autoscale_scale_y = 1.0f;
        display.inverse_scale_x = display.inverse_scale_y = 1.0f;
        return;
    }
    // From now on the program draws in reference pixels.
    program->width = program->reference_width;
    program->height = program->reference_height;
    KVI_UpdateAutoscale();
    KVI_UpdateZoomOffsets();
    KVI_ReportLog(KV_LOG_SYSTEM, "Offset x=%.2f y=%.2f", (double)display.autoscale_offset_x,
                  (double)display.autoscale_offset_y);
    KVI_ReportLog(KV_LOG_SYSTEM, "Scale x=%.2f y=%.2f", (double)display.autoscale_scale_x,
                  (double)display.autoscale_scale_y);
}

// Computes scale and centring offset from the turned screen size. For a 1920x1080 screen and a
// 1024x768 reference the factors are 1.875 and 1.40625. With the aspect ratio retained both become
// 1.40625, the picture is 1440 wide and the x offset is 240; without it the picture fills the
// screen and both offsets are 0.
void KVI_UpdateAutoscale() {
    if (!kv_state.autoscale)
        return;
    const KvVideoParams *current = KVI_GetCurrentParams();
    float reference_width = (float)current->reference_width;
    float reference_height = (float)current->reference_height;
    // Leaves the earlier values in place instead of dividing by zero.
    if (!(reference_width > 0.0f) || !(reference_height > 0.0f))
        return;
    float w, h;
    ProgramFacingScreenSize(&w, &h);
    float scale_x = w / reference_width;
    float scale_y = h / reference_height;
    if (KVI_HasFeature("AUTOSCALE_RETAIN_ASPECT_RATIO")) {
        // The smaller factor is used for both axes, so the whole picture fits and the spare room
        // falls on one axis only.
        scale_x = KV_Min(scale_x, scale_y);
        scale_y = scale_x;
    }
    display.autoscale_scale_x = scale_x;
    display.autoscale_scale_y = scale_y;
    // The cast drops the fraction, keeping the offsets at whole pixels.
    display.autoscale_offset_x = (float)(int)(0.5f * (w - scale_x * reference_width));
    display.autoscale_offset_y = (float)(int)(0.5f * (h - scale_y * reference_height));
    display.inverse_scale_x = 1.0f / scale_x;
    display.inverse_scale_y = 1.0f / scale_y;
}

void KVI_UpdateZoomOffsets() {
    float w, h;
    ProgramFacingScreenSize(&w, &h);
    // Half of what the zoom leaves over on the axis. On a screen 1920 wide, zoom 0.5 gives 480 and
    // zoom 2 gives -960, so enlarged pictures have negative offsets.
    display.zoom_offset_x = KV_FloatToInt32(0.5f * (w - w * display.zoom));
    display.zoom_offset_y = KV_FloatToInt32(0.5f * (h - h * display.zoom));
}

void KVI_SetOverlayZoom(float zoom) {
    // Pointer positions are divided by the zoom, so it has to stay a positive number.
    if (!(zoom > 0.0f) || !isfinite(zoom)) {
        KVI_ReportLog(KV_LOG_WARNING, "KVI_SetOverlayZoom zoom (%g) must be above 0; keeping %g.",
                      (double)zoom, (double)display.zoom);
        return;
    }
    if (zoom < KV_MIN_OVERLAY_ZOOM || zoom > KV_MAX_OVERLAY_ZOOM) {
        float clamped = zoom < KV_MIN_OVERLAY_ZOOM ? KV_MIN_OVERLAY_ZOOM : KV_MAX_OVERLAY_ZOOM;
        KVI_ReportLog(KV_LOG_WARNING,
                      "KVI_SetOverlayZoom zoom (%g) out of range (%g..%g); using %g.", (double)zoom,
                      (double)KV_MIN_OVERLAY_ZOOM, (double)KV_MAX_OVERLAY_ZOOM, (double)clamped);
        zoom = clamped;
    }
    display.zoom = zoom;
    KVI_UpdateZoomOffsets();
}

float KVI_GetOverlayZoom() { return display.zoom; }

void KVI_SetAllowAllResolutions(bool allow) { display.allow_all_resolutions = allow; }

bool KV_ResolutionMatches(int32_t w1, int32_t h1, int32_t w2, int32_t h2) {
    // 1280x720 matches both 1280x720 and 720x1280.
    return (w1 == w2 && h1 == h2) || (w1 == h2 && h1 == w2);
}

int32_t KVI_GetProgramOrientation() {
    const KvVideoParams *program = ProgramParams();
    // With no reference size nothing says the program was made for the other orientation, so
    // nothing may be turned or swapped for it.
    if (program->reference_width <= 0 || program->reference_height <= 0)
        return KVI_GetScreenInfo()->orientation;
    // A square reference counts as 1, unlike a square window, which KVI_WindowResized counts as 4.
    return program->reference_height < program->reference_width ? 4 : 1;
}

// Brings screen, program and boot sizes into agreement. On a screen that can rotate, the program's
// size follows the screen; on a fixed one, the screen's size follows the program. The final
// program size is stored as the boot size for the next call.
void KVI_ApplyScreenOverride() {
    KvScreenInfo *screen = KVI_GetScreenInfo();
    KvProgram *program = KVI_GetProgram();
    const KvVideoParams *params = ProgramParams();

    // Screen and target orientation are set to the same value, so no turning animation is pending
    // after this.
    if (params->reference_width < params->reference_height) {
        kv_state.program_orientation = 3;
        kv_state.screen_orientation = 1;
        kv_state.target_orientation = 1;
    } else {
        kv_state.program_orientation = 12;
        kv_state.screen_orientation = 8;
        kv_state.target_orientation = 8;
    }

    if (screen->can_rotate)
        screen->orientation = screen->width < screen->height ? 1 : 4;
    else
        screen->orientation = screen->desktop_height < screen->desktop_width ? 4 : 1;

    if (screen->width == 0 || screen->height == 0) {
        screen->width = kv_state.boot_width;
        screen->height = kv_state.boot_height;
    }

    if (program) {
        KvVideoParams &parms = program->parms;
        if (parms.width == 0 || parms.height == 0 || kv_state.screen_override) {
            KVI_ReportPrint(
                "Important parameter is 0: width=%d height=%d override=%d. Forcing override.",
                parms.width, parms.height, (int)kv_state.screen_override);
            // On a fixed screen these boot values go on to become the screen size below; on one
            // that can rotate they are overwritten from the screen.
            parms.width = kv_state.boot_width;
            parms.height = kv_state.boot_height;
            KVI_ReportPrint("Parameters after override: width=%d height=%d override=%d.",
                            parms.width, parms.height, (int)kv_state.screen_override);
        }
        if (screen->can_rotate) {
            // A landscape program on an upright screen gets the sides exchanged: a 1080x1920
            // screen gives it 1920x1080, and the base transform does the turning.
            if (screen->orientation == 1 && parms.reference_width > parms.reference_height) {
                kv_state.program_orientation = 12;
                parms.width = screen->height;
                parms.height = screen->width;
            } else {
                kv_state.program_orientation = 3;
                parms.width = screen->width;
                parms.height = screen->height;
            }
            // With the flag set, a later call takes the override branch above even when the
            // program's size is not 0.
            kv_state.screen_override = true;
        } else {
            screen->width = parms.width;
            screen->height = parms.height;
            screen->orientation = parms.width < parms.height ? 1 : 4;
        }
        kv_state.boot_width = parms.width;
        kv_state.boot_height = parms.height;
    }

    KVI_ReportPrint("Program orientation: %s.", KV_OrientationName(kv_state.screen_orientation));
    KVI_ReportPrint("Native device screen buffer orientation: %s.",
                    KV_OrientationName(screen->orientation));
}

// Only counts time and finishes the turn; KVI_AnimateOrientation works out the angle in between.
// With a duration of 0.5 and steps of 0.2 the turn ends on the third call, and the 0.1 left over
// is dropped so that the next turn starts from 0.
void KVI_AdvanceOrientationTimer(float seconds) {
    if (kv_state.screen_orientation == kv_state.target_orientation)
        return;
    kv_state.orientation_timer += seconds;
    if (kv_state.orientation_timer >= kv_state.orientation_duration) {
        kv_state.orientation_timer = 0.0f;
        kv_state.screen_orientation = kv_state.target_orientation;
    }
}

void KVI_AnimateOrientation(float seconds) {
    (void)seconds;
    const KvVideoParams *program = ProgramParams();
    // Derived again from the program's size on each call, so it replaces whatever
    // KVI_ApplyScreenOverride stored.
    kv_state.program_orientation = program->height < program->width ? 12 : 3;
    float current = KV_OrientationAngle(kv_state.screen_orientation);
    // A duration of 0 would divide by zero in the progress below, so the angle then stays at the
    // current orientation until the timer function completes the turn.
    if (kv_state.screen_orientation == kv_state.target_orientation ||
        !(kv_state.orientation_duration > 0.0f)) {
        display.orientation_angle = current;
        return;
    }
    float e = KV_EaseInOut(kv_state.orientation_timer / kv_state.orientation_duration);
    float target = KV_OrientationAngle(kv_state.target_orientation);
    // A plain blend of the two angles by the eased progress: between 0 and 90 degrees, e = 0.5
    // gives 45. It does not look for the shorter way round.
    display.orientation_angle = current * (1.0f - e) + target * e;
}

// Builds the base transform around the centres of program and screen. Read from the last factor
// back: the program's centre moves to the origin, the picture is turned, then scaled, then moved
// to the screen's centre. It must be matched by KVI_PopScreenTransform.
void KVI_PushScreenTransform() {
    const KvScreenInfo *screen = KVI_GetScreenInfo();
    const KvVideoParams *program = ProgramParams();
    bool autoscale = kv_state.autoscale;
    bool turned = screen->orientation != KVI_GetProgramOrientation();

    Matrix4 m = Matrix4::Translation(0.5f * (float)screen->width, 0.5f * (float)screen->height);
    if ((autoscale || display.zoom != 1.0f) && KVI_GetProgram()) {
        float sx = (autoscale ? display.autoscale_scale_x : 1.0f) * display.zoom;
        float sy = (autoscale ? display.autoscale_scale_y : 1.0f) * display.zoom;
        // The autoscale factors were computed along the program's axes, but the scale acts after
        // the rotation, along the screen's axes. For a 1080x1920 screen and a 960x720 landscape
        // reference the factors 2 and 1.5 are exchanged, so the program's 960 units fill the 1920
        // pixels of height.
        if (autoscale && turned)
            KV_Swap(sx, sy);
        m = m * Matrix4::Scale(sx, sy);
    }
    if (screen->can_rotate && turned)
        m = m * Matrix4::RotationZ(display.orientation_angle * (float)(kPiDouble / 180.0));
    m = m * Matrix4::Translation(-0.5f * (float)program->width, -0.5f * (float)program->height);
    kv->PushTransform(&m);
}

void KVI_PopScreenTransform() { kv->PopTransform(); }

// Paints black over what lies outside the program's area, in program coordinates. The first group
// of bars covers the border left by a zoom below 1, the second the border left by autoscaling or
// by a turn in progress.
void KVI_DrawLetterbox() {
    const KvVideoParams *program = ProgramParams();
    float w = (float)program->width;
    float h = (float)program->height;
    float z = display.zoom;
    float zx = (float)display.zoom_offset_x;
    float zy = (float)display.zoom_offset_y;

    if (z < 1.0f) {
        kv->SetAlpha(1.0f);
        kv->SetColor(0.0f, 0.0f, 0.0f);
        kv->SetBlend(KV_BLEND_NORMAL);
        // Dividing by the zoom turns screen pixels into units of the zoomed picture. At 1920x1080
        // and zoom 0.5 the offsets are 480 and 270, so the top bar starts at -960, -542, is 3840
        // wide and 542 high, and ends exactly at the picture's edge. The extra 2 units reach
        // beyond the screen's edge.
        kv->DrawRect(-zx / z, -zy / z - 2.0f, w / z, zy / z + 2.0f);
        kv->DrawRect(-zx / z, h, w / z, zy / z + 2.0f);
        kv->DrawRect(-zx / z - 2.0f, -zy / z, zx / z + 2.0f, h / z);
        kv->DrawRect(w, -zy / z, zx / z + 2.0f, h / z);
    }

    // While the screen is turning, the rotated picture can leave gaps on all four sides, so both
    // pairs of bars are drawn whatever the offsets are.
    bool settled = kv_state.screen_orientation == kv_state.target_orientation;
    bool vertical_offset = display.autoscale_offset_y > 0.0f;
    bool horizontal_offset = display.autoscale_offset_x > 0.0f;
    if (settled && !vertical_offset && !horizontal_offset)
        return;

    kv->SetAlpha(1.0f);
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    if (!settled || vertical_offset) {
        // These bars lie directly below and above the picture, one picture height thick and three
        // widths long, so they cover the corners as well.
        kv->DrawRect(-w, h, 3.0f * w, h);
        kv->DrawRect(-w, -h, 3.0f * w, h);
    }
    if (!settled || horizontal_offset) {
        // The side bars start 1 unit above the picture and end 1 unit below it, overlapping the
        // rows of the other pair so that no seam shows.
        kv->DrawRect(w, -1.0f, w, h + 2.0f);
        kv->DrawRect(-w, -1.0f, w, h + 2.0f);
    }
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

namespace {

// Every bitmap still in use gets its GPU data back: a render target is created again and
// announced to the program (it has to redraw it), anything else is loaded and uploaded again
// through its cache mode. Bitmaps already waiting in the upload queue are left to the queue.
void RestoreBitmaps() {
    RendImp *rend = kv_state.rend_imp;
    KvProgram *program = KVI_GetProgram();
    bool counting = program && program->parms.reference_counting;
    int count = KVI_GetBitmapSlotCount();
    for (int i = 0; i < count; i++) {
        KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        // Empty slots, unnamed bitmaps and names beginning with "!" are passed over.
        if (!bitmap || !bitmap->name || bitmap->name[0] == '!')
            continue;
        // With reference counting on, a bitmap nobody refers to is not given GPU data again.
        if (counting && bitmap->ref_count < 1)
            continue;
        if (KVI_IsBitmapQueuedForUpload(bitmap)) {
            KVI_ReportPrint("Bitmap '%s' already queued for upload.", bitmap->name);
            continue;
        }
        if (bitmap->flags & KV_BITMAP_RENDER_TARGET) {
            rend->CreateBitmap(bitmap);
            // The event goes straight to the program's handler, right after the target is created,
            // so a redraw can happen before the next bitmap is handled.
            if (program && program->OnEvent) {
                KvEvent event;
                memset(&event, 0, sizeof(event));
                event.type = KV_EVENT_RENDER_TARGET;
                event.render_target = bitmap;
                program->OnEvent(event);
            }
        } else {
            uint8_t mode = bitmap->cache_mode;
            // The stored mode is overwritten first so that it differs from the one being set;
            // otherwise the call below would be asking for the mode the bitmap already records.
            bitmap->cache_mode = 255;
            kv->SetBitmapCacheMode(bitmap, mode);
        }
        kv->SetBitmapFrame(bitmap, 0);
    }
}

// Fonts upload their glyphs again to the new renderer.
void RestoreFonts() {
    int count = KVI_GetFontSlotCount();
    for (int i = 0; i < count; i++) {
        KvFont *font = KVI_GetFontSlot(i);
        if (font && font->name)
            KVI_RecreateFontAtlas(font);
    }
}

// Covers more bitmaps than RestoreBitmaps does: names beginning with "!" and unreferenced ones are
// included, since they may hold data of the renderer about to shut down. The bitmap's lock is held
// only while its own data is released.
void ReleaseGpuResources() {
    int count = KVI_GetBitmapSlotCount();
    for (int i = 0; i < count; i++) {
        KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        if (!bitmap || !bitmap->name)
            continue;
        KVI_LockBitmap(bitmap);
        KVI_ReleaseBitmapHardwareData(bitmap);
        KVI_UnlockBitmap(bitmap);
    }
    KVI_ReleaseFontHardwareData();
}

} // namespace
