#include "physics/actor-contact-listener.h"

#include <initializer_list>

#include "korva-math.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/physics-manager.h"

// Impacts faster than this are heard, and faster than the next they throw particles.
static const float kHitSoundSpeed = 2.0f;
static const float kHitParticleSpeed = 3.0f;
// Each unit of impact speed deals this fraction of the other actor's damage value.
static const float kDamagePerSpeed = 0.04f;
// The survivor of a deadly impact keeps this share of its velocity per unit of mass ratio
// (its mass over the dead one's), within the bounds below.
static const float kSlowDownPerMassRatio = 0.35f;
static const float kSlowDownMin = 0.1f;
static const float kSlowDownMax = 0.95f;

// The two actors of a contact, or false when either body has none (the ground).
static bool ContactActors(b2Contact *contact, Actor **a, Actor **b) {
    *a = b2compat::GetActor(contact->GetFixtureA()->GetBody());
    *b = b2compat::GetActor(contact->GetFixtureB()->GetBody());
    return *a != nullptr && *b != nullptr;
}

// The one of the two whose health is gone, when exactly one is dead and it does not insist on
// colliding; otherwise null.
static Actor *PassableDead(Actor *a, Actor *b) {
    bool a_dead = a->GetHealth() <= 0.0f;
    bool b_dead = b->GetHealth() <= 0.0f;
    if (a_dead == b_dead)
        return nullptr;
    Actor *dead = a_dead ? a : b;
    return dead->HasFlag(ActorFlags::FORCE_COLLISIONS) ? nullptr : dead;
}

float ActorContactListener::ImpactSpeed(b2Contact *contact) {
    // Box2D leaves the points of a contact without manifold points uninitialised.
    if (contact->GetManifold()->pointCount <= 0)
        return 0.0f;
    b2WorldManifold manifold;
    contact->GetWorldManifold(&manifold);
    const b2Vec2 &point = manifold.points[0];
    b2Vec2 va = contact->GetFixtureA()->GetBody()->GetLinearVelocityFromWorldPoint(point);
    b2Vec2 vb = contact->GetFixtureB()->GetBody()->GetLinearVelocityFromWorldPoint(point);
    return (va - vb).Length();
}

void ActorContactListener::BeginContact(b2Contact *contact) {
    if (owner_ == nullptr || owner_->IsEditorMode())
        return;
    Actor *a, *b;
    if (!ContactActors(contact, &a, &b))
        return;
    a->CountContact();
    b->CountContact();
    if (PhysicsEventListener *listener = owner_->GetEventListener())
        listener->OnActorsContact(a, b);

    float speed = ImpactSpeed(contact);
    if (speed > kHitSoundSpeed) {
        b2WorldManifold manifold;
        contact->GetWorldManifold(&manifold);
        int points = contact->GetManifold()->pointCount;
        for (int i = 0; i < points; i++) {
            owner_->PlayHitSound(a, b, speed);
            owner_->PlayHitSound(b, a, speed);
            if (speed <= kHitParticleSpeed)
                continue;
            Vector2 at(manifold.points[i].x, manifold.points[i].y);
            for (Actor *actor : {a, b}) {
                if (actor->GetShape() != nullptr && actor->GetShape()->GetHitFX() != nullptr)
                    owner_->SpawnFrontEffect(actor->GetShape()->GetHitFX(), at, actor->GetAngle());
            }
        }
    }

    if (a->GetBehavior() != nullptr)
        a->GetBehavior()->OnContact(a, b, contact);
    if (b->GetBehavior() != nullptr)
        b->GetBehavior()->OnContact(b, a, contact);

    // A dead actor deals no more damage, though it still takes it.
    float base = kDamagePerSpeed * speed;
    bool a_alive = a->GetHealth() > 0.0f;
    bool b_alive = b->GetHealth() > 0.0f;
    if (b_alive)
        owner_->DamageActor(a, base * b->GetShape()->GetSettings().damage, b);
    if (a_alive)
        owner_->DamageActor(b, base * a->GetShape()->GetSettings().damage, a);

    Actor *dead = PassableDead(a, b);
    if (dead == nullptr)
        return;
    // Box2D enables every contact again at the next step.
    contact->SetEnabled(false);
    Actor *survivor = dead == a ? b : a;
    float dead_mass = dead->GetBody()->GetMass();
    // A dead static body has no mass to compare with.
    float keep = kSlowDownMax;
    if (dead_mass > 0.0f) {
        keep = kSlowDownPerMassRatio * survivor->GetBody()->GetMass() / dead_mass;
        keep = keep < kSlowDownMin ? kSlowDownMin : (keep > kSlowDownMax ? kSlowDownMax : keep);
    }
    survivor->SetLinearVelocity(survivor->GetLinearVelocity() * keep);
}

void ActorContactListener::PreSolve(b2Contact *contact, const b2Manifold *) {
    if (owner_ == nullptr || owner_->IsEditorMode())
        return;
    Actor *a, *b;
    if (!ContactActors(contact, &a, &b))
        return;
    if (!a->HasFlag(ActorFlags::AMMO) && !b->HasFlag(ActorFlags::AMMO))
        return;
    // Ammunition passes through what it has killed, and broken ammunition through everything
    // while it fades; other debris keeps colliding with it. Ammunition whose health is gone but
    // which is not dying yet, a lit bomb whose fuse still runs, is whole until it goes off: it
    // lies where it landed rather than sinking through the floor or the ground.
    Actor *dead = PassableDead(a, b);
    if (dead == nullptr || (dead->HasFlag(ActorFlags::AMMO) && !dead->IsDying()))
        return;
    contact->SetEnabled(false);
}
