#include "particles/particle-draw.h"

#include "draw.h"
#include "particles/particle-graph.h"

float particle_draw_alpha = 1.0f;

namespace {

// Only the newest points of a trail are re-aimed each frame; the older ones keep their normals.
constexpr int kTrailPointsReaimed = 6;

// What every callback works from: the life fraction, the drawn place and turn, the opacity and
// the size.
struct DrawnParticle {
    explicit DrawnParticle(const Particle *p)
        : t(p->LifeFraction()), at(p->DrawnPosition()),
          rotation(p->start_angle * (1.0f - t) + p->end_angle * t),
          alpha(particle_draw_alpha * p->alpha * p->alpha_graph->Evaluate(t)),
          scale(p->scale * p->scale_graph->Evaluate(t)) {}

    float t;
    Vector2 at;
    float rotation;
    float alpha;
    float scale;
};

// The particle's colour times the colour graph's, when it has one.
Vector3 GraphColor(const Particle *p, float t) {
    Vector3 rgb(p->color.r, p->color.g, p->color.b);
    if (p->color_graph != nullptr) {
        Vector3 factor = p->color_graph->Evaluate(t);
        rgb = Vector3(rgb.x * factor.x, rgb.y * factor.y, rgb.z * factor.z);
    }
    return rgb;
}

void DrawBitmap(const Particle *p, const DrawnParticle &d, const Vector3 &rgb) {
    kv->SetBlend((KvBlendMode)p->blend);
    kv->SetColor(rgb.x, rgb.y, rgb.z);
    kv->SetAlpha(d.alpha);
    kv->DrawBitmapRS(p->bitmap, d.at.x, d.at.y, d.rotation, d.scale);
}

// 0xAARRGGBB; clamped first, since an opacity above 1 would wrap within its byte.
uint32_t PackColor(const ColorRGBA &color, float opacity) {
    return ColorRGBA(color.r, color.g, color.b, opacity).Clamp().ToARGB();
}

void ReaimTrail(ParticleTrail *trail, const Vector2 &head) {
    DynArray<ParticleTrailPoint> &points = trail->points;
    int n = points.Count();
    if (n > 0)
        points[n - 1].position = head;
    int first = n - kTrailPointsReaimed > 1 ? n - kTrailPointsReaimed : 1;
    for (int i = first; i <= n - 2; i++) {
        Vector2 along = points[i + 1].position - points[i - 1].position;
        points[i].normal = along.Normalize().Perpendicular();
    }
    if (n > 1) {
        points[0].normal = points[1].normal;
        points[n - 1].normal = points[n - 2].normal;
    }
}

void DrawTrailSegments(const Particle *p, const DrawnParticle &d) {
    const ParticleTrail *trail = p->trail;
    const DynArray<ParticleTrailPoint> &points = trail->points;
    int n = points.Count();
    // The segment from the oldest point to the next is left out.
    for (int j = 1; j <= n - 2; j++) {
        kv->SetColor(1.0f, 1.0f, 1.0f);
        float opacity[2];
        float width[2];
        for (int k = 0; k < 2; k++) {
            float f = ((float)(j + k) / (float)(n - 1)) * d.t;
            opacity[k] = d.alpha * trail->graph_alpha->Evaluate(f);
            width[k] = p->thickness * trail->graph_thickness->Evaluate(f);
        }
        const ParticleTrailPoint &a = points[j];
        const ParticleTrailPoint &b = points[j + 1];
        KvVertex quad[4];
        KV_InitQuadVertices(quad);
        Vector2 corners[4] = {a.position + a.normal * width[0], b.position + b.normal * width[1],
                              a.position - a.normal * width[0], b.position - b.normal * width[1]};
        for (int i = 0; i < 4; i++) {
            quad[i].x = corners[i].x;
            quad[i].y = corners[i].y;
            quad[i].u = (i & 1) ? 0.9f : 0.1f;
            quad[i].color = PackColor(p->color, opacity[i & 1]);
        }
        kv->DrawQuad(trail->bitmap, quad);
    }
}

} // namespace

void DrawBitmapParticle(Particle *p) {
    DrawnParticle d(p);
    DrawBitmap(p, d, GraphColor(p, d.t));
}

void DrawTextParticle(Particle *p) {
    DrawnParticle d(p);
    Vector3 rgb = GraphColor(p, d.t);
    kv->SetBlend((KvBlendMode)p->blend);
    kv->SetTextAlign(KV_ALIGN_CENTER);
    kv->SetColor(rgb.x, rgb.y, rgb.z);
    kv->SetAlpha(d.alpha);
    kv->SetTextTransform(d.scale, d.scale, d.rotation);
    kv->DrawText(p->font, d.at.x, d.at.y, "%s", p->text != nullptr ? p->text : "");
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
}

// The pool's alpha reaches the `position` end twice (once through the opacity): that end fades
// faster than the other as the whole pool fades.
void DrawStreakParticle(Particle *p) {
    DrawnParticle d(p);
    Vector3 rgb = GraphColor(p, d.t);
    ColorRGBA at_end(rgb.x, rgb.y, rgb.z, d.alpha);
    ColorRGBA at_position(rgb.x, rgb.y, rgb.z, particle_draw_alpha * d.alpha * p->streak_alpha);
    kv->SetBlend((KvBlendMode)p->blend);
    kv->DrawBitmapLine(p->bitmap, &p->position, &p->end, p->thickness, p->thickness, &at_position,
                       &at_end);
}

void DrawTrailParticle(Particle *p) {
    DrawnParticle d(p);
    kv->SetBlend((KvBlendMode)p->blend);
    if (p->trail != nullptr) {
        ReaimTrail(p->trail, d.at);
        DrawTrailSegments(p, d);
    }
    if (p->bitmap != nullptr)
        DrawBitmap(p, d, Vector3(p->color.r, p->color.g, p->color.b));
}
