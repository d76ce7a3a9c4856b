// The game's actor behaviours: the title character's swing, the explosives (bomb crate, grenade,
// tank), the collectible, the flying enemy, the bumper, the enemy on foot and the test figure
// steered from the keyboard. They act on the current game (PhysicsServices::GetGame) and its
// world; without a current game each does only what needs none. Per-actor state lives in the
// actor (behaviorState, timer, health, phase). They are made once, when the program sets up its
// physics (before any actor file is read), or by the game's first load where nothing did.
// Frame thread only.
#pragma once

#include "physics/actor-behavior.h"

class PhysicsManager;

// Makes the nine behaviours in their order (SWING, BOMB_CRATE, GRENADE, COLLECTIBLE, COPTER,
// TANK, BUMPER, HUMAN, TROOPER) on the first call, after "DEFAULT"; later calls do nothing. They
// live for the whole run.
void CreateGameBehaviors();

// The current game's world; null without a current game or while it has no world.
PhysicsManager *GetGameWorld();
// The current game's world's units per pixel; the standard 1/30 without one.
float GetGameUnitsPerPixel();
// An explosion in the game's world at the actor, which it leaves alone; nothing without one.
void ExplodeInGameWorld(Actor *actor, float radius, float force);

class ActorBehaviorSwing : public ActorBehavior {
  public:
    explicit ActorBehaviorSwing(const char *name) : ActorBehavior(name) {}
    // In a level the title character, its tongue, the ammunition it holds and the aim; in the
    // editors and other screens a still figure with the reach of its tongue.
    void Draw(Actor *actor) override;
    void DrawPreview(WorldPreviewSprite *sprite) override;
    // A head shot: a required target or ammunition that touches the swing is destroyed and
    // earns an extra rock.
    bool OnContact(Actor *actor, Actor *other, b2Contact *contact) override;
    bool OnDestroy(Actor *actor) override;
};

class ActorBehaviorBombCrate : public ActorBehavior {
  public:
    explicit ActorBehaviorBombCrate(const char *name) : ActorBehavior(name) {}
    bool OnDestroy(Actor *actor) override;
};

// Whether the actor is a grenade whose fuse burns: it will go off, whatever happens to it now.
bool IsGrenadeLit(const Actor *actor);

// behaviorState 0 idle, 1 armed; timer is the fuse's time.
class ActorBehaviorGrenade : public ActorBehavior {
  public:
    explicit ActorBehaviorGrenade(const char *name) : ActorBehavior(name) {}
    // The fuse time, to a developer.
    void DrawForeground(Actor *actor) override;
    void Update(Actor *actor, float h) override;
    // The first destruction lights the fuse; the grenade goes off when the fuse has run.
    bool OnDestroy(Actor *actor) override;
};

class ActorBehaviorCollectible : public ActorBehavior {
  public:
    explicit ActorBehaviorCollectible(const char *name) : ActorBehavior(name) {}
    bool OnDestroy(Actor *actor) override;
};

// behaviorState 0 flying, 1 falling.
class ActorBehaviorCopter : public ActorBehavior {
  public:
    explicit ActorBehaviorCopter(const char *name) : ActorBehavior(name) {}
    // The body with its rotor (bitmap2) turning while it floats.
    void Draw(Actor *actor) override;
    void Update(Actor *actor, float h) override;
    // The first hit brings it down; the next one ends it.
    bool OnDestroy(Actor *actor) override;
};

class ActorBehaviorTank : public ActorBehavior {
  public:
    explicit ActorBehaviorTank(const char *name) : ActorBehavior(name) {}
    bool OnDestroy(Actor *actor) override;
};

// behaviorState 0 at rest, 1 squashing; timer runs from 0 to 1 through a squash.
class ActorBehaviorBumper : public ActorBehavior {
  public:
    explicit ActorBehaviorBumper(const char *name) : ActorBehavior(name) {}
    void Draw(Actor *actor) override;
    void Update(Actor *actor, float h) override;
    // Bounces the other actor away.
    bool OnContact(Actor *actor, Actor *other, b2Contact *contact) override;
};

class ActorBehaviorHuman : public ActorBehavior {
  public:
    explicit ActorBehaviorHuman(const char *name) : ActorBehavior(name) {}
    // Blinks, or steps while it patrols, facing the way it walks.
    void Draw(Actor *actor) override;
};

// Keys A and D walk, W jumps. What it last stood on is shared by every trooper.
class ActorBehaviorTrooper : public ActorBehavior {
  public:
    explicit ActorBehaviorTrooper(const char *name) : ActorBehavior(name) {}
    // The figure with its speed, its ground and what it last touched.
    void Draw(Actor *actor) override;
    void Update(Actor *actor, float h) override;
};
