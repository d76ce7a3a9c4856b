/*
 * Binds an actor to its shape and its Box2D body, and passes motion between the game and that
 * body. Start copies the starting values from the shape, so later changes to the shape's settings
 * leave a running actor's copies alone. Without a body the getters return zero and the setters do
 * nothing. Values that are not finite are stopped before they reach Box2D.
 */
#include "physics/actor.h"

#include <cmath>

#include "korva-interface.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/box2d-compat.h"

static bool IsFiniteVector(const Vector2 &v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The shape must not be null. The flags are copied before the fade is reset, because the reset
// depends on them.
void Actor::Start(ActorShape *shape, b2Body *body, const Vector2 &position, float scale,
                  float phase) {
    body_ = body;
    initial_position_ = position;
    shape_ = shape;
    behavior_ =
        shape->GetBehavior() != nullptr ? shape->GetBehavior() : ActorBehavior::GetDefault();
    scale_ = scale;
    phase_ = phase;
    health_ = shape->GetSettings().hit_points;
    behavior_const_float_ = shape->GetSettings().behavior_const_float;
    flags_ = shape->GetSettings().flags;
    ResetForcefieldFade();
}

// Puts the fade straight at its end value, so an actor that starts with a forcefield does not fade
// in.
void Actor::ResetForcefieldFade() {
    forcefield_alpha_ =
        HasFlag(ActorFlags::FORCEFIELD | ActorFlags::DOUBLE_FORCEFIELD) ? 1.0f : 0.0f;
}

// Fading in from 0 to 1 takes 0.5 units of dt, and fading out takes 0.2. The clamp lets a change
// of flags show at once, with no overshoot to work off first.
void Actor::UpdateForcefieldFade(float dt) {
    if (HasFlag(ActorFlags::FORCEFIELD | ActorFlags::DOUBLE_FORCEFIELD))
        forcefield_alpha_ += 2.0f * dt;
    else
        forcefield_alpha_ -= 5.0f * dt;
    forcefield_alpha_ = KV_Clamp01(forcefield_alpha_);
}

Vector2 Actor::GetPosition() const {
    if (body_ == nullptr)
        return Vector2(0.0f, 0.0f);
    const b2Vec2 &p = body_->GetPosition();
    return Vector2(p.x, p.y);
}

float Actor::GetAngle() const { return body_ != nullptr ? body_->GetAngle() : 0.0f; }

void Actor::SetAngle(float angle) {
    if (body_ == nullptr)
        return;
    if (!std::isfinite(angle)) {
        kv->Popup(KV_LOG_ERROR, "Actor::SetAngle: the angle is not a finite number.");
        return;
    }
    // Box2D moves no body inside a step (contacts and the listeners they call).
    if (body_->GetWorld()->IsLocked()) {
        kv->Popup(KV_LOG_ERROR,
                  "Actor::SetAngle: the world is stepping; the actor stays as it is.");
        return;
    }
    // Passing the current position back makes this a pure turn about the body's origin.
    body_->SetTransform(body_->GetPosition(), angle);
}

// Rotates without translating, so it suits directions and offsets: at a quarter turn (1, 0)
// becomes (0, 1).
Vector2 Actor::GetWorldVector(const Vector2 &local) const {
    float a = GetAngle();
    float c = cosf(a), s = sinf(a);
    return Vector2(local.x * c - local.y * s, local.x * s + local.y * c);
}

Vector2 Actor::GetLinearVelocity() const {
    if (body_ == nullptr)
        return Vector2(0.0f, 0.0f);
    const b2Vec2 &v = body_->GetLinearVelocity();
    return Vector2(v.x, v.y);
}

void Actor::SetLinearVelocity(const Vector2 &velocity) {
    if (body_ == nullptr)
        return;
    // A velocity Box2D cannot integrate ends in one of its assertions a step later.
    if (!IsFiniteVector(velocity)) {
        kv->Log(KV_LOG_ERROR, "Actor::SetLinearVelocity: the velocity is not finite.\n");
        return;
    }
    body_->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

// The offset is measured from the centre of mass along world axes, so an offset in the actor's own
// axes must go through GetWorldVector first.
void Actor::ApplyImpulse(const Vector2 &impulse, const Vector2 &offset) {
    if (body_ == nullptr)
        return;
    if (!IsFiniteVector(impulse) || !IsFiniteVector(offset)) {
        kv->Log(KV_LOG_ERROR, "Actor::ApplyImpulse: the impulse or its offset is not finite.\n");
        return;
    }
    b2compat::ApplyImpulse(body_, b2Vec2(impulse.x, impulse.y),
                           body_->GetWorldCenter() + b2Vec2(offset.x, offset.y));
}
