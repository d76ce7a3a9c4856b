// The figures on foot: the enemy that blinks and walks, and the test figure steered from the
// keyboard.
#include <box2d/box2d.h>

#include <cmath>
#include <cstdio>

#include "bitmap.h"
#include "korva-interface.h"
#include "physics/actor-drawing.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/angles.h"
#include "physics/body-touches.h"
#include "physics/box2d-compat.h"
#include "physics/game-behaviors.h"
#include "physics/physics-services.h"

// The level clock runs this far ahead for the figures, so that none starts a level mid-blink.
static const int32_t kFigureClockLeadMs = 6000;
// Blinks: every 3 to 7 seconds by the phase, the eyes shut near the top of the cycle.
static const float kBlinkBaseMs = 3000.0f;
static const float kBlinkSpreadMs = 4000.0f;
static const float kBlinkThreshold = 0.94f;
static const int32_t kStepCycleMs = 800;
static const float kHumanSquish = 0.025f;

// The test figure: walking pace per second of a held key, jump speed (upwards is negative), top
// speed, the damping without a key, and how heavy it falls.
static const int kKeyA = 65, kKeyD = 68, kKeyW = 87;
static const int32_t kKeyHeld = 2;
static const float kWalkAcceleration = 80.0f;
static const float kJumpSpeed = -15.0f;
static const float kMaxWalkSpeed = 7.0f;
static const float kCoast = 0.8f;
static const float kTrooperGravityScale = 3.0f;
// A contact whose normal towards the figure points up more steeply than this is ground.
static const float kGroundNormalY = -0.46f;

void ActorBehaviorHuman::Draw(Actor *actor) {
    ActorPose pose = BeginActorDrawing(actor);
    ActorShape *shape = actor->GetShape();
    KvBitmap *bitmap = MainBitmap(actor);
    if (bitmap == nullptr)
        return;
    PhysicsGame *game = PhysicsServices::GetGame();
    int32_t t = (game != nullptr ? game->GetLevelTime() : 0) + kFigureClockLeadMs;
    if (t < 0)
        t = 0;
    int frames = FrameCount(bitmap);
    bool walks = actor->HasFlag(ActorFlags::MOVE_LEFT_RIGHT);
    if (frames > 0) {
        int frame;
        if (walks) {
            frame = (int)((float)(t % kStepCycleMs) / (float)kStepCycleMs * (float)frames);
        } else {
            int32_t period = (int32_t)(actor->GetPhase() * kBlinkSpreadMs + kBlinkBaseMs);
            if (period < 1)
                period = 1;
            float f = (float)(t % period) / (float)period;
            frame = cosf(kTwoPi * f + 3.0f * actor->GetPhase()) > kBlinkThreshold ? 1 : 0;
        }
        kv->SetBitmapFrame(bitmap, frame);
    }

    const Vector2 &p = pose.position;
    if (actor->HasFlag(ActorFlags::DRAW_FLOATING)) {
        Vector2 at = pose.FloatingPosition();
        float angle = pose.FloatingAngle();
        kv->DrawBitmapRS(bitmap, at.x, at.y, angle, pose.scale);
        if (KvBitmap *overlay = shape->GetBitmap2()) {
            int frame = (int)(actor->GetPhase() * 100.0f) + PhysicsServices::GetDrawCount();
            kv->SetBitmapFrame(overlay, WrapFrame(overlay, frame));
            kv->DrawBitmapRS(overlay, at.x, at.y, angle, pose.scale);
        }
    } else if (actor->HasFlag(ActorFlags::DRAW_SQUISHY)) {
        // A walker faces the way it goes.
        bool leftwards = walks && actor->GetLinearVelocity().x < 0.0f;
        float squish = kHumanSquish * sinf(pose.wave);
        float across = pose.scale * (1.0f + squish);
        DrawBitmapSquashed(bitmap, p.x, p.y, pose.angle, leftwards ? -across : across,
                           pose.scale * (1.0f - squish), pose.alpha);
    } else {
        kv->DrawBitmapRS(bitmap, p.x, p.y, pose.angle, pose.scale);
    }
}

namespace {

// What the last trooper stood on and touched, shown by every trooper's drawing.
struct TrooperGround {
    Vector2 points[2];
    Vector2 normal;
    char touched[128];
};
TrooperGround g_ground;

void RememberTouched(const Actor *other) {
    snprintf(g_ground.touched, sizeof(g_ground.touched), "%s",
             other != nullptr ? ActorShape::NameOf(other->GetShape()) : "");
}

} // namespace

void ActorBehaviorTrooper::Update(Actor *actor, float h) {
    b2Body *body = actor->GetBody();
    if (body == nullptr)
        return;
    float move = 0.0f;
    float step = kWalkAcceleration * h;
    actor->SetAngle(0.0f);
    body->SetGravityScale(kTrooperGravityScale);

    bool on_ground = false;
    bool blocked = false;
    ForEachTouch(body, [&](const BodyTouch &touch) {
        RememberTouched(b2compat::GetActor(touch.other));
        // A sensor touches without a normal: it neither carries nor stops the figure.
        if (touch.point_count <= 0)
            return;
        const b2Vec2 &normal = touch.normal;
        if (normal.y < kGroundNormalY) {
            on_ground = true;
            blocked = false;
            const b2WorldManifold &manifold = touch.manifold;
            g_ground.points[0] = Vector2(manifold.points[0].x, manifold.points[0].y);
            // Only the points the manifold has are set.
            const b2Vec2 &second = manifold.points[touch.point_count > 1 ? 1 : 0];
            g_ground.points[1] = Vector2(second.x, second.y);
            g_ground.normal = Vector2(normal.x, normal.y);
        } else {
            blocked = true;
        }
    });

    if ((kv->GetKeyState(kKeyA) & kKeyHeld) != 0)
        move -= step;
    if ((kv->GetKeyState(kKeyD) & kKeyHeld) != 0)
        move += step;
    if (blocked)
        move = 0.0f;
    Vector2 v = actor->GetLinearVelocity();
    if (on_ground && (kv->GetKeyState(kKeyW) & kKeyHeld) != 0)
        v.y = kJumpSpeed;
    v.x = fmaxf(-kMaxWalkSpeed, fminf(kMaxWalkSpeed, v.x + move));
    if (fabsf(move) < 0.001f)
        v.x *= kCoast;
    if (!blocked)
        actor->SetLinearVelocity(v);
}

void ActorBehaviorTrooper::Draw(Actor *actor) {
    ActorPose pose = BeginActorDrawing(actor);
    KvBitmap *bitmap = MainBitmap(actor);
    const Vector2 &p = pose.position;
    int frames = FrameCount(bitmap);
    if (frames > 0)
        kv->SetBitmapFrame(bitmap, WearFrame(actor, (float)(frames - 1), frames));
    if (bitmap != nullptr)
        kv->DrawBitmapRS(bitmap, p.x, p.y, pose.angle, pose.scale);

    Vector2 v = actor->GetLinearVelocity();
    const Vector2 &n = g_ground.normal;
    kv->SetTextTransform(0.5f * pose.scale, 0.5f * pose.scale, 0.0f);
    kv->DrawText(PhysicsServices::GetDefaultFont(), p.x, p.y + 3.0f,
                 "v.x=%.2f\nv.y=%.2f\nn.x %.2f y %.2f '%s'", (double)v.x, (double)v.y, (double)n.x,
                 (double)n.y, g_ground.touched);
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->SetColor(1.0f, 0.0f, 0.0f);
    kv->DrawLine(g_ground.points[0].x, g_ground.points[0].y, g_ground.points[1].x,
                 g_ground.points[1].y);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->DrawLine(p.x, p.y, p.x + n.x, p.y + n.y);
}
