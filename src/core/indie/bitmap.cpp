#include "bitmap.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bitmap-budget.h"
#include "config.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "draw.h"
#include "engine-database.h"
#include "file-system.h"
#include "image-loader.h"
#include "image-prefetch.h"
#include "korva-math.h"
#include "korva-types.h"
#include "pixel-ops.h"
#include "rend-imp.h"
#include "table-share.h"
#include "threads.h"
#include "upload-queue.h"
#include "work-watch.h"

namespace {

KvBitmap bitmap_table[KV_MAX_BITMAPS];
// Entries below this have been used at least once; searches never look further.
int bitmap_slot_count = 0;
// The key of the file each loaded bitmap was read from (KVFS_ResourceKey), by slot; empty for
// a created bitmap and a name that found no file. Another spelling of a file finds the bitmap
// by it, so a picture is kept once however its name is spelled.
std::string bitmap_keys[KV_MAX_BITMAPS];
// What scripts hold of the table; guarded by GET_BITMAP like the records.
KvTableShare bitmap_share("bitmap", KV_MAX_BITMAPS, KV_BITMAP_SCRIPTS_SHARE);

// Searched front to back; later configuration values were inserted in front.
DynArray<KV_DataMan *> manifests;

KvBitmapSourceLoaders source_loaders = {};

const char *const kImageExtensions[] = {".png", ".jpg", ".tga", ".bms"};
const int kCandidateNameSize = 512;

bool IsEmptyResourceName(const char *name) { return name && name[0] == '!'; }

// A "." after the last "/", and not the name's first character.
bool HasExtension(const char *name) {
    if (!name)
        return false;
    const char *dot = strrchr(name, '.');
    const char *slash = strrchr(name, '/');
    return dot && dot != name && (!slash || dot > slash);
}

// The key of the file a lookup would load for the name (KVFS_ResourceKey); empty when there is
// none. Opens the file: never under GET_BITMAP.
std::string ImageResourceKey(const char *name) {
    return KVFS_ResourceKey(name, kImageExtensions,
                            (int)(sizeof(kImageExtensions) / sizeof(kImageExtensions[0])));
}

// The names that take a record though no file has been found for them: "!" empty resources, web
// names, which download as they load, and sequences and numbered frames, whose files the
// sequence loader finds (or writes) as they load. A sequence or frame name the file system
// refuses stands for nothing: its frames would be refused too.
bool StandsForNoFileYet(const char *name) {
    if (IsEmptyResourceName(name) || KV_StrStartsWith(name, "http://"))
        return true;
    if (!HasExtension(name) || (!strchr(name, '*') && !KV_StrEndsWith(name, ".bms")))
        return false;
    std::string frame = name;
    for (char &c : frame)
        if (c == '*')
            c = '0';
    return KVFS_IsValidFileName(frame.c_str());
}

bool OnGpu(const KvBitmap *bitmap) { return (bitmap->hw.on_gpu & KV_BITMAP_ON_GPU) != 0; }

bool ReferenceCounting() {
    KvProgram *program = KVI_GetProgram();
    return program && program->parms.reference_counting;
}

bool PrintReferenceCounts() { return KVI_PrintReferenceCountChanges(); }

bool ReferenceErrorPopups() { return !KVI_HasFeature("DISABLE_REFERENCE_COUNT_ERROR_POPUPS"); }

ImageLoaderImp *ImageLoader() {
    return kv_state.image_loader ? kv_state.image_loader : CreateImageLoaderImpPortable();
}

void FreePixelsOf(KvBitmap *bitmap) {
    if (bitmap && bitmap->pixels)
        ImageLoader()->FreeImagePixels(bitmap);
}

// Caller holds GET_BITMAP. Entries with an empty name never match when skip_empty is set,
// so unnamed created bitmaps stay distinct.
KvBitmap *FindBitmap(const char *name, bool skip_empty) {
    for (int i = 0; i < bitmap_slot_count; i++) {
        const char *entry = bitmap_table[i].name;
        if (!entry || (skip_empty && !entry[0]))
            continue;
        if (strcmp(entry, name) == 0)
            return &bitmap_table[i];
    }
    return nullptr;
}

// Caller holds GET_BITMAP. A loaded bitmap whose file has that key.
KvBitmap *FindBitmapByKey(const std::string &key) {
    for (int i = 0; !key.empty() && i < bitmap_slot_count; i++)
        if (bitmap_table[i].name && bitmap_keys[i] == key)
            return &bitmap_table[i];
    return nullptr;
}

// Caller holds GET_BITMAP. A free slot, counted as the calling thread's work's (a script's or
// the game's); null when the table, or for a script the scripts' share of it, refuses, with the
// answer in *answer. The slot comes without a key.
KvBitmap *TakeFreeSlot(bool for_script, KvTableAnswer *answer) {
    int index = -1;
    for (int i = 0; i < bitmap_slot_count && index < 0; i++)
        if (!bitmap_table[i].name)
            index = i;
    if (index < 0 && bitmap_slot_count < KV_MAX_BITMAPS)
        index = bitmap_slot_count;
    *answer = bitmap_share.Admit(for_script, index >= 0);
    if (*answer != KvTableAnswer::TAKE)
        return nullptr;
    if (index == bitmap_slot_count)
        bitmap_slot_count++;
    bitmap_keys[index].clear();
    bitmap_share.Took(index, for_script);
    return &bitmap_table[index];
}

// After GET_BITMAP was let go: a refused record in the log, and a full table also in the
// developer's popup, as often as the share's rate allows.
void ReportRefusal(KvTableAnswer answer, const char *function, const char *name) {
    if (bitmap_share.Refused(answer, function, name) && answer == KvTableAnswer::FULL)
        kv->Popup(KV_LOG_WARNING, " ! Korva out of free bitmaps.");
}

void LockTable() { KVI_LockCoreMutex(KV_MUTEX_GET_BITMAP); }

void UnlockTable() { KVI_UnlockCoreMutex(KV_MUTEX_GET_BITMAP); }

// Applies a cache mode to a bitmap whose busy lock the caller holds, and releases that lock.
void ApplyCacheModeLocked(KvBitmap *bitmap, KvCacheMode mode);

// Changes the cache mode to `mode`, or when adding, to what the bitmap keeps plus `mode`. The
// mode, flags and pixels it decides on belong to the busy lock, so they are read under it: a
// request may also have revived a bitmap whose hibernation another thread is running right now,
// and what it adds must come after that hibernation, not be undone by it.
void ChangeCacheMode(KvBitmap *bitmap, KvCacheMode mode, bool adding) {
    KVI_LockBitmap(bitmap);
    if (adding)
        mode = (KvCacheMode)(mode | bitmap->cache_mode);
    if (!bitmap->name || IsEmptyResourceName(bitmap->name) || bitmap->same_as ||
        mode == bitmap->cache_mode) {
        KVI_UnlockBitmap(bitmap);
        return;
    }
    if (!(bitmap->flags & KV_BITMAP_RELOADABLE) && !bitmap->pixels) {
        OwnedString name(bitmap->name);
        KVI_UnlockBitmap(bitmap);
        kv->Log(KV_LOG_WARNING, "Bitmap '%s' not reloadable, can't change cache mode.",
                name.Get());
        return;
    }
    ApplyCacheModeLocked(bitmap, mode);
}

// kv->LoadBitmap and kv->GetBitmapEx differ only in how a found bitmap is counted and in the
// flags of a new one.
enum LookupKind { LOOKUP_LOAD, LOOKUP_GET };

KvBitmap *LookUpBitmap(const char *name, KvCacheMode mode, LookupKind kind) {
    if (!name)
        name = "!NONE";
    if (name[0] == '/') {
        kv->Popup(KV_LOG_WARNING, "Bitmap '%s' name path starting with '/'. Not allowed.", name);
        name++;
    }
    bool print_counts = PrintReferenceCounts();
    bool for_script = mode != KV_CACHE_LOOKUP_ONLY && KVI_WorkIsForScript();

    LockTable();
    KvBitmap *bitmap = FindBitmap(name, false);
    std::string key;
    if (!bitmap && mode != KV_CACHE_LOOKUP_ONLY && !IsEmptyResourceName(name)) {
        // Another spelling of a loaded picture's file: the same bitmap. The key is found
        // without the table's lock, as finding it opens the file.
        UnlockTable();
        key = ImageResourceKey(name);
        LockTable();
        bitmap = FindBitmap(name, false);
        if (!bitmap)
            bitmap = FindBitmapByKey(key);
    }
    if (bitmap) {
        if (mode == KV_CACHE_LOOKUP_ONLY) {
            UnlockTable();
            return bitmap;
        }
        if (mode != KV_CACHE_NOTHING && !IsEmptyResourceName(name)) {
            if (kind == LOOKUP_LOAD) {
                bitmap->ref_count++;
                if (print_counts)
                    kv->Print("'%s' ref count++: now %d", name, bitmap->ref_count);
                if (bitmap->ref_count > KV_MAX_BITMAP_REFERENCES) {
                    bitmap->ref_count = KV_MAX_BITMAP_REFERENCES;
                    kv->Popup(KV_LOG_WARNING,
                              "Bitmap '%s' reference count suspiciously high: capping at %d.", name,
                              KV_MAX_BITMAP_REFERENCES);
                }
            } else if (!bitmap->get_hold) {
                bitmap->get_hold = 1;
                bitmap->ref_count++;
                if (print_counts)
                    kv->Print("'%s' ref count++ (GetBitmap): now %d", name, bitmap->ref_count);
            }
        }
        UnlockTable();
        // A request only ever adds data to what the bitmap keeps.
        if (mode != KV_CACHE_NOTHING)
            ChangeCacheMode(bitmap, mode, true);
        return bitmap;
    }

    if (mode == KV_CACHE_LOOKUP_ONLY) {
        UnlockTable();
        return nullptr;
    }
    if (key.empty() && !StandsForNoFileYet(name)) {
        // A name that opens no file keeps no record: the table holds what can be drawn. The
        // developer hears of it as of a load that failed; the player sees nothing drawn, as a
        // record without pixels drew nothing.
        UnlockTable();
        if (HasExtension(name))
            kv->Popup(KV_LOG_WARNING, "Unable to load bitmap '%s'.\n", name);
        return nullptr;
    }
    kv->Print("..caching bitmap '%s'", name);
    KvTableAnswer answer;
    bitmap = TakeFreeSlot(for_script, &answer);
    if (!bitmap) {
        UnlockTable();
        ReportRefusal(answer, kind == LOOKUP_LOAD ? "KV_LoadBitmap" : "KV_GetBitmapEx", name);
        return nullptr;
    }
    KVI_InitBitmap(bitmap, name);
    bitmap_keys[bitmap - bitmap_table] = key;
    bitmap->flags |= KV_BITMAP_RELOADABLE;
    if (kind == LOOKUP_GET)
        bitmap->get_hold = 1;
    bitmap->ref_count = 1;
    // Taken before the table is released, so no other thread sees the record half made.
    KVI_LockBitmap(bitmap);
    UnlockTable();
    bitmap->cache_mode = KV_CACHE_NOTHING;
    bitmap->pack_mode = kv_state.default_pack_mode;

    if (mode != KV_CACHE_NOTHING) {
        if (print_counts)
            kv->Print("'%s' ref count = 1", name);
        KVI_UnlockBitmap(bitmap);
        KV_SetBitmapCacheMode(bitmap, mode);
        KV_SetBitmapFrame(bitmap, 0);
    } else {
        bitmap->get_hold = 0;
        bitmap->ref_count = 0;
        if (print_counts)
            kv->Print("'%s' ref count = 0 (CACHE_NOTHING)", name);
        KVI_UnlockBitmap(bitmap);
    }
    return bitmap;
}

// Frees frame records without touching pixels or the renderer.
void FreeFrameRecords(KvBitmap *bitmap) {
    if (bitmap->frames) {
        for (int i = 0; i < bitmap->frame_count; i++) {
            KvBitmap *frame = &bitmap->frames[i];
            frame->atlas = nullptr;
            KV_Free(frame->name);
            KV_Free(frame->source_file);
            frame->name = nullptr;
            frame->source_file = nullptr;
        }
        free(bitmap->frames);
    }
    bitmap->frames = nullptr;
    bitmap->frame_count = 0;
    memset(&bitmap->hw, 0, sizeof(bitmap->hw));
    if (bitmap->atlas) {
        KV_Free(bitmap->atlas->name);
        KV_Free(bitmap->atlas->source_file);
        free(bitmap->atlas);
        bitmap->atlas = nullptr;
    }
}

// A bitmap a script asks for by name counts toward the scripts' pictures whenever it is decoded
// later (a lookup only finds it: that names nothing).
KvBitmap *NamedBy(KvBitmap *bitmap, KvCacheMode mode) {
    if (mode != KV_CACHE_LOOKUP_ONLY)
        KVI_MarkBitmapNamedByScript(bitmap);
    return bitmap;
}

// "w" and "h" of a manifest node: decimal, 32 when missing.
int ManifestSize(const EngineDataNode *node, const char *attribute) {
    return KV_StrToInt(node->GetAttribute(attribute), 32);
}

} // namespace

// ---------------------------------------------------------------------------
// Table, lifecycle and locks
// ---------------------------------------------------------------------------

void KVI_FillBitmapInterface(KvInterface *table) {
    table->GetBitmap = KV_GetBitmap;
    table->GetBitmapEx = KV_GetBitmapEx;
    table->LoadBitmap = KV_LoadBitmap;
    table->ReleaseBitmap = KV_ReleaseBitmap;
    table->SaveBitmap = KV_SaveBitmap;
    table->RefreshBitmap = KV_RefreshBitmap;
    table->ResizeBitmap = KV_ResizeBitmap;
    table->SetBitmapCacheMode = KV_SetBitmapCacheMode;
    table->CreateBitmap = KV_CreateBitmap;
    table->SetBitmapFrame = KV_SetBitmapFrame;
}

void KVI_ResetBitmapState() {
    for (int i = 0; i < bitmap_slot_count; i++) {
        KvBitmap *bitmap = &bitmap_table[i];
        if (bitmap->frame_count > 0 && bitmap->frames) {
            if (bitmap->atlas) {
                free(bitmap->atlas->pixels);
            } else {
                for (int f = 0; f < bitmap->frame_count; f++)
                    if (!bitmap->frames[f].same_as)
                        free(bitmap->frames[f].pixels);
            }
        } else {
            free(bitmap->pixels);
        }
        FreeFrameRecords(bitmap);
        KV_Free(bitmap->name);
        KV_Free(bitmap->source_file);
        memset(bitmap, 0, sizeof(*bitmap));
    }
    bitmap_slot_count = 0;
    bitmap_share.Reset();
    manifests.Clear();
    KVI_ResetPictureTotals();
}

bool KVI_InitImageLoader() {
    kv->Log(KV_LOG_SYSTEM, "Portable Image loader initializing..\n");
    kv_state.image_loader = CreateImageLoaderImpPortable();
    return kv_state.image_loader != nullptr;
}

int KVI_GetBitmapSlotCount() { return bitmap_slot_count; }

bool KVI_BitmapNameTakesRecord(const char *name) {
    if (!name)
        return true;
    if (name[0] == '/')
        name++;
    return StandsForNoFileYet(name) || !ImageResourceKey(name).empty();
}

const KvTableShare &KVI_GetBitmapTableShare() { return bitmap_share; }

KvBitmap *KVI_GetBitmapSlot(int index) {
    if (index < 0 || index >= bitmap_slot_count)
        return nullptr;
    return &bitmap_table[index];
}

void KVI_LockBitmap(KvBitmap *bitmap) {
    if (!bitmap)
        return;
    for (;;) {
        while (__atomic_load_n(&bitmap->busy, __ATOMIC_ACQUIRE))
            kv->Sleep(1);
        KVI_LockCoreMutex(KV_MUTEX_SHARED_BITMAP);
        if (!__atomic_load_n(&bitmap->busy, __ATOMIC_ACQUIRE)) {
            __atomic_store_n(&bitmap->busy, (uint8_t)1, __ATOMIC_RELEASE);
            KVI_UnlockCoreMutex(KV_MUTEX_SHARED_BITMAP);
            return;
        }
        KVI_UnlockCoreMutex(KV_MUTEX_SHARED_BITMAP);
    }
}

void KVI_UnlockBitmap(KvBitmap *bitmap) {
    if (!bitmap)
        return;
    KVI_LockCoreMutex(KV_MUTEX_SHARED_BITMAP);
    bool was_locked = __atomic_load_n(&bitmap->busy, __ATOMIC_ACQUIRE) != 0;
    __atomic_store_n(&bitmap->busy, (uint8_t)0, __ATOMIC_RELEASE);
    KVI_UnlockCoreMutex(KV_MUTEX_SHARED_BITMAP);
    if (!was_locked && KVI_InDeveloperMode())
        kv->Popup(KV_LOG_WARNING, "KVI_UnlockBitmap called on unlocked bitmap ('%s').",
                  bitmap->name ? bitmap->name : "NULL");
}

void KVI_SetBitmapSourceLoaders(const KvBitmapSourceLoaders *loaders) {
    if (loaders)
        source_loaders = *loaders;
    else
        source_loaders = KvBitmapSourceLoaders();
}

// ---------------------------------------------------------------------------
// Lookups and release
// ---------------------------------------------------------------------------

KvBitmap *KV_GetBitmap(const char *name) {
    return KV_GetBitmapEx(name, (KvCacheMode)kv_state.default_cache_mode);
}

KvBitmap *KV_GetBitmapEx(const char *name, KvCacheMode mode) {
    return NamedBy(LookUpBitmap(name, mode, LOOKUP_GET), mode);
}

KvBitmap *KV_LoadBitmap(const char *name, KvCacheMode mode) {
    return NamedBy(LookUpBitmap(name, mode, LOOKUP_LOAD), mode);
}

KvBitmap *KV_CreateBitmap(const char *name, int width, int height, bool render_target) {
    if (!name)
        name = "";
    // Sizes come from scripts and data: what they ask for must be memory one can have. Empty
    // bitmaps (a side of 0) are allowed.
    bool empty = (width == 0 || height == 0) && width >= 0 && height >= 0 &&
                 width <= KV_MAX_IMAGE_SIDE && height <= KV_MAX_IMAGE_SIDE;
    if (!empty && !KV_ImageSizeFits(width, height, KV_MAX_IMAGE_SIDE)) {
        kv->Popup(KV_LOG_WARNING,
                  "KV_CreateBitmap '%s' size %dx%d out of range: sides must be 0 to %d pixels "
                  "and take at most %lld bytes.",
                  name, width, height, KV_MAX_IMAGE_SIDE, (long long)KV_MAX_IMAGE_BYTES);
        return nullptr;
    }
    bool print_counts = PrintReferenceCounts();
    bool for_script = KVI_WorkIsForScript();

    LockTable();
    KvBitmap *bitmap = FindBitmap(name, true);
    if (bitmap) {
        bitmap->ref_count++;
        if (print_counts)
            kv->Print("'%s' ref count++: now %d", name, bitmap->ref_count);
        if (bitmap->ref_count > KV_MAX_BITMAP_REFERENCES)
            bitmap->ref_count = KV_MAX_BITMAP_REFERENCES;
        UnlockTable();
        // Another thread may still be making it (its creator holds the busy lock until the
        // pixels or the render target exist); hand it out only once that is done.
        KVI_LockBitmap(bitmap);
        KVI_UnlockBitmap(bitmap);
        return bitmap;
    }
    kv->Print("..creating bitmap '%s' (%dx%d)", name, width, height);
    KvTableAnswer answer;
    bitmap = TakeFreeSlot(for_script, &answer);
    if (!bitmap) {
        UnlockTable();
        ReportRefusal(answer, "KV_CreateBitmap", name);
        return nullptr;
    }
    KVI_InitBitmap(bitmap, name);
    bitmap->ref_count = 1;
    if (print_counts)
        kv->Print("'%s' ref count = 1", name);
    KVI_LockBitmap(bitmap);
    UnlockTable();

    bitmap->width = bitmap->image_width = width;
    bitmap->height = bitmap->image_height = height;
    bitmap->flags &= (uint8_t)~KV_BITMAP_RELOADABLE;
    bitmap->pack_mode = KV_PACK_NO_PADDING;

    if (render_target) {
        bitmap->flags |= KV_BITMAP_RENDER_TARGET;
        if (KVI_CanCallRenderer()) {
            RendImp *renderer = kv_state.rend_imp;
            if (renderer && kv_state.renderer_ready)
                renderer->CreateBitmap(bitmap);
        } else {
            KVI_QueueBitmapUpload(bitmap);
        }
    } else {
        bitmap->flags &= (uint8_t)~KV_BITMAP_RENDER_TARGET;
        size_t bytes = (size_t)width * (size_t)height * 4;
        bitmap->pixels = bytes ? (uint8_t *)malloc(bytes) : nullptr;
        if (bytes && !bitmap->pixels)
            kv->Log(KV_LOG_ERROR, "KV_CreateBitmap '%s' out of memory for %dx%d pixels", name,
                    width, height);
        bitmap->cache_mode = KV_CACHE_FULL_DATA;
    }
    bitmap->load_state = KV_BITMAP_LOADED;
    KVI_UnlockBitmap(bitmap);
    return bitmap;
}

void KV_ReleaseBitmap(KvBitmap *bitmap) {
    if (!bitmap || !bitmap->name || IsEmptyResourceName(bitmap->name))
        return;

    // The drawing state belongs to the frame thread; another thread cannot be drawing into it.
    if (KVI_IsMainThread() && KVI_GetDrawState()->render_target == bitmap) {
        kv->Popup(KV_LOG_WARNING,
                  "KV_ReleaseBitmap: Releasing current render target bitmap '%s' is not allowed. "
                  "Please fix your application code to first set the render target to NULL.",
                  bitmap->name);
        KVI_SwitchRenderTarget(nullptr);
    }

    LockTable();
    if (!bitmap->name) { // released by another thread meanwhile
        UnlockTable();
        return;
    }
    if (ReferenceCounting()) {
        bitmap->ref_count--;
        if (PrintReferenceCounts())
            kv->Print("ReleaseBitmap: '%s' ref count--: now %d", bitmap->name, bitmap->ref_count);
        if (bitmap->get_hold && bitmap->ref_count == 0 &&
            ReferenceErrorPopups())
            kv->Popup(KV_LOG_WARNING,
                      "Releasing bitmap '%s' too many times: ref counting will get messed up. "
                      "NOTE: bitmap has been accessed using GetBitmap which increses ref count by "
                      "1 once.",
                      bitmap->name);
        if (bitmap->ref_count > 0) {
            UnlockTable();
            return;
        }
        if (bitmap->ref_count < 0) {
            bitmap->ref_count = 0;
            if (ReferenceErrorPopups())
                kv->Popup(KV_LOG_WARNING, "Bitmap '%s' reference count less than zero.",
                          bitmap->name);
            UnlockTable();
            return;
        }
        if (bitmap->flags & KV_BITMAP_RELOADABLE) {
            // Record, name, size and source file stay; the next request loads into this entry.
            kv->Print("Hibernating bitmap '%s'..", bitmap->name);
            // Locked before the table is let go: a request that revives the bitmap from here on
            // waits for the hibernation to end and then loads it again.
            KVI_LockBitmap(bitmap);
            UnlockTable();
            ApplyCacheModeLocked(bitmap, KV_CACHE_NOTHING);
            return;
        }
    }

    kv->Print("Releasing bitmap '%s'..", bitmap->name);
    if (!KVI_CanCallRenderer()) {
        OwnedString name(bitmap->name);
        UnlockTable();
        kv->Popup(KV_LOG_ERROR,
                  "KV_ReleaseBitmap '%s' without reference counting is not possible from "
                  "non-main thread.",
                  name.Get());
        return;
    }
    if (bitmap->load_state != KV_BITMAP_FREE_ENTRY) {
        KVI_ForgetRenderTarget(bitmap);
        KVI_LockBitmap(bitmap);
        bitmap->load_state = KV_BITMAP_FREE_ENTRY;
        // The entry may be reused at once; a stale queue entry would upload the newcomer.
        KVI_RemoveBitmapFromUploadQueue(bitmap);
        KVI_ReleaseBitmapHardwareData(bitmap);
        KVI_FreeBitmapPixels(bitmap);
        KVI_FreeBitmapFrames(bitmap);
        KVI_GiveBackPicture(bitmap);
        KV_Free(bitmap->source_file);
        bitmap->source_file = nullptr;
        KV_Free(bitmap->name);
        bitmap->name = nullptr;
        bitmap_share.Freed((int)(bitmap - bitmap_table));
        KVI_UnlockBitmap(bitmap);
    } else {
        kv->Log(KV_LOG_WARNING, "Trying to release null bitmap.");
    }
    UnlockTable();
}

// ---------------------------------------------------------------------------
// Cache modes, loading and freeing
// ---------------------------------------------------------------------------

void KV_SetBitmapCacheMode(KvBitmap *bitmap, KvCacheMode mode) {
    if (bitmap)
        ChangeCacheMode(bitmap, mode, false);
}

namespace {

void ApplyCacheModeLocked(KvBitmap *bitmap, KvCacheMode mode) {
    // Another thread may have applied the same mode while this one waited for the lock.
    if (mode == bitmap->cache_mode || !bitmap->name) {
        KVI_UnlockBitmap(bitmap);
        return;
    }
    bool reloadable = (bitmap->flags & KV_BITMAP_RELOADABLE) != 0;
    bool keep_pixels = (mode & KV_CACHE_SW_DATA) != 0;
    bool keep_gpu = (mode & KV_CACHE_HW_DATA) != 0;

    if (reloadable && (keep_pixels || keep_gpu) && !bitmap->pixels &&
        (!bitmap->atlas || !bitmap->atlas->pixels)) {
        bitmap->load_state = KV_BITMAP_NOT_LOADED;
        KVI_LoadBitmapPixels(bitmap);
    }
    if (keep_gpu && !OnGpu(bitmap))
        KVI_UploadBitmap(bitmap);
    // A queued upload still needs the pixels; the queue frees them after uploading.
    if (reloadable && !keep_pixels && (OnGpu(bitmap) || !keep_gpu))
        KVI_FreeBitmapPixels(bitmap);
    if (OnGpu(bitmap) && !keep_gpu)
        KVI_ReleaseBitmapHardwareData(bitmap);
    if (mode == KV_CACHE_NOTHING) {
        KVI_FreeBitmapFrames(bitmap);
        KVI_GiveBackPicture(bitmap);
        bitmap->load_state = KV_BITMAP_NOT_LOADED;
    }
    bitmap->cache_mode = mode;
    KVI_UnlockBitmap(bitmap);

    if (kv_state.unlimited_memory && (keep_pixels || keep_gpu)) {
        // One extra reference that nothing releases: such a bitmap never hibernates. Counts
        // belong to the table lock, which is never taken while a busy lock is held.
        LockTable();
        if (bitmap->name && !bitmap->get_hold) {
            bitmap->get_hold = 1;
            bitmap->ref_count++;
        }
        UnlockTable();
    }
}

} // namespace

bool KVI_LoadBitmapPixels(KvBitmap *bitmap) {
    if (!bitmap || !bitmap->name)
        return false;
    const char *name = bitmap->name;
    if (HasExtension(name) || KV_StrStartsWith(name, "http://"))
        return KVI_LoadBitmapFile(bitmap, name);

    char candidate[kCandidateNameSize];
    for (const char *extension : kImageExtensions) {
        int length = snprintf(candidate, sizeof(candidate), "%s%s", name, extension);
        if (length < 0 || length >= (int)sizeof(candidate))
            return false;
        if (!KVFS_FileExists(candidate))
            continue;
        KV_Free(bitmap->source_file);
        bitmap->source_file = KV_StrDup(candidate);
        return KVI_LoadBitmapFile(bitmap, candidate);
    }
    return false;
}

bool KVI_LoadBitmapFile(KvBitmap *bitmap, const char *file_name) {
    if (!bitmap || !file_name)
        return false;
    if (IsEmptyResourceName(bitmap->name) || bitmap->load_state != KV_BITMAP_NOT_LOADED)
        return true;
    bitmap->load_state = KV_BITMAP_LOADING;
    if (bitmap->pixels) {
        kv->Log(KV_LOG_WARNING, "Bitmap '%s' has existing pixel data. Freeing it.\n", bitmap->name);
        FreePixelsOf(bitmap);
    }
    bitmap->fps = 30.0f;

    bool loaded = false;
    bool (*loader)(KvBitmap *, const char *) = nullptr;
    const char *argument = file_name;
    bool by_loader = true;
    // What the decoders take goes on this load's account (bitmap-budget.h).
    PictureAccount account(file_name, bitmap);
    const uint64_t give_ups = KVI_DecodeGiveUps();
    if (KV_StrStartsWith(file_name, "http://")) {
        loader = source_loaders.load_http;
    } else if (KV_StrEndsWith(file_name, ".bms")) {
        loader = source_loaders.load_sequence;
    } else if (strchr(file_name, '*')) {
        loader = source_loaders.load_frames;
        argument = bitmap->name;
    } else if (KVI_TakePrefetchedImage(bitmap, file_name)) {
        // Decoded ahead, but taken now: it counts as a decode of this load.
        by_loader = false;
        loaded = KVI_TakePictureBytes(KVI_HeldPictureBytes(bitmap));
        if (!loaded)
            FreePixelsOf(bitmap);
    } else {
        by_loader = false;
        loaded = ImageLoader()->LoadImage(bitmap, file_name);
    }
    if (by_loader) {
        if (loader)
            loaded = loader(bitmap, argument);
        else
            kv->Log(KV_LOG_WARNING, "KVI_LoadBitmapFile no sequence loader installed for '%s'",
                    file_name);
    }
    if (loaded)
        account.KeepFor(bitmap);

    bitmap->load_state = KV_BITMAP_LOADED;
    if (!loaded) {
        // A decode that gave up has said why; the load did not fail on the file.
        if (KVI_DecodeGiveUps() == give_ups)
            kv->Popup(KV_LOG_WARNING, "Unable to load bitmap '%s'.\n", bitmap->name);
        return false;
    }
    if (bitmap->frame_count > 0 && bitmap->frames) {
        KVI_ApplySequenceManifest(bitmap);
        for (int i = 0; i < bitmap->frame_count; i++)
            bitmap->frames[i].load_state = bitmap->load_state;
    } else {
        KVI_ApplyBitmapManifest(bitmap, bitmap->name);
    }
    return true;
}

void KVI_FreeBitmapPixels(KvBitmap *bitmap) {
    if (!bitmap || !bitmap->name || IsEmptyResourceName(bitmap->name))
        return;
    if (bitmap->frame_count > 0 && bitmap->frames) {
        if (bitmap->atlas) {
            FreePixelsOf(bitmap->atlas);
        } else {
            for (int i = 0; i < bitmap->frame_count; i++)
                if (!bitmap->frames[i].same_as)
                    FreePixelsOf(&bitmap->frames[i]);
            // Repeated frames showed their original's pixels, and the sequence's pointer was a
            // copy of its selected frame's: none may keep pointing at what was just freed.
            for (int i = 0; i < bitmap->frame_count; i++)
                if (bitmap->frames[i].same_as)
                    bitmap->frames[i].pixels = nullptr;
            bitmap->pixels = nullptr;
        }
        return;
    }
    FreePixelsOf(bitmap);
}

void KVI_FreeBitmapFrames(KvBitmap *bitmap) {
    if (!bitmap || !bitmap->name || IsEmptyResourceName(bitmap->name))
        return;
    FreeFrameRecords(bitmap);
}

void KV_SetBitmapFrame(KvBitmap *bitmap, int frame) {
    if (!bitmap || bitmap->frame_count <= 0 || !bitmap->frames)
        return;
    if (frame < 0)
        frame = 0;
    frame %= bitmap->frame_count;
    const KvBitmap *selected = &bitmap->frames[frame];
    bitmap->width = selected->width;
    bitmap->height = selected->height;
    bitmap->flags =
        (uint8_t)((bitmap->flags & ~KV_BITMAP_HAS_ALPHA) | (selected->flags & KV_BITMAP_HAS_ALPHA));
    bitmap->pixels = selected->pixels;
    bitmap->hw = selected->hw;
}

// ---------------------------------------------------------------------------
// Manifests
// ---------------------------------------------------------------------------

void KVI_AddBitmapManifests(const char *file_names) {
    if (!file_names)
        return;
    const char *start = file_names;
    while (*start) {
        const char *end = strchr(start, ',');
        size_t length = end ? (size_t)(end - start) : strlen(start);
        if (length > 0) {
            OwnedString path = OwnedString::Format("res://%.*s", (int)length, start);
            KV_DataMan *database = KVI_GetDataMan(nullptr, path.Get());
            if (database && database->GetArrayCount() > 0)
                manifests.Insert(0, database);
        }
        if (!end)
            break;
        start = end + 1;
    }
}

int KVI_GetBitmapManifestCount() { return manifests.Count(); }

const EngineDataNode *KVI_GetBitmapManifestEntry(const char *name) {
    if (!name)
        return nullptr;
    for (int i = 0; i < manifests.Count(); i++) {
        EngineDataArray *array = manifests[i]->GetArrayByIndex(0);
        EngineDataNode *node = array ? array->GetNode(name) : nullptr;
        if (node)
            return node;
    }
    if (HasExtension(name))
        return nullptr;
    char candidate[kCandidateNameSize];
    for (const char *extension : kImageExtensions) {
        int length = snprintf(candidate, sizeof(candidate), "%s%s", name, extension);
        if (length < 0 || length >= (int)sizeof(candidate))
            return nullptr;
        for (int i = 0; i < manifests.Count(); i++) {
            EngineDataArray *array = manifests[i]->GetArrayByIndex(0);
            EngineDataNode *node = array ? array->GetNode(candidate) : nullptr;
            if (node)
                return node;
        }
    }
    return nullptr;
}

void KVI_ApplyBitmapManifest(KvBitmap *bitmap, const char *name) {
    if (!bitmap)
        return;
    bitmap->image_width = bitmap->width;
    bitmap->image_height = bitmap->height;
    const EngineDataNode *node = KVI_GetBitmapManifestEntry(name);
    if (!node)
        return;
    // The pixels are not resampled: drawing stretches them to the logical size.
    bitmap->width = ManifestSize(node, "w");
    bitmap->height = ManifestSize(node, "h");
    const char *pack_mode = node->GetAttribute("pack_mode");
    if (!pack_mode)
        return;
    kv->Print("Using pack mode '%s'\n", pack_mode);
    if (strcmp(pack_mode, "NO_PADDING") == 0)
        bitmap->pack_mode = KV_PACK_NO_PADDING;
    else if (strcmp(pack_mode, "PAD_EXPAND ") == 0)
        bitmap->pack_mode = KV_PACK_PAD_EXPAND;
    else if (strcmp(pack_mode, "PAD_TRANSPARENT") == 0)
        bitmap->pack_mode = KV_PACK_PAD_TRANSPARENT;
}

void KVI_ApplySequenceManifest(KvBitmap *bitmap) {
    if (!bitmap || bitmap->frame_count <= 0 || !bitmap->frames)
        return;
    if (KV_StrEndsWith(bitmap->name, "bms")) {
        const EngineDataNode *node = KVI_GetBitmapManifestEntry(bitmap->name);
        if (!node)
            return;
        int target_height = ManifestSize(node, "h");
        int first_height = bitmap->frames[0].height;
        for (int i = 0; i < bitmap->frame_count; i++) {
            KvBitmap *frame = &bitmap->frames[i];
            frame->image_width = frame->width;
            frame->image_height = frame->height;
            // A first frame without height gives no scale; the frames keep their size.
            if (first_height <= 0)
                continue;
            float scale = (float)target_height / (float)first_height;
            frame->width = (int32_t)((float)frame->width * scale);
            frame->height = (int32_t)((float)frame->height * scale);
        }
    } else {
        for (int i = 0; i < bitmap->frame_count; i++)
            KVI_ApplyBitmapManifest(&bitmap->frames[i], bitmap->frames[i].name);
    }
    KV_SetBitmapFrame(bitmap, 0);
}

// ---------------------------------------------------------------------------
// Pixels: saving, refreshing, resizing
// ---------------------------------------------------------------------------

bool KV_SaveBitmap(KvBitmap *bitmap, const char *file_name, int jpeg_quality) {
    if (!bitmap || IsEmptyResourceName(bitmap->name))
        return false;
    KVI_LockBitmap(bitmap);
    bool saved = ImageLoader()->SaveImage(bitmap, file_name, jpeg_quality);
    KVI_UnlockBitmap(bitmap);
    return saved;
}

void KV_RefreshBitmap(KvBitmap *bitmap) {
    if (!bitmap || !bitmap->name || IsEmptyResourceName(bitmap->name))
        return;
    if (KV_StrStartsWith(bitmap->name, "http://")) {
        char cache_name[260];
        if (source_loaders.cache_name_for_url &&
            source_loaders.cache_name_for_url(bitmap->name, cache_name, (int)sizeof(cache_name)))
            kv->DeleteFile(cache_name);
        KvCacheMode previous = bitmap->cache_mode;
        KV_SetBitmapCacheMode(bitmap, KV_CACHE_NOTHING);
        KV_SetBitmapCacheMode(bitmap, previous);
        return;
    }
    if (!KVI_CanCallRenderer()) {
        kv->Popup(KV_LOG_WARNING,
                  "Refreshing bitmaps from another thread than main has not been tested properly "
                  "yet. Not refreshing bitmap.");
        return;
    }
    if (KVI_IsMainThread())
        kv_draw_batcher.Flush();
    if (bitmap->flags & KV_BITMAP_RENDER_TARGET) {
        if (kv_state.rend_imp)
            kv_state.rend_imp->RefreshTargetBitmap(bitmap);
        return;
    }
    KVI_LockBitmap(bitmap);
    // A sequence's own record is a copy of its selected frame's; the textures belong to its
    // atlas or frames, and freeing the copy would leave them pointing at a freed texture.
    if (bitmap->frame_count > 0 && bitmap->frames)
        KVI_ReleaseBitmapHardwareData(bitmap);
    else if (OnGpu(bitmap))
        KVI_CallRendererToFreeBitmap(&bitmap->hw);
    bitmap->load_state = KV_BITMAP_LOADING;
    KVI_UploadBitmap(bitmap);
    bitmap->load_state = KV_BITMAP_LOADED;
    KVI_UnlockBitmap(bitmap);
}

void KV_ResizeBitmap(KvBitmap *bitmap, int width, int height) {
    if (bitmap && IsEmptyResourceName(bitmap->name))
        return;
    // A sequence only borrows its selected frame's pixels; swapping them out would free the
    // frame's buffer while the frame still holds it.
    if (bitmap && bitmap->frame_count > 0) {
        kv->Log(KV_LOG_WARNING, "KV_ResizeBitmap '%s' is a bitmap sequence; it is not resized.",
                bitmap->name);
        return;
    }
    KvBitmap resized;
    memset(&resized, 0, sizeof(resized));
    KVI_LockBitmap(bitmap);
    if (KVI_CreateImageResized(&resized, bitmap, width, height)) {
        KV_Swap(bitmap->width, resized.width);
        KV_Swap(bitmap->height, resized.height);
        KV_Swap(bitmap->image_width, resized.image_width);
        KV_Swap(bitmap->image_height, resized.image_height);
        KV_Swap(bitmap->pixels, resized.pixels);
        FreePixelsOf(&resized);
    }
    KVI_UnlockBitmap(bitmap);
}

bool KVI_CreateImageResized(KvBitmap *target, KvBitmap *source, int width, int height) {
    if (!target) {
        kv->Popup(KV_LOG_WARNING, "KVI_CreateImageResized bm_target is null.");
        return false;
    }
    if (!source) {
        kv->Popup(KV_LOG_WARNING, "KVI_CreateImageResized bm_source is null.");
        return false;
    }
    if (!source->pixels) {
        kv->Popup(KV_LOG_WARNING, "KVI_CreateImageResized bm_source '%s' has no pixels.",
                  source->name ? source->name : "(null)");
        return false;
    }
    if (width < 1 || width > 65534 || height < 1 || height > 65534)
        return false;
    if (!KV_ImageSizeFits(width, height, 65534)) {
        kv->Log(KV_LOG_WARNING, "KVI_CreateImageResized %dx%d would take more than %lld bytes",
                width, height, (long long)KV_MAX_IMAGE_BYTES);
        return false;
    }

    FreePixelsOf(target);
    size_t bytes = (size_t)width * (size_t)height * 4;
    target->pixels = (uint8_t *)malloc(bytes);
    if (!target->pixels) {
        kv->Log(KV_LOG_ERROR, "KVI_CreateImageResized out of memory for %dx%d", width, height);
        return false;
    }
    target->width = target->image_width = width;
    target->height = target->image_height = height;

    // Filtering near the edge of a shape must not pull in the colour of invisible pixels.
    KVI_BleedTransparentPixels(source);
    target->flags =
        (uint8_t)((target->flags & ~KV_BITMAP_HAS_ALPHA) | (source->flags & KV_BITMAP_HAS_ALPHA));

    if (source->image_width == width && source->image_height == height) {
        memcpy(target->pixels, source->pixels, bytes);
    } else {
        KVI_ResampleRows(target, source, 0, height);
    }
    if (source->flags & KV_BITMAP_HAS_ALPHA)
        KVI_BleedTransparentPixels(target);
    return true;
}
