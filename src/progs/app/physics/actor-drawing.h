// The pieces of an actor's look that the default drawing and the behaviours that draw on their
// own share: where an actor stands this frame with its wobble, how worn it is, frame numbers
// that stay within a bitmap's frames, and the squashed bitmap. Frame thread only.
#pragma once

#include "korva-math.h"

struct KvBitmap;
class Actor;

// One actor's placement for this frame.
struct ActorPose {
    Vector2 position; // the body's, world units
    float angle;      // the body's, radians
    float scale;      // bitmap pixels to world units: the actor's scale over the pixels per unit
    float alpha;      // 1 while alive, fading to 0 while dying
    float wave;       // the actor's phase plus a two-second turn of the engine clock, radians

    // Under the units per pixel of the current manager (the standard 1/30 without one).
    static ActorPose Of(const Actor *actor);

    // The floating wobble: 0.1 world units up and down and 0.1 radians to and fro.
    Vector2 FloatingPosition() const;
    float FloatingAngle() const;
};

// The actor's pose, with the engine's alpha set to the actor's fade: how every drawing of an
// actor starts.
ActorPose BeginActorDrawing(const Actor *actor);
// The shape's main bitmap; null without one.
KvBitmap *MainBitmap(const Actor *actor);

// clamp(health / hit points × factor, 0, 1): 1 for a healthy actor, 0 for a worn-out one. A
// shape without hit points counts as worn out.
float HealthShare(const Actor *actor, float factor);

// The bitmap's frame count; 0 for none or a single image.
int FrameCount(const KvBitmap *bitmap);
// The number modulo the frame count; 0 for a bitmap without frames.
int WrapFrame(const KvBitmap *bitmap, int number);
// The frame of the wear that the foreground bitmap and the figures show: trunc(span × the share
// of the hit points lost below 90 %), within the frame count (0 when there are no frames).
int WearFrame(const Actor *actor, float span, int frame_count);

// The bitmap as one quad centred on (x, y), turned by the angle, with separate horizontal and
// vertical scales (a negative one mirrors it), white at that alpha. Nothing for a null bitmap.
void DrawBitmapSquashed(KvBitmap *bitmap, float x, float y, float angle, float scale_x,
                        float scale_y, float alpha);

// The bitmap at the actor's pose, floating with DRAW_FLOATING, else squashed and stretched with
// DRAW_SQUISHY, else plain. Mirrored turns the squishy bitmap around. Nothing for a null bitmap.
void DrawWobblingBitmap(KvBitmap *bitmap, const Actor *actor, const ActorPose &pose, bool mirrored);
