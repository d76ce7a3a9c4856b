#include "image-prefetch.h"

#include <pthread.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "file-system.h"
#include "image-loader.h"
#include "korva-string.h"
#include "work-watch.h"

namespace {

enum class EntryState { QUEUED, DECODING, READY, FAILED, TAKEN };

struct Entry {
    std::string file;
    EntryState state = EntryState::QUEUED;
    // The decoded image; only pixels, sizes and flags are used.
    KvBitmap image;
    // The pixel order the image was decoded in.
    bool bgra = false;
};

// Guards everything below; the decoding itself runs without it.
std::mutex lock;
std::condition_variable decoded;
std::vector<Entry> entries;
std::thread worker;
bool stopping = false;
int taken = 0;
// Callers waiting in KVI_TakePrefetchedImage: the entries stay where they are until they leave.
int waiters = 0;

bool IsImageFile(const std::string &name) {
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return false;
    const char *extension = name.c_str() + dot;
    return KV_StrEqualNoCase(extension, ".png") || KV_StrEqualNoCase(extension, ".jpg") ||
           KV_StrEqualNoCase(extension, ".tga");
}

std::vector<std::string> SplitList(const char *list) {
    std::vector<std::string> names;
    const char *at = list ? list : "";
    while (*at) {
        const char *end = strchr(at, ',');
        if (!end)
            end = at + strlen(at);
        const char *first = at;
        const char *last = end;
        while (first < last && (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r'))
            ++first;
        while (last > first &&
               (last[-1] == ' ' || last[-1] == '\t' || last[-1] == '\n' || last[-1] == '\r'))
            --last;
        std::string name(first, (size_t)(last - first));
        if (IsImageFile(name))
            names.push_back(name);
        at = *end ? end + 1 : end;
    }
    return names;
}

void FreeImage(Entry *entry) {
    free(entry->image.pixels);
    entry->image.pixels = nullptr;
}

// The next queued entry marked as being decoded, or null when there is none or the prefetch
// ends. Caller holds the lock.
Entry *NextToDecode() {
    if (stopping)
        return nullptr;
    for (Entry &entry : entries)
        if (entry.state == EntryState::QUEUED) {
            entry.state = EntryState::DECODING;
            return &entry;
        }
    return nullptr;
}

// The entries' vector is not resized while the thread runs, so the entry stays where it is.
void DecodeAll() {
    pthread_setname_np(pthread_self(), "ImagePrefetch");
    ImageLoaderImp *loader = CreateImageLoaderImpPortable();
    std::unique_lock<std::mutex> guard(lock);
    while (Entry *entry = NextToDecode()) {
        std::string file = entry->file;
        guard.unlock();
        KvBitmap image;
        memset(&image, 0, sizeof(image));
        bool bgra = KVI_ImageLoaderUsesBGRAPixels();
        // A missing file is the caller's to report, with its own words. Once the game is quitting
        // nothing more is decoded ahead, and a decode under way gives up.
        // Named for the decoders' messages while it decodes.
        image.name = &file[0];
        bool ok = !KVI_WorkShouldStop() && KVFS_FileExists(file.c_str()) &&
                  loader->LoadImage(&image, file.c_str()) && image.pixels;
        image.name = nullptr;
        guard.lock();
        entry->image = image;
        entry->bgra = bgra;
        entry->state = ok ? EntryState::READY : EntryState::FAILED;
        if (!ok)
            FreeImage(entry);
        decoded.notify_all();
    }
}

} // namespace

bool KVI_StartImagePrefetch(const char *list) {
    std::vector<std::string> names = SplitList(list);
    std::lock_guard<std::mutex> guard(lock);
    if (names.empty() || worker.joinable() || waiters > 0)
        return false;
    for (Entry &entry : entries)
        FreeImage(&entry);
    entries.clear();
    entries.resize(names.size());
    for (size_t i = 0; i < names.size(); i++) {
        memset(&entries[i].image, 0, sizeof(entries[i].image));
        entries[i].file = names[i];
    }
    stopping = false;
    taken = 0;
    worker = std::thread(DecodeAll);
    return true;
}

bool KVI_TakePrefetchedImage(KvBitmap *bitmap, const char *file_name) {
    if (!bitmap || !file_name)
        return false;
    std::unique_lock<std::mutex> guard(lock);
    Entry *found = nullptr;
    for (Entry &entry : entries)
        if (entry.file == file_name && entry.state != EntryState::TAKEN &&
            entry.state != EntryState::FAILED) {
            found = &entry;
            break;
        }
    if (!found)
        return false;
    if (found->state == EntryState::QUEUED) {
        // Decoding it here is as quick as waiting for the thread to reach it.
        found->state = EntryState::TAKEN;
        decoded.notify_all();
        return false;
    }
    ++waiters;
    decoded.wait(guard, [found] { return found->state != EntryState::DECODING; });
    --waiters;
    if (found->state != EntryState::READY)
        return false;
    found->state = EntryState::TAKEN;
    if (found->bgra != KVI_ImageLoaderUsesBGRAPixels()) {
        // Decoded before the renderer chose its pixel order.
        FreeImage(found);
        return false;
    }
    const KvBitmap &image = found->image;
    bitmap->pixels = image.pixels;
    bitmap->width = image.width;
    bitmap->height = image.height;
    bitmap->image_width = image.image_width;
    bitmap->image_height = image.image_height;
    bitmap->flags = (uint8_t)((bitmap->flags & ~KV_BITMAP_HAS_ALPHA) |
                              (image.flags & KV_BITMAP_HAS_ALPHA) | KV_BITMAP_RELOADABLE);
    found->image.pixels = nullptr;
    ++taken;
    return true;
}

void KVI_WaitForImagePrefetch() {
    std::unique_lock<std::mutex> guard(lock);
    ++waiters;
    decoded.wait(guard, [] {
        for (const Entry &entry : entries)
            if (entry.state == EntryState::QUEUED || entry.state == EntryState::DECODING)
                return stopping;
        return true;
    });
    --waiters;
}

void KVI_StopImagePrefetch() {
    {
        std::lock_guard<std::mutex> guard(lock);
        stopping = true;
        decoded.notify_all();
    }
    if (worker.joinable())
        worker.join();
    std::lock_guard<std::mutex> guard(lock);
    // The records stay for callers still waiting on them; a later start replaces them.
    for (Entry &entry : entries) {
        FreeImage(&entry);
        if (entry.state != EntryState::TAKEN)
            entry.state = EntryState::FAILED;
    }
}

int KVI_GetPrefetchedImagesTaken() {
    std::lock_guard<std::mutex> guard(lock);
    return taken;
}
