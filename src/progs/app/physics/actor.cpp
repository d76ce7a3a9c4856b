#include "physics/actor.h"

#include <cmath>

#include "korva-interface.h"
#include "physics/box2d-compat.h"

static bool IsFiniteVector(const Vector2 &v) { return std::isfinite(v.x) && std::isfinite(v.y); }

Vector2 Actor::GetPosition() const {
    if (body == nullptr)
        return Vector2(0.0f, 0.0f);
    const b2Vec2 &p = body->GetPosition();
    return Vector2(p.x, p.y);
}

float Actor::GetAngle() const { return body != nullptr ? body->GetAngle() : 0.0f; }

void Actor::SetAngle(float angle) {
    if (body == nullptr)
        return;
    if (!std::isfinite(angle)) {
        kv->Popup(KV_LOG_ERROR, "Actor::SetAngle: the angle is not a finite number.");
        return;
    }
    // Box2D moves no body inside a step (contacts and the listeners they call).
    if (body->GetWorld()->IsLocked()) {
        kv->Popup(KV_LOG_ERROR,
                  "Actor::SetAngle: the world is stepping; the actor stays as it is.");
        return;
    }
    body->SetTransform(body->GetPosition(), angle);
}

Vector2 Actor::GetWorldVector(const Vector2 &local) const {
    float a = GetAngle();
    float c = cosf(a), s = sinf(a);
    return Vector2(local.x * c - local.y * s, local.x * s + local.y * c);
}

Vector2 Actor::GetLinearVelocity() const {
    if (body == nullptr)
        return Vector2(0.0f, 0.0f);
    const b2Vec2 &v = body->GetLinearVelocity();
    return Vector2(v.x, v.y);
}

void Actor::SetLinearVelocity(const Vector2 &velocity) {
    if (body == nullptr)
        return;
    // A velocity Box2D cannot integrate ends in one of its assertions a step later.
    if (!IsFiniteVector(velocity)) {
        kv->Log(KV_LOG_ERROR, "Actor::SetLinearVelocity: the velocity is not finite.\n");
        return;
    }
    body->SetLinearVelocity(b2Vec2(velocity.x, velocity.y));
}

void Actor::ApplyImpulse(const Vector2 &impulse, const Vector2 &offset) {
    if (body == nullptr)
        return;
    if (!IsFiniteVector(impulse) || !IsFiniteVector(offset)) {
        kv->Log(KV_LOG_ERROR, "Actor::ApplyImpulse: the impulse or its offset is not finite.\n");
        return;
    }
    b2compat::ApplyImpulse(body, b2Vec2(impulse.x, impulse.y),
                           body->GetWorldCenter() + b2Vec2(offset.x, offset.y));
}
