// The terrain types of the world maps: one list, read from "terrains/terrain-types.xml", whose
// entries the map cells point at (a cell's terrain picks the background of its level and the
// colour the developer's cell editor shows). The list only grows: a type lives for the whole run,
// so a cell's pointer never dangles. Frame thread only.
#pragma once

#include "korva-string.h"

// One entry of the types file as read: a plain record of its values.
struct TerrainType {
    TerrainType();

    OwnedString id;
    // The colour the map editor shows for the terrain, each 0..1 as written (1.0 when absent).
    float r, g, b, a;
};

class TerrainTypes {
  public:
    // The types file: every node of its array "types" that has an "id" appends a type, in file
    // order; each call appends again. False (nothing appended) without the file or without the
    // array, whose database is then dropped so that a fixed file is read again.
    static bool Load();
    // The first type whose id equals the given one exactly; null for null or no match.
    static TerrainType *Find(const char *id);
    // The type at that index (the cell editor's key number), null outside the list.
    static TerrainType *GetByIndex(int index);
    static int GetCount();

    static const char *const kFileName;
};
