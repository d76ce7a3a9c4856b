#include "bitmap-budget.h"

#include <atomic>
#include <cstdio>

#include "bitmap.h"
#include "image-loader.h"
#include "report.h"
#include "work-watch.h"

namespace {

std::atomic<size_t> g_limit{KV_DEFAULT_SCRIPT_PICTURE_BYTES};
std::atomic<int64_t> g_held{0};
std::atomic<int64_t> g_peak{0};

thread_local PictureAccount *t_account = nullptr;

const int64_t kMiB = (int64_t)1 << 20;

void NotePeak(int64_t held) {
    int64_t peak = g_peak.load();
    while (held > peak && !g_peak.compare_exchange_weak(peak, held)) {
    }
}

// Adds bytes to what is held unless that would pass the limit; a negative change always goes.
bool Hold(int64_t bytes, bool may_refuse) {
    int64_t held = g_held.load();
    int64_t limit = (int64_t)g_limit.load();
    do {
        if (may_refuse && bytes > 0 && held + bytes > limit)
            return false;
    } while (!g_held.compare_exchange_weak(held, held + bytes));
    NotePeak(held + bytes);
    return true;
}

int64_t PixelBytesOf(const KvBitmap *bitmap) {
    return bitmap->pixels ? (int64_t)bitmap->image_width * bitmap->image_height * 4 : 0;
}

} // namespace

void KVI_SetScriptPictureLimit(size_t bytes) {
    g_limit = bytes > 0 ? bytes : KV_DEFAULT_SCRIPT_PICTURE_BYTES;
}

size_t KVI_GetScriptPictureLimit() { return g_limit.load(); }

size_t KVI_GetScriptPictureBytes() {
    int64_t held = g_held.load();
    return held > 0 ? (size_t)held : 0;
}

size_t KVI_GetScriptPicturePeak() { return (size_t)g_peak.load(); }

void KVI_ResetScriptPictures() {
    g_held = 0;
    g_peak = 0;
}

void KVI_MarkBitmapNamedByScript(KvBitmap *bitmap) {
    if (bitmap != nullptr && KVI_WorkIsForScript())
        __atomic_store_n(&bitmap->script_named, (uint8_t)1, __ATOMIC_RELAXED);
}

bool KVI_BitmapLoadCounts(const KvBitmap *bitmap) {
    if (bitmap == nullptr || bitmap->script_bytes > 0)
        return false;
    return __atomic_load_n(&bitmap->script_named, __ATOMIC_RELAXED) != 0 || KVI_WorkIsForScript();
}

void KVI_GiveBackScriptPicture(KvBitmap *bitmap) {
    if (bitmap == nullptr || bitmap->script_bytes == 0)
        return;
    Hold(-bitmap->script_bytes, false);
    bitmap->script_bytes = 0;
}

int64_t KVI_HeldPictureBytes(const KvBitmap *bitmap) {
    if (bitmap == nullptr)
        return 0;
    if (bitmap->frame_count <= 0 || bitmap->frames == nullptr)
        return PixelBytesOf(bitmap);
    if (bitmap->atlas != nullptr)
        return PixelBytesOf(bitmap->atlas);
    int64_t bytes = 0;
    for (int i = 0; i < bitmap->frame_count; i++)
        if (bitmap->frames[i].same_as == nullptr)
            bytes += PixelBytesOf(&bitmap->frames[i]);
    return bytes;
}

PictureAccount::PictureAccount(const char *file, bool counts)
    : file_(file != nullptr ? file : "(null)"), counts_(counts), outer_(t_account) {
    t_account = this;
}

PictureAccount::~PictureAccount() {
    if (taken_ != 0)
        Hold(-taken_, false);
    t_account = outer_;
}

void PictureAccount::KeepFor(KvBitmap *bitmap) {
    if (!counts_ || bitmap == nullptr)
        return;
    // What the picture holds once loaded (repeated frames dropped, frames packed into an atlas)
    // replaces what its headers said it would take.
    int64_t held = KVI_HeldPictureBytes(bitmap);
    Hold(held - taken_, false);
    taken_ = 0;
    bitmap->script_bytes = held;
}

bool PictureAccount::Take(int64_t bytes, bool whole) {
    if (!counts_ || whole_ || bytes <= 0)
        return true;
    if (!Hold(bytes, true)) {
        char why[640];
        snprintf(why, sizeof why,
                 "the picture '%s' (%lld bytes decoded) would take the pictures scripts hold past "
                 "%lld MiB",
                 file_, (long long)bytes, (long long)((int64_t)g_limit.load() / kMiB));
        KVI_ReportLog(KV_LOG_WARNING, "KVI_LoadBitmapFile: %s", why);
        KVI_WorkRefused(why);
        return false;
    }
    taken_ += bytes;
    whole_ = whole;
    return true;
}

bool KVI_TakePictureBytes(int64_t bytes, bool whole) {
    PictureAccount *account = t_account;
    return account == nullptr || account->Take(bytes, whole);
}

const char *KVI_PictureFileName(const char *name) {
    PictureAccount *account = t_account;
    if (account != nullptr)
        return account->file_;
    return name != nullptr ? name : "(null)";
}

void KVI_ReportOversizedPicture(const char *name, int64_t width, int64_t height, int frames) {
    char why[640];
    if (frames > 1)
        snprintf(why, sizeof why,
                 "the picture '%s' has %d frames of up to %lldx%lld; the game decodes at most %lld "
                 "MiB of a picture",
                 KVI_PictureFileName(name), frames, (long long)width, (long long)height,
                 (long long)(KV_MAX_IMAGE_BYTES / kMiB));
    else
        snprintf(why, sizeof why,
                 "the picture '%s' is %lldx%lld; the game decodes at most %lld MiB of a picture",
                 KVI_PictureFileName(name), (long long)width, (long long)height,
                 (long long)(KV_MAX_IMAGE_BYTES / kMiB));
    KVI_WorkRefused(why);
}
