// What decoded pictures may take. One picture takes at most KV_MAX_IMAGE_BYTES (image-loader.h),
// which every decoder checks against the header before it allocates anything. Two totals hold the
// pictures decoded by name, and one account of each load takes its bytes on both where they apply:
// all decoded pictures together, the game's and the scripts', take at most the pictures' limit,
// whoever loads them and from whatever name (a level, an actor or a wardrobe file a mod ships
// names pictures the game's own code decodes); and the pictures scripts make the game decode take
// together at most the scripts' picture limit. A picture counts toward the scripts' when it is
// decoded while the thread works on a script's behalf (work-watch.h: a binding, a UI file's
// components, an effect file's bitmaps), and also when a script named it earlier and it is decoded
// later wherever that happens (a UI file's component names its picture, and the screen's entry
// decodes it on the frame thread or a loader thread). Its bytes are taken on the totals from the
// header before any pixel is allocated: every frame's header for numbered frames, before the first
// frame is decoded. What counts is what is held: a bitmap keeps its share from its load until it
// is let go (hibernated or released), also while only its texture holds the picture. A load past
// either total is refused with a warning in the log that names the file and the total, as a
// failed load (the caller draws nothing); the script's call that asked for it ends with that
// reason (KVI_WorkRefused). Bitmaps made rather than decoded (created, render targets, a
// screenshot) are outside the totals.
// Threads: any thread. A load's account belongs to the thread that loads, which holds the
// bitmap's busy lock; the totals are shared by all threads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "korva-settings.h"

struct KvBitmap;

// The scripts' picture limit follows the scripts' memory limit (script_memory_limit_mb): this
// many times what one Lua state may hold, 128 MiB by default. The game's own scripts (its UI files
// and effect files) hold at most 3.8 MiB of pictures at once where the automatic player plays ten
// levels through the menus, the map and the end-of-level screens, and every picture they name
// comes to about 40 MiB held all together; a test with a small limit meets the total soon.
const int KV_SCRIPT_PICTURE_LIMITS = 2;
const size_t KV_DEFAULT_SCRIPT_PICTURE_BYTES =
    (size_t)KV_SCRIPT_PICTURE_LIMITS * ((size_t)KV_DEFAULT_SCRIPT_MEMORY_LIMIT_MB << 20);

// The pictures' limit, for everything decoded together: room for the game's own pictures and,
// beside it, the scripts' picture limit. The game's own code and scripts held at most 59.7 MiB of
// decoded pictures at once in its whole-program tests (the level editor, whose palette holds
// nearly every picture of the tree; every level played in one process 58.9 MiB), its automatic
// player's walks through the menus, the map and a level at most 11 MiB, and every picture file of
// its tree decodes to 64.7 MiB all together (158 files, the largest 3 MiB). The game's room is
// four times that peak and more; a mod's data files naming hundreds of large pictures stop at the
// total instead of at the machine's memory.
const size_t KV_GAME_PICTURE_BYTES = (size_t)256 << 20;
const size_t KV_DEFAULT_PICTURE_BYTES = KV_GAME_PICTURE_BYTES + KV_DEFAULT_SCRIPT_PICTURE_BYTES;

// 0 restores the default. The program sets it with the scripts' memory limit.
void KVI_SetScriptPictureLimit(size_t bytes);
size_t KVI_GetScriptPictureLimit();
// What the pictures of scripts hold now, and the most they have held since the last reset.
size_t KVI_GetScriptPictureBytes();
size_t KVI_GetScriptPicturePeak();
// The same for all decoded pictures together; 0 restores KV_DEFAULT_PICTURE_BYTES. The program
// sets it to KV_GAME_PICTURE_BYTES beside the scripts' picture limit.
void KVI_SetPictureLimit(size_t bytes);
size_t KVI_GetPictureLimit();
size_t KVI_GetPictureBytes();
size_t KVI_GetPicturePeak();
// Part of the bitmap table's reset: nothing is held any more, on either total.
void KVI_ResetPictureTotals();

// A script named the bitmap (it asked for it by name, whatever the cache mode): its later decodes
// count, whichever thread makes them.
void KVI_MarkBitmapNamedByScript(KvBitmap *bitmap);
// Whether a load of the bitmap now counts toward the scripts' pictures: a script named it or the
// thread works for a script, and the bitmap holds no share already.
bool KVI_BitmapLoadCounts(const KvBitmap *bitmap);
// The bitmap's picture is let go: its shares go back to the totals.
void KVI_GiveBackPicture(KvBitmap *bitmap);
// The decoded bytes the bitmap's picture holds: its pixels, its frames' own pixels or its atlas.
int64_t KVI_HeldPictureBytes(const KvBitmap *bitmap);

// The account of one bitmap's load, the calling thread's for as long as it lives. What the
// decoders take goes on it; a load that succeeds keeps what its picture holds as the bitmap's
// shares, and whatever was not kept goes back when the account ends.
class PictureAccount {
  public:
    // file: the file the load reads, named when it is refused; bitmap: the one loaded. The load
    // takes on the pictures' total unless the bitmap holds its share already (its texture still
    // holds the picture), and on the scripts' too when it counts as theirs (KVI_BitmapLoadCounts).
    PictureAccount(const char *file, const KvBitmap *bitmap);
    ~PictureAccount();
    PictureAccount(const PictureAccount &) = delete;
    PictureAccount &operator=(const PictureAccount &) = delete;

    // The loaded bitmap's share becomes what its picture holds.
    void KeepFor(KvBitmap *bitmap);

  private:
    friend bool KVI_TakePictureBytes(int64_t, bool);
    friend const char *KVI_PictureFileName(const char *);
    bool Take(int64_t bytes, bool whole);
    // Says in the log and to the script that the load would pass a total; false.
    bool Refuse(int64_t bytes, const char *whose, size_t limit);

    const char *file_;
    bool for_scripts_; // takes on the scripts' total
    bool counts_;      // takes on the pictures' total
    // Taken for the whole picture (numbered frames): its decodes take nothing more.
    bool whole_ = false;
    int64_t taken_ = 0;
    PictureAccount *outer_;
};

// For a decoder once a header gave a size within the bound, and for the loader of numbered frames
// with all its frames' bytes (whole): takes the bytes on the calling thread's account. True when
// no account counts; false, with the refusal logged and reported, past either total.
bool KVI_TakePictureBytes(int64_t bytes, bool whole = false);
// The file of the load the calling thread runs, else the name given: what a refusal names.
const char *KVI_PictureFileName(const char *name);
// A picture refused for its size (the caller has logged it): the script's call that asked for it
// ends with a reason that names the file and what it would take.
void KVI_ReportOversizedPicture(const char *name, int64_t width, int64_t height, int frames);
