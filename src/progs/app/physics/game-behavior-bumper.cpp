// The bumper: it throws back whatever touches it, with a sound and a squash.
#include <cmath>

#include "korva-interface.h"
#include "managers/held-resources.h"
#include "physics/actor-drawing.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/angles.h"
#include "physics/game-behaviors.h"
#include "physics/physics-services.h"

enum { BUMPER_AT_REST = 0, BUMPER_SQUASHING = 1 };

static const float kBounceImpulse = 50.0f;
// The bounce lands up to this far (world units, each way) off the centre of mass.
static const float kBounceSpin = 0.1f;
static const char *const kBounceSound = "sfx/bumper-bounce";
// A squash runs its timer from 0 to 1 at this rate per second.
static const float kSquashRate = 0.7f;
static const float kSquashDepth = 0.15f;

bool ActorBehaviorBumper::OnContact(Actor *actor, Actor *other, b2Contact *) {
    Vector2 away = other->GetPosition() - actor->GetPosition();
    float distance = away.Length();
    // At the same spot there is no way to throw it; a NaN direction would poison its body.
    if (distance > 0.0f && std::isfinite(distance)) {
        float spin_x = KV_RandomFloat(-kBounceSpin, kBounceSpin);
        float spin_y = KV_RandomFloat(-kBounceSpin, kBounceSpin);
        other->ApplyImpulse(away * (kBounceImpulse / distance), Vector2(spin_x, spin_y));
    }
    if (PhysicsServices::GetGame() == nullptr)
        return true;
    // A touch during a squash lets it run on.
    if (actor->GetBehaviorState() == BUMPER_AT_REST)
        actor->SetBehaviorState(BUMPER_SQUASHING);
    float volume = KV_RandomFloat(0.9f, 1.0f);
    float pitch = KV_RandomFloat(0.9f, 1.1f);
    PhysicsServices::PlaySound(g_HeldResources.Sound(kBounceSound), volume, 0.0f, pitch);
    return true;
}

void ActorBehaviorBumper::Update(Actor *actor, float h) {
    if (actor->GetBehaviorState() != BUMPER_SQUASHING)
        return;
    actor->SetTimer(actor->GetTimer() + kSquashRate * h);
    if (actor->GetTimer() >= 1.0f) {
        actor->SetBehaviorState(BUMPER_AT_REST);
        actor->SetTimer(0.0f);
    }
}

void ActorBehaviorBumper::Draw(Actor *actor) {
    ActorPose pose = BeginActorDrawing(actor);
    float t = actor->GetTimer();
    // Two wobbles per squash, dying away.
    float q = kSquashDepth * sinf(4.0f * kPi * t) * (1.0f - t);
    DrawBitmapSquashed(MainBitmap(actor), pose.position.x, pose.position.y, pose.angle,
                       pose.scale * (1.0f + q), pose.scale * (1.0f - q), pose.alpha);
}
