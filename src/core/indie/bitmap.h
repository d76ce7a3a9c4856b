// The bitmap record the core keeps in its table and hands to the program, the image
// loader, the pixel routines and the renderer. A record is changed only by the thread
// that holds its busy lock (KVI_LockBitmap), but for its reference count and GetBitmap hold,
// which change under the table lock; a thread that reads what another may be changing holds
// the same lock.
#ifndef KORVA_BITMAP_H
#define KORVA_BITMAP_H

#include <cstdint>
#include <cstring>

#include "korva-interface.h"
#include "korva-string.h"

// Bits of KvBitmap::flags.
enum : uint8_t {
    KV_BITMAP_HAS_ALPHA = 1,
    KV_BITMAP_RELOADABLE = 2, // pixels can be read again from a file, so they may be freed
    KV_BITMAP_RENDER_TARGET = 4,
};

// Values of KvBitmap::load_state.
enum : int16_t {
    KV_BITMAP_FREE_ENTRY = 0,
    KV_BITMAP_NOT_LOADED = 1,
    KV_BITMAP_LOADING = 2,
    KV_BITMAP_LOADED = 3, // also after a failed load
};

// Bit of KvBitmapHardwareData::on_gpu while the renderer holds the data.
enum : uint8_t { KV_BITMAP_ON_GPU = 1 };

// The GPU side of a bitmap. Copied by value: a sequence carries a copy of its selected
// frame's record and the frames of an atlas share the atlas's texture.
struct KvBitmapHardwareData {
    uint8_t on_gpu;
    float u0, v0, u1, v1; // the image inside its texture: left, top, right, bottom (0..1)
    int32_t texture_width;
    int32_t texture_height;
    RendImpTexture *texture; // created and freed by the renderer implementation only
};

// One bitmap. `pixels` holds image_width x image_height pixels of 4 bytes, rows top to
// bottom, in R, G, B, A order (B, G, R, A when the renderer asks for BGRA pixels); the
// buffer comes from the C heap and is freed through ImageLoaderImp::FreeImagePixels.
// `width` and `height` are the logical size the drawing calls use; a manifest may make
// them differ from the image size, so code that walks the buffer uses image_width and
// image_height.
struct KvBitmap {
    char *name; // heap copy (KV_StrDup); null marks a free table entry
    int16_t ref_count;
    uint8_t cache_mode; // the KvCacheMode last applied
    uint8_t busy;       // taken and cleared only by KVI_LockBitmap / KVI_UnlockBitmap
    // 1 once the one reference kv->GetBitmapEx adds has been taken. Counted with ref_count under
    // the table lock, so it is kept out of `flags`, which belong to the busy lock.
    uint8_t get_hold;
    char *source_file;  // heap copy of the file actually read, when the name was not it
    int32_t width;
    int32_t height;
    uint8_t *pixels;
    int32_t image_width;
    int32_t image_height;
    uint8_t flags; // KV_BITMAP_* bits
    int16_t load_state;
    KvPackMode pack_mode;
    KvBitmap *same_as;   // frames only: the earlier frame with identical pixels
    KvBitmap *frames;    // owned array of frame_count records
    int32_t frame_count; // 0 for a single image
    KvBitmap *atlas;     // owned: pixels and GPU data all frames of a sequence share
    int32_t frame;       // frame record: number of its source file; sequence: frame after upload
    float fps;
    KvBitmapHardwareData hw;
    // 1 once a script named it: its decodes count toward the scripts' pictures wherever they
    // happen (bitmap-budget.h). Set and read atomically: a script may name it while another
    // thread loads it.
    uint8_t script_named;
    // The decoded bytes its picture holds on the scripts' total and on the pictures' total
    // (bitmap-budget.h), from its load until it is let go; belong to the busy lock.
    int64_t script_bytes;
    int64_t picture_bytes;
};

// Zeroes the whole record and makes it a fresh, counted, not yet loaded bitmap of that name.
// Whatever the record owned before must have been released by the caller.
inline void KVI_InitBitmap(KvBitmap *bitmap, const char *name) {
    std::memset(bitmap, 0, sizeof(*bitmap));
    bitmap->name = KV_StrDup(name);
    bitmap->load_state = KV_BITMAP_NOT_LOADED;
    bitmap->ref_count = 1;
}

// ---------------------------------------------------------------------------
// The bitmap table. The core owns every bitmap the program uses in one table of
// KV_MAX_BITMAPS records; pointers into it stay valid for the whole run, also after a
// release. The lookups, releases and creation may come from any thread: core mutex
// GET_BITMAP guards the table, the high-water count and the reference counts (and GetBitmap
// holds) they change, and a record's busy lock (KVI_LockBitmap) guards its pixels, GPU data,
// flags and cache mode.
// Lock order: GET_BITMAP, then a busy lock, then RESOURCE_QUEUE. Renderer work happens on
// the frame thread only (or any thread when the renderer says it is thread-safe); other
// threads hand it to the upload queue (upload-queue.h).
//
// Frame arrays (`frames`) and atlas records (`atlas`) come from the C heap (malloc or
// calloc), and so do frame and atlas names; KVI_FreeBitmapFrames frees them with free().
// ---------------------------------------------------------------------------

class EngineDataNode;
class KvTableShare;

const int KV_MAX_BITMAPS = 768;
// How many of the table's records scripts may hold (table-share.h): the rest stays free for the
// game's own code, whatever scripts ask for. Measured over the game's whole-program tests (the
// automatic player's play-through, every screen and dialog, every level, the editors in developer
// mode), one run holds at most 164 pictures the game's code made and 51 its own scripts made (59
// with the tests' own probes); the game's tree has 171 picture files. Half the table for scripts
// leaves the game 384, more than twice its peak and more than every picture it has.
const int KV_BITMAP_SCRIPTS_SHARE = 384;
// Lookups that add references stop here; more is a leak in the program, not a real need.
const int KV_MAX_BITMAP_REFERENCES = 4096;

// Interface-table operations (kv->GetBitmap .. kv->SetBitmapFrame). A name takes a record only
// when it opens a file (the name, or for a name without extension the name with one of the
// image extensions) or stands for no file yet (KVI_BitmapNameTakesRecord); for any other name,
// and when the table (or the scripts' share of it) refuses, the lookups and kv->CreateBitmap
// answer null, which draws nothing and whose release does nothing.
KvBitmap *KV_GetBitmap(const char *name);
KvBitmap *KV_GetBitmapEx(const char *name, KvCacheMode mode);
KvBitmap *KV_LoadBitmap(const char *name, KvCacheMode mode);
void KV_ReleaseBitmap(KvBitmap *bitmap);
bool KV_SaveBitmap(KvBitmap *bitmap, const char *file_name, int jpeg_quality);
void KV_RefreshBitmap(KvBitmap *bitmap);
void KV_ResizeBitmap(KvBitmap *bitmap, int width, int height);
void KV_SetBitmapCacheMode(KvBitmap *bitmap, KvCacheMode mode);
KvBitmap *KV_CreateBitmap(const char *name, int width, int height, bool render_target);
void KV_SetBitmapFrame(KvBitmap *bitmap, int frame);

// Writes the bitmap rows of the interface table.
void KVI_FillBitmapInterface(KvInterface *table);
// Part of the core state reset: frees what the table still owns from an earlier run (GPU
// data is forgotten, not freed: the renderer of that run is gone), empties the table and
// forgets the manifests. Installed sequence loaders stay.
void KVI_ResetBitmapState();

// Pre-initialisation, last step: takes the image loader into the core state.
bool KVI_InitImageLoader();

// Whether a name the table does not hold would take a record: a name that opens a file (found
// as the lookups find it; the file is opened to find out), and the names that stand for no file
// yet: "!" empty resources, web names ("http://", downloaded as they load), and sequences
// (".bms") and numbered frames ("anim-*.png"), whose files are found or written as they load,
// unless the file system refuses such a name. Any thread; not while holding GET_BITMAP.
bool KVI_BitmapNameTakesRecord(const char *name);

// What scripts hold of the table, and its use since the core state's reset (table-share.h).
const KvTableShare &KVI_GetBitmapTableShare();

// Table walks for the display restart and shutdown: entries 0 .. count - 1 have been used;
// an entry whose name is null is free. Take GET_BITMAP while walking from another thread.
int KVI_GetBitmapSlotCount();
KvBitmap *KVI_GetBitmapSlot(int index);

// The busy lock of one record: waits in 1 ms sleeps while another thread holds it. Not
// re-entrant.
void KVI_LockBitmap(KvBitmap *bitmap);
void KVI_UnlockBitmap(KvBitmap *bitmap);

// Finds the bitmap's file (the name itself, or the name plus .png, .jpg, .tga, .bms, the
// first that exists) and loads it. False without a message when no file exists.
bool KVI_LoadBitmapPixels(KvBitmap *bitmap);
// Loads one file by its kind: download, sequence file, numbered frames or image. Only a
// bitmap in load state 1 is loaded; anything else counts as done.
bool KVI_LoadBitmapFile(KvBitmap *bitmap, const char *file_name);
void KVI_FreeBitmapPixels(KvBitmap *bitmap);
// Frees frame records, the frame array and the atlas record; pixels must be freed first.
void KVI_FreeBitmapFrames(KvBitmap *bitmap);

// Manifests: bitmap descriptions in engine XML files named by the configuration's
// `manifest` values. Each comma-separated name is loaded as "res://" plus the name; a file
// with at least one array goes to the front of the list, so later files are searched first.
// The configuration calls this for the application's value and then the variant's.
void KVI_AddBitmapManifests(const char *file_names);
int KVI_GetBitmapManifestCount();
// The manifest node for a bitmap name, also trying the image extensions for a name without
// one; null when there is none.
const EngineDataNode *KVI_GetBitmapManifestEntry(const char *name);
void KVI_ApplyBitmapManifest(KvBitmap *bitmap, const char *name);
void KVI_ApplySequenceManifest(KvBitmap *bitmap);

// Resamples source into target (bilinear up to 1.5x shrinking, box filter beyond). Changes
// the source's fully transparent pixels (colour bleeding). False on a missing target,
// source or source pixels, or a size outside 1..65534.
bool KVI_CreateImageResized(KvBitmap *target, KvBitmap *source, int width, int height);

// The loaders of bitmap sequences, numbered frame files and downloaded bitmaps live with
// the sequence module, which installs them at start-up. A null entry makes such names fail
// to load with a log line.
struct KvBitmapSourceLoaders {
    bool (*load_sequence)(KvBitmap *bitmap, const char *file_name); // a ".bms" file
    bool (*load_frames)(KvBitmap *bitmap, const char *pattern);     // a name with "*"
    bool (*load_http)(KvBitmap *bitmap, const char *url);           // an "http://" name
    // The cache:// file name of a downloaded URL, so kv->RefreshBitmap can drop it.
    bool (*cache_name_for_url)(const char *url, char *out, int out_size);
};
// Null uninstalls them. The record is copied.
void KVI_SetBitmapSourceLoaders(const KvBitmapSourceLoaders *loaders);

#endif // KORVA_BITMAP_H
