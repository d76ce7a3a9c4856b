// An actor shape: what one actor file says about a kind of actor (geometry in pixels, material
// and the physical values taken from it, body type, drawing layer, bitmaps, behaviour, flags).
// The shape cache loads each file once and keeps the shape for the whole run; actors copy what
// they need and point back at it. The file format itself (reading and writing) is in
// actor-file.cpp. Frame thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "korva-math.h"
#include "korva-string.h"

struct KvBitmap;
struct PartFX;
class Actor;
class ActorBehavior;
class ActorMaterial;

enum ActorShapeKind : int32_t {
    SHAPE_NONE = 0,
    SHAPE_CIRCLE = 1,
    SHAPE_POLYGON = 2,
    SHAPE_CHAIN = 3,
};

// The numbers are Box2D's body types.
enum ActorBodyType : int32_t {
    BODY_STATIC = 0,
    BODY_KINEMATIC = 1,
    BODY_DYNAMIC = 2,
};

// LAYER_NONE leaves the choice to whoever creates the actor.
enum ActorLayer : int32_t {
    LAYER_NONE = 0,
    LAYER_BACKGROUND = 1,
    LAYER_FOREGROUND = 2,
};

// What an actor file says about its actors, as plain values: Load fills it, Save writes it and
// the object editor changes it. The names the file gives are resolved by the shape (material,
// behaviour, bitmaps, effects); the outline's points are the shape's too, so that their count
// and their list always agree.
struct ShapeSettings {
    int32_t kind = SHAPE_NONE;
    OwnedString category; // editor palette group
    OwnedString tags;     // the flag words as the file writes them
    uint32_t flags = 0;   // what the game tests, read from the tags
    int32_t layer = LAYER_NONE;
    int32_t body_type = BODY_DYNAMIC;
    float density = 0.3f;
    float friction = 0.83f;
    float restitution = 0.2f;
    float hit_points = 100.0f;
    float damage = 100.0f;
    float damage_threshold = 0.1f;
    float linear_damping = 0.0f;
    float angular_damping = 0.0f;
    float behavior_const_float = 0.0f;
    float bound_radius = 0.0f; // pixels
    // Kept with the file; fixtures are centred regardless.
    Vector2 circle_offset = Vector2(0.0f, 0.0f);
    float radius = 0.0f;
    // Effect names the file gives in place of the material's, kept so that a save writes them
    // back.
    OwnedString fx_hit_name;
    OwnedString fx_destroyed_name;
};

class ActorShape {
  public:
    ActorShape();
    // Frees the name; the material, behaviour, bitmaps and effects are shared.
    ~ActorShape();
    ActorShape(const ActorShape &) = delete;
    ActorShape &operator=(const ActorShape &) = delete;

    // Reads the actor file (relative names through the search paths); true when it held geometry.
    bool Load(const char *file_name);
    // Writes the shape as an actor file at "res://data/<file name>", whole or not at all; false
    // (with a popup) for a shape without material or a file that cannot be written.
    bool Save(const char *file_name);

    // The actor file name, the shape cache's key; null before a load.
    const char *GetName() const { return name_; }

    const ShapeSettings &GetSettings() const { return settings_; }
    // The object editor's way to change the values a save writes.
    ShapeSettings &EditSettings() { return settings_; }

    // Null when no material exists at all.
    ActorMaterial *GetMaterial() const { return material_; }
    // The object editor's choice; the values taken from the old material stay.
    void SetMaterial(ActorMaterial *material) { material_ = material; }
    ActorBehavior *GetBehavior() const { return behavior_; }
    void SetBehavior(ActorBehavior *behavior) { behavior_ = behavior; }
    KvBitmap *GetBitmap() const { return bitmap_; }
    KvBitmap *GetBitmap2() const { return bitmap2_; }
    KvBitmap *GetForeBitmap() const { return bitmap_fore_; }
    PartFX *GetHitFX() const { return fx_hit_; }
    PartFX *GetDestroyedFX() const { return fx_destroyed_; }
    PartFX *GetDamagedFX() const { return fx_damaged_; }

    // The polygon's or chain's points, pixels; none for a circle.
    int32_t GetVertexCount() const { return (int32_t)vertices_.size(); }
    // Null when there are none.
    const Vector2 *GetVertices() const { return vertices_.empty() ? nullptr : vertices_.data(); }
    const Vector2 &GetVertex(int32_t index) const { return vertices_[(size_t)index]; }
    // The object editor's changes to the outline; indexes outside it change nothing.
    void MoveVertex(int32_t index, const Vector2 &point);
    void AddVertex(const Vector2 &point);
    void RemoveLastVertex();
    void ClearVertices() { vertices_.clear(); }

    // Whether a hit sound may play now: true, and the clock restarted, when the last one the
    // shape played is at least min_gap_ms before now_ms.
    bool ClaimHitSound(int32_t now_ms, int32_t min_gap_ms);

    // Fixtures of the shape on the actor's body, each point times scale (pixels to world units),
    // and the body's dampings. Geometry Box2D cannot take gets no fixture and a warning.
    void CreateFixtures(Actor *actor, float scale);

    // One more holder of the bitmaps; the first one loads their data.
    ActorShape *AcquireBitmaps();
    // One holder less; the last one releases the data.
    void ReleaseBitmaps();
    // How many hold the bitmaps; above 0 while their data is loaded.
    int32_t GetBitmapRefCount() const { return bitmap_ref_count_; }
    // The shape cache's hold across a change of world: one more reference when the bitmaps are
    // loaded (false, nothing taken, when they are not).
    bool HoldLoadedBitmaps();
    // Gives back every reference HoldLoadedBitmaps took.
    void ReleaseHeldBitmaps();

    // The shape's file name for messages and files; "" for no shape or a shape without one.
    static const char *NameOf(const ActorShape *shape);

    static int32_t GetBodyTypeFromString(const char *word);
    static const char *GetBodyTypeName(int32_t body_type);
    // "BACKGROUND" or "FOREGROUND"; null for LAYER_NONE and anything else.
    static const char *GetLayerName(int32_t layer);

  private:
    friend struct ActorShapeTestAccess;
    friend struct ActorFileReader;

    char *name_; // the actor file name, the shape cache's key
    ShapeSettings settings_;
    ActorMaterial *material_; // null when no material exists at all
    ActorBehavior *behavior_;
    KvBitmap *bitmap_;
    KvBitmap *bitmap2_;
    KvBitmap *bitmap_fore_;
    PartFX *fx_destroyed_;
    PartFX *fx_hit_;
    PartFX *fx_damaged_;
    std::vector<Vector2> vertices_;
    int32_t last_hit_sound_ms_;
    int32_t bitmap_ref_count_;
    int32_t held_count_; // references the shape cache holds
};
