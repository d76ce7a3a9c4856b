#include "physics/physics-manager.h"

#include <algorithm>
#include <cmath>

#include "korva-interface.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/body-touches.h"
#include "physics/box2d-compat.h"
#include "physics/physics-services.h"
#include "physics/shape-cache.h"

PhysicsManager *PhysicsManager::current_ = nullptr;

const float PhysicsManager::kPixelsPerUnit = 30.0f;
const float PhysicsManager::kSubStep = 0.02f;

// Faster than this (world units per second) a body is still moving.
static const float kRestSpeed = 0.35f;
// The patrol's pace: acceleration per second, top speed, the damping when it does not push, and
// the pause after turning at an obstacle.
static const float kPatrolAcceleration = 10.0f;
static const float kPatrolMaxSpeed = 3.0f;
static const float kPatrolCoast = 0.8f;
static const float kPatrolTurnPause = 0.2f;
// A contact whose normal towards the actor points up more steeply than this comes from below
// (the ground the actor walks on), not from the side.
static const float kFromBelowNormalY = -0.46f;
// Removed once this far outside the world (world units).
static const float kOutsideWorldMargin = 1.0f;

PhysicsManager::PhysicsManager()
    : camera_center_(0.0f, 0.0f), view_offset_(0.0f, 0.0f), world_(nullptr), editor_mode_(false),
      zoom_(1.0f), pixels_per_unit_(kPixelsPerUnit), units_per_pixel_(1.0f / kPixelsPerUnit),
      back_layer_(nullptr), front_layer_(nullptr), step_accumulator_(0.0f), ground_body_(nullptr),
      ammos_(nullptr), event_listener_(nullptr), game_hooks_(nullptr), last_update_time_(0),
      velocity_iterations_(kVelocityIterations), position_iterations_(kPositionIterations),
      max_sub_steps_(kMaxSubSteps) {}

PhysicsManager::~PhysicsManager() {
    DestroyWorld();
    delete back_layer_;
    delete front_layer_;
    KV_Free(ammos_);
    // Every world preview deletes its manager right after loading through it.
    if (current_ == this)
        current_ = nullptr;
}

void PhysicsManager::CreateWorld() {
    if (world_ != nullptr)
        DestroyWorld();
    step_accumulator_ = 0.0f;
    for (PhysicsParticleLayer **layer : {&front_layer_, &back_layer_}) {
        if (*layer == nullptr)
            *layer = PhysicsServices::CreateParticleLayer();
        if (*layer != nullptr)
            (*layer)->Init(kParticleCapacity);
    }
    world_tags_.Set(nullptr);
    world_ = new b2World(b2Vec2(0.0f, 10.0f));
    world_->SetContactListener(&contact_listener_);
    debug_draw_.SetFlags(b2Draw::e_shapeBit);
    world_->SetDebugDraw(&debug_draw_);
    pixels_per_unit_ = kPixelsPerUnit;
    units_per_pixel_ = 1.0f / kPixelsPerUnit;
    b2BodyDef ground;
    ground_body_ = world_->CreateBody(&ground);
}

void PhysicsManager::DestroyWorld() {
    if (world_ == nullptr)
        return;
    delete world_; // with every body and joint
    world_ = nullptr;
    ground_body_ = nullptr;
    KV_Free(ammos_);
    ammos_ = nullptr;
    g_ShapeCache.HoldLoadedBitmaps();
    while (actor_list_.Count() > 0)
        FreeActor(actor_list_.Last());
    while (decoration_list_.Count() > 0)
        FreeActor(decoration_list_.Last());
}

void PhysicsManager::SetAmmos(const char *list) {
    char *copy = list != nullptr ? KV_StrDup(list) : nullptr;
    KV_Free(ammos_);
    ammos_ = copy;
}

void PhysicsManager::SetGravity(float x, float y) {
    if (world_ == nullptr) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SetGravity: there is no world.\n");
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SetGravity: (%g, %g) is not a finite vector.\n",
                (double)x, (double)y);
        return;
    }
    world_->SetGravity(b2Vec2(x, y));
}

Vector2 PhysicsManager::GetGravity() const {
    if (world_ == nullptr)
        return Vector2(0.0f, 0.0f);
    b2Vec2 g = world_->GetGravity();
    return Vector2(g.x, g.y);
}

void PhysicsManager::SetIterations(int velocity_iterations, int position_iterations) {
    velocity_iterations_ = velocity_iterations > 0 ? velocity_iterations : 1;
    position_iterations_ = position_iterations > 0 ? position_iterations : 1;
}

void PhysicsManager::SetMaxSubSteps(int max_sub_steps) {
    max_sub_steps_ = max_sub_steps > 0 ? max_sub_steps : 1;
}

void PhysicsManager::RemoveNonFiniteBodies() {
    for (DynArray<Actor *> *list : {&actor_list_, &decoration_list_}) {
        for (int i = 0; i < list->Count(); i++) {
            Actor *actor = (*list)[i];
            if (actor->GetBody() == nullptr || b2compat::HasFiniteMotion(actor->GetBody()))
                continue;
            // Nothing can draw, place or save it any more, and its contacts would pass the NaN
            // on to whatever it touches next.
            kv->Popup(KV_LOG_WARNING,
                      "PhysicsManager::Update: '%s' moved beyond finite numbers and was removed.",
                      ActorShape::NameOf(actor->GetShape()));
            // Whoever holds the actor drops it now; there is no fade and no effect at a place
            // that does not exist.
            if (!editor_mode_ && !actor->IsDying() && event_listener_ != nullptr)
                event_listener_->OnActorDestroyed(actor);
            FreeActor(actor);
            i--;
        }
    }
}

void PhysicsManager::Update(float dt) {
    current_ = this;
    last_update_time_ = kv->GetTime();
    if (!std::isfinite(dt)) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::Update: the time step is not finite.\n");
        dt = 0.0f;
    }
    for (PhysicsParticleLayer *layer : {back_layer_, front_layer_}) {
        if (layer == nullptr)
            continue;
        layer->SetScale(units_per_pixel_);
        layer->Update(dt);
    }
    bool damage_tick = PhysicsServices::IsIntervalElapsed(0.1f);
    RebuildViewTransform();
    if (dt <= 0.0f)
        return;
    if (world_ == nullptr) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::Update: there is no world.\n");
        return;
    }

    step_accumulator_ += dt;
    // trunc(accumulator / kSubStep) equal sub-steps, at least one, counted in floats: after a
    // long stall the count would not fit an integer.
    float whole = std::max(1.0f, std::floor(step_accumulator_ / kSubStep));
    float h = step_accumulator_ / whole;
    int steps = whole < (float)max_sub_steps_ ? (int)whole : max_sub_steps_;
    // Beyond the cap the rest of the frame is dropped: the world runs slower for this frame, and
    // the fades follow the time that was simulated.
    if ((float)steps < whole)
        dt = h * (float)steps;
    for (int step = 0; step < steps; step++) {
        world_->Step(h, velocity_iterations_, position_iterations_);
        RemoveNonFiniteBodies();
        if (editor_mode_)
            continue;
        for (int i = 0; i < actor_list_.Count(); i++) {
            // A freed actor leaves its slot to the next one, which must not be skipped.
            if (!UpdateActor(actor_list_[i], h, dt, damage_tick))
                i--;
        }
    }
    step_accumulator_ = 0.0f;
}

bool PhysicsManager::UpdateActor(Actor *actor, float h, float dt, bool damage_tick) {
    if (actor->GetBehavior() != nullptr)
        actor->GetBehavior()->Update(actor, h);
    UpdatePatrolMovement(actor, h);

    // The fades follow the frame's time, once per sub-step.
    actor->UpdateForcefieldFade(dt);

    ActorShape *shape = actor->GetShape();
    if (damage_tick && shape != nullptr && shape->GetDamagedFX() != nullptr &&
        actor->GetHealth() < 0.5f * shape->GetSettings().hit_points)
        SpawnFrontEffect(shape->GetDamagedFX(), actor->GetPosition(), actor->GetAngle());

    Vector2 position = actor->GetPosition();
    bool remove =
        actor->GetHealth() <= 0.0f || IsOutsideWorld(position.x, position.y, kOutsideWorldMargin);
    if (remove && !actor->IsDying()) {
        // The behaviour may refuse; the same test then runs again on the next sub-step.
        DestroyActor(actor);
        return true;
    }
    if (actor->IsDying()) {
        if (actor->FadeFurther(5.0f * dt)) {
            FreeActor(actor);
            return false;
        }
    }
    return true;
}

// Whether the body's last touching contact pushes on it from the side (or from above) rather
// than from below. A contact without manifold points (a sensor) has no normal and pushes from
// nowhere.
static bool TouchesSideways(b2Body *body) {
    BodyTouch touch;
    return LastTouch(body, &touch) && touch.point_count > 0 && touch.normal.y >= kFromBelowNormalY;
}

// Whether something touches the floor from the side. What lies on it rides along, and what it
// passes over holds nothing up: neither stands in its way.
static bool FloorTouchesSideways(b2Body *body) {
    bool sideways = false;
    ForEachTouch(body, [&](const BodyTouch &touch) {
        sideways = sideways || (touch.point_count > 0 && touch.normal.y >= kFromBelowNormalY &&
                                touch.normal.y <= -kFromBelowNormalY);
    });
    return sideways;
}

// One axis of the patrol: keeps moveDirection within the range around the start, turns after
// a touch once the pause is over, and answers the new speed along the axis.
static float PatrolSpeed(Actor *actor, float offset_from_start, float speed, bool touching,
                         bool touch_stops_pushing, float h) {
    if (actor->GetMoveDirection() == 0)
        actor->SetMoveDirection(1);
    if (fabsf(offset_from_start) > actor->GetBehaviorConstFloat())
        actor->SetMoveDirection(offset_from_start < 0.0f ? -1 : 1);
    float acceleration = (float)actor->GetMoveDirection() * kPatrolAcceleration * h;
    actor->SetTimer(actor->GetTimer() - h);
    if (touching) {
        if (actor->GetTimer() <= 0.0f) {
            actor->SetTimer(kPatrolTurnPause);
            actor->SetMoveDirection(-actor->GetMoveDirection());
        }
        if (touch_stops_pushing)
            acceleration = 0.0f;
    }
    float result = std::max(-kPatrolMaxSpeed, std::min(kPatrolMaxSpeed, speed + acceleration));
    if (fabsf(acceleration) < 0.001f)
        result *= kPatrolCoast;
    return result;
}

bool PhysicsManager::IsPatrollingFloor(const Actor *actor) {
    return actor->HasFlag(ActorFlags::MOVE_LEFT_RIGHT) && actor->HasFlag(ActorFlags::NO_GRAVITY);
}

float PhysicsManager::PatrolTravel(const Actor *actor) {
    return std::max(0.0f, actor->GetBehaviorConstFloat()) +
           kPatrolMaxSpeed * kPatrolMaxSpeed / (2.0f * kPatrolAcceleration) +
           kPatrolMaxSpeed * kSubStep;
}

void PhysicsManager::UpdatePatrolMovement(Actor *actor, float h) {
    if (actor == nullptr || actor->IsDying() || actor->GetBody() == nullptr)
        return;
    b2Body *body = actor->GetBody();
    // A floor's rail reaches as far as its patrol, whatever range it was given since, and goes
    // when its patrol does (what was hit out of its patrol falls).
    for (b2JointEdge *edge = body->GetJointList(); edge != nullptr;) {
        b2Joint *joint = edge->joint;
        edge = edge->next;
        if (joint->GetType() != e_prismaticJoint)
            continue;
        if (!IsPatrollingFloor(actor)) {
            world_->DestroyJoint(joint);
            continue;
        }
        b2PrismaticJoint *rail = static_cast<b2PrismaticJoint *>(joint);
        const float travel = PatrolTravel(actor);
        if (rail->GetUpperLimit() != travel)
            rail->SetLimits(-travel, travel);
    }
    if (actor->HasFlag(ActorFlags::MOVE_LEFT_RIGHT)) {
        actor->SetAngle(0.0f);
        bool sideways = IsPatrollingFloor(actor) ? FloorTouchesSideways(body) : TouchesSideways(body);
        float dx = actor->GetInitialPosition().x - body->GetPosition().x;
        float vx = PatrolSpeed(actor, dx, body->GetLinearVelocity().x, sideways, true, h);
        // Against an obstacle the body keeps what the collision left it.
        if (!sideways)
            body->SetLinearVelocity(b2Vec2(vx, 0.0f));
    }
    if (actor->HasFlag(ActorFlags::MOVE_UP_DOWN)) {
        BodyTouch touch;
        bool touching = LastTouch(body, &touch);
        float dy = actor->GetInitialPosition().y - body->GetPosition().y;
        float vy = PatrolSpeed(actor, dy, body->GetLinearVelocity().y, touching, false, h);
        body->SetLinearVelocity(b2Vec2(0.0f, vy));
    }
}

bool PhysicsManager::IsActorAtRest(const Actor *actor) {
    return actor->GetBody() == nullptr || !actor->GetBody()->IsAwake() ||
           actor->GetBody()->GetLinearVelocity().Length() <= kRestSpeed;
}

bool PhysicsManager::IsWorldAtRest(uint32_t excluded_flags) const {
    for (int i = 0; i < actor_list_.Count(); i++) {
        const Actor *actor = actor_list_[i];
        if (!actor->HasFlag(excluded_flags) && !IsActorAtRest(actor))
            return false;
    }
    return true;
}
