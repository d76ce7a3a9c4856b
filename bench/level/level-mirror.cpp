/*
 * Builds a second Box2D world and keeps its bodies in step with the game's through copies_, a
 * table from a game body's key to its copy. Follow starts from nothing, lets Sync fill the empty
 * table, then copies the joints, which look their bodies up there. From then on the caller runs
 * Sync and then Step for each step. Sync only reads the game's world; its writes go to world_,
 * which owns the bodies the table points to.
 */
#include "level-mirror.h"

#include <cmath>
#include <unordered_set>
#include <vector>

namespace {

// Further apart than this, a copy takes over the game body's state.
const float kDrift = 1e-3f;

// Distances are compared squared, which saves the root: a shift of 0.002 gives 4e-6, above the
// 1e-6 limit, while 0.0005 gives 2.5e-7 and passes. Angles are not wrapped, so a full turn's
// difference counts as drift.
bool Drifted(b2Body *game, b2Body *copy) {
    return game->GetType() != copy->GetType() || game->IsEnabled() != copy->IsEnabled() ||
           game->IsAwake() != copy->IsAwake() ||
           b2DistanceSquared(game->GetPosition(), copy->GetPosition()) > kDrift * kDrift ||
           std::fabs(game->GetAngle() - copy->GetAngle()) > kDrift ||
           b2DistanceSquared(game->GetLinearVelocity(), copy->GetLinearVelocity()) >
               kDrift * kDrift ||
           std::fabs(game->GetAngularVelocity() - copy->GetAngularVelocity()) > kDrift;
}

// The order matters: changing the type wakes the body, and turning it static clears its
// velocities, so the type goes first.
void TakeOver(b2Body *game, b2Body *copy) {
    if (copy->GetType() != game->GetType())
        copy->SetType(game->GetType());
    if (copy->IsEnabled() != game->IsEnabled())
        copy->SetEnabled(game->IsEnabled());
    // Compared exactly, not by kDrift: an unmoved body skips SetTransform, which would refresh its
    // broad-phase proxies for nothing.
    if (copy->GetPosition() != game->GetPosition() || copy->GetAngle() != game->GetAngle())
        copy->SetTransform(game->GetPosition(), game->GetAngle());
    copy->SetLinearVelocity(game->GetLinearVelocity());
    copy->SetAngularVelocity(game->GetAngularVelocity());
    // Comes last because setting a nonzero velocity wakes a body, which would undo a sleep copied
    // earlier.
    copy->SetAwake(game->IsAwake());
}

} // namespace

// Box2D can hand a destroyed body's memory to a new one, so the address alone could match a stale
// copy; the user pointer helps tell the two apart.
LevelMirror::Key LevelMirror::KeyOf(b2Body *body) {
    return Key{body, (void *)body->GetUserData().pointer};
}

void LevelMirror::Clear() {
    // The table's pointers go before the world that owns the bodies.
    copies_.clear();
    world_.reset();
    game_ = nullptr;
    skipped_joints_ = 0;
    corrections_ = 0;
}

void LevelMirror::Follow(b2World *game) {
    Clear();
    game_ = game;
    world_.reset(new b2World(game->GetGravity()));
    world_->SetAllowSleeping(game->GetAllowSleeping());
    world_->SetWarmStarting(game->GetWarmStarting());
    world_->SetContinuousPhysics(game->GetContinuousPhysics());
    world_->SetSubStepping(game->GetSubStepping());
    Sync(game);
    std::vector<b2Joint *> joints;
    for (b2Joint *joint = game->GetJointList(); joint; joint = joint->GetNext())
        joints.push_back(joint);
    // Box2D puts new joints at the list's head, so walking backwards restores the order of
    // creation.
    for (auto it = joints.rbegin(); it != joints.rend(); ++it)
        CopyJoint(*it);
}

// Needs the world made by Follow, and the same game world: the bodies of another would match no
// key, and every copy would be replaced.
void LevelMirror::Sync(b2World *game) {
    // Box2D lists the newest body first: the copies are made oldest first, as the game made them.
    std::vector<b2Body *> bodies;
    std::unordered_set<Key, KeyHash> present;
    for (b2Body *body = game->GetBodyList(); body; body = body->GetNext()) {
        bodies.push_back(body);
        present.insert(KeyOf(body));
    }
    for (auto it = copies_.begin(); it != copies_.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        // This also destroys the joints attached to the copy.
        world_->DestroyBody(it->second);
        it = copies_.erase(it);
    }
    for (auto it = bodies.rbegin(); it != bodies.rend(); ++it) {
        auto copy = copies_.find(KeyOf(*it));
        if (copy == copies_.end()) {
            copies_[KeyOf(*it)] = CopyBody(*it);
        } else if (Drifted(*it, copy->second)) {
            TakeOver(*it, copy->second);
            // Counts takeovers, not distinct bodies: one body corrected in three calls adds three.
            // New copies add nothing.
            corrections_++;
        }
    }
}

b2Body *LevelMirror::CopyBody(b2Body *from) {
    b2BodyDef def;
    def.type = from->GetType();
    def.position = from->GetPosition();
    def.angle = from->GetAngle();
    def.linearVelocity = from->GetLinearVelocity();
    def.angularVelocity = from->GetAngularVelocity();
    def.linearDamping = from->GetLinearDamping();
    def.angularDamping = from->GetAngularDamping();
    def.allowSleep = from->IsSleepingAllowed();
    def.awake = from->IsAwake();
    def.fixedRotation = from->IsFixedRotation();
    def.bullet = from->IsBullet();
    def.enabled = from->IsEnabled();
    def.gravityScale = from->GetGravityScale();
    b2Body *body = world_->CreateBody(&def);
    std::vector<b2Fixture *> fixtures;
    for (b2Fixture *fixture = from->GetFixtureList(); fixture; fixture = fixture->GetNext())
        fixtures.push_back(fixture);
    for (auto it = fixtures.rbegin(); it != fixtures.rend(); ++it) {
        b2Fixture *fixture = *it;
        b2FixtureDef fixture_def;
        // CreateFixture clones the shape, so the copy shares no memory with the game's fixture.
        fixture_def.shape = fixture->GetShape();
        fixture_def.friction = fixture->GetFriction();
        fixture_def.restitution = fixture->GetRestitution();
        fixture_def.restitutionThreshold = fixture->GetRestitutionThreshold();
        fixture_def.density = fixture->GetDensity();
        fixture_def.isSensor = fixture->IsSensor();
        fixture_def.filter = fixture->GetFilterData();
        body->CreateFixture(&fixture_def);
    }
    // The game may have set the mass itself.
    b2MassData mass;
    from->GetMassData(&mass);
    // Must follow the fixtures, since adding one with density recomputes the mass from the shapes.
    if (def.type == b2_dynamicBody)
        body->SetMassData(&mass);
    return body;
}

void LevelMirror::CopyJoint(b2Joint *from) {
    auto a = copies_.find(KeyOf(from->GetBodyA()));
    auto b = copies_.find(KeyOf(from->GetBodyB()));
    // A joint whose end has no copy is counted together with the unsupported kinds.
    if (a == copies_.end() || b == copies_.end()) {
        skipped_joints_++;
        return;
    }
    if (from->GetType() == e_revoluteJoint) {
        b2RevoluteJoint *joint = static_cast<b2RevoluteJoint *>(from);
        b2RevoluteJointDef def;
        def.bodyA = a->second;
        def.bodyB = b->second;
        def.localAnchorA = joint->GetLocalAnchorA();
        def.localAnchorB = joint->GetLocalAnchorB();
        // Taken from the joint rather than from the bodies' present pose, so limits keep their
        // zero: with reference 0 and bodies now 0.5 rad apart, the copy also reads 0.5, not 0.
        def.referenceAngle = joint->GetReferenceAngle();
        def.enableLimit = joint->IsLimitEnabled();
        def.lowerAngle = joint->GetLowerLimit();
        def.upperAngle = joint->GetUpperLimit();
        def.enableMotor = joint->IsMotorEnabled();
        def.motorSpeed = joint->GetMotorSpeed();
        def.maxMotorTorque = joint->GetMaxMotorTorque();
        def.collideConnected = joint->GetCollideConnected();
        world_->CreateJoint(&def);
    } else if (from->GetType() == e_weldJoint) {
        b2WeldJoint *joint = static_cast<b2WeldJoint *>(from);
        b2WeldJointDef def;
        def.bodyA = a->second;
        def.bodyB = b->second;
        def.localAnchorA = joint->GetLocalAnchorA();
        def.localAnchorB = joint->GetLocalAnchorB();
        def.referenceAngle = joint->GetReferenceAngle();
        def.stiffness = joint->GetStiffness();
        def.damping = joint->GetDamping();
        def.collideConnected = joint->GetCollideConnected();
        world_->CreateJoint(&def);
    } else {
        skipped_joints_++;
    }
}

// Does nothing before Follow or after Clear, when there is no world.
void LevelMirror::Step(float dt, int velocity_iterations, int position_iterations) {
    if (world_)
        LevelMirrorStep(world_.get(), dt, velocity_iterations, position_iterations);
}
