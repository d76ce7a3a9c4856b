/*
 * Works out where and how an actor appears in the current frame and draws its bitmap there.
 * BeginActorDrawing samples the actor, the current manager's scale and the engine clock into an
 * ActorPose, which DrawWobblingBitmap then takes. The wobble depends on the pose's wave alone, so
 * drawings made from one pose move together. The frame helpers turn health or a running number
 * into an index that fits the bitmap's frames.
 */
#include "physics/actor-drawing.h"

#include <cmath>

#include "bitmap.h"
#include "korva-interface.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/angles.h"
#include "physics/physics-manager.h"

// One turn of the wobbles, milliseconds.
static const int32_t kWavePeriodMs = 2000;
static const float kFloatingRise = 0.1f;
static const float kFloatingRock = 0.1f;
static const float kSquish = 0.025f;

ActorPose ActorPose::Of(const Actor *actor) {
    ActorPose pose;
    pose.position = actor->GetPosition();
    pose.angle = actor->GetAngle();
    const PhysicsManager *world = PhysicsManager::GetCurrent();
    float units_per_pixel =
        world != nullptr ? world->GetUnitsPerPixel() : 1.0f / PhysicsManager::kPixelsPerUnit;
    pose.scale = actor->GetScale() * units_per_pixel;
    pose.alpha = 1.0f - actor->GetFadeOut();
    // The remainder is taken in integers, before the change to float, so the wave keeps its
    // precision however large the clock grows. 2500 ms leaves 500, a quarter turn; a negative
    // remainder is lifted back into the period below.
    int32_t ms = kv->GetTime() % kWavePeriodMs;
    if (ms < 0)
        ms += kWavePeriodMs;
    pose.wave = actor->GetPhase() + kTwoPi * ((float)ms / (float)kWavePeriodMs);
    return pose;
}

Vector2 ActorPose::FloatingPosition() const {
    return Vector2(position.x, position.y + kFloatingRise * sinf(wave));
}

float ActorPose::FloatingAngle() const { return angle + kFloatingRock * cosf(wave); }

ActorPose BeginActorDrawing(const Actor *actor) {
    ActorPose pose = ActorPose::Of(actor);
    kv->SetAlpha(pose.alpha);
    return pose;
}

KvBitmap *MainBitmap(const Actor *actor) {
    return actor->GetShape() != nullptr ? actor->GetShape()->GetBitmap() : nullptr;
}

float HealthShare(const Actor *actor, float factor) {
    const ActorShape *shape = actor->GetShape();
    // Without hit points there is nothing to take a share of.
    if (shape == nullptr || !(shape->GetSettings().hit_points > 0.0f))
        return 0.0f;
    float share = factor * actor->GetHealth() / shape->GetSettings().hit_points;
    return std::isfinite(share) ? KV_Clamp01(share) : 0.0f;
}

int FrameCount(const KvBitmap *bitmap) {
    return bitmap != nullptr && bitmap->frame_count > 0 ? bitmap->frame_count : 0;
}

int WrapFrame(const KvBitmap *bitmap, int number) {
    int count = FrameCount(bitmap);
    if (count == 0)
        return 0;
    // The remainder keeps the sign of the number: with 4 frames, -1 gives -1 and comes back as 3.
    int frame = number % count;
    return frame < 0 ? frame + count : frame;
}

int WearFrame(const Actor *actor, float span, int frame_count) {
    // With 30 health of 100 and a span of 4, the share is 0.33, so 0.67 × 4 = 2.67 truncates to
    // frame 2. A bitmap of 2 frames caps that at 1, and a count of 0 ends at 0 through the last
    // test.
    int frame = (int)((1.0f - HealthShare(actor, 1.0f / 0.9f)) * span);
    if (frame > frame_count - 1)
        frame = frame_count - 1;
    return frame > 0 ? frame : 0;
}

void DrawBitmapSquashed(KvBitmap *bitmap, float x, float y, float angle, float scale_x,
                        float scale_y, float alpha) {
    if (bitmap == nullptr)
        return;
    float hx = scale_x * (float)bitmap->width * 0.5f;
    float hy = scale_y * (float)bitmap->height * 0.5f;
    float c = cosf(angle), s = sinf(angle);
    // The alpha goes into the top byte over white: 0.5 becomes 127, giving 0x7fffffff.
    uint32_t colour = 0x00ffffffu | ((uint32_t)(int)(alpha * 255.0f) & 0xffu) << 24;
    float z = kv->GetDepth();
    KvVertex quad[4];
    // Corners in the engine's quad order: top left, top right, bottom left, bottom right.
    for (int i = 0; i < 4; i++) {
        // Bit 0 of the index picks left or right and bit 1 top or bottom, for the corner as for u
        // and v below.
        float cx = (i & 1) ? hx : -hx;
        float cy = (i >> 1) ? hy : -hy;
        quad[i].x = x + cx * c - cy * s;
        quad[i].y = y + cx * s + cy * c;
        quad[i].z = z;
        quad[i].color = colour;
        quad[i].u = (float)(i & 1);
        quad[i].v = (float)(i >> 1);
    }
    kv->DrawQuad(bitmap, quad);
}

void DrawWobblingBitmap(KvBitmap *bitmap, const Actor *actor, const ActorPose &pose,
                        bool mirrored) {
    if (bitmap == nullptr)
        return;
    const Vector2 &p = pose.position;
    if (actor->HasFlag(ActorFlags::DRAW_FLOATING)) {
        Vector2 at = pose.FloatingPosition();
        kv->DrawBitmapRS(bitmap, at.x, at.y, pose.FloatingAngle(), pose.scale);
    } else if (actor->HasFlag(ActorFlags::DRAW_SQUISHY)) {
        // Wider while lower and the other way round, as if it kept its volume.
        float squish = kSquish * sinf(pose.wave);
        // At the top of the sine the scales are 1.025 and 0.975 times the pose's, so the area
        // stays within 0.1 % of the plain one.
        float across = pose.scale * (1.0f + squish);
        float along = pose.scale * (1.0f - squish);
        DrawBitmapSquashed(bitmap, p.x, p.y, pose.angle, mirrored ? -across : across, along,
                           pose.alpha);
    } else {
        kv->DrawBitmapRS(bitmap, p.x, p.y, pose.angle, pose.scale);
    }
}
