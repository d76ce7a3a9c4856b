// How a physics manager makes, ends and frees its actors.
#include <cmath>

#include "korva-interface.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/physics-manager.h"

// The motors of the turning attachments: a pin that resists, and a slowly driven wheel.
static const float kRotateFreeTorque = 100.0f;
static const float kRotateSpeed = 0.5f; // radians per second
static const float kRotateTorque = 700.0f;

static b2BodyType BodyTypeOf(const ActorShape *shape) {
    switch (shape->GetSettings().body_type) {
    case BODY_STATIC:
        return b2_staticBody;
    case BODY_KINEMATIC:
        return b2_kinematicBody;
    default:
        return b2_dynamicBody;
    }
}

Actor *PhysicsManager::CreateActor(ActorShape *shape, const Vector2 &position, float angle,
                                   float scale, int32_t layer) {
    uint32_t flags = shape != nullptr ? shape->GetSettings().flags : 0;
    return CreateActor(shape, position, angle, scale, layer, flags);
}

Actor *PhysicsManager::CreateActor(ActorShape *shape, const Vector2 &position, float angle,
                                   float scale, int32_t layer, uint32_t flags) {
    if (world_ == nullptr) {
        kv->Popup(KV_LOG_ERROR, "PhysicsManager::CreateActor: there is no world to create '%s' in.",
                  ActorShape::NameOf(shape));
        return nullptr;
    }
    if (shape == nullptr) {
        kv->Popup(KV_LOG_ERROR, "PhysicsManager::CreateActor: no shape was given.");
        return nullptr;
    }
    // Box2D cannot add a body while it steps (contacts and the listeners they call).
    if (world_->IsLocked()) {
        kv->Popup(KV_LOG_ERROR,
                  "PhysicsManager::CreateActor: '%s' cannot be created while the world steps.",
                  ActorShape::NameOf(shape));
        return nullptr;
    }
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(angle)) {
        kv->Popup(KV_LOG_ERROR,
                  "PhysicsManager::CreateActor: '%s' has a position or angle that is not a finite "
                  "number.",
                  ActorShape::NameOf(shape));
        return nullptr;
    }
    if (!std::isfinite(scale) || scale <= 0.0f) {
        kv->Popup(KV_LOG_WARNING,
                  "PhysicsManager::CreateActor: the scale %g of '%s' is not a positive number; "
                  "using 1.",
                  (double)scale, ActorShape::NameOf(shape));
        scale = 1.0f;
    }

    Actor *actor = new Actor();
    b2BodyDef def;
    def.type = BodyTypeOf(shape);
    def.position.Set(position.x, position.y);
    def.angle = angle;
    b2compat::SetActor(&def, actor);
    b2Body *body = world_->CreateBody(&def);
    actor->Start(shape, body, position, scale, KV_RandomFloat(0.0f, 1.0f));
    actor->ReplaceFlags(flags);
    actor->ResetForcefieldFade();

    int32_t effective_layer =
        shape->GetSettings().layer != LAYER_NONE ? shape->GetSettings().layer : layer;
    if (effective_layer != LAYER_BACKGROUND) {
        shape->CreateFixtures(actor, scale * units_per_pixel_);
        CreateJoints(actor);
        actor->GetBody()->SetAwake(true);
        b2compat::SetActive(actor->GetBody(), true);
        actor_list_.Add(actor);
    } else {
        // In play a decoration only draws: no fixtures, so no contacts and no queries.
        if (editor_mode_)
            shape->CreateFixtures(actor, scale * units_per_pixel_);
        actor->GetBody()->SetAwake(false);
        b2compat::SetActive(actor->GetBody(), editor_mode_);
        decoration_list_.Add(actor);
    }
    shape->AcquireBitmaps();
    return actor;
}

void PhysicsManager::CreateJoints(Actor *actor) {
    b2Body *body = actor->GetBody();
    bool dynamic = body->GetType() == b2_dynamicBody;
    b2Vec2 anchor = body->GetWorldCenter();
    auto add_motor = [&](float speed, float max_torque) {
        b2RevoluteJointDef def;
        def.Initialize(ground_body_, body, anchor);
        def.enableMotor = true;
        def.motorSpeed = speed;
        def.maxMotorTorque = max_torque;
        world_->CreateJoint(&def);
    };
    if (dynamic && actor->HasFlag(ActorFlags::ROTATE_FREE))
        add_motor(0.0f, kRotateFreeTorque);
    if (dynamic && actor->HasFlag(ActorFlags::ROTATE))
        add_motor(kRotateSpeed, kRotateTorque);
    if (dynamic && actor->HasFlag(ActorFlags::ATTACHED_TO_WORLD)) {
        b2WeldJointDef def;
        def.Initialize(ground_body_, body, anchor);
        def.collideConnected = true;
        b2compat::MakeRigid(&def);
        world_->CreateJoint(&def);
    }
    // A patrolling floor rides on a rail at its height, no further than its patrol goes: nothing
    // else holds it up, so a load or a hit from above would push it down, and while something
    // stands in its way the patrol lets it coast. The editor moves it freely, and nothing
    // patrols there.
    if (dynamic && !editor_mode_ && IsPatrollingFloor(actor)) {
        b2PrismaticJointDef def;
        def.Initialize(ground_body_, body, body->GetPosition(), b2Vec2(1.0f, 0.0f));
        def.enableLimit = true;
        def.upperTranslation = PatrolTravel(actor);
        def.lowerTranslation = -def.upperTranslation;
        world_->CreateJoint(&def);
    }
    if (actor->HasFlag(ActorFlags::NO_GRAVITY))
        body->SetGravityScale(0.0f);
    if (actor->HasFlag(ActorFlags::BULLET))
        body->SetBullet(true);
}

void PhysicsManager::DestroyActor(Actor *actor) {
    if (actor == nullptr || actor->IsDying())
        return;
    if (editor_mode_) {
        FreeActor(actor);
        return;
    }
    if (actor->GetBehavior() != nullptr && !actor->GetBehavior()->OnDestroy(actor))
        return;
    actor->StartDying();
    PlayDestroyEffects(actor);
    if (event_listener_ != nullptr)
        event_listener_->OnActorDestroyed(actor);
}

void PhysicsManager::FreeActor(Actor *actor) {
    if (actor == nullptr)
        return;
    if (world_ != nullptr && world_->IsLocked()) {
        kv->Popup(KV_LOG_ERROR,
                  "PhysicsManager::FreeActor: '%s' cannot be freed while the world steps.",
                  ActorShape::NameOf(actor->GetShape()));
        return;
    }
    DynArray<Actor *> *list = &actor_list_;
    int index = actor_list_.Find(actor);
    if (index < 0) {
        list = &decoration_list_;
        index = decoration_list_.Find(actor);
    }
    // Another manager's actor: its body belongs to another world.
    if (index < 0) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::FreeActor: '%s' is not an actor of this world.\n",
                ActorShape::NameOf(actor->GetShape()));
        return;
    }
    // Once the world is deleted, so are the bodies.
    if (world_ != nullptr && actor->GetBody() != nullptr)
        world_->DestroyBody(actor->GetBody());
    actor->ForgetBody();
    if (actor->GetShape() != nullptr)
        actor->GetShape()->ReleaseBitmaps();
    list->Remove(index);
    delete actor;
}
