/*
 * Loads pictures that come as several frames or from the web. A sequence is read from one packed
 * file when it can be; otherwise its numbered frame files are sized, decoded, compared for
 * duplicates, packed into one atlas, saved as that file and read back. Up to packing, a distinct
 * frame owns its pixels and a duplicate borrows them; after it the atlas owns the pixels and the
 * frames keep rectangles into it. A web picture is decoded from a file in the cache. Frame counts
 * and RLE sizes are checked before they decide an allocation.
 */
#include "bitmap-sequence.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "atlas.h"
#include "atomic-file.h"
#include "bitmap-budget.h"
#include "core-state.h"
#include "file-system.h"
#include "http.h"
#include "image-codec.h"
#include "image-loader.h"
#include "korva-types.h"
#include "report.h"
#include "upload-queue.h"

// Twelve characters and the terminator: all 13 bytes are written to the file and all 13 are
// compared on reading, so the array's size is part of the format.
const char KV_SEQUENCE_MAGIC[13] = "KV_Bm_Seq_v1";

namespace {

// A sequence file is read whole; anything larger is not one of ours.
const uint32_t kMaxSequenceFileBytes = 512u * 1024u * 1024u;
// Formatted frame-file names, terminator included.
const int kFrameNameSize = 512;
const int kCacheNameSize = 260;
// Numbers tried for the first frame file: 0 .. 20, or 0 .. 120 in developer mode.
const int kFirstFrameSearch = 20;
const int kFirstFrameSearchDeveloper = 120;
// Missing numbers tolerated between frame files, and after a hole has been seen once.
const int kFrameGap = 5;
const int kFrameGapAfterHole = 100;
// A run's length is stored in one byte, so 255 is the longest run a record can name. The decoder's
// estimate of the shortest possible stream rests on this number too.
const int kRleMaxRun = 255;
// One byte for the run's length and four for the pixel's channels.
const int kRleRunBytes = 5;

// The order matters in both lists: KVI_LoadBitmapSequence takes the first name that exists, trying
// "-" before "_" before nothing, and "png" before "jpg" before "tga" within each.
const char *const kFrameSeparators[] = {"-", "_", ""};
const char *const kFrameExtensions[] = {"png", "jpg", "tga"};
// The position in this list is the kind number KVI_GetImageKindExtension takes, and the order in
// which KVI_FindCachedDownload looks for a file.
const char *const kImageKinds[KV_IMAGE_KIND_COUNT] = {"jpg", "png", "tga", "bms"};

// Bytes saved by de-duplication over the whole run; it only feeds a print.
std::atomic<int64_t> duplicate_bytes_saved{0};

ImageLoaderImp *ImageLoader() {
    return kv_state.image_loader ? kv_state.image_loader : CreateImageLoaderImpPortable();
}

using image_codec::NameOf;

// Tags and encodings come from the file: shown with their unprintable bytes replaced.
void PrintableText(const uint8_t *bytes, int count, char *out) {
    // The text ends at the first zero byte, so a tag stored as "ATLAS" and three zeros compares
    // equal to "ATLAS". Out needs room for count + 1 characters: 9 for the 8-byte tag, 5 for the
    // 4-byte encoding.
    int n = 0;
    for (; n < count && bytes[n]; n++)
        out[n] = (bytes[n] >= 32 && bytes[n] < 127) ? (char)bytes[n] : '?';
    out[n] = 0;
}

// --- Little-endian bytes ------------------------------------------------------------------------

void PutU32(ByteBuffer *out, uint32_t v, bool *ok) {
    // The shifts give the file's byte order whatever the machine's own is: 258 goes out as 2, 1,
    // 0, 0. Once an append has failed, ok stays false and later calls add nothing, so a writer can
    // make all its calls and test ok at the end.
    uint8_t b[4] = {(uint8_t)v, (uint8_t)(v >> 8), (uint8_t)(v >> 16), (uint8_t)(v >> 24)};
    if (*ok && !out->Append(b, 4))
        *ok = false;
}

void PutF32(ByteBuffer *out, float f, bool *ok) {
    // The float's bits are copied, not its value converted; ByteReader::F32 undoes this the same
    // way, so a value comes back bit for bit.
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU32(out, v, ok);
}

void PutBytes(ByteBuffer *out, const void *data, int count, bool *ok) {
    if (*ok && !out->Append(data, count))
        *ok = false;
}

// Bounds-checked reads over bytes in memory; the first short read fails every later one.
class ByteReader {
  public:
    // The reader borrows the bytes and copies nothing: they must stay allocated for as long as it
    // is used.
    ByteReader(const uint8_t *data, size_t size) : data_(data), size_(size) {}

    bool Ok() const { return ok_; }
    size_t Position() const { return position_; }
    // Cannot wrap below zero, because position_ moves only after a count was found to fit. The
    // checks compare a count with this rather than adding it to position_, where a huge count
    // could overflow.
    size_t Remaining() const { return size_ - position_; }
    const uint8_t *Here() const { return data_ + position_; }

    bool Bytes(void *out, size_t count) {
        if (!ok_ || count > Remaining())
            return Fail();
        // memcpy wants valid pointers even for no bytes, so an empty read does not call it.
        if (count)
            memcpy(out, data_ + position_, count);
        position_ += count;
        return true;
    }
    bool Skip(size_t count) {
        if (!ok_ || count > Remaining())
            return Fail();
        position_ += count;
        return true;
    }
    uint32_t U32() {
        // A failed read leaves these zeros in place, so U32, I32 and F32 return 0 after the end of
        // the data. Callers tell that from a stored 0 with Ok(), and may read several fields
        // before they ask.
        uint8_t b[4] = {0, 0, 0, 0};
        Bytes(b, 4);
        return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) |
               ((uint32_t)b[3] << 24);
    }
    int32_t I32() { return (int32_t)U32(); }
    float F32() {
        uint32_t v = U32();
        float f;
        memcpy(&f, &v, 4);
        return f;
    }
    bool Fail() {
        ok_ = false;
        return false;
    }

  private:
    const uint8_t *data_;
    size_t size_;
    size_t position_ = 0;
    bool ok_ = true;
};

// --- Records ------------------------------------------------------------------------------------

// A record made here for the atlas: C heap, like every atlas record (bitmap.h).
KvBitmap *NewAtlasRecord(const char *file_name) {
    KvBitmap *atlas = (KvBitmap *)malloc(sizeof(KvBitmap));
    if (!atlas)
        return nullptr;
    OwnedString name = OwnedString::Format("atlas:%s", file_name ? file_name : "");
    KVI_InitBitmap(atlas, name.Get());
    atlas->pack_mode = KV_PACK_NO_PADDING;
    return atlas;
}

void FreeAtlasRecord(KvBitmap *atlas) {
    // Null is accepted, so the failure paths of reading and saving can call this whatever they had
    // made by then. It frees memory only; a texture must have been released before.
    if (!atlas)
        return;
    free(atlas->pixels);
    KV_Free(atlas->name);
    KV_Free(atlas->source_file);
    free(atlas);
}

// The first frame along a duplicate's chain that holds pixels of its own. Chains only point to
// lower indexes, so they end.
const KvBitmap *ChainEnd(const KvBitmap *frame) {
    while (frame->same_as)
        frame = frame->same_as;
    return frame;
}

void CopyRectangle(KvBitmap *to, const KvBitmap *from) {
    to->hw.u0 = from->hw.u0;
    to->hw.v0 = from->hw.v0;
    to->hw.u1 = from->hw.u1;
    to->hw.v1 = from->hw.v1;
}

// Swaps the bitmap's frames and atlas for new ones, releasing what it held: a sequence read
// again while resident (its pixels wanted back, or its mode changed) would otherwise lose the
// old atlas's texture with the record.
void InstallSequence(KvBitmap *bitmap, KvBitmap *frames, int count, KvBitmap *atlas) {
    // Takes over frames and atlas: the caller must not free them afterwards.
    // KVI_ReadBitmapSequence calls this once the new sequence has been read in full, so a damaged
    // file leaves the bitmap with what it had. The texture goes first, while the records that
    // describe it still exist.
    if (KVI_HasResidentGpuData(bitmap))
        KVI_ReleaseBitmapHardwareData(bitmap);
    KVI_FreeBitmapPixels(bitmap);
    KVI_FreeBitmapFrames(bitmap);
    bitmap->frames = frames;
    bitmap->frame_count = count;
    bitmap->atlas = atlas;
    bitmap->pixels = nullptr;
    KV_SetBitmapFrame(bitmap, 0);
}

// After packing, the atlas holds every frame's pixels: the frames let go of their own, so that
// the bitmap looks exactly like one read from a sequence file.
void AdoptAtlasForm(KvBitmap *bitmap) {
    // A duplicate's pixels pointer is its original's block, so only frames without same_as free
    // theirs; freeing for every frame would release the same block twice.
    for (int i = 0; i < bitmap->frame_count; i++) {
        KvBitmap *frame = &bitmap->frames[i];
        if (!frame->same_as)
            free(frame->pixels);
    }
    for (int i = 0; i < bitmap->frame_count; i++) {
        KvBitmap *frame = &bitmap->frames[i];
        // With same_as cleared, a former duplicate is an ordinary frame whose rectangle happens to
        // equal another's. KVI_SaveBitmapSequence must have copied that rectangle before the link
        // is cut here.
        frame->pixels = nullptr;
        frame->same_as = nullptr;
        frame->atlas = bitmap->atlas;
    }
    bitmap->pixels = nullptr;
    KV_SetBitmapFrame(bitmap, 0);
}

// --- Reading ------------------------------------------------------------------------------------

// The whole file through the virtual file system; null when it does not open or cannot be read.
uint8_t *ReadWholeFile(const char *name, size_t *size, bool *found) {
    *size = 0;
    *found = false;
    if (!kv || !kv->OpenFile)
        return nullptr;
    KvFileHandle *handle = kv->OpenFile(name, "rb");
    if (!handle)
        return nullptr;
    *found = true;
    uint32_t length = handle->size;
    uint8_t *data = nullptr;
    // The limit is tested before the allocation, and it also keeps the casts of length to int
    // below in range: 512 MiB is 2^29.
    bool ok = length <= kMaxSequenceFileBytes;
    if (ok) {
        // An empty file gets one byte, so a null pointer means only that memory ran out. Such a
        // file is returned with size 0 and then fails on its header. The caller releases the
        // result with free.
        data = (uint8_t *)malloc(length ? length : 1);
        ok = data && (length == 0 || kv->ReadFile(data, (int)length, handle) == (int)length);
    }
    kv->CloseFile(handle);
    if (!ok) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "KVI_ReadBitmapSequence: could not read the %u bytes of '%s'.", length, name);
        free(data);
        return nullptr;
    }
    *size = length;
    return data;
}

bool SaneFrameEntry(const KvBitmap &frame) {
    // The floats are raw bits from the file and may be NaN or infinite; such an entry is turned
    // away here, before its numbers get into the frames the bitmap shows. Sides of 0 are accepted,
    // negative ones are not.
    return frame.width >= 0 && frame.width <= KV_MAX_IMAGE_SIDE && frame.height >= 0 &&
           frame.height <= KV_MAX_IMAGE_SIDE && std::isfinite(frame.fps) &&
           std::isfinite(frame.hw.u0) && std::isfinite(frame.hw.v0) && std::isfinite(frame.hw.u1) &&
           std::isfinite(frame.hw.v1);
}

// The chunk after the tag: the reserved word, the frame entries and the atlas. Fills frames and
// atlas (owned by the caller either way); false on anything damaged or unknown.
bool ReadAtlasChunk(ByteReader *in, const char *file_name, int32_t count, KvBitmap *frames,
                    KvBitmap *atlas) {
    in->I32(); // reserved
    for (int32_t i = 0; i < count; i++) {
        KvBitmap *frame = &frames[i];
        frame->atlas = atlas;
        // Eight fields of 4 bytes, 32 bytes an entry, in the order KVI_SaveBitmapSequence writes
        // them. Both sides must change together, and KV_SEQUENCE_FRAME_BYTES with them.
        frame->width = in->I32();
        frame->height = in->I32();
        frame->frame = in->I32();
        frame->fps = in->F32();
        frame->hw.u0 = in->F32();
        frame->hw.v0 = in->F32();
        frame->hw.u1 = in->F32();
        frame->hw.v1 = in->F32();
        frame->image_width = frame->width;
        frame->image_height = frame->height;
        frame->pack_mode = KV_PACK_NO_PADDING;
        // One test for the whole entry is enough, since reads past the end give 0 and leave the
        // reader failed. It comes before the sanity check so that a cut-off file is not reported
        // as a bad frame.
        if (!in->Ok())
            return false;
        if (!SaneFrameEntry(*frame)) {
            KVI_ReportLog(
                KV_LOG_WARNING,
                "KVI_ReadBitmapSequence: frame #%d of '%s' has a bad size (%dx%d) or rectangle.", i,
                file_name, frame->width, frame->height);
            return false;
        }
    }

    uint8_t encoding_bytes[4];
    if (!in->Bytes(encoding_bytes, 4))
        return false;
    char encoding[5];
    PrintableText(encoding_bytes, 4, encoding);
    bool decoded = false;
    // An RLE stream states its picture's size and ends when that is filled, so it is handed
    // everything that is left. A PNG is preceded by its byte count, which must be positive and fit
    // in the rest of the file before the decoder is given it.
    if (strcasecmp(encoding, "RLE") == 0) {
        size_t used = 0;
        decoded = KVI_DecodeBitmapRLE(atlas, in->Here(), in->Remaining(), &used);
    } else if (strcasecmp(encoding, "PNG") == 0) {
        int32_t bytes = in->I32();
        if (!in->Ok() || bytes <= 0 || (size_t)bytes > in->Remaining()) {
            KVI_ReportLog(
                KV_LOG_WARNING,
                "KVI_ReadBitmapSequence: '%s' names a %d-byte atlas image; %zu bytes are left.",
                file_name, bytes, in->Ok() ? in->Remaining() : (size_t)0);
            return false;
        }
        decoded = ImageLoaderImpPortable::LoadPNG(atlas, in->Here(), (size_t)bytes);
    } else {
        KVI_ReportPopup(KV_LOG_WARNING, "encoding: '%s'", encoding);
        return false;
    }
    if (!decoded)
        return false;
    atlas->load_state = KV_BITMAP_LOADED;
    atlas->image_width = atlas->width;
    atlas->image_height = atlas->height;
    // The entries store no flags, so each frame takes from the decoded atlas whether the picture
    // has alpha.
    for (int32_t i = 0; i < count; i++)
        frames[i].flags = (uint8_t)(frames[i].flags | (atlas->flags & KV_BITMAP_HAS_ALPHA));
    return true;
}

// --- Frame files --------------------------------------------------------------------------------

// "anim-*.png" with j in place of the "*"; false when the name does not fit.
bool FrameFileName(const char *pattern, const char *star, int j, char *out) {
    // Pads the number to at least four digits: "anim-*.png" with 7 gives "anim-0007.png", with
    // 12345 "anim-12345.png". snprintf returns the length the whole name would need, so a result
    // of kFrameNameSize or more means it was cut, and a cut name must not be opened: it could be
    // another file's.
    int length =
        snprintf(out, kFrameNameSize, "%.*s%.4d%s", (int)(star - pattern), pattern, j, star + 1);
    return length > 0 && length < kFrameNameSize;
}

bool FileOpens(const char *name) {
    KvFileHandle *handle = kv->OpenFile(name, "rb");
    if (!handle)
        return false;
    kv->CloseFile(handle);
    return true;
}

// What the frame files of a numbered-frame picture take decoded, from their headers: the picture
// is all its frames.
class FramesSize {
  public:
    void Add(const char *file) {
        // A scratch record that borrows the file's name and is never released as a bitmap, so the
        // cast-away const leads to no write or free here. It is zeroed because GetImageDimensions
        // gets a record with nothing else set.
        KvBitmap header;
        memset(&header, 0, sizeof(header));
        header.name = const_cast<char *>(file);
        // A file whose header does not read fails its own decode later and takes nothing.
        if (!ImageLoader()->GetImageDimensions(&header, file))
            return;
        widest_ = header.width > widest_ ? header.width : widest_;
        tallest_ = header.height > tallest_ ? header.height : tallest_;
        // An oversized frame only sets the flag; Admitted then refuses the whole picture, whatever
        // the other frames add up to. The cast comes first so that the product is made in 64 bits:
        // 32768 x 32768 x 4 is 2^32, too much for 32. Two frames of 100x50 add 20000 bytes each,
        // 40000 together.
        if (!KV_ImageSizeFits(header.width, header.height, INT32_MAX))
            oversized_ = true;
        else
            bytes_ += (int64_t)header.width * header.height * 4;
    }

    // Within the bound of one picture and taken on the load's account; else refused, said in the
    // log and to the script that asked.
    bool Admitted(const char *pattern, int frames) const {
        // The size in the message is the greatest width and the greatest height, which may come
        // from two different frames.
        if (oversized_ || bytes_ > KV_MAX_IMAGE_BYTES) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVI_LoadBitmapFrames: the %d frames of '%s' (up to %dx%d) would take "
                          "more than %lld bytes",
                          frames, pattern, widest_, tallest_, (long long)KV_MAX_IMAGE_BYTES);
            KVI_ReportOversizedPicture(pattern, widest_, tallest_, frames);
            return false;
        }
        // Passing true marks the bytes as taken for the whole picture; otherwise each frame's own
        // decode would count its pixels a second time.
        return KVI_TakePictureBytes(bytes_, true);
    }

  private:
    int64_t bytes_ = 0;
    int32_t widest_ = 0;
    int32_t tallest_ = 0;
    bool oversized_ = false;
};

// The sequence's file name: the bitmap's name, or the ".bms" file found for a name without one.
const char *SequenceFileName(const KvBitmap *bitmap) {
    if (bitmap->source_file && KV_StrEndsWith(bitmap->source_file, ".bms"))
        return bitmap->source_file;
    return bitmap->name;
}

OwnedString NativePathFor(const char *sequence_name) {
    if (!sequence_name || !KVFS_IsValidFileName(sequence_name))
        return OwnedString();
    DynArray<OwnedString> paths;
    KVFS_CopySearchPaths(&paths);
    for (int i = paths.Count() - 1; i >= 0; i--) {
        const char *path = paths[i].Get();
        if (KV_StrContains(path, "data") && !KV_StrContains(path, "-src") &&
            !KV_StrContains(path, "://"))
            return OwnedString::Format("%s/%s", path, sequence_name);
    }
    OwnedString name = OwnedString::Format("res://data/%s", sequence_name);
    char *native = KVFS_GetNativePath(name.Get());
    if (!native)
        return OwnedString();
    OwnedString result(native);
    free(native);
    return result;
}

// --- Web bitmaps --------------------------------------------------------------------------------

// The value of the reply's Content-Type line, or null.
OwnedString ContentType(const char *header) {
    if (!header)
        return OwnedString();
    const char *line = header;
    while (*line) {
        const char *end = strchr(line, '\n');
        size_t length = end ? (size_t)(end - line) : strlen(line);
        // "Content-Type:" is 13 characters, so the line must hold at least one more.
        // "Content-Type: image/png" with its line end gives "image/png"; parameters after the type
        // stay in the text, which is why the caller compares only its beginning. The first such
        // line wins.
        if (length > 13 && strncasecmp(line, "Content-Type:", 13) == 0) {
            const char *value = line + 13;
            const char *stop = line + length;
            while (value < stop && (*value == ' ' || *value == '\t'))
                value++;
            while (stop > value && (stop[-1] == '\r' || stop[-1] == ' '))
                stop--;
            OwnedString text = OwnedString::Format("%.*s", (int)(stop - value), value);
            return text;
        }
        if (!end)
            break;
        line = end + 1;
    }
    return OwnedString();
}

int32_t CachedFileSize(const char *name) {
    KvFileHandle *handle = kv->OpenFile(name, "rb");
    // A file that does not open gives -1 and an empty one 0. Callers treat both as not cached, so
    // an empty file in the cache is downloaded again.
    if (!handle)
        return -1;
    int32_t size = (int32_t)handle->size;
    kv->CloseFile(handle);
    return size;
}

} // namespace

// ---------------------------------------------------------------------------
// Installation
// ---------------------------------------------------------------------------

void KVI_InstallBitmapSequenceLoaders() {
    // Zeroed first, so an entry of the table that is not set here is null rather than garbage.
    KvBitmapSourceLoaders loaders = {};
    loaders.load_sequence = KVI_LoadBitmapSequence;
    loaders.load_frames = KVI_LoadBitmapFrames;
    loaders.load_http = KVI_LoadBitmapHTTP;
    loaders.cache_name_for_url = KVI_GetBitmapCacheName;
    KVI_SetBitmapSourceLoaders(&loaders);
}

// ---------------------------------------------------------------------------
// Sequences
// ---------------------------------------------------------------------------

bool KVI_LoadBitmapSequence(KvBitmap *bitmap, const char *file) {
    if (!bitmap || !file)
        return false;
    // A name given without extension arrives here as the ".bms" file that was found for it, so
    // the file, not the bitmap's name, says what to read and where the frame files are.
    if (KVI_ReadBitmapSequence(bitmap, file)) {
        KV_SetBitmapFrame(bitmap, 0);
        bitmap->load_state = KV_BITMAP_LOADED;
        return true;
    }
    // The last four characters are dropped as the extension without a look at what they are:
    // "walk.bms" becomes "walk". A name of four characters or fewer has no stem to search with.
    int length = (int)strlen(file);
    if (length <= 4)
        return false;
    OwnedString stem = OwnedString(file).Mid(0, length - 4);

    int last = KVI_InDeveloperMode() ? kFirstFrameSearchDeveloper : kFirstFrameSearch;
    bool found = false;
    // The number is the outer loop, so any file numbered 0000 wins over one numbered 0001, and
    // among equal numbers "walk-0000.jpg" wins over "walk_0000.png". The first hit settles
    // separator and extension for the whole sequence: KVI_LoadBitmapFrames gets "walk-*.jpg" and
    // counts again from 0, leaving files named the other ways alone.
    for (int i = 0; i <= last && !found; i++) {
        for (const char *separator : kFrameSeparators) {
            for (const char *extension : kFrameExtensions) {
                OwnedString name =
                    OwnedString::Format("%s%s%.4d.%s", stem.Get(), separator, i, extension);
                if (!KVFS_FileExists(name.Get()))
                    continue;
                OwnedString pattern =
                    OwnedString::Format("%s%s*.%s", stem.Get(), separator, extension);
                // Frames refused for their size, or given up, leave nothing to pack.
                if (!KVI_LoadBitmapFrames(bitmap, pattern.Get()))
                    return false;
                found = true;
                break;
            }
            if (found)
                break;
        }
    }
    if (!found)
        return false;
    bitmap->load_state = KV_BITMAP_LOADED;

    // Must come before saving, which packs only frames without same_as: each distinct picture then
    // takes room in the atlas once.
    KVI_RemoveDuplicateFrames(bitmap);
    OwnedString path = NativePathFor(file);
    bool saved = false;
    if (path.IsNull())
        KVI_ReportLog(
            KV_LOG_WARNING,
            "KVI_LoadBitmapSequence: no place to write the sequence file for '%s'; using its "
            "frame files as they are.",
            file);
    else
        saved = KVI_SaveBitmapSequence(bitmap, path.Get(), KV_SEQUENCE_ATLAS_LIMIT,
                                       KV_SEQUENCE_ATLAS_LIMIT);
    // Decided by the atlas and not by saved. When packing worked but writing failed, the atlas
    // still holds the pixels and is used; when packing failed, the saver left the atlas null and
    // the frames keep their own pixels.
    if (bitmap->atlas)
        AdoptAtlasForm(bitmap);
    // What the next start will read, when the file system finds what was written; otherwise the
    // frames stay as packed here.
    if (saved && !KVI_ReadBitmapSequence(bitmap, file))
        KVI_ReportLog(
            KV_LOG_WARNING,
            "KVI_LoadBitmapSequence: '%s' was written to '%s' but does not read back as '%s'.",
            bitmap->name ? bitmap->name : file, path.Get(), file);
    KV_SetBitmapFrame(bitmap, 0);
    return true;
}

bool KVI_ReadBitmapSequence(KvBitmap *bitmap, const char *file_name) {
    if (!bitmap || !file_name)
        return false;
    size_t size = 0;
    bool found = false;
    uint8_t *data = ReadWholeFile(file_name, &size, &found);
    if (!data)
        return false;

    ByteReader in(data, size);
    uint8_t magic[sizeof(KV_SEQUENCE_MAGIC)];
    // The reader points into data, which is freed further down once the frames and the atlas have
    // been decoded out of it; nothing may read through it after that.
    if (!in.Bytes(magic, sizeof(magic)) || memcmp(magic, KV_SEQUENCE_MAGIC, sizeof(magic)) != 0) {
        free(data);
        KVI_ReportPopup(KV_LOG_WARNING, "Bad header in bitmap sequence '%s'", file_name);
        return false;
    }
    int32_t count = in.I32();
    in.Skip(4); // pixel format, always "RGBA"
    // Zeroed, so a file that ends early gives an empty tag in the message instead of whatever the
    // stack held. The reads before and after need no test of their own, as in.Ok() below covers
    // them together.
    uint8_t tag_bytes[8] = {0};
    in.Bytes(tag_bytes, 8);
    char tag[9];
    PrintableText(tag_bytes, 8, tag);

    KvBitmap *frames = nullptr;
    KvBitmap *atlas = nullptr;
    bool ok = in.Ok() && strcmp(tag, "ATLAS") == 0;
    if (ok) {
        // Reserved word, the entries and the encoding must all be there before anything is made.
        size_t needed = 4 + (size_t)KV_SEQUENCE_FRAME_BYTES * (size_t)(count > 0 ? count : 0) + 4;
        // The count comes from the file, so it is held against the bytes really there before
        // calloc uses it: a short file cannot ask for a large array.
        if (count < 1 || count > KV_SEQUENCE_MAX_FRAMES || needed > in.Remaining()) {
            KVI_ReportLog(
                KV_LOG_WARNING,
                "KVI_ReadBitmapSequence: '%s' names %d frames; its %zu remaining bytes hold at "
                "most %zu (limit %d).",
                file_name, count, in.Remaining(),
                in.Remaining() >= 8 ? (in.Remaining() - 8) / KV_SEQUENCE_FRAME_BYTES : (size_t)0,
                KV_SEQUENCE_MAX_FRAMES);
            ok = false;
        }
    }
    if (ok) {
        frames = (KvBitmap *)calloc((size_t)count, sizeof(KvBitmap));
        atlas = NewAtlasRecord(file_name);
        ok = frames && atlas && ReadAtlasChunk(&in, file_name, count, frames, atlas);
    }
    free(data);
    if (!ok) {
        // A plain free is enough for the frames, since at this point their records own no pixels
        // and no names. The atlas may already have decoded pixels, so it goes through
        // FreeAtlasRecord.
        free(frames);
        FreeAtlasRecord(atlas);
        KVI_ReportPopup(KV_LOG_WARNING, "unimplemented chunk: '%s'", tag);
        return false;
    }
    InstallSequence(bitmap, frames, count, atlas);
    return true;
}

bool KVI_SaveBitmapSequence(KvBitmap *bitmap, const char *native_path, int max_width,
                            int max_height) {
    const char *path = native_path ? native_path : "(null)";
    if (!bitmap || !bitmap->frames || bitmap->frame_count <= 0) {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "KVI_SaveBitmapSequence: trying to save invalid bitmap to '%s'.", path);
        return false;
    }
    KVI_ReportPrint("Saving bitmap sequence '%s' to native file '%s'", NameOf(bitmap), path);
    // Only frames with pixels of their own are packed. The pointers lead into bitmap->frames, so
    // the array must not move while packing uses them.
    DynArray<KvBitmap *> distinct;
    for (int i = 0; i < bitmap->frame_count; i++)
        if (!bitmap->frames[i].same_as)
            distinct.Add(&bitmap->frames[i]);

    FreeAtlasRecord(bitmap->atlas);
    bitmap->atlas = (KvBitmap *)calloc(1, sizeof(KvBitmap));
    if (!bitmap->atlas ||
        !KVI_PackBitmaps(bitmap->atlas, distinct.Data(), distinct.Count(), max_width, max_height)) {
        // The null atlas left behind tells KVI_LoadBitmapSequence that nothing was packed and that
        // the frames must keep their own pixels.
        FreeAtlasRecord(bitmap->atlas);
        bitmap->atlas = nullptr;
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "KVI_SaveBitmapSequence: bitmaps didn't fit into atlas, not creating file '%s'.", path);
        return false;
    }
    KvBitmap *atlas = bitmap->atlas;
    KV_Free(atlas->name);
    atlas->name = KV_StrDup(OwnedString::Format("atlas:%s", NameOf(bitmap)).Get());
    atlas->load_state = KV_BITMAP_LOADED;
    // Runs after packing, because a duplicate takes the rectangle of the frame at the end of its
    // chain and that rectangle is known only now.
    for (int i = 0; i < bitmap->frame_count; i++) {
        KvBitmap *frame = &bitmap->frames[i];
        frame->atlas = atlas;
        if (frame->same_as)
            CopyRectangle(frame, ChainEnd(frame));
    }
    // A missing path is refused only after packing, so false here still leaves the bitmap with a
    // finished atlas.
    if (!native_path) {
        KVI_ReportPopup(KV_LOG_WARNING, "Unable to save bitmap sequence '%s' to file '%s'",
                        NameOf(bitmap), path);
        return false;
    }

    // The whole file is built in memory first. Its layout is 13 bytes of magic, the count, "RGBA",
    // an 8-byte tag, a reserved word, the entries, the encoding, the image's byte count and the
    // image. With two frames the image starts at byte 13 + 4 + 4 + 8 + 4 + 64 + 4 + 4 = 105.
    ByteBuffer out;
    bool ok = true;
    PutBytes(&out, KV_SEQUENCE_MAGIC, (int)sizeof(KV_SEQUENCE_MAGIC), &ok);
    PutU32(&out, (uint32_t)bitmap->frame_count, &ok);
    PutBytes(&out, "RGBA", 4, &ok);
    KVI_ReportPrint("Writing bitmap sequence atlas.");
    const char tag[8] = {'A', 'T', 'L', 'A', 'S', 0, 0, 0};
    PutBytes(&out, tag, 8, &ok);
    PutU32(&out, 0, &ok);
    for (int i = 0; i < bitmap->frame_count; i++) {
        const KvBitmap *frame = &bitmap->frames[i];
        PutU32(&out, (uint32_t)frame->width, &ok);
        PutU32(&out, (uint32_t)frame->height, &ok);
        PutU32(&out, (uint32_t)frame->frame, &ok);
        KVI_ReportPrint("Writing frame num %d - %d", i, frame->frame);
        PutF32(&out, frame->fps, &ok);
        PutF32(&out, frame->hw.u0, &ok);
        PutF32(&out, frame->hw.v0, &ok);
        PutF32(&out, frame->hw.u1, &ok);
        PutF32(&out, frame->hw.v1, &ok);
    }
    // Four bytes are the three letters and the literal's terminator, which fill the encoding field
    // the reader takes.
    PutBytes(&out, "PNG", 4, &ok);

    // The atlas image goes through memory, so its byte count is known before it is written.
    char *png = nullptr;
    size_t png_size = 0;
    // open_memstream brings png and png_size up to date when the stream is flushed or closed, so
    // both are read only after fclose. The buffer belongs to this method even when encoding fails,
    // and free takes the null left when the stream never opened.
    FILE *memory = open_memstream(&png, &png_size);
    bool encoded = memory && ImageLoaderImpPortable::WritePNG(atlas, memory);
    if (memory && fclose(memory) != 0)
        encoded = false;
    // The reader takes the byte count as a signed 32-bit number, and PutBytes takes an int; a
    // larger image would turn negative in both.
    if (!encoded || png_size > (size_t)INT32_MAX)
        ok = false;
    PutU32(&out, (uint32_t)png_size, &ok);
    if (ok)
        PutBytes(&out, png, (int)png_size, &ok);
    free(png);

    // When a step failed, the test stops at ok and nothing is written, so a sequence file already
    // there stays as it was.
    if (!ok || !KV_WriteFileAtomically(native_path, out.Data(), (size_t)out.Length())) {
        KVI_ReportPopup(KV_LOG_WARNING, "Unable to save bitmap sequence '%s' to file '%s'",
                        NameOf(bitmap), path);
        return false;
    }
    return true;
}

bool KVI_LoadBitmapFrames(KvBitmap *bitmap, const char *pattern) {
    if (!bitmap || !pattern)
        return false;
    // The pattern is split at its "*" rather than turned into a format, so a "%" in a file name
    // stays a character.
    const char *star = strchr(pattern, '*');
    // The first "*" marks the number's place; any further one stays in the file name as a plain
    // character.
    if (!star) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "KVI_LoadBitmapFrames: pattern '%s' has no '*' for the frame number.",
                      pattern);
        return false;
    }
    char name[kFrameNameSize];

    // Stays -1 until a file is found. Up to then missing numbers are not counted, so a sequence
    // may start at any number the loop reaches.
    int first = -1;
    int count = 0;
    int allowed_gap = kFrameGap;
    int missing = 0;
    // Every frame file's header is read before any frame is decoded: what the frames take
    // together is known, and bounded, before the first pixel is allocated.
    FramesSize size;
    for (int j = 0; j <= KV_SEQUENCE_MAX_FRAME_NUMBER; j++) {
        if (image_codec::DecodeGivesUp("KVI_LoadBitmapFrames", bitmap))
            return false;
        bool exists = FrameFileName(pattern, star, j, name) && FileOpens(name);
        // With files 0 and 1 only, numbers 2 to 6 are the five misses allowed and the sixth, 7,
        // ends the scan. If 7 exists, it resets the misses and raises the allowance to 100, so the
        // scan then runs to 108 before it stops, unless it meets another file.
        if (exists) {
            if (first < 0)
                first = j;
            else if (missing > 0)
                allowed_gap = kFrameGapAfterHole;
            count++;
            missing = 0;
            size.Add(name);
        } else if (first >= 0 && ++missing > allowed_gap) {
            break;
        }
    }
    if (!size.Admitted(pattern, count))
        return false;

    // The old frames go only once the new ones have been admitted, so a load that is refused or
    // given up during the scan leaves the bitmap's frames alone. The texture is released while the
    // frames and atlas it belongs to still exist.
    if (bitmap->frames) {
        KVI_ReleaseBitmapHardwareData(bitmap);
        KVI_FreeBitmapPixels(bitmap);
        KVI_FreeBitmapFrames(bitmap);
    }
    bitmap->frames = count > 0 ? (KvBitmap *)calloc((size_t)count, sizeof(KvBitmap)) : nullptr;
    if (count > 0 && !bitmap->frames) {
        KVI_ReportLog(KV_LOG_ERROR, "KVI_LoadBitmapFrames: out of memory for %d frames of '%s'.",
                      count, pattern);
        count = 0;
    }
    bitmap->frame_count = count;

    int filled = 0;
    // j is the number in the file name and filled the slot: files 0, 1 and 7 land in slots 0, 1
    // and 2 with frame set to 0, 1 and 7. A file that does not decode leaves its slot to the next
    // one, so slots at the end may stay empty, without pixels.
    for (int j = first; count > 0 && j <= KV_SEQUENCE_MAX_FRAME_NUMBER && filled < count; j++) {
        // A sequence may be hundreds of files: a load that should give up reads no further one.
        if (image_codec::DecodeGivesUp("KVI_LoadBitmapFrames", bitmap)) {
            // Narrowed to the frames decoded so far before the two frees go over them.
            bitmap->frame_count = filled;
            KVI_FreeBitmapPixels(bitmap);
            KVI_FreeBitmapFrames(bitmap);
            return false;
        }
        if (!FrameFileName(pattern, star, j, name))
            continue;
        KvBitmap *frame = &bitmap->frames[filled];
        if (!ImageLoader()->LoadImage(frame, name) || !frame->pixels)
            continue;
        // Each frame needs a copy of its own, since the name buffer is written over for the next
        // number.
        frame->name = KV_StrDup(name);
        frame->frame = j;
        frame->fps = 30.0f;
        frame->pack_mode = bitmap->pack_mode;
        frame->load_state = KV_BITMAP_LOADED;
        filled++;
    }
    if (count == 0)
        KVI_ReportPopup(KV_LOG_WARNING, "Bitmap files '%s' not found.", pattern);
    KV_SetBitmapFrame(bitmap, 0);
    return true;
}

void KVI_RemoveDuplicateFrames(KvBitmap *bitmap) {
    if (!bitmap || !bitmap->frames || bitmap->frame_count <= 0)
        return;
    KVI_ReportPrint("Optimizing sequence '%s'...", NameOf(bitmap));
    KvBitmap *frames = bitmap->frames;
    // Each frame is compared with the ones before it, starting at 0, and linked to the first that
    // matches. Links therefore point to lower indexes, which ChainEnd needs in order to end, and
    // frame 0 is never a duplicate. Ten frames take at most 45 comparisons. Frames without pixels,
    // whose files did not decode, are passed over.
    for (int i = bitmap->frame_count - 1; i >= 1; i--) {
        if (!frames[i].pixels)
            continue;
        for (int j = 0; j < i; j++) {
            if (!frames[j].pixels)
                continue;
            if (!BitmapPixelsMatch(&frames[i], &frames[j], KV_SEQUENCE_MATCH_TOLERANCE))
                continue;
            KVI_ReportPrint("Frames #%.4d and #%.4d match.", i, j);
            frames[i].same_as = &frames[j];
            duplicate_bytes_saved += (int64_t)frames[i].width * 4 * frames[i].height;
            break;
        }
    }
    // Only now, when every comparison has been made with each frame's own pixels: a duplicate
    // shows its original's pixels and owns none (the frees of bitmap.cpp skip duplicates).
    for (int i = 0; i < bitmap->frame_count; i++) {
        if (!frames[i].same_as)
            continue;
        free(frames[i].pixels);
        frames[i].pixels = nullptr;
    }
    // Matching within a tolerance does not carry over: frame 5 may match 3 and 3 match 1 while 5
    // does not match 1. Frame 5 then points to 3, whose pixels were just freed, so the chain is
    // followed to 1 and all three show its pixels.
    for (int i = 0; i < bitmap->frame_count; i++)
        if (frames[i].same_as)
            frames[i].pixels = ChainEnd(&frames[i])->pixels;
    // The current frame may be one whose pixels were just freed and replaced, so it is selected
    // again.
    KV_SetBitmapFrame(bitmap, bitmap->frame);

    int64_t saved = duplicate_bytes_saved.load();
    if (saved != 0)
        KVI_ReportPrint("Saved %.2fMB by removing similar frames from sequence %s.",
                        (double)saved / 1024.0 / 1024.0, NameOf(bitmap));
}

bool BitmapPixelsMatch(const KvBitmap *a, const KvBitmap *b, float tolerance) {
    if (!a || !b || !a->pixels || !b->pixels) {
        KVI_ReportLog(KV_LOG_WARNING, "BitmapPixelsMatch got bad parameters.");
        return false;
    }
    if (a->width != b->width || a->height != b->height || a->image_width != b->image_width ||
        a->image_height != b->image_height)
        return false;
    // The greatest difference a channel can have is 255 / 255.5, about 0.998, so at 1 or more no
    // pixel could fail and the scan is spared. The sizes must still be equal.
    if (tolerance >= 1.0f)
        return true;
    static const int kChannelOrder[4] = {2, 1, 0, 3};
    size_t pixels = (size_t)a->image_width * (size_t)a->image_height;
    double sum = 0.0;
    for (size_t p = 0; p < pixels; p++) {
        const uint8_t *pa = a->pixels + p * 4;
        const uint8_t *pb = b->pixels + p * 4;
        for (int channel : kChannelOrder) {
            // The tolerance holds for each channel of each pixel, not for an average: one channel
            // too far off keeps the frames apart. With a tolerance of 0.01 a difference of 2
            // passes (0.0078) and one of 3 fails (0.0117).
            double d = std::fabs((double)pa[channel] - (double)pb[channel]) / 255.5;
            if (d > (double)tolerance)
                return false;
            sum += d;
        }
    }
    if (sum > 0.0)
        KVI_ReportLog(KV_LOG_INFO, "Total difference is %d units", (int)(255.0 * sum));
    return true;
}

OwnedString KVI_GetSequenceNativePath(const KvBitmap *bitmap) {
    if (!bitmap || !bitmap->name)
        return OwnedString();
    // Goes through the same search as the loader's save, so for a sequence file's name both arrive
    // at the same place.
    return NativePathFor(SequenceFileName(bitmap));
}

// ---------------------------------------------------------------------------
// RLE pixel stream
// ---------------------------------------------------------------------------

bool KVI_WriteBitmapRLE(const KvBitmap *bitmap, FILE *file) {
    if (!bitmap || !file || !bitmap->pixels || bitmap->image_width < 0 || bitmap->image_height < 0)
        return false;
    // The stream starts with width and height, low byte first, as the decoder's I32 reads them. A
    // write that fails later returns false with part of the stream already in the file.
    uint8_t size[8];
    for (int i = 0; i < 4; i++) {
        size[i] = (uint8_t)((uint32_t)bitmap->image_width >> (8 * i));
        size[4 + i] = (uint8_t)((uint32_t)bitmap->image_height >> (8 * i));
    }
    if (fwrite(size, 1, 8, file) != 8)
        return false;
    // Streams are B, G, R, A whatever order the pixels are kept in.
    const bool bgra = KVI_ImageLoaderUsesBGRAPixels();
    const size_t total = (size_t)bitmap->image_width * (size_t)bitmap->image_height;
    const uint8_t *pixels = bitmap->pixels;
    for (size_t p = 0; p < total;) {
        const uint8_t *pixel = pixels + p * 4;
        size_t run = 1;
        // The picture is one line of pixels here, so a run may go on over the end of a row. The
        // bound is tested before memcmp, which would otherwise read past the last pixel. 300 equal
        // pixels become runs of 255 and 45, 10 bytes in all.
        while (run < kRleMaxRun && p + run < total && memcmp(pixels + (p + run) * 4, pixel, 4) == 0)
            run++;
        uint8_t record[kRleRunBytes] = {(uint8_t)run, bgra ? pixel[0] : pixel[2], pixel[1],
                                        bgra ? pixel[2] : pixel[0], pixel[3]};
        if (fwrite(record, 1, kRleRunBytes, file) != kRleRunBytes)
            return false;
        p += run;
    }
    return true;
}

bool KVI_DecodeBitmapRLE(KvBitmap *bitmap, const uint8_t *data, size_t size, size_t *used) {
    if (used)
        *used = 0;
    if (!bitmap || !data)
        return false;
    ByteReader in(data, size);
    int32_t width = in.I32();
    int32_t height = in.I32();
    if (!in.Ok()) {
        KVI_ReportLog(KV_LOG_WARNING, "KVI_ReadBitmapRLE: '%s' ends before its size.",
                      NameOf(bitmap));
        return false;
    }
    // Comes before any arithmetic on the sides, since a negative one cast to size_t would become
    // enormous.
    if (!KV_ImageSizeFits(width, height, INT32_MAX)) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "KVI_ReadBitmapRLE: '%s' has a bad size %dx%d (sides from 1, at most %lld "
                      "bytes of pixels).",
                      NameOf(bitmap), width, height, (long long)KV_MAX_IMAGE_BYTES);
        KVI_ReportOversizedPicture(NameOf(bitmap), width, height, 1);
        return false;
    }
    // Every run covers at most 255 pixels, so the rows must find their runs in what is left.
    const size_t total = (size_t)width * (size_t)height;
    // Rounds the number of runs up: 100x10 is 1000 pixels, (1000 + 254) / 255 gives 4 runs, so at
    // least 20 bytes must follow. A few bytes that name a huge picture are turned away here,
    // before anything is taken or allocated for it.
    const size_t least = (total + kRleMaxRun - 1) / kRleMaxRun * kRleRunBytes;
    if (least > in.Remaining()) {
        KVI_ReportLog(
            KV_LOG_WARNING,
            "KVI_ReadBitmapRLE: '%s' is %dx%d, which takes at least %zu bytes; %zu are left.",
            NameOf(bitmap), width, height, least, in.Remaining());
        return false;
    }
    // Taken after the cheap checks and before malloc. The failures below do not give the bytes
    // back themselves: the load's account returns what was not kept when it ends.
    if (!KVI_TakePictureBytes((int64_t)total * 4))
        return false;
    uint8_t *pixels = (uint8_t *)malloc(total * 4);
    if (!pixels) {
        KVI_ReportLog(KV_LOG_ERROR, "KVI_ReadBitmapRLE: out of memory for %dx%d pixels.", width,
                      height);
        return false;
    }
    const bool bgra = KVI_ImageLoaderUsesBGRAPixels();
    // How many pixels are filled between two questions whether the load should give up: a number
    // of whole rows. A run may jump over the mark, hence the >= in the loop, and next_look starts
    // at 0 so that the first question comes before the first run.
    const size_t pixels_per_look = (size_t)image_codec::RowsPerLook((uint32_t)width) * width;
    for (size_t filled = 0, next_look = 0; filled < total;) {
        if (filled >= next_look) {
            next_look = filled + pixels_per_look;
            if (image_codec::DecodeGivesUp("KVI_ReadBitmapRLE", bitmap)) {
                free(pixels);
                return false;
            }
        }
        uint8_t record[kRleRunBytes];
        if (!in.Bytes(record, kRleRunBytes)) {
            KVI_ReportLog(KV_LOG_WARNING, "KVI_ReadBitmapRLE: '%s' ends at pixel %zu of %zu.",
                          NameOf(bitmap), filled, total);
            free(pixels);
            return false;
        }
        // A run of nothing would never fill the image.
        if (record[0] == 0) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVI_ReadBitmapRLE: '%s' has a run of 0 pixels at pixel %zu.",
                          NameOf(bitmap), filled);
            free(pixels);
            return false;
        }
        const uint8_t pixel[4] = {bgra ? record[1] : record[3], record[2],
                                  bgra ? record[3] : record[1], record[4]};
        // The last run may be longer than the room left and is cut to it: with 900 of 1000 pixels
        // filled, a run of 255 writes 100. Without this the copy would pass the end of the buffer.
        size_t run = record[0];
        if (run > total - filled)
            run = total - filled;
        for (size_t k = 0; k < run; k++)
            memcpy(pixels + (filled + k) * 4, pixel, 4);
        filled += run;
    }
    // The bitmap is touched only now that the whole stream has decoded, so a failure leaves its
    // old pixels and size in place.
    free(bitmap->pixels);
    bitmap->pixels = pixels;
    bitmap->width = bitmap->image_width = width;
    bitmap->height = bitmap->image_height = height;
    bitmap->flags |= KV_BITMAP_HAS_ALPHA | KV_BITMAP_RELOADABLE;
    if (used)
        *used = in.Position();
    return true;
}

bool KVI_ReadBitmapRLE(KvBitmap *bitmap, KvFileHandle *handle) {
    if (!bitmap || !handle || !kv || !kv->TellFile || !kv->ReadFile)
        return false;
    int position = kv->TellFile(handle);
    if (position < 0 || (uint32_t)position > handle->size)
        return false;
    // How long the stream is shows only while decoding, so the whole rest of the file is read. The
    // position was checked against the file's size just before, or this subtraction could wrap.
    size_t left = handle->size - (uint32_t)position;
    if (left > kMaxSequenceFileBytes)
        return false;
    uint8_t *data = (uint8_t *)malloc(left ? left : 1);
    if (!data)
        return false;
    int read = left ? kv->ReadFile(data, (int)left, handle) : 0;
    // Counts what the decoder consumed: a stream of 3 runs takes 8 + 15 = 23 bytes, so a handle
    // that stood at 100 is set to 123. A short read is passed on with the bytes that came, and the
    // decoder judges whether they are enough.
    size_t used = 0;
    bool ok = read >= 0 && KVI_DecodeBitmapRLE(bitmap, data, (size_t)read, &used);
    free(data);
    // The handle ends right after the stream, as if it had been read run by run.
    if (ok && kv->SeekFile)
        kv->SeekFile(handle, position + (int)used, 0);
    return ok;
}

// ---------------------------------------------------------------------------
// Web bitmaps
// ---------------------------------------------------------------------------

bool KVI_HasImageExtension(const char *path) {
    if (!path)
        return false;
    // Looks at what follows the last dot, and all of it must be a known kind in either case:
    // "a.PNG" passes, while "a.png?x=1" and "v1.2/pic" do not.
    const char *dot = strrchr(path, '.');
    if (!dot)
        return false;
    for (const char *kind : kImageKinds)
        if (strcasecmp(dot + 1, kind) == 0)
            return true;
    return false;
}

const char *KVI_GetImageKindExtension(int kind) {
    return kind >= 0 && kind < KV_IMAGE_KIND_COUNT ? kImageKinds[kind] : "";
}

OwnedString KVI_FindCachedDownload(const char *cache_name) {
    if (!cache_name)
        return OwnedString("");
    // A download whose address names no image kind was saved with an extension taken from the
    // reply, which cannot be known before asking. So each kind is tried, and the first file with
    // any bytes in it wins.
    for (int kind = 0; kind < KV_IMAGE_KIND_COUNT; kind++) {
        OwnedString candidate =
            OwnedString::Format("%s.%s", cache_name, KVI_GetImageKindExtension(kind));
        if (CachedFileSize(candidate.Get()) > 0)
            return candidate;
    }
    return OwnedString("");
}

bool KVI_GetBitmapCacheName(const char *url, char *out, int out_size) {
    if (!KVFS_GetCacheNameForUrl(url, out, out_size))
        return false;
    if (KVI_HasImageExtension(out))
        return true;
    OwnedString cached = KVI_FindCachedDownload(out);
    // Nothing cached is no failure: the name goes out without an extension, and KVI_LoadBitmapHTTP
    // adds one when the reply tells the type.
    if (cached.IsEmpty())
        return true;
    // The terminator needs a place too: "abc.jpg" has length 7 and takes 8 bytes. On this false,
    // out still holds the shorter name.
    if (cached.Length() >= out_size)
        return false;
    memcpy(out, cached.Get(), (size_t)cached.Length() + 1);
    return true;
}

bool KVI_LoadBitmapHTTP(KvBitmap *bitmap, const char *url) {
    if (!bitmap || !bitmap->name || !url)
        return false;
    // "*" stands for the frame number in patterns of frame files, so it cannot be part of a web
    // picture's name. From here on the failures set KV_BITMAP_LOADED as well; the return value
    // alone tells whether there is a picture.
    if (strchr(bitmap->name, '*')) {
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "Asterisk character ('*') isn't allowed in http:// url file names such as '%s'\n",
            bitmap->name);
        bitmap->load_state = KV_BITMAP_LOADED;
        return false;
    }
    kv->CreateDirectory("cache://");
    char cache_name[kCacheNameSize];
    if (!KVI_GetBitmapCacheName(url, cache_name, (int)sizeof(cache_name))) {
        KVI_ReportLog(KV_LOG_WARNING, "KVI_LoadBitmapHTTP: '%s' is too long for a cache name.",
                      url);
        bitmap->load_state = KV_BITMAP_LOADED;
        return false;
    }

    // A cached file with any bytes is used as it is, without asking the server whether it has
    // changed.
    if (CachedFileSize(cache_name) <= 0) {
        KvBuffer header = {nullptr, 0, 0};
        KvBuffer body = {nullptr, 0, 0};
        int result = KVI_HttpRequest(KV_HTTP_GET, url, "application/octet-stream", nullptr, 0,
                                     &header, &body, KVI_GetDownloadCancelWord());
        if (result != KV_HTTP_STATUS_OK || body.length < body.expected_length) {
            // On a refused request the body buffer holds the reply header, not image bytes.
            KvHttpReplyInfo info;
            KVI_ParseHttpHeader(header.data, header.length, &info);
            bool answered = result == KV_HTTP_STATUS_OK;
            int32_t announced = answered ? body.expected_length
                                         : (info.content_length > 0 ? info.content_length : 0);
            int32_t received = answered ? body.length : 0;
            // Multiplied in 64 bits, since 30 million bytes times 100 would not fit in 32. 50000
            // of 200000 bytes give 25, and an unknown total gives 0 instead of a division by zero.
            int percent = announced > 0 ? (int)((int64_t)received * 100 / announced) : 0;
            KVI_ReportLog(KV_LOG_WARNING,
                          "Download not complete (%d%% of %.1fKB done, ret %d). Not saving.\n",
                          percent, (double)announced / 1024.0,
                          info.status > 0 ? info.status : result);
            KV_FreeBuffer(&header);
            KV_FreeBuffer(&body);
            bitmap->load_state = KV_BITMAP_LOADED;
            return false;
        }
        // The extension is what lets KVI_FindCachedDownload find the file in a later run. With an
        // unknown or missing type the file is saved under the bare name, which
        // KVI_GetBitmapCacheName also returns when no file with an extension exists.
        if (!KVI_HasImageExtension(cache_name)) {
            const char *header_text = header.data ? header.data : "";
            OwnedString type = ContentType(header_text);
            const char *extension = nullptr;
            if (type.IsNull())
                KVI_ReportPopup(KV_LOG_WARNING,
                                "KVI_LoadBitmapHTTP: No Content-Type defined in header: '%s'",
                                header_text);
            else if (KV_StrStartsWith(type.Get(), "image/jpeg"))
                extension = ".jpg";
            else if (KV_StrStartsWith(type.Get(), "image/png"))
                extension = ".png";
            else
                KVI_ReportPopup(KV_LOG_WARNING,
                                "KVI_LoadBitmapHTTP: Unknown image type. Header: '%s'",
                                header_text);
            size_t length = strlen(cache_name);
            // Strictly less leaves a byte for the terminator, which the copy's + 1 includes. If
            // the extension does not fit, the name stays as it was.
            if (extension && length + strlen(extension) < sizeof(cache_name))
                memcpy(cache_name + length, extension, strlen(extension) + 1);
        }
        KVI_ReportPrint("Done downloading %d bytes for '%s'\n", body.length, url);
        // Written beside the cache file and renamed into place, so a failed write never leaves a
        // cut-off image that later runs would take for the whole download.
        char native[KVFS_MAX_PATH + 1];
        bool saved = KVFS_MakeNativePath(cache_name, native, (int)sizeof(native)) &&
                     KV_WriteFileAtomically(native, body.data, (size_t)body.length);
        if (!saved)
            KVI_ReportPrint("Unable to open '%s'\n", cache_name);
        KV_FreeBuffer(&header);
        KV_FreeBuffer(&body);
    }

    // A fresh download is decoded from the cache file too, as its bytes in memory have been freed
    // by now; one that could not be saved has nothing to show here.
    bool loaded = ImageLoader()->LoadImage(bitmap, cache_name);
    if (loaded) {
        // Records the file really decoded, with the extension found or added above, in place of
        // the earlier one.
        KV_Free(bitmap->source_file);
        bitmap->source_file = KV_StrDup(cache_name);
    }
    bitmap->load_state = KV_BITMAP_LOADED;
    return loaded;
}
