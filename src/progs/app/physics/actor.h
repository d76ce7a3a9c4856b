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
    // Every field zero, false or null.
    Actor();

    // What the physics manager gives an actor it makes: the definition, the body made for it,
    // where it starts (the centre of its patrol), its drawing scale and its phase (0..1, which
    // keeps its animations apart from its neighbours'). The actor takes the shape's behaviour
    // (the default one when the shape names none), hit points, behaviour number and flags, with
    // a forcefield at full strength where the flags ask for one.
    void Start(ActorShape *shape, b2Body *body, const Vector2 &position, float scale, float phase);
    // The body is gone (the world freed it); the actor keeps the rest.
    void ForgetBody() { body_ = nullptr; }

    ActorShape *GetShape() const { return shape_; }
    b2Body *GetBody() const { return body_; }
    ActorBehavior *GetBehavior() const { return behavior_; }

    uint32_t GetFlags() const { return flags_; }
    // True when any of the bits is set.
    bool HasFlag(uint32_t bits) const { return (flags_ & bits) != 0; }
    void AddFlags(uint32_t bits) { flags_ |= bits; }
    void ClearFlags(uint32_t bits) { flags_ &= ~bits; }
    void ToggleFlags(uint32_t bits) { flags_ ^= bits; }
    // Every bit at once, as the level editor's tags field gives them.
    void ReplaceFlags(uint32_t flags) { flags_ = flags; }

    float GetHealth() const { return health_; }
    void SetHealth(float health) { health_ = health; }
    // Takes the amount off the health; true when none is left.
    bool TakeDamage(float amount) {
        health_ -= amount;
        return health_ <= 0.0f;
    }

    // How many contacts have begun on it.
    int32_t GetContactCount() const { return contact_count_; }
    void CountContact() { contact_count_++; }

    // Drawn once into the world's prerendered layer rather than every frame.
    bool IsPrerendered() const { return prerendered_; }
    void SetPrerendered(bool prerendered) { prerendered_ = prerendered; }

    // Dying: destroyed, fading out until the physics manager frees it.
    bool IsDying() const { return dying_; }
    void StartDying() {
        dying_ = true;
        fade_out_ = 0.0f;
    }
    // 0 while it shows whole, 1 once it has faded out.
    float GetFadeOut() const { return fade_out_; }
    // Fades further by the amount; true once the fade is complete.
    bool FadeFurther(float amount) {
        fade_out_ += amount;
        return fade_out_ >= 1.0f;
    }

    float GetPhase() const { return phase_; }

    // The behaviour's own per-actor values: its state number and its clock (seconds), which the
    // patrol also uses for its pause after a turn.
    int32_t GetBehaviorState() const { return behavior_state_; }
    void SetBehaviorState(int32_t state) { behavior_state_ = state; }
    float GetTimer() const { return timer_; }
    void SetTimer(float seconds) { timer_ = seconds; }

    // The patrol: its direction along the axis (-1, 0 before the first step, 1), the distance
    // from the start it keeps within (the behaviour number) and the start itself.
    int32_t GetMoveDirection() const { return move_direction_; }
    void SetMoveDirection(int32_t direction) { move_direction_ = direction; }
    float GetBehaviorConstFloat() const { return behavior_const_float_; }
    void SetBehaviorConstFloat(float value) { behavior_const_float_ = value; }
    const Vector2 &GetInitialPosition() const { return initial_position_; }
    void SetInitialPosition(const Vector2 &position) { initial_position_ = position; }

    // The forcefield's strength as drawn, 0..1.
    float GetForcefieldAlpha() const { return forcefield_alpha_; }
    // Full strength at once where the flags hold a forcefield, none otherwise.
    void ResetForcefieldFade();
    // The strength rises over half a second while the flags hold a forcefield, and falls over a
    // fifth of one otherwise.
    void UpdateForcefieldFade(float dt);

    // The body's origin (the shape's origin) in world units, and its angle in radians; (0, 0)
    // and 0 without a body.
    Vector2 GetPosition() const;
    float GetAngle() const;
    // Turns the body in place. Refused (with a popup) while the world steps, where Box2D cannot
    // move a body, and for an angle that is not finite.
    void SetAngle(float angle);
    // The local vector turned by the actor's angle.
    Vector2 GetWorldVector(const Vector2 &local) const;
    float GetScale() const { return scale_; }
    // The drawing scale only: the fixtures keep the size they were made with.
    void SetScale(float scale) { scale_ = scale; }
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

  private:
    friend struct ActorTestAccess;

    uint32_t flags_;
    float health_;
    ActorShape *shape_;
    b2Body *body_;
    ActorBehavior *behavior_;
    float scale_;
    int32_t contact_count_;
    bool prerendered_;
    bool dying_;
    float fade_out_;
    float phase_;
    int32_t behavior_state_;
    int32_t move_direction_;
    float timer_;
    float behavior_const_float_;
    Vector2 initial_position_;
    float forcefield_alpha_;
};
