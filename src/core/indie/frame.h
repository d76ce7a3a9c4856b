// The core's four entry points and what they pace: pre-initialisation, initialisation, one
// frame and shutdown, with the frame limiter and the device record of this platform.
// KVI_PreInit and KVI_Init run once each on the platform's main thread; KVI_Frame and
// KVI_Shutdown run on the frame thread, which the platform records as the core's main thread
// before every frame (KVI_SetMainThread) and which holds the platform's frame lock.
#pragma once

#include <cstdint>

#include "korva-interface.h"

// The frame limiter's default when the configuration sets no fps_limit.
const int32_t KV_DEFAULT_MIN_FRAME_MS = 8;
// Pause between clock readings while the limiter polls its last 2 ms.
const unsigned int KV_LIMITER_POLL_US = 100;
// Steps above this many milliseconds (a stall) reach the program as KV_STALL_STEP_MS.
const int32_t KV_MAX_FRAME_STEP_MS = 200;
const int32_t KV_STALL_STEP_MS = 30;
// Shutdown waits this many times 50 ms for threads started through kv->CreateThread.
const int KV_SHUTDOWN_THREAD_WAITS = 60;
const int32_t KV_SHUTDOWN_THREAD_WAIT_MS = 50;

// False when no program record could be obtained, or when the program's own data packages
// cannot be read (KVI_CheckProgramPackages has said which); true when the fallback program runs.
bool KVI_PreInit(void *platform_context);
// False when the window or the renderer cannot be brought up.
bool KVI_Init();
// One frame; nothing before a successful initialisation or without a program.
void KVI_Frame();
// Runs once per run; nothing when kv is null.
void KVI_Shutdown();

bool KVI_IsDeveloperMode();
// Nothing calls them on this platform; they take the renderer down and up again.
void KVI_BeginHibernate();
bool KVI_EndHibernate();

// The steps the entry points are made of.
void KVI_FillDeviceInfo();
void KVI_CheckParametersWithProgram();
// Waits until the program's min_frame_ms have passed since the previous frame and stores the
// frame time. Sleeps in 1 ms steps, then polls the last 2 ms every 0.1 ms. The first frame is
// not kept waiting; its frame time is one minimum frame.
void KVI_LimitFrameRate();
// Applies a pending kv->ReinitializeWithParameters at the frame end.
void KVI_ApplyReinit();
// Alpha 1, colour white, blend NORMAL, text transform (1, 1, 0).
void KVI_ResetFrameDrawState();

// 0 for a single view; 1 and 2 for the eyes of a stereo frame (feature RENDER_STEREO).
int32_t KVI_GetCurrentEye();
bool KVI_IsStereo();
// The program's reference_counting as it was at initialisation.
bool KVI_UsesReferenceCounting();

// Part of the core state reset.
void KVI_ResetFrameState();
