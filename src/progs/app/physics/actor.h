// An actor: one body placed in a physics world, joining the shape it was made from, its Box2D
// body, the shared behaviour and the state that changes while a level runs. The physics manager
// that owns the world creates and frees actors; everybody else holds plain pointers. Also the
// actor flag words of the actor and world files. Frame thread only.
#pragma once

#include <cstdint>

#include "korva-math.h"
#include "korva-string.h"

class ActorShape;
class ActorBehavior;
class b2Body;

// Actor flag bits, written in the files as comma-separated words.
namespace ActorFlags {
enum : uint32_t {
    SENSOR = 0x2,
    BULLET = 0x4,
    ROTATE_FREE = 0x8,
    ROTATE = 0x10,
    ATTACHED_TO_WORLD = 0x20,
    NO_GRAVITY = 0x40,
    FORCE_COLLISIONS = 0x80,
    DRAW_FLOATING = 0x400,
    DRAW_SQUISHY = 0x800,
    FORCEFIELD = 0x4000,
    DOUBLE_FORCEFIELD = 0x8000,
    IMMORTAL = 0x10000,
    MOVE_LEFT_RIGHT = 0x20000,
    MOVE_UP_DOWN = 0x40000,
    REQUIRED_TARGET = 0x100000,
    BONUS_TARGET = 0x200000,
    // No word: world files set it on decorations tagged HARDCORE.
    HARDCORE_DECORATION = 0x400000,
    AMMO = 0x800000,
};
}

class Actor {
  public:
    uint32_t flags;
    float health;
    ActorShape *shape;
    b2Body *body;
    ActorBehavior *behavior;
    float scale;
    int32_t contactCount;
    bool prerendered;
    bool dying;
    float fadeOut;
    float phase;
    int32_t behaviorState;
    int32_t moveDirection;
    float timer;
    float behaviorConstFloat;
    Vector2 initialPosition;
    float forcefieldAlpha;

    // Every field zero, false or null.
    Actor();

    // True when any of the bits is set.
    bool HasFlag(uint32_t bits) const { return (flags & bits) != 0; }
    void ClearFlags(uint32_t bits) { flags &= ~bits; }

    // The body's origin (the shape's origin) in world units, and its angle in radians; (0, 0)
    // and 0 without a body.
    Vector2 GetPosition() const;
    float GetAngle() const;
    // Turns the body in place. Refused (with a popup) while the world steps, where Box2D cannot
    // move a body, and for an angle that is not finite.
    void SetAngle(float angle);
    // The local vector turned by the actor's angle.
    Vector2 GetWorldVector(const Vector2 &local) const;
    float GetScale() const { return scale; }
    // The drawing scale only: the fixtures keep the size they were made with.
    void SetScale(float new_scale) { scale = new_scale; }
    // World units per second; (0, 0) without a body.
    Vector2 GetLinearVelocity() const;
    // Wakes the body for a velocity that is not zero. Nothing without a body; a velocity that is
    // not finite is refused.
    void SetLinearVelocity(const Vector2 &velocity);
    // A linear impulse at the centre of mass plus the offset (world units); wakes the body.
    // Nothing without a body; numbers that are not finite are refused.
    void ApplyImpulse(const Vector2 &impulse, const Vector2 &offset);

    // The bit of one flag word (exact, case-sensitive); 0 for null or "", and 0 with a warning
    // for any other text.
    static uint32_t GetFlagFromString(const char *word);
    // The OR of the comma-separated words; words are not trimmed.
    static uint32_t GetFlagsFromString(const char *words);
    // The words of the named bits that are set, joined by ",", in the order the editor shows them;
    // "" when none is set.
    static OwnedString GetStringFromFlags(uint32_t flags);
};
