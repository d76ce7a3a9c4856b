// The hand-over between threads that load or release bitmaps and the frame thread, the only
// thread that may call a renderer that is not thread-safe. Uploads and GPU frees run at once
// where the renderer may be called and are queued otherwise; ResourceQueue, at the end of each
// frame, frees every queued texture and then uploads queued bitmaps for up to 50 ms (always at
// least one). Both queues are guarded by core mutex RESOURCE_QUEUE, which is never held during
// a renderer call. Any thread may call the queueing functions; ResourceQueue and the two
// KVI_CallRenderer* functions belong to the frame thread.
#pragma once

#include <cstdint>

#include "bitmap.h"

// Time the bitmap pass of one frame may take, in milliseconds.
const int32_t KV_UPLOAD_BUDGET_MS = 50;

// Once per frame, on the frame thread, inside the MAIN_LOOP lock.
void ResourceQueue();

// Makes a bitmap resident (a single image, or a sequence's atlas and frames), now or through
// the queue. The caller holds the bitmap's busy lock.
void KVI_UploadBitmap(KvBitmap *bitmap);
// Drops a bitmap's GPU data, now or through the release queue; a bitmap still waiting for its
// upload simply leaves the upload queue. The caller holds the bitmap's busy lock.
void KVI_ReleaseBitmapHardwareData(KvBitmap *bitmap);
// Whether any of the bitmap's own GPU data is resident: a sequence's atlas, or its original
// frames when it has no atlas; else the bitmap's own. The caller holds the busy lock.
bool KVI_HasResidentGpuData(const KvBitmap *bitmap);
// Moves a resident record into the release queue and clears the bitmap's own. The caller holds
// RESOURCE_QUEUE.
void KVI_QueueBitmapHardwareDataRelease(KvBitmap *bitmap);

bool KVI_CallRendererToLoadBitmap(KvBitmap *bitmap);
void KVI_CallRendererToFreeBitmap(KvBitmapHardwareData *hw);

// True where the renderer may be called: on the frame thread, or anywhere when the installed
// renderer is thread-safe.
bool KVI_CanCallRenderer();
// Developer mode as the program sees it (the core's copy until a program is loaded).
bool KVI_InDeveloperMode();

// Waits up to ten times 100 ms for a renderer implementation to appear. True when one exists.
bool KVI_RegainRenderer();

// Appends a render target or bitmap to the upload queue unless it is already there. Takes
// RESOURCE_QUEUE itself.
void KVI_QueueBitmapUpload(KvBitmap *bitmap);
// Takes a bitmap out of the upload queue, whatever the thread (records whose memory is about to
// go, such as glyph images of a released font); true when it was queued. Takes RESOURCE_QUEUE
// itself.
bool KVI_RemoveBitmapFromUploadQueue(KvBitmap *bitmap);
// Whether a bitmap waits in the upload queue (the display restart leaves those to the queue).
// Takes RESOURCE_QUEUE itself.
bool KVI_IsBitmapQueuedForUpload(const KvBitmap *bitmap);
int KVI_GetUploadQueueCount();
int KVI_GetReleaseQueueCount();

// Part of the core state reset: empties both queues; queued records are deleted, their
// textures forgotten with the renderer of the earlier run.
void KVI_ResetUploadQueueState();
