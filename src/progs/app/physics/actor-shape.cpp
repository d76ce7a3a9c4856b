/*
 * Holds the part of a shape that works after loading: outline edits, the counted use of its
 * bitmaps, and the building of Box2D fixtures from its settings and points. Acquire and release
 * share one count, and the cache's holds are included in it but also counted apart, so that they
 * can be returned without touching those of others. CreateFixtures needs an actor that already has
 * a body in a world that is not stepping, and it leaves the shape itself unchanged.
 */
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

// The hit-sound clock starts at -1000 so that a game clock at 0 already allows a first sound for
// gaps of up to 1000 ms.
ActorShape::ActorShape()
    : name_(nullptr), material_(nullptr), behavior_(nullptr), bitmap_(nullptr), bitmap2_(nullptr),
      bitmap_fore_(nullptr), fx_destroyed_(nullptr), fx_hit_(nullptr), fx_damaged_(nullptr),
      last_hit_sound_ms_(-1000), bitmap_ref_count_(0), held_count_(0) {}

ActorShape::~ActorShape() { KV_Free(name_); }

void ActorShape::MoveVertex(int32_t index, const Vector2 &point) {
    if (index >= 0 && index < GetVertexCount())
        vertices_[(size_t)index] = point;
}

void ActorShape::AddVertex(const Vector2 &point) { vertices_.push_back(point); }

void ActorShape::RemoveLastVertex() {
    if (!vertices_.empty())
        vertices_.pop_back();
}

// With the last sound at 500 and a gap of 100, a call at 599 is refused and one at 600 is granted.
// A refusal leaves the clock alone, so frequent calls cannot put off the next sound.
bool ActorShape::ClaimHitSound(int32_t now_ms, int32_t min_gap_ms) {
    if (now_ms - last_hit_sound_ms_ < min_gap_ms)
        return false;
    last_hit_sound_ms_ = now_ms;
    return true;
}

// Loading happens only on the step from 0 to 1; later holders just raise the count. It returns the
// shape itself so that a caller can acquire and store it in one expression.
ActorShape *ActorShape::AcquireBitmaps() {
    if (bitmap_ref_count_ == 0) {
        // The loop goes over the addresses of the members because a successful load replaces the
        // handle. After a failed load the old handle stays, and the holder is counted all the
        // same.
        for (KvBitmap **slot : {&bitmap_, &bitmap2_, &bitmap_fore_}) {
            if (*slot == nullptr)
                continue;
            KvBitmap *loaded = kv->LoadBitmap((*slot)->name, KV_CACHE_DEFAULT);
            if (loaded != nullptr)
                *slot = loaded;
        }
    }
    bitmap_ref_count_++;
    return this;
}

void ActorShape::ReleaseBitmaps() {
    // A release without a matching acquire would take away the references the shape itself
    // holds since loading.
    if (bitmap_ref_count_ <= 0) {
        kv->Log(KV_LOG_WARNING, "ActorShape::ReleaseBitmaps: '%s' holds no bitmaps.\n",
                NameOf(this));
        return;
    }
    bitmap_ref_count_--;
    // With two holders the first release ends here at 1, and the second reaches 0 and goes on to
    // the bitmaps.
    if (bitmap_ref_count_ > 0)
        return;
    for (KvBitmap *b : {bitmap_, bitmap2_, bitmap_fore_}) {
        if (b != nullptr)
            kv->ReleaseBitmap(b);
    }
}

bool ActorShape::HoldLoadedBitmaps() {
    if (bitmap_ref_count_ <= 0)
        return false;
    held_count_++;
    // The count is above 0 here, so this only raises it and loads nothing.
    AcquireBitmaps();
    return true;
}

// Returns as many references as were held: with two actors and one hold the count goes from 3 to
// 2, and the data stays loaded.
void ActorShape::ReleaseHeldBitmaps() {
    while (held_count_ > 0) {
        held_count_--;
        ReleaseBitmaps();
    }
}

const char *ActorShape::NameOf(const ActorShape *shape) {
    return shape != nullptr && shape->name_ != nullptr ? shape->name_ : "";
}

// An unknown or null word gives a static body after a warning, although the settings default to a
// dynamic one.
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
    // Box2D asserts when a fixture is created during a step, so a contact callback must put this
    // off until the step is over.
    if (body->GetWorld()->IsLocked()) {
        kv->Log(KV_LOG_ERROR, "ActorShape::CreateFixtures: '%s' called while the world steps.\n",
                NameOf(this));
        return;
    }
    b2FixtureDef def;
    def.density = NonNegative(settings_.density);
    def.friction = NonNegative(settings_.friction);
    def.restitution = NonNegative(settings_.restitution);
    // The shape keeps the file's value, so that a save writes it back as it was.
    if (def.restitution > b2compat::kMaxRestitution) {
        kv->Log(KV_LOG_WARNING,
                "ActorShape::CreateFixtures: the restitution %g of '%s' is limited to %g.\n",
                (double)def.restitution, NameOf(this), (double)b2compat::kMaxRestitution);
        def.restitution = b2compat::kMaxRestitution;
    }

    if (settings_.kind == SHAPE_CIRCLE) {
        b2CircleShape circle;
        circle.m_radius = scale * settings_.radius;
        // The comparisons are negated so that a NaN radius, for which every comparison is false,
        // is refused as well.
        if (!(circle.m_radius > 0.0f) || !(circle.m_radius <= b2compat::kMaxShapeExtent)) {
            WarnNoFixture("circle", NameOf(this), "its radius is not a positive size");
        } else if (!b2compat::MassStaysValid(body, circle, def.density)) {
            WarnNoFixture("circle", NameOf(this), "its mass is out of range");
        } else {
            // The definition may point at a local shape because Box2D clones it inside
            // CreateFixture.
            def.shape = &circle;
            def.isSensor = actor->HasFlag(ActorFlags::SENSOR);
            body->CreateFixture(&def);
        }
    } else if (settings_.kind == SHAPE_POLYGON) {
        PreparedPolygon prepared;
        // An empty outline is sorted out first, since data() of an empty vector may be null.
        FixtureGeometryResult result =
            !vertices_.empty()
                ? PreparePolygon(vertices_.data(), GetVertexCount(), scale, &prepared)
                : GEOMETRY_TOO_FEW_POINTS;
        b2PolygonShape polygon;
        // The prepared points are used only after a good result, and the mass test below relies on
        // the polygon filled here.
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
    } else if (settings_.kind == SHAPE_CHAIN) {
        // The buffer's size is also the limit passed to PrepareChain, so the two must change
        // together.
        b2Vec2 points[kMaxChainPoints];
        int kept = 0;
        FixtureGeometryResult result = !vertices_.empty()
                                           ? PrepareChain(vertices_.data(), GetVertexCount(), scale,
                                                          kMaxChainPoints, points, &kept)
                                           : GEOMETRY_TOO_FEW_POINTS;
        if (result != GEOMETRY_OK)
            WarnNoFixture("chain", NameOf(this), FixtureGeometryResultText(result));
        else
            b2compat::AddOpenChain(body, points, kept, def);
    }

    // Reached even when the geometry was refused, so a body left without a fixture still gets its
    // dampings.
    body->SetAngularDamping(NonNegative(settings_.angular_damping));
    body->SetLinearDamping(NonNegative(settings_.linear_damping));
}
