#include "managers/held-resources.h"

#include <cstring>

#include "bitmap.h"
#include "file-system.h"
#include "font.h"
#include "sound-record.h"

HeldResources g_HeldResources;

namespace {

// The engine's name for a null name, so that a null and "!NONE" are one entry.
const char *NameOf(const char *name) { return name != nullptr ? name : "!NONE"; }

} // namespace

// The core's tables are fixed, so a record stays readable after its core ended; a free record
// has no name.
const char *HeldResources::RecordName(Kind kind, const void *resource) {
    const char *name = nullptr;
    switch (kind) {
    case Kind::BITMAP: name = static_cast<const KvBitmap *>(resource)->name; break;
    case Kind::SOUND: name = static_cast<const KvSound *>(resource)->name; break;
    case Kind::FONT: name = static_cast<const KvFont *>(resource)->name; break;
    }
    return name != nullptr ? name : "";
}

bool HeldResources::IsCurrent(const Entry &entry) {
    return entry.record == RecordName(entry.kind, entry.resource);
}

void HeldResources::Release(Kind kind, void *resource) {
    switch (kind) {
    case Kind::BITMAP: kv->ReleaseBitmap(static_cast<KvBitmap *>(resource)); break;
    case Kind::SOUND: kv->ReleaseSound(static_cast<KvSound *>(resource)); break;
    case Kind::FONT: kv->ReleaseFont(static_cast<KvFont *>(resource)); break;
    }
}

void *HeldResources::FindLocked(Kind kind, const char *name) {
    for (size_t i = 0; i < entries_.size(); i++) {
        if (entries_[i].kind != kind || entries_[i].name != name)
            continue;
        if (IsCurrent(entries_[i]))
            return entries_[i].resource;
        // Not ours any more: the core that counted the reference is gone.
        entries_.erase(entries_.begin() + (long)i);
        return nullptr;
    }
    return nullptr;
}

void *HeldResources::Hold(Kind kind, const char *name) {
    name = NameOf(name);
    // A name longer than a path names no file: the engine would only keep a record of it.
    if (strlen(name) > (size_t)KVFS_MAX_PATH)
        return nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (void *held = FindLocked(kind, name))
            return held;
    }
    // Loaded outside the lock: a font read on the loading thread does not hold up the frame
    // thread's lookups.
    void *loaded = nullptr;
    switch (kind) {
    case Kind::BITMAP: loaded = kv->LoadBitmap(name, KV_CACHE_DEFAULT); break;
    case Kind::SOUND: loaded = kv->LoadSound(name); break;
    case Kind::FONT: loaded = kv->LoadFont(name); break;
    }
    if (loaded == nullptr)
        return nullptr;
    std::unique_lock<std::mutex> hold(lock_);
    if (void *held = FindLocked(kind, name)) {
        // Another thread took the name meanwhile: its reference is the one held.
        hold.unlock();
        Release(kind, loaded);
        return held;
    }
    // Another spelling of a held file's name gives the record already held: one reference is
    // kept, not one per spelling.
    for (const Entry &entry : entries_) {
        if (entry.kind == kind && entry.resource == loaded && IsCurrent(entry)) {
            hold.unlock();
            Release(kind, loaded);
            return loaded;
        }
    }
    entries_.push_back(Entry{kind, name, RecordName(kind, loaded), loaded});
    return loaded;
}

KvBitmap *HeldResources::Bitmap(const char *name) {
    return static_cast<KvBitmap *>(Hold(Kind::BITMAP, name));
}

KvSound *HeldResources::Sound(const char *name) {
    return static_cast<KvSound *>(Hold(Kind::SOUND, name));
}

KvFont *HeldResources::Font(const char *name) {
    return static_cast<KvFont *>(Hold(Kind::FONT, name));
}

void HeldResources::ReleaseAll() {
    std::vector<Entry> held;
    {
        std::lock_guard<std::mutex> hold(lock_);
        held.swap(entries_);
    }
    for (const Entry &entry : held)
        if (IsCurrent(entry))
            Release(entry.kind, entry.resource);
}

int HeldResources::Count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return (int)entries_.size();
}
