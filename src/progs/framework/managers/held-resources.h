// The pictures, sounds and fonts the program asks for by name wherever it needs them (a script's
// font, a screen's music, a picture drawn every frame) and keeps for the whole run. The first
// request for a name takes one engine reference; later requests answer the same resource and take
// none. The orderly shutdown gives every reference back and forgets the resources, so the core's
// exit check names only what some owner lost. A resource whose record no longer carries the name
// it was taken under (a core that ended without the orderly shutdown, and another started in the
// same process) is forgotten and taken afresh. Safe on any thread (screens load on the loading
// thread too).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "korva-interface.h"

class HeldResources {
  public:
    // Null when the engine has no resource for the name (it opens no file, a name longer than a
    // path among them, or the engine's table, or the scripts' share of it, refuses); nothing is
    // held then, and the next request asks the engine again. A null name stands for "!NONE", as in
    // the engine.
    KvBitmap *Bitmap(const char *name);
    KvSound *Sound(const char *name);
    KvFont *Font(const char *name);

    // Gives back the reference of every resource held, each once, and forgets them (one of a
    // core that has ended is only forgotten). Called in the orderly shutdown, after every user
    // of a held resource has stopped.
    void ReleaseAll();

    // How many resources are held.
    int Count() const;

  private:
    enum class Kind { BITMAP, SOUND, FONT };
    struct Entry {
        Kind kind;
        std::string name;   // as asked for
        std::string record; // the record's own name when it was taken
        void *resource;
    };

    static const char *RecordName(Kind kind, const void *resource);
    static bool IsCurrent(const Entry &entry);
    static void Release(Kind kind, void *resource);
    // Under lock_; forgets an entry that is not current.
    void *FindLocked(Kind kind, const char *name);
    void *Hold(Kind kind, const char *name);

    mutable std::mutex lock_;
    std::vector<Entry> entries_;
};

extern HeldResources g_HeldResources;
