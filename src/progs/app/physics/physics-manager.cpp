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
    : cameraCenter(0.0f, 0.0f), viewOffset(0.0f, 0.0f), world(nullptr), editorMode(false),
      zoom(1.0f), pixelsPerUnit(kPixelsPerUnit), unitsPerPixel(1.0f / kPixelsPerUnit),
      backLayer(nullptr), frontLayer(nullptr), stepAccumulator(0.0f), groundBody(nullptr),
      ammos(nullptr), eventListener(nullptr), gameHooks(nullptr), lastUpdateTime(0),
      velocityIterations(kVelocityIterations), positionIterations(kPositionIterations),
      maxSubSteps(kMaxSubSteps) {}

PhysicsManager::~PhysicsManager() {
    DestroyWorld();
    delete backLayer;
    delete frontLayer;
    KV_Free(ammos);
    // Every world preview deletes its manager right after loading through it.
    if (current_ == this)
        current_ = nullptr;
}

void PhysicsManager::CreateWorld() {
    if (world != nullptr)
        DestroyWorld();
    stepAccumulator = 0.0f;
    for (PhysicsParticleLayer **layer : {&frontLayer, &backLayer}) {
        if (*layer == nullptr)
            *layer = PhysicsServices::CreateParticleLayer();
        if (*layer != nullptr)
            (*layer)->Init(kParticleCapacity);
    }
    worldTags.Set(nullptr);
    world = new b2World(b2Vec2(0.0f, 10.0f));
    world->SetContactListener(&contactListener);
    debugDraw.SetFlags(b2Draw::e_shapeBit);
    world->SetDebugDraw(&debugDraw);
    pixelsPerUnit = kPixelsPerUnit;
    unitsPerPixel = 1.0f / kPixelsPerUnit;
    b2BodyDef ground;
    groundBody = world->CreateBody(&ground);
}

void PhysicsManager::DestroyWorld() {
    if (world == nullptr)
        return;
    delete world; // with every body and joint
    world = nullptr;
    groundBody = nullptr;
    KV_Free(ammos);
    ammos = nullptr;
    g_ShapeCache.HoldLoadedBitmaps();
    while (actorList.Count() > 0)
        FreeActor(actorList.Last());
    while (decorationList.Count() > 0)
        FreeActor(decorationList.Last());
}

void PhysicsManager::SetAmmos(const char *list) {
    char *copy = list != nullptr ? KV_StrDup(list) : nullptr;
    KV_Free(ammos);
    ammos = copy;
}

void PhysicsManager::SetGravity(float x, float y) {
    if (world == nullptr) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SetGravity: there is no world.\n");
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SetGravity: (%g, %g) is not a finite vector.\n",
                (double)x, (double)y);
        return;
    }
    world->SetGravity(b2Vec2(x, y));
}

Vector2 PhysicsManager::GetGravity() const {
    if (world == nullptr)
        return Vector2(0.0f, 0.0f);
    b2Vec2 g = world->GetGravity();
    return Vector2(g.x, g.y);
}

void PhysicsManager::SetIterations(int velocity_iterations, int position_iterations) {
    velocityIterations = velocity_iterations > 0 ? velocity_iterations : 1;
    positionIterations = position_iterations > 0 ? position_iterations : 1;
}

void PhysicsManager::SetMaxSubSteps(int max_sub_steps) {
    maxSubSteps = max_sub_steps > 0 ? max_sub_steps : 1;
}

void PhysicsManager::RemoveNonFiniteBodies() {
    for (DynArray<Actor *> *list : {&actorList, &decorationList}) {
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
            if (!editorMode && !actor->IsDying() && eventListener != nullptr)
                eventListener->OnActorDestroyed(actor);
            FreeActor(actor);
            i--;
        }
    }
}

void PhysicsManager::Update(float dt) {
    current_ = this;
    lastUpdateTime = kv->GetTime();
    if (!std::isfinite(dt)) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::Update: the time step is not finite.\n");
        dt = 0.0f;
    }
    for (PhysicsParticleLayer *layer : {backLayer, frontLayer}) {
        if (layer == nullptr)
            continue;
        layer->SetScale(unitsPerPixel);
        layer->Update(dt);
    }
    bool damage_tick = PhysicsServices::IsIntervalElapsed(0.1f);
    RebuildViewTransform();
    if (dt <= 0.0f)
        return;
    if (world == nullptr) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::Update: there is no world.\n");
        return;
    }

    stepAccumulator += dt;
    // trunc(accumulator / kSubStep) equal sub-steps, at least one, counted in floats: after a
    // long stall the count would not fit an integer.
    float whole = std::max(1.0f, std::floor(stepAccumulator / kSubStep));
    float h = stepAccumulator / whole;
    int steps = whole < (float)maxSubSteps ? (int)whole : maxSubSteps;
    // Beyond the cap the rest of the frame is dropped: the world runs slower for this frame, and
    // the fades follow the time that was simulated.
    if ((float)steps < whole)
        dt = h * (float)steps;
    for (int step = 0; step < steps; step++) {
        world->Step(h, velocityIterations, positionIterations);
        RemoveNonFiniteBodies();
        if (editorMode)
            continue;
        for (int i = 0; i < actorList.Count(); i++) {
            // A freed actor leaves its slot to the next one, which must not be skipped.
            if (!UpdateActor(actorList[i], h, dt, damage_tick))
                i--;
        }
    }
    stepAccumulator = 0.0f;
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
    return LastTouch(body, &touch) && touch.pointCount > 0 && touch.normal.y >= kFromBelowNormalY;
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

void PhysicsManager::UpdatePatrolMovement(Actor *actor, float h) {
    if (actor == nullptr || actor->IsDying() || actor->GetBody() == nullptr)
        return;
    b2Body *body = actor->GetBody();
    if (actor->HasFlag(ActorFlags::MOVE_LEFT_RIGHT)) {
        actor->SetAngle(0.0f);
        bool sideways = TouchesSideways(body);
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
    for (int i = 0; i < actorList.Count(); i++) {
        const Actor *actor = actorList[i];
        if (!actor->HasFlag(excluded_flags) && !IsActorAtRest(actor))
            return false;
    }
    return true;
}
