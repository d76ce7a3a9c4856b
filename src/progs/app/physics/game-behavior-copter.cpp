// The flying enemy: it hovers upright on its patrol with its rotor turning; the first hit brings
// it down in a small explosion, the next one ends it.
#include <box2d/box2d.h>

#include "bitmap.h"
#include "korva-interface.h"
#include "physics/actor-drawing.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/game-behaviors.h"
#include "physics/physics-services.h"

enum { COPTER_FLYING = 0, COPTER_FALLING = 1 };

static const char *const kHitEffect = "fxs/explosion-tiny.lua";
// Left with a breath of health, so that the next hit ends it.
static const float kFallingHealth = 0.001f;
static const float kFallingGravityScale = 0.8f;
static const float kHitRadius = 3.0f, kHitForce = 20.0f;
static const float kCrashRadius = 3.0f, kCrashForce = 30.0f;
// Rotor frames run at one per this many drawn frames, each copter from its own frame.
static const int kDrawsPerRotorFrame = 8;

void ActorBehaviorCopter::Update(Actor *actor, float) {
    if (actor->GetBehaviorState() == COPTER_FLYING)
        actor->SetAngle(0.0f);
}

void ActorBehaviorCopter::Draw(Actor *actor) {
    ActorPose pose = BeginActorDrawing(actor);
    ActorShape *shape = actor->GetShape();
    KvBitmap *bitmap = MainBitmap(actor);
    if (bitmap == nullptr)
        return;
    int frames = FrameCount(bitmap);
    if (frames > 0)
        kv->SetBitmapFrame(bitmap, WearFrame(actor, (float)(frames - 1), frames));
    DrawWobblingBitmap(bitmap, actor, pose, false);
    if (!actor->HasFlag(ActorFlags::DRAW_FLOATING) || shape->GetBitmap2() == nullptr)
        return;
    KvBitmap *rotor = shape->GetBitmap2();
    int frame =
        (int)(actor->GetPhase() * 100.0f) + PhysicsServices::GetDrawCount() / kDrawsPerRotorFrame;
    kv->SetBitmapFrame(rotor, WrapFrame(rotor, frame));
    Vector2 at = pose.FloatingPosition();
    kv->DrawBitmapRS(rotor, at.x, at.y, pose.FloatingAngle(), pose.scale);
}

bool ActorBehaviorCopter::OnDestroy(Actor *actor) {
    PhysicsGame *game = PhysicsServices::GetGame();
    if (game == nullptr)
        return true;
    if (actor->GetBehaviorState() != COPTER_FLYING) {
        ExplodeInGameWorld(actor, kCrashRadius, kCrashForce);
        return true;
    }
    actor->ClearFlags(ActorFlags::MOVE_LEFT_RIGHT | ActorFlags::MOVE_UP_DOWN);
    actor->SetHealth(kFallingHealth);
    actor->SetBehaviorState(COPTER_FALLING);
    if (actor->GetBody() != nullptr) {
        actor->GetBody()->SetGravityScale(kFallingGravityScale);
        actor->GetBody()->SetLinearDamping(0.0f);
    }
    PhysicsParticleLayer *layer = game->GetParticleLayer();
    PhysicsServices::SpawnFX(layer != nullptr ? layer->GetPool() : nullptr,
                             PhysicsServices::GetFX(kHitEffect), actor->GetPosition(),
                             actor->GetAngle(), 0.0f, true);
    ExplodeInGameWorld(actor, kHitRadius, kHitForce);
    return false;
}
