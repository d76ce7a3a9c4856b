// Bursts: an effect definition turned into particles of a pool, one burst at a point or a row of
// them along a line. Every value a particle draws from a definition's range is drawn in the order
// of the steps below.
#include <math.h>

#include "managers/audio-manager.h"
#include "particles/part-fx-manager.h"
#include "particles/particle-draw.h"
#include "particles/particle-pool.h"

namespace {

float Draw(const PartFXRange &range) { return KV_RandomFloat(range.low, range.high); }

// A number drawn between -spread and spread, halved: the spread is the whole width.
float HalfSpread(float spread) { return KV_RandomFloat(-spread, spread) * 0.5f; }

void PlayRandomSound(const PartFX &d, float delay) {
    KvSound *sound = d.sounds[RandomInt(0, d.sounds.Count() - 1)];
    float volume = Draw(d.sound_volume);
    float pitch = Draw(d.sound_freq);
    g_AudioManager.PlaySoundDelayed(sound, delay, volume, 0.0f, pitch, false);
}

KvBitmap *RandomBitmap(const PartFX &d) {
    return d.bitmaps.Count() > 0 ? d.bitmaps[RandomInt(0, d.bitmaps.Count() - 1)] : nullptr;
}

// The particle's kind: text, trail (with its head) or bitmap. What it carries comes through the
// pool, which counts it; a trail the pool may not hold leaves the head alone.
void SetKind(ParticlePool *pool, Particle *p, const PartFX &d) {
    if (d.text != nullptr && d.font != nullptr) {
        p->draw = DrawTextParticle;
        p->font = d.font;
        p->text = pool->CarryText(d.text);
        p->bitmap = nullptr;
    } else if (d.bitmap_trail != nullptr) {
        p->trail = pool->CarryTrail(d.bitmap_trail, &d.trail_graph_alpha, &d.trail_graph_thickness);
        p->draw = p->trail != nullptr ? DrawTrailParticle : DrawBitmapParticle;
        p->font = nullptr;
        p->bitmap = RandomBitmap(d);
        p->max_trail_points = RandomInt(d.trail_max_len[0], d.trail_max_len[1]);
    } else {
        p->draw = DrawBitmapParticle;
        p->font = nullptr;
        p->bitmap = RandomBitmap(d);
    }
}

void SpawnParticle(ParticlePool *pool, const PartFX &d, const Vector2 &at, float call_angle,
                   float delay, bool playSound) {
    Particle *p = pool->AllocateParticle();
    SetKind(pool, p, d);
    p->simulate_before_birth = d.simulate_before_birth;
    p->color.r = KV_RandomFloat(d.color_min.r, d.color_max.r);
    p->color.g = KV_RandomFloat(d.color_min.g, d.color_max.g);
    p->color.b = KV_RandomFloat(d.color_min.b, d.color_max.b);
    p->alpha = Draw(d.alpha);
    p->scale = Draw(d.scale);
    p->dampening = Draw(d.dampening_factor);
    p->death = d.death_func;
    p->motion = d.pos_offset_func;
    p->motion_amplitude = d.pos_offset_func_amplitude;
    p->motion_frequency = Draw(d.pos_offset_func_frequency);
    p->position = at + d.pos_offset;
    if (d.emitter != nullptr) {
        p->emitter = d.emitter;
        p->emit_interval = d.emitter_interval;
        p->emit_countdown = 0.0f;
        p->emit_by_time = d.emit_by_time != 0;
    }
    // The emission box, then the ring, measured from the definition's direction of movement.
    p->position.x += HalfSpread(d.area_box.x);
    p->position.y += HalfSpread(d.area_box.y);
    float ring = d.move_angle + call_angle + d.area_angle + HalfSpread(d.area_angle_spread);
    p->position += Vector2::FromAngle(ring) * Draw(d.area_radius);
    p->start_angle = call_angle + d.angle + HalfSpread(d.angle_spread);
    p->end_angle = p->start_angle + Draw(d.angle_rps);
    p->velocity = Vector2::FromAngle(call_angle + d.move_angle + HalfSpread(d.move_angle_spread));
    p->position += p->velocity * Draw(d.init_move);
    p->velocity *= Draw(d.speed);
    if (d.move_dir_from_offset) {
        // Away from the centre; a particle on the centre itself has no such direction and
        // keeps the one it was given.
        Vector2 offset = p->position - at;
        float distance = offset.Length();
        if (distance > 0.0f)
            p->velocity = offset * (p->velocity.Length() / distance);
    }
    p->age = Draw(d.age);
    p->age_to_die = Draw(d.age_to_die);
    if (d.add_age_to_age_to_die)
        p->age_to_die += p->age;
    if (d.sounds.Count() > 0 && d.sound_on_part_birth && playSound)
        PlayRandomSound(d, delay - p->age);
    p->age -= delay;
    p->mass = Draw(d.mass);
    p->thickness = Draw(d.thickness);
    p->blend = d.blend_mode;
    p->color_graph = d.color_graph.GetCount() > 0 ? &d.color_graph : nullptr;
    p->alpha_graph = &d.alpha_graph;
    p->scale_graph = &d.scale_graph;
    float s = pool->GetScale();
    if (s != 1.0f) {
        p->position = at + (p->position - at) * s;
        p->velocity *= s;
        p->scale *= s;
        p->mass *= s;
        if (p->emitter != nullptr && !p->emit_by_time)
            p->emit_interval *= s;
    }
    if (!p->IsFinite())
        pool->FreeParticle(p);
}

} // namespace

void PartFXManager::SpawnFX(ParticlePool *pool, const PartFX *fx, const Vector2 &position,
                            float angle, float delay, bool playSound) {
    if (pool == nullptr)
        return;
    for (const PartFX *d = fx; d != nullptr; d = d->next) {
        if (d->sounds.Count() > 0 && !d->sound_on_part_birth && playSound)
            PlayRandomSound(*d, delay);
        // No more particles than the pool has room for: the rest of the burst would all land in
        // its dummy, however many the definition asks for.
        int room = pool->Room();
        int count = KV_Min(d->num_parts, room);
        for (int i = 0; i < count; i++)
            SpawnParticle(pool, *d, position, angle, delay, playSound);
        // The rest goes to the dummy once, silently, so that a full pool says so once a burst.
        if (d->num_parts > count)
            SpawnParticle(pool, *d, position, angle, delay, false);
    }
}

void PartFXManager::SpawnFXAlongLine(ParticlePool *pool, const PartFX *fx, const Vector2 &from,
                                     const Vector2 &to, float delaySpread, float spacing,
                                     float delay) {
    if (pool == nullptr || fx == nullptr)
        return;
    Vector2 d = to - from;
    float length = d.Length();
    float angle = length > 0.0f ? atan2f(d.y, d.x) : 0.0f;
    if (!(spacing > 0.0f)) {
        SpawnFX(pool, fx, from, angle, delay, true);
        return;
    }
    Vector2 u = length > 0.0f ? d / length : Vector2(0.0f, 0.0f);
    int n = KV_FloatToInt32(length / spacing);
    float step = n > 0 ? delaySpread / (float)n : 0.0f;
    // A line longer than the pool can show stops once the pool is full, and fires no more
    // bursts than the pool had room for particles (an effect without particles takes none); the
    // first burst fires whatever the room, as a single burst does.
    int most = KV_Max(pool->Room(), 1);
    // Counted, not summed: a spacing too small to move the sum on would never reach the end.
    for (int i = 0; i < most && (i == 0 || pool->Room() > 0) && (float)i * spacing < length; i++) {
        SpawnFX(pool, fx, from + u * ((float)i * spacing), angle, delay, true);
        delay += step;
    }
}
