#include "physics/actor-shape.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "bitmap.h"
#include "korva-interface.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/data-values.h"
#include "physics/fixture-geometry.h"

// Chains run through at most this many of their points.
static const int kMaxChainPoints = 64;

ActorShape::ActorShape()
    : name(nullptr), kind(SHAPE_NONE), flags(0), layer(LAYER_NONE), material(nullptr),
      behavior(nullptr), bodyType(BODY_DYNAMIC), bitmap(nullptr), bitmap2(nullptr),
      bitmap_fore(nullptr), density(0.3f), friction(0.83f), restitution(0.2f), hit_points(100.0f),
      damage(100.0f), damage_threshold(0.1f), linear_damping(0.0f), angular_damping(0.0f),
      behavior_const_float(0.0f), fx_destroyed(nullptr), fx_hit(nullptr), fx_damaged(nullptr),
      boundRadius(0.0f), vertices(nullptr), vertexCount(0), circleOffset(0.0f, 0.0f), radius(0.0f),
      lastHitSoundTime(-1000), bitmapRefCount(0), heldCount(0) {}

ActorShape::~ActorShape() {
    KV_Free(name);
    delete[] vertices;
}

ActorShape *ActorShape::AcquireBitmaps() {
    if (bitmapRefCount == 0) {
        for (KvBitmap **slot : {&bitmap, &bitmap2, &bitmap_fore}) {
            if (*slot == nullptr)
                continue;
            KvBitmap *loaded = kv->LoadBitmap((*slot)->name, KV_CACHE_DEFAULT);
            if (loaded != nullptr)
                *slot = loaded;
        }
    }
    bitmapRefCount++;
    return this;
}

void ActorShape::ReleaseBitmaps() {
    // A release without a matching acquire would take away the references the shape itself
    // holds since loading.
    if (bitmapRefCount <= 0) {
        kv->Log(KV_LOG_WARNING, "ActorShape::ReleaseBitmaps: '%s' holds no bitmaps.\n",
                NameOf(this));
        return;
    }
    bitmapRefCount--;
    if (bitmapRefCount > 0)
        return;
    for (KvBitmap *b : {bitmap, bitmap2, bitmap_fore}) {
        if (b != nullptr)
            kv->ReleaseBitmap(b);
    }
}

const char *ActorShape::NameOf(const ActorShape *shape) {
    return shape != nullptr && shape->name != nullptr ? shape->name : "";
}

int32_t ActorShape::GetBodyTypeFromString(const char *word) {
    if (KV_StrEqual(word, "STATIC"))
        return BODY_STATIC;
    if (KV_StrEqual(word, "KINEMATIC"))
        return BODY_KINEMATIC;
    if (KV_StrEqual(word, "DYNAMIC"))
        return BODY_DYNAMIC;
    kv->Popup(KV_LOG_WARNING, "ActorShape::GetBodyTypeFromString: Unknown body type '%s'",
              word != nullptr ? word : "");
    return BODY_STATIC;
}

const char *ActorShape::GetBodyTypeName(int32_t body_type) {
    if (body_type == BODY_DYNAMIC)
        return "DYNAMIC";
    if (body_type == BODY_KINEMATIC)
        return "KINEMATIC";
    return "STATIC";
}

const char *ActorShape::GetLayerName(int32_t layer) {
    if (layer == LAYER_BACKGROUND)
        return "BACKGROUND";
    if (layer == LAYER_FOREGROUND)
        return "FOREGROUND";
    return nullptr;
}

static void WarnNoFixture(const char *what, const char *file, const char *reason) {
    kv->Popup(KV_LOG_WARNING, "ActorShape::CreateFixtures: no %s fixture for '%s': %s.", what, file,
              reason);
}

void ActorShape::CreateFixtures(Actor *actor, float scale) {
    b2Body *body = actor != nullptr ? actor->GetBody() : nullptr;
    if (body == nullptr)
        return;
    if (body->GetWorld()->IsLocked()) {
        kv->Log(KV_LOG_ERROR, "ActorShape::CreateFixtures: '%s' called while the world steps.\n",
                NameOf(this));
        return;
    }
    b2FixtureDef def;
    def.density = NonNegative(density);
    def.friction = NonNegative(friction);
    def.restitution = NonNegative(restitution);
    // The shape keeps the file's value, so that a save writes it back as it was.
    if (def.restitution > b2compat::kMaxRestitution) {
        kv->Log(KV_LOG_WARNING,
                "ActorShape::CreateFixtures: the restitution %g of '%s' is limited to %g.\n",
                (double)def.restitution, NameOf(this), (double)b2compat::kMaxRestitution);
        def.restitution = b2compat::kMaxRestitution;
    }

    if (kind == SHAPE_CIRCLE) {
        b2CircleShape circle;
        circle.m_radius = scale * radius;
        if (!(circle.m_radius > 0.0f) || !(circle.m_radius <= b2compat::kMaxShapeExtent)) {
            WarnNoFixture("circle", NameOf(this), "its radius is not a positive size");
        } else if (!b2compat::MassStaysValid(body, circle, def.density)) {
            WarnNoFixture("circle", NameOf(this), "its mass is out of range");
        } else {
            def.shape = &circle;
            def.isSensor = actor->HasFlag(ActorFlags::SENSOR);
            body->CreateFixture(&def);
        }
    } else if (kind == SHAPE_POLYGON) {
        PreparedPolygon prepared;
        FixtureGeometryResult result = vertices != nullptr
                                           ? PreparePolygon(vertices, vertexCount, scale, &prepared)
                                           : GEOMETRY_TOO_FEW_POINTS;
        b2PolygonShape polygon;
        if (result == GEOMETRY_OK)
            b2compat::FillPolygon(&polygon, prepared.vertices, prepared.normals, prepared.count);
        if (result != GEOMETRY_OK) {
            WarnNoFixture("polygon", NameOf(this), FixtureGeometryResultText(result));
        } else if (!b2compat::MassStaysValid(body, polygon, def.density)) {
            WarnNoFixture("polygon", NameOf(this), "its mass is out of range");
        } else {
            def.shape = &polygon;
            body->CreateFixture(&def);
        }
    } else if (kind == SHAPE_CHAIN) {
        b2Vec2 points[kMaxChainPoints];
        int kept = 0;
        FixtureGeometryResult result =
            vertices != nullptr
                ? PrepareChain(vertices, vertexCount, scale, kMaxChainPoints, points, &kept)
                : GEOMETRY_TOO_FEW_POINTS;
        if (result != GEOMETRY_OK)
            WarnNoFixture("chain", NameOf(this), FixtureGeometryResultText(result));
        else
            b2compat::AddOpenChain(body, points, kept, def);
    }

    body->SetAngularDamping(NonNegative(angular_damping));
    body->SetLinearDamping(NonNegative(linear_damping));
}
