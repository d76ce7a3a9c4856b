#include "managers/asset-manager.h"

#include "bitmap.h"

#include "managers/program-record.h"

namespace {

const char *const kPreloadMutexName = "AssetManager";
const char *const kLoadingThreadName = "AssetManager_LoadingThread";

// Guarded by the mutex "AssetManager": the bitmaps waiting for the loading thread, first in
// first out, and whether a loading thread has been started that has not yet found the queue
// empty.
DynArray<KvBitmap *> preload_queue;
bool loader_running = false;

// The quit byte of the program record is written by whichever thread asks the core to shut down.
bool QuitRequested() {
    return __atomic_load_n(&ProgramRecord()->parms.quit_requested, __ATOMIC_ACQUIRE);
}

void LoadingThread(void *) {
    kv->Print("Spawned Asset Manager loading thread.");
    KvMutex *mutex = kv->GetMutex(kPreloadMutexName);
    // On a quit request the thread ends at once and leaves the flag set, so the program, which
    // is shutting down, starts no other loader.
    while (!QuitRequested()) {
        kv->LockMutex(mutex);
        if (preload_queue.Count() == 0) {
            loader_running = false;
            kv->UnlockMutex(mutex);
            return;
        }
        KvBitmap *bitmap = preload_queue[0];
        preload_queue.Remove(0);
        kv->UnlockMutex(mutex);
        // Unlocked while it loads, so the frame thread can queue more meanwhile; the engine
        // hands the GPU part to its upload queue.
        kv->LoadBitmap(bitmap->name, KV_CACHE_HW_DATA);
    }
}

// The first entry equal to the resource is unlisted; true when its reference is to be given back
// (a null entry, left by a full engine table, has none).
template <typename T> bool Unlist(DynArray<T *> *list, T *resource) {
    int index = list->Find(resource);
    if (index < 0)
        return false;
    list->Remove(index);
    return resource != nullptr;
}

} // namespace

AssetManager::AssetManager() {}

AssetManager::~AssetManager() {}

KvBitmap *AssetManager::LoadBitmap(const char *name) {
    if (!name)
        return kv->GetBitmap("!NONE");
    KvBitmap *bitmap = kv->LoadBitmap(name, KV_CACHE_HW_DATA);
    bitmaps_.Add(bitmap);
    return bitmap;
}

KvSound *AssetManager::LoadSound(const char *name) {
    KvSound *sound = kv->LoadSound(name);
    sounds_.Add(sound);
    return sound;
}

KvFont *AssetManager::LoadFont(const char *name) {
    KvFont *font = kv->LoadFont(name);
    fonts_.Add(font);
    return font;
}

void AssetManager::ReleaseBitmap(KvBitmap *bitmap) {
    if (Unlist(&bitmaps_, bitmap))
        kv->ReleaseBitmap(bitmap);
}

void AssetManager::ReleaseSound(KvSound *sound) {
    if (Unlist(&sounds_, sound))
        kv->ReleaseSound(sound);
}

void AssetManager::ReleaseFont(KvFont *font) {
    if (Unlist(&fonts_, font))
        kv->ReleaseFont(font);
}

void AssetManager::ReleaseAll() {
    for (int i = 0; i < bitmaps_.Count(); i++)
        if (bitmaps_[i])
            kv->ReleaseBitmap(bitmaps_[i]);
    bitmaps_.Clear();
    for (int i = 0; i < sounds_.Count(); i++)
        if (sounds_[i])
            kv->ReleaseSound(sounds_[i]);
    sounds_.Clear();
}

KvBitmap *AssetManager::PreloadBitmap(const char *name) {
    KvMutex *mutex = kv->GetMutex(kPreloadMutexName);
    kv->LockMutex(mutex);
    // Mode 0 makes the record without loading anything or taking a reference.
    KvBitmap *bitmap = kv->LoadBitmap(name, KV_CACHE_NOTHING);
    if (!bitmap) {
        kv->UnlockMutex(mutex);
        return nullptr;
    }
    preload_queue.Add(bitmap);
    if (!loader_running) {
        loader_running = true;
        if (!kv->CreateThread(kLoadingThreadName, LoadingThread, nullptr, 0)) {
            // The queue stays as it is: the next preload tries to start a loader again.
            loader_running = false;
            kv->Log(KV_LOG_ERROR,
                    "AssetManager::PreloadBitmap could not start the thread '%s'; %d bitmaps "
                    "wait for the next preload.",
                    kLoadingThreadName, preload_queue.Count());
        }
    }
    kv->UnlockMutex(mutex);
    return bitmap;
}

bool AssetManager::IsPreloading() {
    KvMutex *mutex = kv->GetMutex(kPreloadMutexName);
    kv->LockMutex(mutex);
    bool running = loader_running;
    kv->UnlockMutex(mutex);
    return running;
}

void AssetManager::ResetPreloadQueue() {
    KvMutex *mutex = kv->GetMutex(kPreloadMutexName);
    kv->LockMutex(mutex);
    preload_queue.Clear();
    loader_running = false;
    kv->UnlockMutex(mutex);
}
