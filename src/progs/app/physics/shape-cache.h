// The shape cache: every actor file read once and kept as one ActorShape for the whole run,
// looked up by file name; the list of actor files in the folder "actors" (for the editors); the
// ammunition catalogue "ammos.xml"; and the extra bitmap references that keep shape bitmaps
// loaded while one world replaces another. Frame thread only.
#pragma once

#include <cstdint>

#include "korva-string.h"
#include "korva-types.h"

class ActorShape;

class ShapeCache {
  public:
    ShapeCache();
    // Deletes the shapes; only tools and tests make caches of their own.
    ~ShapeCache();
    ShapeCache(const ShapeCache &) = delete;
    ShapeCache &operator=(const ShapeCache &) = delete;

    // The shape of that actor file (names compare exactly, letter case included), read on its
    // first request. A file that fails to load still leaves its default shape here, so it is not
    // read again. Null only for a null name.
    ActorShape *GetShape(const char *file_name);
    // The shape of the "actor" of that ammunition id in "ammos.xml"; null, with a warning, for
    // an id the catalogue lacks.
    ActorShape *GetAmmoShape(const char *ammo_id);
    // One bitmap reference on every ammunition shape, so their bitmaps stay loaded.
    void PreloadAmmoShapes();
    // The id of the catalogue's first ammunition, the default of worlds that name none; null
    // when the catalogue has none. Valid until the catalogue is unloaded.
    const char *GetFirstAmmoId() const;

    // The actor files ("*.xml") of the folder "actors", without its subfolders. Listed at start-up
    // and again by the editors (on enter, and after the object editor saved a file), so that a
    // file saved or added while the game runs is listed.
    void ListActorFiles();
    int32_t GetActorFileCount() const { return actor_files_.Count(); }
    // A copy of the listed name; an empty (null) string outside the list.
    OwnedString GetActorFileName(int32_t index) const;
    // Every listed shape, with one bitmap reference each.
    void PreloadAllShapes();

    // One extra bitmap reference on every shape that has bitmaps loaded; holds stack.
    void HoldLoadedBitmaps();
    // Drops every extra reference the holds took.
    void ReleaseHeldBitmaps();
    // Every bitmap reference the shapes hold goes back (at the orderly shutdown); a shape
    // acquires them again when it is next used.
    void ReleaseAllBitmaps();

    // The developer listing: "Shapes:", then index, reference count and name of each shape.
    void DumpShapes() const;

    int32_t GetShapeCount() const { return shapes_.Count(); }
    ActorShape *GetShapeByIndex(int32_t index) const;
    // Deletes every shape. Only for tests and tools that start over: actors and worlds still
    // pointing at shapes are left dangling.
    void DeleteAll();

  private:
    DynArray<ActorShape *> shapes_;
    DynArray<OwnedString> actor_files_;
};

// The program's cache. It is never destroyed, so shapes stay valid through the static
// destructors of the whole program.
extern ShapeCache &g_ShapeCache;
