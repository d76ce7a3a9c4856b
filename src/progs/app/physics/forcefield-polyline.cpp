/*
 * Builds a band of textured quads along a line of points, open or closed into a ring, whose width
 * swells in a travelling wave. Points are added first, then the ring is closed if wanted, then the
 * normals are computed, and only then can it be drawn: a new point's normal is zero, which gives
 * the band no width there.
 */
#include "physics/forcefield-polyline.h"

#include <cmath>

#include "bitmap.h"
#include "korva-interface.h"
#include "physics/angles.h"

// How much of the band lies inside the ring, and how much it swells.
static const float kInnerShare = 0.75f;
// A half width of 20 therefore varies between 18 and 22.
static const float kSwell = 0.1f;

// The vector scaled to unit length; (0, 0) stays (0, 0).
static Vector2 Unit(const Vector2 &v) {
    float length = v.Length();
    return length > 0.0f ? v * (1.0f / length) : Vector2(0.0f, 0.0f);
}

void ForcefieldPolyline::AddPoint(const Vector2 &position) {
    ForcefieldEdge edge;
    edge.position = position;
    edge.normal = Vector2(0.0f, 0.0f);
    points_.Add(edge);
}

void ForcefieldPolyline::Close() {
    if (closed_ || points_.Count() == 0)
        return;
    // The repeated point gives the ring its closing quad without a special case in the drawing
    // loop.
    ForcefieldEdge first = points_[0];
    points_.Add(first);
    closed_ = true;
}

void ForcefieldPolyline::ComputeNormals() {
    int n = points_.Count();
    if (n <= 1)
        return;
    auto normal_between = [&](int previous, int at, int next) {
        Vector2 p = points_[at].position;
        Vector2 d1 = Unit(points_[previous].position - p);
        Vector2 d2 = Unit(points_[next].position - p);
        // Both directions have unit length, so a near neighbour weighs as much as a far one. Where
        // the line doubles straight back they cancel out and the normal is zero.
        return Unit((d1 - d2).Perpendicular());
    };
    if (closed_) {
        // The last point repeats the first, so the first one's previous is the one before last.
        for (int i = 0; i < n; i++) {
            int previous = i == 0 ? n - 2 : i - 1;
            int next = i == n - 1 ? 0 : i + 1;
            points_[i].normal = normal_between(previous, i, next);
        }
        // The last point's next is its own copy, so the value from the loop is replaced; equal
        // normals let the band meet at the seam.
        points_[n - 1].normal = points_[0].normal;
        return;
    }
    for (int i = 1; i < n - 1; i++)
        points_[i].normal = normal_between(i - 1, i, i + 1);
    points_[0].normal = n > 2 ? points_[1].normal : Vector2(0.0f, 0.0f);
    points_[n - 1].normal = n > 2 ? points_[n - 2].normal : Vector2(0.0f, 0.0f);
}

void ForcefieldPolyline::Draw(KvBitmap *bitmap, float scale, float cycle, float strength,
                              float push) {
    int n = points_.Count();
    if (n < 2 || bitmap == nullptr)
        return;
    // A closed square holds five points but four segments, so its last point is a full turn from
    // the first and swells equally.
    int segments = closed_ ? n - 1 : n;
    float half_width = (float)bitmap->width * 0.5f * scale;
    // Keeps the ends of the texture off its neighbouring rows.
    float inset = bitmap->hw.texture_height > 0 ? 1.0f / (float)bitmap->hw.texture_height : 0.0f;
    // Strength belongs in 0..1: 0.5 gives alpha 127, while anything past 255 would wrap in the
    // mask, not clamp.
    uint32_t colour = 0x00ffffffu | ((uint32_t)(int)(strength * 255.0f) & 0xffu) << 24;
    float z = kv->GetDepth();
    float turn = kTwoPi * cycle;
    KvVertex quad[4];
    for (int i = 0; i < 4; i++) {
        quad[i].z = z;
        quad[i].color = colour;
        quad[i].u = (float)(i & 1); // 0 inside, 1 outside
    }
    for (int j = 0; j < n - 1; j++) {
        const ForcefieldEdge &e0 = points_[j];
        const ForcefieldEdge &e1 = points_[(j + 1) % n];
        float w0 = half_width * (1.0f + kSwell * cosf(turn + kTwoPi * (float)j / (float)segments));
        float w1 =
            half_width * (1.0f + kSwell * cosf(turn + kTwoPi * (float)(j + 1) / (float)segments));
        // Push moves both sides along the normal, shifting the band without widening it. Order is
        // inner and outer at e0, then at e1, as the index bits for u and v expect.
        Vector2 corners[4] = {
            e0.position - e0.normal * (kInnerShare * w0 - push),
            e0.position + e0.normal * (w0 + push),
            e1.position - e1.normal * (kInnerShare * w1 - push),
            e1.position + e1.normal * (w1 + push),
        };
        float v0 = (float)j / (float)(n - 1) + inset;
        float v1 = (float)(j + 1) / (float)(n - 1) - inset;
        for (int i = 0; i < 4; i++) {
            quad[i].x = corners[i].x;
            quad[i].y = corners[i].y;
            quad[i].v = (i >> 1) ? v1 : v0;
        }
        kv->DrawQuad(bitmap, quad);
    }
    kv->SetBlend(KV_BLEND_NORMAL);
}
