/*
 * Draws a character's head from a small or a medium set of bitmaps: an ink ring of particles
 * behind, then the base, the blinking lids, a mouth animated by emotion, and the worn wardrobe
 * item on top. Load fills both sets, and SetHeadBase does nothing before it; SetSize only switches
 * the current set. Update advances the blink, emotion and ring clocks, and Draw reads the first
 * two. Wardrobe offsets are multiplied by the current set's scale, both for drawing and for the
 * mouth position.
 */
#include "game/character-head.h"

#include <cmath>

#include "bitmap.h"
#include "game/wardrobe.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "managers/held-resources.h"
#include "physics/angles.h"
#include "physics/physics-manager.h"

const float CharacterHead::kUpright = kHalfPi;

CharacterHead HeadSmall;
CharacterHead HeadMedium;

namespace {

const char *const kEmotionNames[EMOTION_COUNT] = {"IDLE", "HAPPY",   "SAD",     "ANGRY",
                                                  "RAGE", "WAITING", "CONFUSED"};
const char *const kMouthFiles[EMOTION_COUNT] = {"mouth-open",    "mouth-happy", "mouth-sad",
                                                "mouth-angry",   "mouth-rage",  "mouth-waiting",
                                                "mouth-confused"};
const char *const kNoBitmap = "!NONE";
const char *const kInkBitmap = "fxs/ink-small.png";

// The eyelids close twice in the last 1.3 s of each blink cycle of 3 to 6 s.
const float kBlinkSeconds = 1.3f;
const float kBlinkCycleMin = 3.0f;
const float kBlinkCycleMax = 6.0f;
// The ink ring: thirty a second, of 20 particles round a circle of 104 medium pixels.
const float kRingInterval = 1.0f / 30.0f;
const int kRingParticles = 20;
const float kRingRadius = 104.0f;
const float kRingParticleScale = 1.3f;
// The tongue leaves the mouth this far above the mouth's marker, in medium pixels.
const float kMouthToTongue = 10.0f;
const float kSmallItemBelow = 0.8f;

float E(double t) { return KV_EaseInOut((float)t); }
// Clamps to 0..1, which turns a linear ramp of time into one that starts and stops: C(3t) rises
// until t = 1/3 and then stays at 1.
double C(double t) { return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t); }

float UnitsPerPixel() {
    PhysicsManager *world = PhysicsManager::GetCurrent();
    return world != nullptr ? world->GetUnitsPerPixel() : 1.0f / PhysicsManager::kPixelsPerUnit;
}

} // namespace

Emotion GetEmotionFromString(const char *name) {
    if (name == nullptr)
        return EMOTION_IDLE;
    for (int i = 0; i < EMOTION_COUNT; i++)
        if (KV_StrEqual(name, kEmotionNames[i]))
            return (Emotion)i;
    kv->Log(KV_LOG_WARNING, "GetEmotionFromString unknown emotion '%s'", name);
    return EMOTION_IDLE;
}

// Inside the class, PhysicsHead's own EMOTION_IDLE hides the enumeration's names: they are
// written with "::" there.
CharacterHead::CharacterHead()
    : emotion_(::EMOTION_IDLE), emotion_time_(0.0f), position_(0.0f, 0.0f), angle_(kUpright),
      scale_(1.0f), alpha_(1.0f), blink_timer_(0.0f), ring_timer_(0.0f), loaded_(false), small_(),
      medium_(), current_(&small_), size_(0) {}

void CharacterHead::Load() {
    if (loaded_)
        return;
    LoadPartSet(&small_, "head/small");
    small_.scale = kSmallScale;
    LoadPartSet(&medium_, "head/medium");
    medium_.scale = kMediumScale;
    SetSize(0);
    loaded_ = true;
}

void CharacterHead::LoadPartSet(HeadPartSet *set, const char *folder) {
    auto part = [&](const char *file) {
        return assets_.LoadBitmap(OwnedString::Format("%s/%s.png", folder, file).Get());
    };
    set->head_base = part("head-base");
    for (int i = 0; i < ::EMOTION_COUNT; i++)
        set->mouths[i] = part(kMouthFiles[i]);
    set->mouths[::EMOTION_COUNT] = kv->GetBitmap(kNoBitmap);
    set->eyes_closed = part("eyes-closed");
    set->eyes_big = part("eyes-big");
    set->eyes_star = part("eyes-star");

    // The graphs are emptied first because Load comes through here once per set, and again on a
    // reload; otherwise their points would pile up.
    ring_scale_graph_ = ParticleGraph();
    ring_scale_graph_.AddPoint(0.0f, 0.2f);
    ring_scale_graph_.AddPoint(0.3f, 1.0f);
    ring_scale_graph_.AddPoint(1.0f, 0.2f);
    ring_alpha_graph_ = ParticleGraph();
    ring_alpha_graph_.AddPoint(0.0f, 0.0f);
    ring_alpha_graph_.AddPoint(0.1f, 1.0f);
    ring_alpha_graph_.AddPoint(0.9f, 1.0f);
    ring_alpha_graph_.AddPoint(1.0f, 0.0f);
}

void CharacterHead::Unload() {
    assets_.ReleaseAll();
    loaded_ = false;
}

void CharacterHead::SetHeadBase(const char *file_name) {
    if (!loaded_ || file_name == nullptr)
        return;
    struct {
        HeadPartSet *set;
        const char *folder;
    } sizes[] = {{&small_, "head/small"}, {&medium_, "head/medium"}};
    for (const auto &s : sizes) {
        OwnedString name = OwnedString::Format("%s/%s", s.folder, file_name);
        // A set whose base already carries this name is skipped, so repeating a call costs no
        // reload.
        if (s.set->head_base != nullptr && KV_StrEqual(s.set->head_base->name, name.Get()))
            continue;
        assets_.ReleaseBitmap(s.set->head_base);
        s.set->head_base = assets_.LoadBitmap(name.Get());
    }
}

void CharacterHead::SetSize(int new_size) {
    size_ = new_size;
    current_ = new_size != 0 ? &medium_ : &small_;
}

void CharacterHead::SetEmotion(int new_emotion) {
    // An index out of range falls back to idle. The clock restarts only on a real change, so
    // setting the same emotion every frame does not hold its animation at the start.
    Emotion e =
        new_emotion >= 0 && new_emotion < ::EMOTION_COUNT ? (Emotion)new_emotion : ::EMOTION_IDLE;
    if (e != emotion_)
        emotion_time_ = 0.0f;
    emotion_ = e;
}

void CharacterHead::Update(float dt) {
    blink_timer_ -= dt;
    if (blink_timer_ < 0.0f)
        blink_timer_ = KV_RandomFloat(kBlinkCycleMin, kBlinkCycleMax);
    emotion_time_ += dt;
    particles_.Update(dt);
    ring_timer_ += dt;
    // One ring at most per update: after a long frame the surplus stays in ring_timer_ and is
    // worked off by later updates.
    if (ring_timer_ > kRingInterval) {
        ring_timer_ -= kRingInterval;
        SpawnRing();
    }
}

void CharacterHead::SpawnRing() {
    particles_.SetScale(1.0f);
    KvBitmap *ink = g_HeldResources.Bitmap(kInkBitmap);
    float set_scale = current_->scale;
    float r = kRingRadius * set_scale;
    // The small head, and a set whose scale is not positive, take 1, which also avoids a division
    // by zero. Otherwise the factor falls as the set's scale grows: a scale of 1.5 would give 2.
    float k = size_ == 0 || !(set_scale > 0.0f) ? 1.0f : 3.0f / set_scale;
    for (int i = 0; i < kRingParticles; i++) {
        // Particles sit 18 degrees (about 0.31 radians) apart; a shift of at most 0.1 each way
        // cannot make neighbours change places.
        float a = 2.0f * kPi * (float)i / (float)kRingParticles + KV_RandomFloat(-0.1f, 0.1f);
        Particle *p = particles_.SpawnBitmapParticle(Vector2(r * cosf(a), r * sinf(a)), ink,
                                                     KV_RandomFloat(0.3f, 1.2f));
        p->age = KV_RandomFloat(-0.3f, 0.0f);
        p->scale = kRingParticleScale * k;
        p->scale_graph = &ring_scale_graph_;
        p->alpha_graph = &ring_alpha_graph_;
        p->start_angle = KV_RandomFloat(0.0f, 2.0f * kPi);
        p->end_angle = p->start_angle + KV_RandomFloat(0.0f, 0.2f * kPi);
        float b = a + KV_RandomFloat(-0.2f, 0.2f);
        float speed = KV_RandomFloat(0.1f, 0.3f) * r;
        p->velocity = Vector2(cosf(b), sinf(b)) * speed;
    }
}

void CharacterHead::Draw() {
    const HeadPartSet &set = *current_;
    Matrix4 m = Matrix4::Translation(position_.x, position_.y) * Matrix4::UniformScale(scale_);
    kv->PushTransform(&m);
    particles_.Draw();
    kv->PopTransform();

    // An angle of kUpright gives no rotation. The ring was drawn before this step, so it follows
    // the head's position and scale but does not turn with it.
    m *= Matrix4::RotationZ(angle_ - kUpright);
    kv->PushTransform(&m);
    kv->SetAlpha(alpha_);
    kv->DrawBitmapRS(set.head_base, 0.0f, 0.0f, 0.0f, 1.0f);

    if (blink_timer_ < kBlinkSeconds) {
        // The fourth power makes both halves of the sine positive and so gives two closings: the
        // lids are opaque with 0.975 s and 0.325 s left, and clear at 0.65 s between them.
        kv->SetAlpha(powf(sinf(2.0f * kPi * blink_timer_ / kBlinkSeconds), 4.0f));
        Vector2 eyes = g_Wardrobe.GetEyesOffset() * set.scale;
        kv->DrawBitmapRS(set.eyes_closed, eyes.x, eyes.y, 0.0f, 1.0f);
    }
    kv->SetAlpha(alpha_);
    DrawMouth(set);

    const WardrobeItem *item = g_Wardrobe.GetItem(g_Wardrobe.GetActiveItemId());
    if (item != nullptr) {
        KvBitmap *bitmap = set.scale < kSmallItemBelow ? item->small_bitmap : item->medium_bitmap;
        Vector2 at = item->attach_offset * set.scale;
        kv->DrawBitmapRS(bitmap, at.x, at.y, 0.0f, 1.0f);
    }
    kv->PopTransform();
}

// Turns the emotion's clock into an offset, a turn and a scale for the mouth bitmap. The offset
// joins the wardrobe's mouth offset before the set's scale is applied, so the movement shrinks
// with the head.
void CharacterHead::DrawMouth(const HeadPartSet &set) {
    double t = emotion_time_, f = 7.0 * t;
    // Rises over the first third of a second, holds until 0.8 s and is gone at about 1.13 s.
    double m = C(3.0 * t) * C(1.0 - 3.0 * (t - 0.8));
    // Eases from 0 to 1 between 0.2 s and about 0.56 s (0.2 + 1/2.75). With it ANGRY's dy goes
    // from 8 to 0, WAITING's dx from -3 to 1 and CONFUSED's rotation from 0.15 to -0.15.
    double settle = E(C(2.75 * (t - 0.2)));
    double dx = 0.0, dy = 0.0, rotation = 0.0, mouth_scale = 1.0;
    switch (emotion_) {
    case ::EMOTION_IDLE:
        rotation = 0.1 * cos(t);
        break;
    case ::EMOTION_HAPPY:
        dy = 4.0 * m * cos(2.0 * f + 7.0);
        break;
    case ::EMOTION_SAD:
        dy = 10.0 * E(C(2.75 * (t - 0.7)));
        break;
    case ::EMOTION_ANGRY:
        dy = 8.0 * (1.0 - settle);
        break;
    case ::EMOTION_RAGE:
        dx = 3.0 * m * cos(3.0 * f + 2.0);
        dy = 3.0 * m * sin(2.0 * f);
        rotation = 0.1 * m * cos(f + 3.0);
        mouth_scale = 1.0 + 0.12 * E(sin(kPiDouble / 2.0 * m));
        break;
    case ::EMOTION_WAITING:
        dx = -3.0 + 4.0 * settle;
        break;
    case ::EMOTION_CONFUSED:
        dy = 5.0 * settle;
        rotation = 0.3 * (1.0 - settle) - 0.15;
        break;
    default:
        break;
    }
    Vector2 at = (g_Wardrobe.GetMouthOffset() + Vector2((float)dx, (float)dy)) * set.scale;
    kv->DrawBitmapRS(set.mouths[emotion_], at.x, at.y, (float)rotation, (float)mouth_scale);
}

// Here angle_ is used as a direction, without subtracting kUpright: for an upright head the mouth
// lies straight along y from the position.
Vector2 CharacterHead::GetMouthPosition() {
    return position_ + Vector2(cosf(angle_), sinf(angle_)) * GetMouthDistance();
}

float CharacterHead::GetMouthDistance() const {
    // The offset is scaled to the current set, then turned from pixels into world units: a mouth
    // offset of 30 at a set scale of 0.5 gives (30 - 10) * 0.5 = 10 pixels' worth.
    return UnitsPerPixel() * current_->scale * (g_Wardrobe.GetMouthOffset().y - kMouthToTongue);
}

float CharacterHead::GetPictureRadius() const {
    const KvBitmap *base = current_ != nullptr ? current_->head_base : nullptr;
    if (base == nullptr)
        return 0.0f;
    // Half the bitmap's diagonal, so the circle reaches its corners at any angle: 60 by 80 pixels
    // give 50. The result is in pixels of the current set, without scale_.
    return 0.5f * sqrtf((float)(base->width * base->width + base->height * base->height));
}
