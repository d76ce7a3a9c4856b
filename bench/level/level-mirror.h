// A plain Box2D world kept as a copy of a game's world: every body (with its state), fixture and
// revolute or weld joint, made in the game world's order, with no listener of any kind. Right
// before each of the game's steps the copy takes on the bodies the game added (in their state of
// the moment), drops those the game removed, and takes over the state of every body the game
// changed between its steps (a held rock moved along, a thrown one set going, a body switched
// off) or that has drifted from the game's, so that it takes the same step from the same state as
// the game's world. Single thread.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <unordered_map>

// Box2D's own step, past the benchmark's timing of the game's steps.
void LevelMirrorStep(b2World *world, float dt, int velocity, int position);

class LevelMirror {
  public:
    // Starts over with a copy of the game's world as it is now.
    void Follow(b2World *game);
    // Takes on the bodies the game added, drops those it removed and takes over what the game
    // changed.
    void Sync(b2World *game);
    // Box2D's step alone.
    void Step(float dt, int velocity_iterations, int position_iterations);
    void Clear();
    // Whether this is the game world the copy follows.
    bool Follows(const b2World *game) const { return game != nullptr && game == game_; }
    // Joints of kinds the copy does not make (left out of it).
    int SkippedJoints() const { return skipped_joints_; }
    // Bodies whose state was taken over from the game's since Follow.
    int Corrections() const { return corrections_; }
    b2World *World() const { return world_.get(); }

  private:
    struct Key {
        b2Body *body;
        void *user;
        bool operator==(const Key &other) const {
            return body == other.body && user == other.user;
        }
    };
    struct KeyHash {
        size_t operator()(const Key &key) const {
            return std::hash<void *>()(key.body) ^ (std::hash<void *>()(key.user) << 1);
        }
    };
    static Key KeyOf(b2Body *body);

    b2Body *CopyBody(b2Body *from);
    void CopyJoint(b2Joint *from);

    const b2World *game_ = nullptr;
    std::unique_ptr<b2World> world_;
    std::unordered_map<Key, b2Body *, KeyHash> copies_;
    int skipped_joints_ = 0;
    int corrections_ = 0;
};
