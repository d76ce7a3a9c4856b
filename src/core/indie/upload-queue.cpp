#include "upload-queue.h"

#include <cstring>

#include "core-state.h"
#include "draw-batcher.h"
#include "korva-types.h"
#include "rend-imp.h"
#include "threads.h"

namespace {

// Bitmaps waiting for their upload (or, for render targets, their creation), each at most once.
DynArray<KvBitmap *> upload_queue;
// Copies of GPU records whose textures are to be freed; the queue owns them.
DynArray<KvBitmapHardwareData *> release_queue;

bool OnGpu(const KvBitmapHardwareData &hw) { return (hw.on_gpu & KV_BITMAP_ON_GPU) != 0; }

bool IsEmptyResourceName(const char *name) { return name && name[0] == '!'; }

// Pending quads may refer to a texture about to change. The batcher is the frame thread's; a
// thread-safe renderer called from a loader thread manages its own ordering.
void FlushBatcher() {
    if (KVI_IsMainThread())
        kv_draw_batcher.Flush();
}

// Whether any of the bitmap's own GPU data is resident: the atlas's for a sequence with one,
// every original frame's for a sequence without, else its own.
bool HasResidentData(const KvBitmap *bitmap, bool sequence) {
    if (sequence && bitmap->atlas)
        return OnGpu(bitmap->atlas->hw);
    if (sequence) {
        for (int i = 0; i < bitmap->frame_count; i++)
            if (!bitmap->frames[i].same_as && OnGpu(bitmap->frames[i].hw))
                return true;
        return false;
    }
    return OnGpu(bitmap->hw);
}

void ClearFrameRecords(KvBitmap *bitmap) {
    for (int i = 0; i < bitmap->frame_count; i++)
        memset(&bitmap->frames[i].hw, 0, sizeof(KvBitmapHardwareData));
}

} // namespace

bool KVI_CanCallRenderer() {
    if (KVI_IsMainThread())
        return true;
    RendImp *renderer = kv_state.rend_imp;
    return renderer && renderer->IsThreadSafe();
}

bool KVI_InDeveloperMode() {
    KvProgram *program = KVI_GetProgram();
    return program ? program->parms.developer_mode : kv_state.developer_mode;
}

bool KVI_RegainRenderer() {
    if (kv_state.rend_imp)
        return true;
    kv->Print("Renderer implementation lost, trying to regain...\n");
    for (int attempt = 1; attempt <= 10; attempt++) {
        kv->Sleep(100);
        if (kv_state.rend_imp && kv_state.renderer_ready) {
            kv->Print("Renderer reclaimed at try #%d.\n", attempt);
            return true;
        }
    }
    return kv_state.rend_imp != nullptr;
}

void KVI_QueueBitmapUpload(KvBitmap *bitmap) {
    if (!bitmap)
        return;
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    if (!upload_queue.Contains(bitmap))
        upload_queue.Add(bitmap);
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
}

bool KVI_RemoveBitmapFromUploadQueue(KvBitmap *bitmap) {
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    int index = upload_queue.Find(bitmap);
    if (index >= 0)
        upload_queue.Remove(index);
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    return index >= 0;
}

bool KVI_IsBitmapQueuedForUpload(const KvBitmap *bitmap) {
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    bool queued = upload_queue.Contains(const_cast<KvBitmap *>(bitmap));
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    return queued;
}

int KVI_GetUploadQueueCount() {
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    int count = upload_queue.Count();
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    return count;
}

int KVI_GetReleaseQueueCount() {
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    int count = release_queue.Count();
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    return count;
}

void KVI_ResetUploadQueueState() {
    release_queue.DeleteAll();
    upload_queue.Clear();
}

bool KVI_CallRendererToLoadBitmap(KvBitmap *bitmap) {
    if (KVI_InDeveloperMode() && !KVI_CanCallRenderer()) {
        kv->Popup(KV_LOG_WARNING,
                  "KVI_CallRendererToLoadBitmap from non-renderer thread. Code fix required.");
        return false;
    }
    if (!bitmap) {
        kv->Popup(KV_LOG_WARNING, "KVI_CallRendererToLoadBitmap: parameter is null bitmap.");
        return false;
    }
    if (!bitmap->pixels) {
        kv->Popup(KV_LOG_WARNING, "KVI_CallRendererToLoadBitmap: Bitmap '%s' missing pixels.",
                  bitmap->name ? bitmap->name : "null");
        return false;
    }
    FlushBatcher();
    if (OnGpu(bitmap->hw)) {
        kv->Popup(KV_LOG_WARNING,
                  "KVI_CallRendererToLoadBitmap: Bitmap '%s' already loaded to gpu. Freeing...",
                  bitmap->name ? bitmap->name : "null");
        KVI_CallRendererToFreeBitmap(&bitmap->hw);
    }
    RendImp *renderer = kv_state.rend_imp;
    if (!renderer || !renderer->LoadBitmap(bitmap))
        return false;
    bitmap->hw.on_gpu |= KV_BITMAP_ON_GPU;
    return true;
}

void KVI_CallRendererToFreeBitmap(KvBitmapHardwareData *hw) {
    if (KVI_InDeveloperMode() && !KVI_CanCallRenderer()) {
        kv->Popup(KV_LOG_WARNING,
                  "KVI_CallRendererToFreeBitmap from non-renderer thread. Code fix required.");
        return;
    }
    if (!hw) {
        kv->Popup(KV_LOG_WARNING,
                  "KVI_CallRendererToFreeBitmap: parameter is null bitmap hw data.");
        return;
    }
    if (OnGpu(*hw)) {
        FlushBatcher();
        // Without a renderer the texture went with it; only the record is left to clear.
        if (kv_state.rend_imp)
            kv_state.rend_imp->FreeBitmap(hw);
        memset(hw, 0, sizeof(*hw));
    } else if (hw->texture) {
        kv->Popup(KV_LOG_WARNING,
                  "KVI_CallRendererToFreeBitmap: Bitmap %lx not loaded to gpu but implementation "
                  "data exists.",
                  (unsigned long)(uintptr_t)hw);
    }
}

bool KVI_HasResidentGpuData(const KvBitmap *bitmap) {
    return bitmap && HasResidentData(bitmap, bitmap->frame_count > 0 && bitmap->frames);
}

void KVI_UploadBitmap(KvBitmap *bitmap) {
    if (!bitmap)
        return;
    if (!KVI_CanCallRenderer()) {
        KVI_QueueBitmapUpload(bitmap);
        return;
    }
    if (!KVI_RegainRenderer())
        return;

    if (bitmap->frame_count > 0 && bitmap->frames) {
        KvBitmap *atlas = bitmap->atlas;
        if (atlas)
            KVI_CallRendererToLoadBitmap(atlas);
        for (int i = 0; i < bitmap->frame_count; i++) {
            KvBitmap *frame = &bitmap->frames[i];
            if (atlas) {
                // The frame keeps its own rectangle inside the shared texture.
                frame->hw.texture = atlas->hw.texture;
                frame->hw.texture_width = atlas->hw.texture_width;
                frame->hw.texture_height = atlas->hw.texture_height;
                frame->hw.on_gpu = (uint8_t)((frame->hw.on_gpu & ~KV_BITMAP_ON_GPU) |
                                             (atlas->hw.on_gpu & KV_BITMAP_ON_GPU));
            } else if (!frame->same_as) {
                KVI_CallRendererToLoadBitmap(frame);
            } else {
                frame->hw = frame->same_as->hw;
            }
        }
        KV_SetBitmapFrame(bitmap, bitmap->frame);
        return;
    }

    if (bitmap->width == 0 || bitmap->height == 0 || !KVI_CallRendererToLoadBitmap(bitmap))
        kv->Log(KV_LOG_WARNING, "Unable to upload bitmap '%s' (%dx%d) to renderer.\n",
                bitmap->name ? bitmap->name : "null", bitmap->width, bitmap->height);
}

void KVI_QueueBitmapHardwareDataRelease(KvBitmap *bitmap) {
    if (!bitmap)
        return;
    if (!OnGpu(bitmap->hw)) {
        kv->Popup(KV_LOG_WARNING,
                  "KVI_QueueBitmapHardwareDataRelease: Bitmap '%s' hw data is not ready. No reason "
                  "to release.",
                  bitmap->name ? bitmap->name : "null");
        return;
    }
    KvBitmapHardwareData *copy = new KvBitmapHardwareData(bitmap->hw);
    memset(&bitmap->hw, 0, sizeof(bitmap->hw));
    release_queue.Add(copy);
}

void KVI_ReleaseBitmapHardwareData(KvBitmap *bitmap) {
    if (!bitmap || !bitmap->name || IsEmptyResourceName(bitmap->name))
        return;
    bool sequence = bitmap->frame_count > 0 && bitmap->frames;

    if (!KVI_CanCallRenderer()) {
        KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
        int queued = upload_queue.Find(bitmap);
        if (queued >= 0)
            upload_queue.Remove(queued);
        // A queued bitmap has usually never reached the GPU, but the frame thread may have
        // uploaded it directly while the request waited; that texture must still be freed.
        if (queued >= 0 && !HasResidentData(bitmap, sequence)) {
            KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
            kv->Log(KV_LOG_WARNING, "Bitmap '%s' still in hardware upload queue. Removing it.",
                    bitmap->name);
            return;
        }
        if (sequence && bitmap->atlas) {
            KVI_QueueBitmapHardwareDataRelease(bitmap->atlas);
            ClearFrameRecords(bitmap);
        } else if (sequence) {
            for (int i = 0; i < bitmap->frame_count; i++) {
                KvBitmap *frame = &bitmap->frames[i];
                if (!frame->same_as)
                    KVI_QueueBitmapHardwareDataRelease(frame);
            }
            // Duplicates copied their original's record; nothing may point at the texture now.
            ClearFrameRecords(bitmap);
        } else {
            KVI_QueueBitmapHardwareDataRelease(bitmap);
        }
        if (sequence)
            memset(&bitmap->hw, 0, sizeof(bitmap->hw));
        KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
        if (queued >= 0)
            kv->Log(KV_LOG_WARNING, "Bitmap '%s' still in hardware upload queue. Removing it.",
                    bitmap->name);
        return;
    }

    if (!KVI_RegainRenderer() || !kv_state.renderer_ready)
        return;
    if (sequence && bitmap->atlas) {
        if (OnGpu(bitmap->atlas->hw))
            KVI_CallRendererToFreeBitmap(&bitmap->atlas->hw);
        ClearFrameRecords(bitmap);
        memset(&bitmap->hw, 0, sizeof(bitmap->hw));
    } else if (sequence) {
        bitmap->pixels = nullptr;
        for (int i = 0; i < bitmap->frame_count; i++) {
            KvBitmap *frame = &bitmap->frames[i];
            if (!frame->same_as && OnGpu(frame->hw))
                KVI_CallRendererToFreeBitmap(&frame->hw);
        }
        ClearFrameRecords(bitmap);
        memset(&bitmap->hw, 0, sizeof(bitmap->hw));
    } else if (OnGpu(bitmap->hw)) {
        KVI_CallRendererToFreeBitmap(&bitmap->hw);
    }
}

void ResourceQueue() {
    KVI_LockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    DynArray<KvBitmapHardwareData *> releases = release_queue.Copy();
    release_queue.Clear();
    DynArray<KvBitmap *> uploads = upload_queue.Copy();
    KVI_UnlockCoreMutex(KV_MUTEX_RESOURCE_QUEUE);
    int32_t start = kv->GetTime();

    // Frees are cheap and make room for the uploads that follow, so they take no budget.
    for (int i = 0; i < releases.Count(); i++) {
        KvBitmapHardwareData *hw = releases[i];
        kv->Print("Freeing bitmap hardware data %dx%d.", hw->texture_width, hw->texture_height);
        KVI_CallRendererToFreeBitmap(hw);
        delete hw;
    }

    for (int i = 0; i < uploads.Count(); i++) {
        KvBitmap *bitmap = uploads[i];
        KVI_LockBitmap(bitmap);
        // A loader thread may have released the bitmap after the copy was taken; it then left
        // the real queue and must not reach the renderer. Taken off under the busy lock, so a
        // request made while this upload runs stays queued for the next frame end.
        bool still_queued = KVI_RemoveBitmapFromUploadQueue(bitmap);
        if (still_queued && bitmap->name) {
            if (bitmap->flags & KV_BITMAP_RENDER_TARGET) {
                RendImp *renderer = kv_state.rend_imp;
                if (renderer && kv_state.renderer_ready)
                    renderer->CreateBitmap(bitmap);
            } else if (bitmap->pixels || bitmap->frame_count > 0) {
                KVI_UploadBitmap(bitmap);
                if (!(bitmap->cache_mode & KV_CACHE_SW_DATA))
                    KVI_FreeBitmapPixels(bitmap);
            } else {
                kv->Log(KV_LOG_WARNING,
                        "ResourceQueue unpacking Bitmap '%s' data is not valid anymore. Most "
                        "likely it has just been released.",
                        bitmap->name);
            }
        }
        KVI_UnlockBitmap(bitmap);
        // Checked after each item, so every frame makes progress and no upload is cut short.
        if (kv->GetTime() - start > KV_UPLOAD_BUDGET_MS)
            break;
    }
}
