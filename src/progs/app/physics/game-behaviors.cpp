// The making of the game's behaviours, what they share, and the explosives and the collectible.
#include "physics/game-behaviors.h"

#include "korva-interface.h"
#include "physics/actor.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"

namespace {

// Members are made in the order they are declared: the registry's order.
struct GameBehaviors {
    ActorBehaviorSwing swing{"SWING"};
    ActorBehaviorBombCrate bomb_crate{"BOMB_CRATE"};
    ActorBehaviorGrenade grenade{"GRENADE"};
    ActorBehaviorCollectible collectible{"COLLECTIBLE"};
    ActorBehaviorCopter copter{"COPTER"};
    ActorBehaviorTank tank{"TANK"};
    ActorBehaviorBumper bumper{"BUMPER"};
    ActorBehaviorHuman human{"HUMAN"};
    ActorBehaviorTrooper trooper{"TROOPER"};
};

// Explosions: radius (world units) and force.
const float kBombRadius = 6.0f, kBombForce = 55.0f;
const float kTankRadius = 3.0f, kTankForce = 30.0f;
const float kGrenadeRadius = 6.0f, kGrenadeForce = 52.0f;
// The fuse: lit with this much health, so the hit that lit it does not end it; burning from
// the first time on, going off at the second.
const float kGrenadeLitHealth = 2.001f;
const float kGrenadeBurnTime = 1.5f;
const float kGrenadeFuseTime = 2.0f;
const float kGrenadeBurnDamage = 5.0f;

} // namespace

void CreateGameBehaviors() {
    // Never deleted: shapes keep pointing at their behaviours until the program ends.
    static GameBehaviors *made = nullptr;
    if (made == nullptr)
        made = new GameBehaviors();
}

PhysicsManager *GetGameWorld() {
    PhysicsGame *game = PhysicsServices::GetGame();
    return game != nullptr ? game->GetWorld() : nullptr;
}

float GetGameUnitsPerPixel() {
    PhysicsManager *world = GetGameWorld();
    return world != nullptr ? world->GetUnitsPerPixel() : 1.0f / PhysicsManager::kPixelsPerUnit;
}

void ExplodeInGameWorld(Actor *actor, float radius, float force) {
    if (PhysicsManager *world = GetGameWorld())
        world->Explode(actor->GetPosition(), radius, force, actor);
}

bool ActorBehaviorBombCrate::OnDestroy(Actor *actor) {
    ExplodeInGameWorld(actor, kBombRadius, kBombForce);
    return true;
}

bool ActorBehaviorTank::OnDestroy(Actor *actor) {
    ExplodeInGameWorld(actor, kTankRadius, kTankForce);
    return true;
}

bool ActorBehaviorCollectible::OnDestroy(Actor *) {
    if (PhysicsGame *game = PhysicsServices::GetGame())
        game->AddCollectedItem();
    return true;
}

enum { GRENADE_IDLE = 0, GRENADE_ARMED = 1 };

bool IsGrenadeLit(const Actor *actor) {
    return actor->GetBehavior() != nullptr && actor->GetBehavior()->GetName().Equals("GRENADE") &&
           actor->GetBehaviorState() == GRENADE_ARMED;
}

bool ActorBehaviorGrenade::OnDestroy(Actor *actor) {
    if (PhysicsServices::GetGame() == nullptr)
        return true;
    if (actor->GetBehaviorState() == GRENADE_IDLE) {
        actor->SetHealth(kGrenadeLitHealth);
        actor->SetBehaviorState(GRENADE_ARMED);
        return false;
    }
    if (actor->GetTimer() < kGrenadeFuseTime)
        return false;
    ExplodeInGameWorld(actor, kGrenadeRadius, kGrenadeForce);
    return true;
}

void ActorBehaviorGrenade::Update(Actor *actor, float h) {
    if (actor->GetBehaviorState() != GRENADE_ARMED)
        return;
    actor->SetTimer(actor->GetTimer() + h);
    // The burning fuse wears it down every sub-step; each destruction it asks for is refused
    // until the fuse has run.
    if (actor->GetTimer() >= kGrenadeBurnTime) {
        if (PhysicsManager *world = GetGameWorld())
            world->DamageActor(actor, kGrenadeBurnDamage, nullptr);
    }
}

void ActorBehaviorGrenade::DrawForeground(Actor *actor) {
    if (!PhysicsServices::IsDeveloperMode())
        return;
    float s = actor->GetScale() * GetGameUnitsPerPixel();
    Vector2 p = actor->GetPosition();
    kv->SetTextAlign(KV_ALIGN_CENTER);
    kv->SetTextTransform(s, s, 0.0f);
    kv->DrawText(PhysicsServices::GetDefaultFont(), p.x, p.y, "%.2f", (double)actor->GetTimer());
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
}
