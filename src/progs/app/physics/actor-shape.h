// An actor shape: what one actor file says about a kind of actor (geometry in pixels, material
// and the physical values taken from it, body type, drawing layer, bitmaps, behaviour, flags).
// The shape cache loads each file once and keeps the shape for the whole run; actors copy what
// they need and point back at it. The file format itself (reading and writing) is in
// actor-file.cpp. Frame thread only.
#pragma once

#include <cstdint>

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

class ActorShape {
  public:
    char *name; // the actor file name, the shape cache's key
    int32_t kind;
    OwnedString category; // editor palette group
    OwnedString tags;     // the flag words as the file writes them
    uint32_t flags;
    int32_t layer;
    ActorMaterial *material; // null when no material exists at all
    ActorBehavior *behavior;
    int32_t bodyType;
    KvBitmap *bitmap;
    KvBitmap *bitmap2;
    KvBitmap *bitmap_fore;
    float density;
    float friction;
    float restitution;
    float hit_points;
    float damage;
    float damage_threshold;
    float linear_damping;
    float angular_damping;
    float behavior_const_float;
    PartFX *fx_destroyed;
    PartFX *fx_hit;
    PartFX *fx_damaged;
    float boundRadius; // pixels
    Vector2 *vertices; // polygon or chain points, pixels; room for at least 8
    int32_t vertexCount;
    Vector2 circleOffset; // kept with the file; fixtures are centred regardless
    float radius;
    int32_t lastHitSoundTime; // milliseconds
    int32_t bitmapRefCount;
    int32_t heldCount; // references the shape cache holds
    // Effect names the file gives in place of the material's, kept so that a save writes them
    // back.
    OwnedString fx_hit_name;
    OwnedString fx_destroyed_name;

    ActorShape();
    // Frees the texts and points; the material, behaviour, bitmaps and effects are shared.
    ~ActorShape();
    ActorShape(const ActorShape &) = delete;
    ActorShape &operator=(const ActorShape &) = delete;

    // Reads the actor file (relative names through the search paths); true when it held geometry.
    bool Load(const char *file_name);
    // Writes the shape as an actor file at "res://data/<file name>", whole or not at all; false
    // (with a popup) for a shape without material or a file that cannot be written.
    bool Save(const char *file_name);

    // Fixtures of the shape on the actor's body, each point times scale (pixels to world units),
    // and the body's dampings. Geometry Box2D cannot take gets no fixture and a warning.
    void CreateFixtures(Actor *actor, float scale);

    // One more holder of the bitmaps; the first one loads their data.
    ActorShape *AcquireBitmaps();
    // One holder less; the last one releases the data.
    void ReleaseBitmaps();

    // The shape's file name for messages and files; "" for no shape or a shape without one.
    static const char *NameOf(const ActorShape *shape);

    static int32_t GetBodyTypeFromString(const char *word);
    static const char *GetBodyTypeName(int32_t body_type);
    // "BACKGROUND" or "FOREGROUND"; null for LAYER_NONE and anything else.
    static const char *GetLayerName(int32_t layer);
};
