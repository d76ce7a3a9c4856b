/*
 * Keeps two running totals of decoded picture bytes, one for pictures loaded for scripts and one
 * for the whole game, and refuses a request that would pass either limit. While a PictureAccount
 * lives it is its thread's current account, and KVI_TakePictureBytes reserves bytes through it.
 * KeepFor then swaps the reservation for what the bitmap really holds and notes that amount in the
 * bitmap, from where KVI_GiveBackPicture later subtracts it. An account that ends without KeepFor
 * returns its reservation. The totals are atomic and shared by all threads; the current account is
 * per thread.
 */
#include "bitmap-budget.h"

#include <atomic>
#include <cstdio>

#include "bitmap.h"
#include "image-loader.h"
#include "report.h"
#include "work-watch.h"

namespace {

// One total of decoded pictures: what it may hold, what it holds, the most it has held.
struct PictureTotal {
    std::atomic<size_t> limit;
    // What SetLimit goes back to when it is given 0.
    size_t default_limit;
    // Whose pictures, for a refusal: "the pictures scripts hold past 128 MiB".
    const char *whose;
    // Signed, because pictures given back after a Reset can take it below zero.
    std::atomic<int64_t> held{0};
    std::atomic<int64_t> peak{0};

    PictureTotal(size_t bytes, const char *pictures)
        : limit(bytes), default_limit(bytes), whose(pictures) {}

    // Adds bytes to what is held unless that would pass the limit; a negative change always goes.
    bool Hold(int64_t bytes, bool may_refuse) {
        // A failed exchange reloads now, so the limit is tested again with the fresh total. With a
        // limit of 100 and 90 held, two threads adding 10 at once cannot both pass: the loser sees
        // 100 and is refused.
        int64_t now = held.load();
        int64_t most = (int64_t)limit.load();
        do {
            if (may_refuse && bytes > 0 && now + bytes > most)
                return false;
        } while (!held.compare_exchange_weak(now, now + bytes));
        // After the exchange now is still the total before this change, so now + bytes is the new
        // one. The peak is only ever raised here, even if another thread is raising it too.
        int64_t seen = peak.load();
        while (now + bytes > seen && !peak.compare_exchange_weak(seen, now + bytes)) {
        }
        return true;
    }
    // A lower limit drops nothing already held; it only makes later requests fail.
    void SetLimit(size_t bytes) { limit = bytes > 0 ? bytes : default_limit; }
    size_t Held() const {
        int64_t now = held.load();
        return now > 0 ? (size_t)now : 0;
    }
    // The amounts noted in bitmaps stay as they are and are still subtracted when those are given
    // back.
    void Reset() {
        held = 0;
        peak = 0;
    }
};

PictureTotal g_scripts(KV_DEFAULT_SCRIPT_PICTURE_BYTES, "the pictures scripts hold");
PictureTotal g_all(KV_DEFAULT_PICTURE_BYTES, "the decoded pictures the game holds");

// The innermost account of this thread; outer_ links to the one it interrupted.
thread_local PictureAccount *t_account = nullptr;

const int64_t kMiB = (int64_t)1 << 20;

// Widened before multiplying, so large sizes do not overflow int.
int64_t PixelBytesOf(const KvBitmap *bitmap) {
    return bitmap->pixels ? (int64_t)bitmap->image_width * bitmap->image_height * 4 : 0;
}

} // namespace

void KVI_SetScriptPictureLimit(size_t bytes) { g_scripts.SetLimit(bytes); }
size_t KVI_GetScriptPictureLimit() { return g_scripts.limit.load(); }
size_t KVI_GetScriptPictureBytes() { return g_scripts.Held(); }
size_t KVI_GetScriptPicturePeak() { return (size_t)g_scripts.peak.load(); }

void KVI_SetPictureLimit(size_t bytes) { g_all.SetLimit(bytes); }
size_t KVI_GetPictureLimit() { return g_all.limit.load(); }
size_t KVI_GetPictureBytes() { return g_all.Held(); }
size_t KVI_GetPicturePeak() { return (size_t)g_all.peak.load(); }

void KVI_ResetPictureTotals() {
    g_scripts.Reset();
    g_all.Reset();
}

void KVI_MarkBitmapNamedByScript(KvBitmap *bitmap) {
    if (bitmap != nullptr && KVI_WorkIsForScript())
        __atomic_store_n(&bitmap->script_named, (uint8_t)1, __ATOMIC_RELAXED);
}

// A bitmap already in the script total is not counted there a second time.
bool KVI_BitmapLoadCounts(const KvBitmap *bitmap) {
    if (bitmap == nullptr || bitmap->script_bytes > 0)
        return false;
    return __atomic_load_n(&bitmap->script_named, __ATOMIC_RELAXED) != 0 || KVI_WorkIsForScript();
}

// Clearing both amounts makes a second call harmless: it subtracts nothing.
void KVI_GiveBackPicture(KvBitmap *bitmap) {
    if (bitmap == nullptr)
        return;
    if (bitmap->script_bytes != 0)
        g_scripts.Hold(-bitmap->script_bytes, false);
    if (bitmap->picture_bytes != 0)
        g_all.Hold(-bitmap->picture_bytes, false);
    bitmap->script_bytes = 0;
    bitmap->picture_bytes = 0;
}

int64_t KVI_HeldPictureBytes(const KvBitmap *bitmap) {
    if (bitmap == nullptr)
        return 0;
    if (bitmap->frame_count <= 0 || bitmap->frames == nullptr)
        return PixelBytesOf(bitmap);
    // Packed frames are counted once, through their atlas. Otherwise a frame that repeats another
    // adds nothing: three 64x64 frames with one repeat hold 2 * 16384 = 32768 bytes.
    if (bitmap->atlas != nullptr)
        return PixelBytesOf(bitmap->atlas);
    int64_t bytes = 0;
    for (int i = 0; i < bitmap->frame_count; i++)
        if (bitmap->frames[i].same_as == nullptr)
            bytes += PixelBytesOf(&bitmap->frames[i]);
    return bytes;
}

// Which totals apply is settled here for the account's whole life. The file name is kept as a
// pointer, so its text must outlive the account.
PictureAccount::PictureAccount(const char *file, const KvBitmap *bitmap)
    : file_(file != nullptr ? file : "(null)"), for_scripts_(KVI_BitmapLoadCounts(bitmap)),
      counts_(bitmap == nullptr || bitmap->picture_bytes == 0), outer_(t_account) {
    t_account = this;
}

// Bytes are left in taken_ only if KeepFor has not settled them. Accounts on a thread must end in
// reverse order of creation, or the wrong one becomes current.
PictureAccount::~PictureAccount() {
    if (taken_ != 0) {
        if (for_scripts_)
            g_scripts.Hold(-taken_, false);
        if (counts_)
            g_all.Hold(-taken_, false);
    }
    t_account = outer_;
}

void PictureAccount::KeepFor(KvBitmap *bitmap) {
    if (bitmap == nullptr)
        return;
    // What the picture holds once loaded (repeated frames dropped, frames packed into an atlas)
    // replaces what its headers said it would take.
    int64_t held = KVI_HeldPictureBytes(bitmap);
    // Only the difference is booked: with 4 MiB reserved and 3 MiB held, the total drops by 1 MiB.
    // It may not be refused, as the picture is already in memory.
    if (for_scripts_) {
        g_scripts.Hold(held - taken_, false);
        bitmap->script_bytes = held;
    }
    if (counts_) {
        g_all.Hold(held - taken_, false);
        bitmap->picture_bytes = held;
    }
    // Keeps the destructor from giving back what now belongs to the bitmap.
    taken_ = 0;
}

bool PictureAccount::Refuse(int64_t bytes, const char *whose, size_t limit) {
    char why[640];
    snprintf(why, sizeof why, "the picture '%s' (%lld bytes decoded) would take %s past %lld MiB",
             file_, (long long)bytes, whose, (long long)((int64_t)limit / kMiB));
    KVI_ReportLog(KV_LOG_WARNING, "KVI_LoadBitmapFile: %s", why);
    KVI_WorkRefused(why);
    return false;
}

// Once a request marked whole is granted, later ones pass uncounted, since it already covers the
// entire picture.
bool PictureAccount::Take(int64_t bytes, bool whole) {
    if (whole_ || bytes <= 0)
        return true;
    if (for_scripts_ && !g_scripts.Hold(bytes, true))
        return Refuse(bytes, g_scripts.whose, g_scripts.limit.load());
    // Both totals must accept; when the second refuses, the first gets its bytes back so that
    // nothing stays reserved.
    if (counts_ && !g_all.Hold(bytes, true)) {
        if (for_scripts_)
            g_scripts.Hold(-bytes, false);
        return Refuse(bytes, g_all.whose, g_all.limit.load());
    }
    taken_ += bytes;
    whole_ = whole;
    return true;
}

// With no account on this thread the bytes are granted and not counted.
bool KVI_TakePictureBytes(int64_t bytes, bool whole) {
    PictureAccount *account = t_account;
    return account == nullptr || account->Take(bytes, whole);
}

// The current account's file name takes precedence over the name passed in.
const char *KVI_PictureFileName(const char *name) {
    PictureAccount *account = t_account;
    if (account != nullptr)
        return account->file_;
    return name != nullptr ? name : "(null)";
}

// Only passes the reason on; neither total changes.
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
