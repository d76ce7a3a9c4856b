// How a physics world's contacts reach its actors: a new contact between two actors counts for
// both, is heard by the game, may sound and throw particles, is offered to both behaviours and
// damages both by the speed of the impact; an actor the impact killed no longer stops the other,
// and ammunition flies through whatever it has killed. Each manager holds one and installs it
// into its own world. Runs inside the world step, on the frame thread.
#pragma once

#include <box2d/box2d.h>

class PhysicsManager;

class ActorContactListener : public b2ContactListener {
  public:
    // Acts on the manager whose world it is installed in: Box2D's callbacks carry no manager.
    explicit ActorContactListener(PhysicsManager *owner) : owner_(owner) {}
    ActorContactListener(const ActorContactListener &) = delete;
    ActorContactListener &operator=(const ActorContactListener &) = delete;

    void BeginContact(b2Contact *contact) override;
    void EndContact(b2Contact *) override {}
    // Every step of a touching contact.
    void PreSolve(b2Contact *contact, const b2Manifold *old_manifold) override;
    void PostSolve(b2Contact *, const b2ContactImpulse *) override {}

    // How fast the two bodies meet at the contact's first point (world units per second); 0 for
    // a contact without points, such as one with a sensor.
    static float ImpactSpeed(b2Contact *contact);

  private:
    PhysicsManager *owner_;
};
