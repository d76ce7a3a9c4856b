// The pictures, sounds and fonts the program asks for by name wherever it needs them (a script's
// font, a screen's music, a picture drawn every frame) and keeps for the whole run. The first
// request for a name takes one engine reference; later requests answer the same resource and take
// none. The orderly shutdown gives every reference back and forgets the resources, so the core's
// exit check names only what some owner lost, and a core started again in the same process is
// not handed a resource of the one before. Safe on any thread (screens load on the loading
// thread too).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "korva-interface.h"

class HeldResources {
  public:
    // Null when the engine could not make the resource (its table is full); a null or empty
    // name is passed to the engine as it stands.
    KvBitmap *Bitmap(const char *name);
    KvSound *Sound(const char *name);
    KvFont *Font(const char *name);

    // Gives back the reference of every resource held, each once, and forgets them. Called in
    // the orderly shutdown, after every user of a held resource has stopped.
    void ReleaseAll();

    // How many resources are held.
    int Count() const;

  private:
    enum class Kind { BITMAP, SOUND, FONT };
    struct Entry {
        Kind kind;
        std::string name;
        void *resource;
    };

    void *Find(Kind kind, const char *name) const;
    void *Hold(Kind kind, const char *name);

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

extern HeldResources g_HeldResources;
