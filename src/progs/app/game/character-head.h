// The title character's head: a base, a mouth chosen and animated by the emotion, eyelids that
// blink, a ring of ink particles spawned round the face thirty times a second, and the worn
// wardrobe item on top, in two sizes (the small set is the medium one at 0.36). The game owns one
// head; HeadSmall and HeadMedium serve the front-end screens, the world map and the talk screen.
// A caller poses the head, calls Update(dt) once per frame from its own update and Draw once per
// frame. Frame thread.
#pragma once

#include <cstdint>

#include "korva-math.h"
#include "managers/asset-manager.h"
#include "particles/particle-graph.h"
#include "particles/particle-pool.h"
#include "physics/physics-services.h"

struct KvBitmap;

enum Emotion : int32_t {
    EMOTION_IDLE = 0,
    EMOTION_HAPPY = 1,
    EMOTION_SAD = 2,
    EMOTION_ANGRY = 3,
    EMOTION_RAGE = 4,
    EMOTION_WAITING = 5,
    EMOTION_CONFUSED = 6,
    EMOTION_COUNT = 7,
};

// The name that script and data use; null and "IDLE" give IDLE, an unknown name gives IDLE with
// a warning. Case-sensitive.
Emotion GetEmotionFromString(const char *name);

// One size of the face.
struct HeadPartSet {
    KvBitmap *head_base;
    // By emotion; the eighth is the empty bitmap, which no emotion selects.
    KvBitmap *mouths[8];
    KvBitmap *eyes_closed;
    KvBitmap *eyes_big;  // loaded with the set, drawn by nothing
    KvBitmap *eyes_star; // loaded with the set, drawn by nothing
    // Against the medium set; the wardrobe's offsets (given for the medium head) are scaled by it.
    float scale;
};

class CharacterHead : public PhysicsHead {
  public:
    static constexpr float kSmallScale = 0.36f;
    static constexpr float kMediumScale = 1.0f;
    // The angle at which the face is upright (pi/2).
    static const float kUpright;

    CharacterHead();
    ~CharacterHead() override {}
    CharacterHead(const CharacterHead &) = delete;
    CharacterHead &operator=(const CharacterHead &) = delete;

    // Both part sets from "head/small" and "head/medium", once; the small size is drawn.
    void Load();
    void LoadPartSet(HeadPartSet *set, const char *folder);
    // Gives back every bitmap of the head.
    void Unload();
    bool IsLoaded() const { return loaded_; }
    // Swaps both head bases for that file of "head/small" and "head/medium"; nothing before Load.
    void SetHeadBase(const char *file_name);

    // 0 small, anything else medium.
    void SetSize(int size) override;
    // The animation restarts only when the emotion changes. An emotion outside IDLE..CONFUSED
    // counts as IDLE.
    void SetEmotion(int emotion) override;
    Emotion GetEmotion() const { return emotion_; }
    void SetEmotionTime(float seconds) { emotion_time_ = seconds; }
    void SetPosition(float x, float y) { position_ = Vector2(x, y); }
    void SetPosition(const Vector2 &p) override { position_ = p; }
    // Upright at pi/2.
    void SetAngle(float radians) override { angle_ = radians; }
    void SetScale(float s) override { scale_ = s; }
    void SetAlpha(float a) { alpha_ = a; }

    // Blinks, runs the mouth's clock and the ink particles, and spawns at most one ring.
    void Update(float dt);
    void Draw() override;
    // Where the tongue starts, in the coordinates of the position: along the head's angle by the
    // mouth's height in the current physics world's units.
    Vector2 GetMouthPosition() override;
    // How far from the position the tongue starts, in the current physics world's units.
    float GetMouthDistance() const;
    // Half the diagonal of the face's picture, in its own pixels: however it turns, the face
    // stays within this of its position (times its scale). 0 before Load.
    float GetPictureRadius() const;

  private:
    friend struct CharacterHeadTestAccess;

    Emotion emotion_;
    float emotion_time_; // seconds since the emotion changed
    Vector2 position_;
    float angle_;
    float scale_;
    float alpha_;
    float blink_timer_; // the eyelids show while it is below 1.3 s
    float ring_timer_;
    bool loaded_;
    AssetManager assets_;
    HeadPartSet small_;
    HeadPartSet medium_;
    HeadPartSet *current_;
    int size_; // 0 small, 1 medium
    ParticlePool particles_;
    ParticleGraph ring_scale_graph_;
    ParticleGraph ring_alpha_graph_;

    void SpawnRing();
    void DrawMouth(const HeadPartSet &set);
};

extern CharacterHead HeadSmall;
extern CharacterHead HeadMedium;
