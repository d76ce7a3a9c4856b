// The picture of a level file in a box, as the level-set screens and the hall of diamonds show
// the selected level: the world's thumbnail, read again only when the file changes. Frame thread.
#pragma once

#include "korva-string.h"

class WorldPreview;

class LevelPreview {
  public:
    // The thumbnail holds bitmaps of the core, which is gone by the time globals are destroyed:
    // owners let go of it with Clear (their Unload).
    ~LevelPreview() {}

    // The level of the file drawn into the box of that centre and size; an empty name draws
    // nothing.
    void Draw(const char *level_file, float cx, float cy, float width, float height);
    // Deletes the thumbnail.
    void Clear();

  private:
    OwnedString file_;
    WorldPreview *preview_ = nullptr;
};
