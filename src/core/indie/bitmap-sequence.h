// Bitmap sequences and web bitmaps: the loaders the bitmap table hands ".bms" names, names with
// a "*" and "http://" names to. A sequence is read from its "KV_Bm_Seq_v1" file; when that file
// is missing or damaged, its numbered frame files are scanned, repeated frames marked, the rest
// packed into one atlas, written as a new sequence file and read back. A web bitmap is downloaded
// once into cache:// and loaded from there.
// Runs on whichever thread loads the bitmap, under that bitmap's busy lock (bitmap.h); downloads
// block that thread until the exchange ends or the core quits.
#pragma once

#include <cstdint>
#include <cstdio>

#include "bitmap.h"
#include "korva-string.h"

struct KvFileHandle;

// The text at the start of every sequence file, written with its terminating zero byte.
extern const char KV_SEQUENCE_MAGIC[13];
// Fixed bytes before the frame entries, and the size of one frame entry.
const int KV_SEQUENCE_HEADER_BYTES = 33;
const int KV_SEQUENCE_FRAME_BYTES = 32;
// A sequence file naming more frames than this is taken for damaged.
const int32_t KV_SEQUENCE_MAX_FRAMES = 65536;
// Frame files are numbered 0 .. 999 ("%.4d").
const int KV_SEQUENCE_MAX_FRAME_NUMBER = 999;
// Frames built from files are packed into an atlas at most this large.
const int KV_SEQUENCE_ATLAS_LIMIT = 2048;
// Pixels of equal frames may differ by this much per channel (3 / 255).
const float KV_SEQUENCE_MATCH_TOLERANCE = 0.011764706f;

// Installs the loaders below into the bitmap table (KVI_SetBitmapSourceLoaders). Once, during
// pre-initialisation; they stay through later state resets.
void KVI_InstallBitmapSequenceLoaders();

// A ".bms" file: reads the sequence file, or builds it from the numbered frame files next to it.
// False when neither exists (the caller reports the bitmap).
bool KVI_LoadBitmapSequence(KvBitmap *bitmap, const char *file);
// Reads a sequence file of the virtual file system into the bitmap. A damaged file is reported
// and leaves the bitmap as it was; a missing one fails without a message.
bool KVI_ReadBitmapSequence(KvBitmap *bitmap, const char *file_name);
// Packs the bitmap's distinct frames into a new atlas and writes the sequence file to the host
// path; the file is replaced whole or not at all.
bool KVI_SaveBitmapSequence(KvBitmap *bitmap, const char *native_path, int max_width,
                            int max_height);
// Loads numbered frame files into the bitmap's frames; the pattern holds one "*" where the
// four-digit number goes ("anim-*.png").
bool KVI_LoadBitmapFrames(KvBitmap *bitmap, const char *pattern);
// Marks every frame whose pixels repeat an earlier frame's (same_as).
void KVI_RemoveDuplicateFrames(KvBitmap *bitmap);
// Equal sizes and no channel differing by more than tolerance (0..1); a tolerance of 1 or more
// only compares the sizes.
bool BitmapPixelsMatch(const KvBitmap *a, const KvBitmap *b, float tolerance);
// The host path a built sequence file goes to; null when there is none.
OwnedString KVI_GetSequenceNativePath(const KvBitmap *bitmap);

// The RLE pixel stream of sequence files: width, height, then (count 1..255, B, G, R, A) runs.
bool KVI_WriteBitmapRLE(const KvBitmap *bitmap, FILE *file);
// Reads a stream from the handle's current position into the bitmap's pixels. The stream must
// fit in what is left of the file; a run count of 0 or the end of the file fails the read.
bool KVI_ReadBitmapRLE(KvBitmap *bitmap, KvFileHandle *handle);
// The same stream from memory; the bytes used go to *used.
bool KVI_DecodeBitmapRLE(KvBitmap *bitmap, const uint8_t *data, size_t size, size_t *used);

// An "http://" bitmap: loaded from its cache:// copy, downloaded first when there is none.
bool KVI_LoadBitmapHTTP(KvBitmap *bitmap, const char *url);
// The cache:// name a URL's download is kept under, with the extension an earlier download was
// given when the URL has none. False when it does not fit.
bool KVI_GetBitmapCacheName(const char *url, char *out, int out_size);

// The extension after the last "." is jpg, png, tga or bms (any letter case).
bool KVI_HasImageExtension(const char *path);
// The first of cache_name plus ".jpg", ".png", ".tga", ".bms" that exists and is not empty;
// "" when none does.
OwnedString KVI_FindCachedDownload(const char *cache_name);
// "jpg", "png", "tga", "bms" for kinds 0 .. 3; "" for any other kind.
const char *KVI_GetImageKindExtension(int kind);
const int KV_IMAGE_KIND_COUNT = 4;
