#include "managers/held-resources.h"

HeldResources g_HeldResources;

namespace {

// The engine's name for a null name, so that a null and "!NONE" are one entry.
const char *NameOf(const char *name) { return name != nullptr ? name : "!NONE"; }

} // namespace

void *HeldResources::Find(Kind kind, const char *name) const {
    std::lock_guard<std::mutex> hold(lock_);
    for (const Entry &entry : entries_)
        if (entry.kind == kind && entry.name == name)
            return entry.resource;
    return nullptr;
}

void *HeldResources::Hold(Kind kind, const char *name) {
    name = NameOf(name);
    if (void *held = Find(kind, name))
        return held;
    // Loaded outside the lock: a font read on the loading thread does not stop the frame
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
    for (const Entry &entry : entries_) {
        if (entry.kind != kind || entry.name != name)
            continue;
        // Another thread took the name meanwhile: its reference is the one held.
        hold.unlock();
        switch (kind) {
        case Kind::BITMAP: kv->ReleaseBitmap(static_cast<KvBitmap *>(loaded)); break;
        case Kind::SOUND: kv->ReleaseSound(static_cast<KvSound *>(loaded)); break;
        case Kind::FONT: kv->ReleaseFont(static_cast<KvFont *>(loaded)); break;
        }
        return entry.resource;
    }
    entries_.push_back(Entry{kind, name, loaded});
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
    for (const Entry &entry : held) {
        switch (entry.kind) {
        case Kind::BITMAP: kv->ReleaseBitmap(static_cast<KvBitmap *>(entry.resource)); break;
        case Kind::SOUND: kv->ReleaseSound(static_cast<KvSound *>(entry.resource)); break;
        case Kind::FONT: kv->ReleaseFont(static_cast<KvFont *>(entry.resource)); break;
        }
    }
}

int HeldResources::Count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return (int)entries_.size();
}
