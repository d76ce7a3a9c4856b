// What hits do to actors: the damage rules with their forcefields, the push and the damage of an
// explosion, the hit sound of an impact and the effects of a destruction.
#include <cmath>
#include <cstdlib>

#include "korva-interface.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"

// A forcefield gives way to hits above this amount and then pushes its attacker away.
static const float kForcefieldStrength = 1.0f;
static const char *const kForcefieldGoneFX = "fxs/forcefield-disappears.lua";
static const float kForcefieldPushRadius = 6.0f;
static const float kForcefieldPushForce = 55.0f;
// A push lands this far (world units, each way) off the centre of mass, for a little spin.
static const float kPushSpin = 0.12f;
// Hit sounds: loudness from the impact speed, the quietest worth playing, and the pause before
// actors of one shape are heard again.
static const float kHitLoudnessBase = 0.1f;
static const float kHitLoudnessPerSpeed = 1.2f / 15.0f;
static const float kHitLoudnessMin = 0.2f;
static const float kHitVolumeMin = 0.05f;
static const int32_t kHitSoundPauseMs = 200;
// Debris of a destroyed polygon: pieces per edge grow with its size (pixels).
static const float kDebrisPerBoundPixel = 0.12f;

void PhysicsManager::SpawnFrontEffect(PartFX *effect, const Vector2 &position, float angle) {
    PhysicsServices::SpawnFX(front_layer_ != nullptr ? front_layer_->GetPool() : nullptr, effect,
                             position, angle, 0.0f, true);
}

// The forcefield's last moment: its effect, and the attacker thrown back.
void PhysicsManager::BreakForcefield(Actor *actor, Actor *attacker) {
    SpawnFrontEffect(PhysicsServices::GetFX(kForcefieldGoneFX), actor->GetPosition(),
                     actor->GetAngle());
    if (attacker != nullptr)
        PushActorAway(actor->GetPosition(), kForcefieldPushRadius, kForcefieldPushForce, attacker);
}

bool PhysicsManager::DamageActor(Actor *actor, float amount, Actor *attacker) {
    if (actor == nullptr || editor_mode_)
        return false;
    if (!std::isfinite(amount)) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::DamageActor: the amount is not a finite number.\n");
        return false;
    }
    if (actor->GetShape() != nullptr && amount < actor->GetShape()->GetSettings().damage_threshold)
        return false;
    if (actor->HasFlag(ActorFlags::IMMORTAL))
        return false;
    if (actor->HasFlag(ActorFlags::FORCEFIELD)) {
        if (amount > kForcefieldStrength) {
            BreakForcefield(actor, attacker);
            actor->ClearFlags(ActorFlags::FORCEFIELD);
        }
        return false;
    }
    if (actor->HasFlag(ActorFlags::DOUBLE_FORCEFIELD)) {
        if (amount > kForcefieldStrength) {
            BreakForcefield(actor, attacker);
            actor->ClearFlags(ActorFlags::DOUBLE_FORCEFIELD);
            actor->AddFlags(ActorFlags::FORCEFIELD);
        }
        return false;
    }
    return actor->TakeDamage(amount);
}

// The push an explosion at the centre gives a body at the position: away from the centre,
// fading to nothing at the radius. False for a position exactly at the centre, which has no
// direction to be pushed in.
static bool PushImpulse(const Vector2 &centre, float radius, float force, const Vector2 &position,
                        Vector2 *impulse) {
    Vector2 d = position - centre;
    float distance = d.Length();
    if (!(distance > 0.0f))
        return false;
    float strength = KV_Clamp01(1.0f - distance / radius) * force;
    *impulse = d * (strength / distance);
    return true;
}

void PhysicsManager::PushActorAway(const Vector2 &centre, float radius, float force, Actor *actor) {
    if (actor == nullptr || actor->GetBody() == nullptr)
        return;
    Vector2 impulse;
    if (!PushImpulse(centre, radius, force, actor->GetPosition(), &impulse))
        return;
    float spin_x = KV_RandomFloat(-kPushSpin, kPushSpin);
    float spin_y = KV_RandomFloat(-kPushSpin, kPushSpin);
    actor->ApplyImpulse(impulse, Vector2(spin_x, spin_y));
}

void PhysicsManager::Explode(const Vector2 &centre, float radius, float force, Actor *excluded) {
    // An actor is hit once for every fixture inside the square.
    DynArray<Actor *> hit = QueryBox(centre, 2.0f * radius, 2.0f * radius);
    for (int i = 0; i < hit.Count(); i++) {
        Actor *actor = hit[i];
        if (actor == excluded)
            continue;
        PushActorAway(centre, radius, force, actor);
        if (!actor->HasFlag(ActorFlags::REQUIRED_TARGET) || actor->HasFlag(ActorFlags::SENSOR))
            continue;
        // Damage reaches half as far as the push; no attacker, so no forcefield pushes back.
        float distance = (actor->GetPosition() - centre).Length();
        DamageActor(actor, KV_Clamp01(1.0f - 2.0f * distance / radius) * force, nullptr);
    }
}

void PhysicsManager::PlayHitSound(Actor *actor, Actor *other, float speed) {
    if (actor == nullptr || actor->GetShape() == nullptr)
        return;
    ActorShape *shape = actor->GetShape();
    float loudness = KV_Clamp01(kHitLoudnessBase + kHitLoudnessPerSpeed * speed);
    if (loudness < kHitLoudnessMin)
        return;
    // One shape is heard once per pause, however many of its actors hit at once.
    if (!shape->ClaimHitSound(last_update_time_, kHitSoundPauseMs))
        return;
    float volume = KV_Clamp01((loudness - kHitLoudnessMin) / (1.0f - kHitLoudnessMin));
    if (volume < kHitVolumeMin)
        return;
    float pitch = KV_RandomFloat(0.9f, 1.1f);
    if (shape->GetMaterial() == nullptr)
        return;
    ActorMaterial *other_material = other != nullptr && other->GetShape() != nullptr
                                        ? other->GetShape()->GetMaterial()
                                        : nullptr;
    shape->GetMaterial()->PlayHitSound(other_material, actor->GetPosition(), volume, pitch);
}

// A point of the triangle (c, a, b), evenly spread over it.
static Vector2 RandomPointInTriangle(const Vector2 &c, const Vector2 &a, const Vector2 &b) {
    float r1, r2;
    do {
        r1 = KV_RandomFloat(0.0f, 1.0f);
        r2 = KV_RandomFloat(0.0f, 1.0f);
    } while (r1 + r2 > 1.0f);
    return c + (a - c) * r1 + (b - c) * r2;
}

void PhysicsManager::PlayDestroyEffects(Actor *actor) {
    if (actor == nullptr || actor->GetShape() == nullptr)
        return;
    ActorShape *shape = actor->GetShape();
    Vector2 position = actor->GetPosition();
    float angle = actor->GetAngle();
    if (shape->GetDestroyedFX() != nullptr)
        SpawnFrontEffect(shape->GetDestroyedFX(), position, angle);

    if (shape->GetMaterial() != nullptr)
        shape->GetMaterial()->PlayDestroySound();

    // Debris over the outline as the file drew it: the actor's scale is not applied.
    int count = shape->GetVertexCount();
    if (shape->GetHitFX() == nullptr || shape->GetSettings().kind != SHAPE_POLYGON || count <= 0)
        return;
    int per_edge =
        KV_FloatToInt32(shape->GetSettings().bound_radius * kDebrisPerBoundPixel) / count;
    // More pieces than a particle layer holds would only replace each other.
    if (per_edge > kParticleCapacity / count)
        per_edge = kParticleCapacity / count;
    if (per_edge <= 0)
        return;
    DynArray<Vector2> corners;
    Vector2 centre(0.0f, 0.0f);
    float c = cosf(angle), s = sinf(angle);
    for (int i = 0; i < count; i++) {
        const Vector2 &v = shape->GetVertex(i);
        Vector2 turned(v.x * c - v.y * s, v.x * s + v.y * c);
        corners.Add(position + turned * (1.0f / kPixelsPerUnit));
        centre += corners.Last();
    }
    centre *= 1.0f / (float)count;
    for (int i = 0; i < count; i++) {
        const Vector2 &a = corners[i];
        const Vector2 &b = corners[(i + 1) % count];
        for (int n = 0; n < per_edge; n++)
            SpawnFrontEffect(shape->GetHitFX(), RandomPointInTriangle(centre, a, b), angle);
    }
}
