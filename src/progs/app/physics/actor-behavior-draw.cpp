// The standard look of actors, which every behaviour without a look of its own keeps: the main
// bitmap showing its damage and wobbling by the actor's flags, the foreground bitmap, the rings
// of a forcefield, and the still form that previews and editors show.
#include <cmath>
#include <initializer_list>

#include "bitmap.h"
#include "korva-interface.h"
#include "managers/held-resources.h"
#include "physics/actor-behavior.h"
#include "physics/actor-drawing.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/forcefield-polyline.h"
#include "physics/physics-services.h"
#include "physics/world-preview.h"

static const char *const kForcefieldEdgeBitmap = "game/forcefield-edge.png";
static const char *const kForcefieldBubbleBitmap = "actors/gfx/forcefield.png";
// Damage frames run a little behind the damage: the first one shows from 1/1.3 of the hit
// points down.
static const float kDamageFrameLead = 1.3f;
// Rings: the first just inside the outline, each further one a quarter larger; the outline
// bulges out between every other pair of corners.
static const float kFirstRingSize = 0.95f;
static const float kRingStep = 0.25f;
static const float kRingBulge = 0.1f;
// A double forcefield's bubble in previews, around the single one.
static const float kOuterBubbleScale = 1.2f;

void ActorBehavior::Draw(Actor *actor) {
    ActorPose pose = BeginActorDrawing(actor);
    KvBitmap *bitmap = MainBitmap(actor);
    if (bitmap == nullptr)
        return;
    int frames = FrameCount(bitmap);
    if (frames > 0) {
        float health = HealthShare(actor, kDamageFrameLead);
        int frame = (int)((1.0f - health) * (float)(frames + 1));
        kv->SetBitmapFrame(bitmap, frame < 0 ? 0 : (frame > frames - 1 ? frames - 1 : frame));
    }
    DrawWobblingBitmap(bitmap, actor, pose, false);
}

// One ring around a polygon: its corners at the size, turned by the angle around the centre,
// with a bulge before every odd corner.
static void BuildRing(ForcefieldPolyline *ring, const ActorShape *shape, const Vector2 &centre,
                      float size, float angle) {
    float c = cosf(angle), s = sinf(angle);
    Vector2 previous(0.0f, 0.0f);
    for (int j = 0; j < shape->GetVertexCount(); j++) {
        const Vector2 &v = shape->GetVertex(j);
        Vector2 corner = centre + Vector2(v.x * c - v.y * s, v.x * s + v.y * c) * size;
        if (j % 2 == 1)
            ring->AddPoint((previous + corner) * 0.5f +
                           (previous - corner).Perpendicular() * kRingBulge);
        ring->AddPoint(corner);
        previous = corner;
    }
    ring->Close();
}

void ActorBehavior::DrawForeground(Actor *actor) {
    ActorShape *shape = actor->GetShape();
    KvBitmap *fore = shape != nullptr ? shape->GetForeBitmap() : nullptr;
    if (fore == nullptr && !(actor->GetForcefieldAlpha() > 0.0f))
        return;
    ActorPose pose = BeginActorDrawing(actor);
    if (fore != nullptr) {
        if (FrameCount(shape->GetBitmap()) > 0)
            kv->SetBitmapFrame(fore, WearFrame(actor, (float)FrameCount(fore), FrameCount(fore)));
        kv->DrawBitmapRS(fore, pose.position.x, pose.position.y, pose.angle, pose.scale);
    }

    // The rings float along with the body.
    Vector2 centre = pose.position;
    float ring_angle = pose.angle;
    if (actor->HasFlag(ActorFlags::DRAW_FLOATING)) {
        centre = pose.FloatingPosition();
        ring_angle = pose.FloatingAngle();
    }
    if (!(actor->GetForcefieldAlpha() > 0.0f))
        return;
    int rings = (actor->HasFlag(ActorFlags::FORCEFIELD) ? 1 : 0) +
                (actor->HasFlag(ActorFlags::DOUBLE_FORCEFIELD) ? 2 : 0);
    kv->SetBlend(KV_BLEND_NORMAL);
    if (shape == nullptr || shape->GetSettings().kind != SHAPE_POLYGON ||
        shape->GetVertices() == nullptr)
        return;
    // A fading forcefield drifts outwards as it goes.
    float strength = actor->GetForcefieldAlpha();
    for (int i = 0; i < rings; i++) {
        ForcefieldPolyline ring;
        BuildRing(&ring, shape, centre, (kFirstRingSize + kRingStep * (float)i) * pose.scale,
                  ring_angle);
        kv->SetBlend(KV_BLEND_ADDITIVE);
        ring.ComputeNormals();
        ring.Draw(g_HeldResources.Bitmap(kForcefieldEdgeBitmap), pose.scale,
                  PhysicsServices::GetBlinkPhase(), strength, 1.0f - strength);
        kv->SetBlend(KV_BLEND_NORMAL);
        kv->SetAlpha(1.0f);
        // Left green on purpose: whatever draws next sets the colour it needs.
        kv->SetColor(0.0f, 1.0f, 0.0f);
    }
}

void ActorBehavior::DrawPreview(WorldPreviewSprite *sprite) {
    const ActorShape *shape = sprite->shape;
    if (shape == nullptr)
        return;
    const Vector2 &p = sprite->position;
    // Previews show every bitmap undamaged, whatever frame the world last drew.
    for (KvBitmap *bitmap : {shape->GetBitmap(), shape->GetBitmap2(), shape->GetForeBitmap()}) {
        if (bitmap == nullptr)
            continue;
        kv->SetBitmapFrame(bitmap, 0);
        kv->DrawBitmapRS(bitmap, p.x, p.y, sprite->angle, sprite->scale);
    }
    bool single = (sprite->flags & ActorFlags::FORCEFIELD) != 0;
    bool twice = (sprite->flags & ActorFlags::DOUBLE_FORCEFIELD) != 0;
    if (!single && !twice)
        return;
    KvBitmap *bubble = g_HeldResources.Bitmap(kForcefieldBubbleBitmap);
    kv->DrawBitmapRS(bubble, p.x, p.y, sprite->angle, sprite->scale);
    if (twice)
        kv->DrawBitmapRS(bubble, p.x, p.y, sprite->angle, kOuterBubbleScale * sprite->scale);
}
