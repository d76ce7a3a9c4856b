/*
 * Turns two ends, each with an angle and a length, into a row of centre points, gives each point a
 * sideways normal and sends the engine one textured quad per neighbouring pair. The three steps
 * depend on their order: BuildTongueLine fills the array, ComputeTongueNormals needs its
 * positions, and DrawTexturedStrip needs both. DrawTongueStrip runs them on a local array, so no
 * points survive the call. TongueCurve only keeps the inputs between calls, and its Draw passes
 * them on with the scale of the current physics world.
 */
#include "game/tongue-curve.h"

#include <algorithm>
#include <cmath>

#include "bitmap.h"
#include "korva-interface.h"
#include "managers/held-resources.h"
#include "physics/angles.h"
#include "physics/physics-manager.h"

namespace {

const char *const kTongueBitmap = "game/tongue.png";

// Neither control vector may reach further than the other end.
float CapLength(float length, float controlScale, float distance) {
    // The result is still unscaled, because the caller multiplies by controlScale again. Length
    // 10, scale 2 and distance 5 give a reach of 20, so 10 * (5 / 20) = 2.5 comes back and later
    // reaches exactly 5. A length of 0 never gets to the division.
    float reach = length * controlScale;
    return reach > distance ? length * (distance / reach) : length;
}

// The share (0 to 1) of the bulge that keeps every point of the line inside the view. A point
// whose straight place already lies outside (an end off the screen) sets no limit on its axis.
float ShareInsideView(const Vector2 &start, const Vector2 &end, const Vector2 &bulge,
                      const TongueView &view) {
    float share = 1.0f;
    auto limit = [&share](float base, float push, float low, float high) {
        // Testing base first keeps the quotient from going negative. With base 8, push 4 and high
        // 10 the share drops to 0.5, and the point stops on the edge. A push of 0 enters neither
        // branch, so nothing is divided by it.
        if (push > 0.0f && base <= high)
            share = std::min(share, (high - base) / push);
        else if (push < 0.0f && base >= low)
            share = std::min(share, (low - base) / push);
    };
    // Both ends are left out, since the bulge does not move them.
    for (int i = 1; i + 1 < kTonguePoints; i++) {
        float t = (float)i / (float)(kTonguePoints - 1);
        Vector2 base = start * (1.0f - t) + end * t;
        // This must stay the same half sine over the same points as in BuildTongueLine, or the
        // limit would be worked out for a different line.
        Vector2 push = bulge * sinf(t * kPi);
        limit(base.x, push.x, view.low.x, view.high.x);
        limit(base.y, push.y, view.low.y, view.high.y);
    }
    return std::max(share, 0.0f);
}

KvVertex Vertex(const Vector2 &p, float depth, float u, float v) {
    KvVertex vertex;
    vertex.x = p.x;
    vertex.y = p.y;
    vertex.z = depth;
    vertex.color = 0xFFFFFFFFu;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

} // namespace

void BuildTongueLine(const Vector2 &start, float startAngle, float startLength, const Vector2 &end,
                     float endAngle, float endLength, float controlScale,
                     DynArray<TonguePoint> *points, const TongueView *view) {
    // When the ends coincide the distance is 0, which caps any positive reach to 0 and lets all
    // points fall together.
    float distance = (start - end).Length();
    startLength = CapLength(startLength, controlScale, distance);
    endLength = CapLength(endLength, controlScale, distance);
    Vector2 c1 = Vector2::FromAngle(startAngle) * (startLength * controlScale);
    Vector2 c2 = Vector2::FromAngle(endAngle) * (endLength * controlScale);
    // The two control vectors act as one push, so equal and opposite ones cancel and leave a
    // straight line.
    Vector2 bulge = c1 + c2;
    if (view != nullptr)
        bulge = bulge * ShareInsideView(start, end, bulge, *view);
    points->Clear();
    for (int i = 0; i < kTonguePoints; i++) {
        float t = (float)i / (float)(kTonguePoints - 1);
        TonguePoint point;
        // The sine is 0 at the first point and practically 0 at the last, so the line meets both
        // ends whatever the bulge.
        point.position = start * (1.0f - t) + end * t + bulge * sinf(t * kPi);
        point.normal = Vector2(0.0f, 0.0f);
        points->Add(point);
    }
}

void ComputeTongueNormals(DynArray<TonguePoint> *points) {
    int count = points->Count();
    for (int i = 0; i + 1 < count; i++) {
        // The direction runs from the next point back to this one. Reversing it would turn every
        // normal round and mirror the texture across the line.
        Vector2 along = (*points)[i].position - (*points)[i + 1].position;
        // Normalize keeps a zero vector at zero; said here so no later change brings a NaN in.
        (*points)[i].normal =
            along.IsZero() ? Vector2(0.0f, 0.0f) : along.Perpendicular().Normalize();
    }
    // A single point has no segment and keeps the (0, 0) it was built with.
    if (count >= 2)
        (*points)[count - 1].normal = (*points)[count - 2].normal;
}

void DrawTexturedStrip(const DynArray<TonguePoint> &points, KvBitmap *bitmap, float unitsPerPixel) {
    if (bitmap == nullptr || points.Count() < 2)
        return;
    // A bitmap 60 pixels wide at 1/30 unit per pixel gives a half width of 1 unit.
    float half_width = (float)bitmap->width * 0.5f * unitsPerPixel;
    float depth = kv->GetDepth();
    int segments = points.Count() - 1;
    for (int i = 0; i < segments; i++) {
        const TonguePoint &a = points[i];
        const TonguePoint &b = points[i + 1];
        float v0 = (float)i / (float)segments, v1 = (float)(i + 1) / (float)segments;
        // The corners go side, side at a and then side, side at b, not round the outline. The pair
        // at b is the next quad's pair at a, with the same v, so neighbouring quads join without a
        // gap.
        KvVertex quad[4] = {
            Vertex(a.position - a.normal * half_width, depth, 0.0f, v0),
            Vertex(a.position + a.normal * half_width, depth, 1.0f, v0),
            Vertex(b.position - b.normal * half_width, depth, 0.0f, v1),
            Vertex(b.position + b.normal * half_width, depth, 1.0f, v1),
        };
        kv->DrawQuad(bitmap, quad);
    }
}

void DrawTongueStrip(const Vector2 &start, float startAngle, float startLength, const Vector2 &end,
                     float endAngle, float endLength, float controlScale, float unitsPerPixel,
                     const TongueView *view) {
    // The draw state belongs to the engine and is not put back afterwards.
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    DynArray<TonguePoint> points;
    BuildTongueLine(start, startAngle, startLength, end, endAngle, endLength, controlScale, &points,
                    view);
    ComputeTongueNormals(&points);
    DrawTexturedStrip(points, g_HeldResources.Bitmap(kTongueBitmap), unitsPerPixel);
}

void TongueCurve::Load() {
    bitmap_ = kv->LoadBitmap(kTongueBitmap, KV_CACHE_HW_DATA);
    control_scale_ = 1.0f;
}

// The pointer is cleared after the release, so a second call releases nothing.
void TongueCurve::Unload() {
    if (bitmap_ != nullptr)
        kv->ReleaseBitmap(bitmap_);
    bitmap_ = nullptr;
}

void TongueCurve::SetStart(float x, float y, float angle) {
    start_ = Vector2(x, y);
    start_angle_ = angle;
}

void TongueCurve::SetEnd(float x, float y, float angle) {
    end_ = Vector2(x, y);
    end_angle_ = angle;
}

void TongueCurve::Draw() {
    PhysicsManager *world = PhysicsManager::GetCurrent();
    float units_per_pixel =
        world != nullptr ? world->GetUnitsPerPixel() : 1.0f / PhysicsManager::kPixelsPerUnit;
    DrawTongueStrip(start_, start_angle_, start_length_, end_, end_angle_, end_length_,
                    control_scale_, units_per_pixel, has_view_ ? &view_ : nullptr);
}
