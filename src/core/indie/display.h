// Display set-up: the choice of screen mode from the configured resolution list and the desktop,
// the renderer's start with retries and a roll-back to the last mode that worked, the restore of
// GPU data after a (re)start, mode changes at run time, and the display transform (autoscale,
// overlay zoom, orientation, the base screen transform and the letterbox bars).
// Main thread during start-up, the frame thread afterwards (mode changes are applied at the frame
// end under MAIN_LOOP). KVI_WindowResized comes from the platform's main thread.
#pragma once

#include <stdint.h>

#include "korva-interface.h"

class RendImp;

// Smallest full-screen mode; anything smaller runs in a window.
const int32_t KV_MIN_FULLSCREEN_WIDTH = 640;
const int32_t KV_MIN_FULLSCREEN_HEIGHT = 480;
// A window must leave this much of the desktop free.
const int32_t KV_WINDOW_MARGIN_X = 50;
const int32_t KV_WINDOW_MARGIN_Y = 70;
// Entries read from the supported-resolution list, and the list's length limit.
const int KV_MAX_RESOLUTIONS = 32;
const int KV_RESOLUTION_LIST_LIMIT = 512;

// The display transform and the renderer bookkeeping of this run.
struct KvDisplayState {
    float autoscale_offset_x, autoscale_offset_y; // whole numbers
    float autoscale_scale_x, autoscale_scale_y;   // screen pixels per program pixel
    float inverse_scale_x, inverse_scale_y;       // for mapping pointer positions back
    float zoom;                                   // overlay zoom around the screen centre
    int32_t zoom_offset_x, zoom_offset_y;
    float orientation_angle; // degrees, used by the base screen transform
    bool allow_all_resolutions;
    int32_t renderer_failures; // consecutive failed renderer starts
    bool bgra_pixels;          // the renderer's answers after its last start
    bool bgra_colors;
};

KvDisplayState *KVI_GetDisplayState();

// Called by the core state reset. The zoom starts at 1.
void KVI_ResetDisplayState();
// Writes kv->ReinitializeWithParameters.
void KVI_FillDisplayInterface(KvInterface *table);

// The renderer object: created once from the platform's factory, installed with KVI_SetRendImp
// (which fills the table again, so kv->SetColor follows its colour order). False without one.
RendImp *KVI_CreateRendImp();
bool KVI_CreateRendImpOnce();

void KVI_ForceWindowedBelowMinimum(KvVideoParams *params);
bool KVI_InitRendImp();
void KVI_ShutdownRendImp();

bool KVI_IsResolutionSupported(int32_t width, int32_t height, bool windowed);
bool KVI_SelectOptimalResolution(bool windowed, bool forcing);
// kv->ReinitializeWithParameters: validates a mode request and marks it for the frame end.
bool KV_ReinitializeWithParameters(KvVideoParams params);
void KVI_RevertRequestedMode();
void KVI_WindowResized(int32_t width, int32_t height);
// Applies the requested mode; the frame end calls it.
void KVI_ReinitVideo();

void KVI_SetupAutoscale();
void KVI_UpdateAutoscale();
void KVI_UpdateZoomOffsets();
// Zooms outside this range are clamped into it: the zoom offsets of any screen up to millions
// of pixels wide then fit an int.
const float KV_MIN_OVERLAY_ZOOM = 1.0f / 1024.0f;
const float KV_MAX_OVERLAY_ZOOM = 1024.0f;
// Stores the overlay zoom (positive, clamped to the range above) and updates its offsets.
void KVI_SetOverlayZoom(float zoom);
float KVI_GetOverlayZoom();
// The extension "Hacks" with "AllowAllResolutions": every windowed size is accepted from now on.
void KVI_SetAllowAllResolutions(bool allow);

// The same size in either orientation.
bool KV_ResolutionMatches(int32_t w1, int32_t h1, int32_t w2, int32_t h2);
// 4 (landscape) when the program's reference height is below its reference width, else 1.
// A program without a reference size faces the screen as it is: the screen's orientation.
int32_t KVI_GetProgramOrientation();
void KVI_ApplyScreenOverride();

// Per frame, from the frame function.
void KVI_AdvanceOrientationTimer(float seconds);
void KVI_AnimateOrientation(float seconds);
void KVI_PushScreenTransform();
void KVI_PopScreenTransform();
void KVI_DrawLetterbox();

// The renderer's byte-order answers after its last successful start (false before).
bool KVI_RendererUsesBGRAPixels();
bool KVI_RendererUsesBGRAColors();
