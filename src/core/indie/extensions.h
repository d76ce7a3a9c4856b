// kv->CallExtension: the string-keyed side door of the interface table. The platform answers
// first, then (in developer or test mode) the social test keys, then the core's own keys, then
// the renderer. Null means nobody answered; callers accept null for every key.
// Any thread may call it; nothing is locked. Answers live in buffers of the calling thread and
// stay valid until that thread asks the same key again. The two memory reports read the resource
// tables without their locks and belong to the frame thread.
#pragma once

#include <cstdint>

#include "korva-interface.h"

// Key states the memory estimates are published in.
enum : int {
    KV_KEY_MEM_SYSTEM = 2001,    // pixels held in memory: bitmaps and font atlases
    KV_KEY_MEM_GPU = 2002,       // GPU bytes with the textures' real sizes
    KV_KEY_MEM_GPU_IMAGE = 2003, // GPU bytes if textures had the images' own sizes
    KV_KEY_MEM_SOUND = 2004,     // sound samples, music excepted
    KV_KEY_MEM_TOTAL = 2005,     // 2001 + 2002 + 2004
};

// Sounds larger than this are taken for music and left out of the estimates.
const int32_t KV_MUSIC_SIZE_THRESHOLD = 4 * 1024 * 1024;
// Lines of the resource report's top list.
const int KV_RESOURCE_TOP_LINES = 50;
// Image files of the custom-dialog test may be at most this large.
const int32_t KV_CUSTOM_DIALOG_IMAGE_LIMIT = 158 * 1024;

// One line of the resource report.
struct KvResourceUsage {
    const char *name; // not owned
    const char *kind; // "GFX", "SND" or "FNT"
    int32_t bytes;
    int32_t width; // 0 when not a bitmap
    int32_t height;
};

// kv->CallExtension. A null key gives null.
const char *KV_CallExtension(const char *key, const char *parameter);
void KVI_FillExtensionInterface(KvInterface *table);

// The GPU estimate of one bitmap, from its texture size or (image_size) its image size.
int32_t KVI_EstimateBitmapBytes(const KvBitmap *bitmap, bool image_size);
// "RefreshMemUsageEstimates": key states 2001 to 2005.
void KVI_RefreshMemUsageEstimates();
// "ListResourceUsage": the report in the log.
void KVI_ListResourceUsage();
// Sorts largest first by the all-pairs exchange the report has always used.
void KVI_SortResourceUsage(KvResourceUsage *lines, int count);

// Part of the core state reset: the custom-dialog counter starts at 1 again.
void KVI_ResetExtensionState();
