// World previews: a still picture of a level for the world map and the level lists, the
// terrain's small background with every placed actor in its preview form. The world file is read
// once through a temporary physics manager; the preview keeps only the sprites (each holding a
// bitmap reference on its shape) and the background, and draws into any screen rectangle
// without a physics world. Frame thread only.
#pragma once

#include <cstdint>

#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"

struct KvBitmap;
class Actor;
class ActorBehavior;
class ActorShape;

// One placed actor as the preview draws it.
struct WorldPreviewSprite {
    Vector2 position; // pixels from the centre of the world bounds (world units until placed)
    float angle;      // radians
    float scale;
    ActorShape *shape; // the preview holds one bitmap reference on it
    ActorBehavior *behavior;
    uint32_t flags; // as the actor had them when the world was loaded

    WorldPreviewSprite();
    // The actor's shape, behaviour, body position (world units), scale, angle and flags.
    void SetFromActor(const Actor *actor);
};

class WorldPreview {
  public:
    // The background used when a world names no terrain of its own.
    static const char *const kDefaultBackground;

    WorldPreview();
    ~WorldPreview();
    WorldPreview(const WorldPreview &) = delete;
    WorldPreview &operator=(const WorldPreview &) = delete;

    // Lets go of the sprites' shape bitmaps and of the background.
    void Clear();
    // Reads the world file: the bounds' size in pixels, a sprite for every decoration and actor,
    // and the background "terrains/<word>/background-small.jpg" of the world's terrain word. A
    // file that cannot be read gives the default world. Always true.
    bool Load(const char *world_file);
    // Draws the world whole in the rectangle of that centre and size, keeping the world's shape:
    // as large as the rectangle allows, centred, the background stretched over the world's
    // bounds and the sprites clipped to them. A world without width or height draws only the
    // background, over the whole rectangle. The rectangle is in the screen's coordinates, with no
    // transform in force: the clip is a scissor rectangle.
    void Draw(const Vector2 &centre, float width, float height);

    const OwnedString &GetWorldFile() const { return world_file_; }
    // Renames the preview only: what it shows stays (the previews screen swaps thumbnails under
    // their labels).
    void SetWorldFile(const char *world_file) { world_file_ = world_file; }
    // Null when the world names no terrain.
    KvBitmap *GetBackground() const { return background_; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    const DynArray<WorldPreviewSprite> &GetSprites() const { return sprites_; }

  private:
    OwnedString world_file_;
    KvBitmap *background_;
    float width_;
    float height_;
    DynArray<WorldPreviewSprite> sprites_;
};
