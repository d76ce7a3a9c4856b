// The account of the engine resources one owner loaded, so that the owner can give them all back
// at once; each owner (the head, the game implementation, the world map) holds one as a member.
// An owner's lists are used on the frame thread only and are not locked. The one preload queue
// beside them is shared by the frame thread and its loading thread under the mutex
// "AssetManager"; PreloadBitmap may be called from any thread.
#pragma once

#include "korva-interface.h"
#include "korva-types.h"

class AssetManager {
  public:
    AssetManager();
    // Frees the lists; releases nothing (the owner calls ReleaseAll when it unloads).
    ~AssetManager();
    // Two owners of one list would give the same references back twice.
    AssetManager(const AssetManager &) = delete;
    AssetManager &operator=(const AssetManager &) = delete;

    // One engine reference per call, listed once per call. A null name gives the empty bitmap
    // "!NONE", which is not listed. A null result (the engine's table is full) is listed too.
    KvBitmap *LoadBitmap(const char *name);
    KvSound *LoadSound(const char *name);
    KvFont *LoadFont(const char *name);

    // Gives back the reference of the first listed entry equal to it and unlists it; a resource
    // that is not listed is left alone. A null entry is unlisted without an engine call.
    void ReleaseBitmap(KvBitmap *bitmap);
    void ReleaseSound(KvSound *sound);
    void ReleaseFont(KvFont *font);
    // Every listed bitmap in list order, then every sound; the fonts stay listed and loaded.
    void ReleaseAll();

    // Records the bitmap without loading it and queues it for the loading thread
    // "AssetManager_LoadingThread", started when none runs; the bitmap is listed nowhere. Null
    // when the engine's table is full (nothing is queued then).
    static KvBitmap *PreloadBitmap(const char *name);
    // Whether a loading thread has been started and has not yet found the queue empty.
    static bool IsPreloading();
    // Empties the preload queue and forgets a loading thread that a quit request stopped, for a
    // core that is started again in the same process. No loading thread may be running.
    static void ResetPreloadQueue();

    // What it holds, in load order, one entry per load (null where the engine's table was full).
    const DynArray<KvBitmap *> &GetBitmaps() const { return bitmaps_; }
    const DynArray<KvSound *> &GetSounds() const { return sounds_; }
    const DynArray<KvFont *> &GetFonts() const { return fonts_; }

  private:
    DynArray<KvBitmap *> bitmaps_;
    DynArray<KvSound *> sounds_;
    DynArray<KvFont *> fonts_;
};
