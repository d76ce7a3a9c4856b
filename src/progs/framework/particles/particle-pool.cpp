#include "particles/particle-pool.h"

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "korva-string.h"
#include "managers/program-record.h"
#include "particles/part-fx-manager.h"
#include "particles/particle-draw.h"
#include "particles/particle-graph.h"

namespace {

// A new trail point lies this far from the one before the head before it is laid.
constexpr float kTrailPointSpacing = 6.0f;

void MakeEmptyList(Particle *sentinel) {
    sentinel->next = sentinel;
    sentinel->prev = sentinel;
}

void Unlink(Particle *p) {
    p->prev->next = p->next;
    p->next->prev = p->prev;
}

void InsertAfter(Particle *where, Particle *p) {
    p->prev = where;
    p->next = where->next;
    where->next->prev = p;
    where->next = p;
}

// What a particle carries beside its record.
size_t CarriedBytes(const Particle *p) {
    size_t bytes = p->text != nullptr ? strlen(p->text) + 1 : 0;
    if (p->trail != nullptr)
        bytes += sizeof(ParticleTrail) +
                 (size_t)p->trail->points.Capacity() * sizeof(ParticleTrailPoint);
    return bytes;
}

size_t BlockBytes(int capacity) { return (size_t)capacity * sizeof(Particle); }

} // namespace

void ParticlePool::LayTrail(Particle *p) {
    DynArray<ParticleTrailPoint> &points = p->trail->points;
    Vector2 head = p->DrawnPosition();
    float d = 0.0f;
    if (points.Count() > 1) {
        // The last point is the head, which the drawing moves along with the particle; a new
        // one is laid once it has gone far enough from the point before it.
        d = (head - points[points.Count() - 2].position).Length();
        if (d <= kTrailPointSpacing)
            return;
    }
    // A trail keeps its head and the point before it, however few it is given.
    int most = p->max_trail_points > 0 && p->max_trail_points < ParticleTrail::MAX_POINTS
                   ? KV_Max(p->max_trail_points, 2)
                   : ParticleTrail::MAX_POINTS;
    // More room is counted before it is taken (the array keeps a slot free); without it, the
    // oldest point makes way.
    int capacity = points.Capacity();
    if (points.Count() + 1 >= capacity) {
        int grown = KV_Min(KV_Max(capacity * 2, 4), ParticleTrail::MAX_POINTS);
        bool may_grow = capacity < most &&
                        (!kept_for_scripts_ || kept_.GrowOnAccount((size_t)(grown - capacity) *
                                                                   sizeof(ParticleTrailPoint)));
        if (may_grow)
            points.SetCapacity(grown);
        else if (points.Count() > 0)
            points.Remove(0);
    }
    points.Add(ParticleTrailPoint{head, Vector2(1.0f, 0.0f), d});
    while (points.Count() > most)
        points.Remove(0);
}

// The block comes with the first particle asked for: most owners are made at start-up (screens,
// heads) and many never spawn a particle in a run.
ParticlePool::ParticlePool() : active_(Particle()), free_(Particle()), dummy_(Particle()) {
    MakeEmptyList(&active_);
    MakeEmptyList(&free_);
    MakeEmptyList(&dummy_);
    ResetSharedParticleGraphs();
}

ParticlePool::ParticlePool(int capacity) : ParticlePool() { Init(capacity); }

ParticlePool::~ParticlePool() {
    ReleaseStorage();
    dummy_.ReleaseOwned();
}

// What the particles carried goes uncounted here: Init counts the new block in place of all of
// it, and the holding gives everything back when the pool goes.
void ParticlePool::ReleaseStorage() {
    for (int i = 0; i < capacity_ && storage_ != nullptr; i++)
        storage_[i].ReleaseOwned();
    delete[] storage_;
    storage_ = nullptr;
    num_active_ = 0;
    MakeEmptyList(&active_);
    MakeEmptyList(&free_);
}

void ParticlePool::ReleaseCarried(Particle *p) {
    if (kept_for_scripts_)
        kept_.Shrink(CarriedBytes(p));
    p->ReleaseOwned();
}

bool ParticlePool::Init(int requested) {
    if (requested < 0) {
        if (kv != nullptr)
            kv->Log(KV_LOG_WARNING,
                    "ParticlePool::Init capacity (%d) below 0; the pool stays empty", requested);
        requested = 0;
    }
    if (requested > MAX_CAPACITY) {
        if (kv != nullptr)
            kv->Log(KV_LOG_WARNING,
                    "ParticlePool::Init: a pool of %d particles is asked for; it gets %d, the "
                    "most a pool holds.\n",
                    requested, MAX_CAPACITY);
        requested = MAX_CAPACITY;
    }
    // The new block takes the place of the old one and of everything its particles carry.
    if (kept_for_scripts_ && !kept_.Hold(BlockBytes(requested)))
        return false;
    ResetSharedParticleGraphs();
    gravity_ = Vector2(0.0f, 9.81f);
    ReleaseStorage();
    // The dummy's last particle goes with the old block.
    dummy_.ReleaseOwned();
    capacity_ = requested;
    AllocateStorage();
    return true;
}

void ParticlePool::AllocateStorage() {
    storage_ = capacity_ > 0 ? new Particle[capacity_]() : nullptr;
    MakeEmptyList(&active_);
    MakeEmptyList(&free_);
    for (int i = 0; i < capacity_; i++)
        InsertAfter(free_.prev, &storage_[i]);
    num_active_ = 0;
}

bool ParticlePool::SetCapacity(int capacity) { return Init(capacity); }

void ParticlePool::Clear() {
    MakeEmptyList(&active_);
    MakeEmptyList(&free_);
    for (int i = 0; i < capacity_ && storage_ != nullptr; i++) {
        ReleaseCarried(&storage_[i]);
        storage_[i] = Particle();
        InsertAfter(free_.prev, &storage_[i]);
    }
    num_active_ = 0;
    reported_full_ = false;
}

Particle *ParticlePool::AllocateParticle() {
    if (storage_ == nullptr && capacity_ > 0)
        AllocateStorage();
    if (free_.next == &free_) {
        // Once while the pool stays full, not once for every particle a burst asks for.
        if (IsDeveloperMode() && kv != nullptr && !reported_full_)
            kv->Popup(KV_LOG_WARNING, "Out of free particles in pool %x. Maximum is %d.",
                      (unsigned int)(uintptr_t)this, capacity_);
        reported_full_ = true;
        // Never on a list, so never updated or drawn; what the last caller gave it goes now.
        ReleaseCarried(&dummy_);
        MakeEmptyList(&dummy_);
        dummy_.emitter = nullptr;
        return &dummy_;
    }
    Particle *p = free_.next;
    Unlink(p);
    InsertAfter(active_.prev, p);
    num_active_++;
    p->emitter = nullptr;
    return p;
}

void ParticlePool::FreeParticle(Particle *particle) {
    if (particle == nullptr)
        return;
    ReleaseCarried(particle);
    // The dummy is on no list: putting it on the free list would hand it out twice.
    if (IsDummy(particle))
        return;
    Unlink(particle);
    InsertAfter(&free_, particle);
    num_active_--;
    reported_full_ = false;
}

Particle *ParticlePool::SpawnDefaults(const Vector2 &at, float ageToDie) {
    Particle *p = AllocateParticle();
    p->position = at;
    p->velocity = Vector2(0.0f, 0.0f);
    p->age = 0.0f;
    p->age_to_die = ageToDie;
    p->mass = 0.0f;
    p->bitmap = nullptr;
    p->color_graph = nullptr;
    p->alpha_graph = &graph_fade_out;
    p->scale_graph = &graph_constant;
    p->draw = DrawBitmapParticle;
    p->death = nullptr;
    p->alpha = 1.0f;
    p->scale = 1.0f;
    p->blend = KV_BLEND_NORMAL;
    p->text = nullptr; // a free slot's text went when it was freed
    p->start_angle = 0.0f;
    p->end_angle = 0.0f;
    p->dampening = 1.0f;
    p->color = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    p->simulate_before_birth = false;
    p->motion = nullptr;
    p->motion_amplitude = 1.0f;
    p->motion_frequency = 1.0f;
    return p;
}

Particle *ParticlePool::SpawnBitmapParticle(const Vector2 &at, KvBitmap *bitmap, float ageToDie) {
    Particle *p = SpawnDefaults(at, ageToDie);
    p->bitmap = bitmap;
    return p;
}

Particle *ParticlePool::SpawnTextParticle(const Vector2 &at, KvFont *font, float ageToDie,
                                          const char *format, ...) {
    char buffer[MAX_TEXT_BYTES];
    buffer[0] = '\0';
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
    }
    Particle *p = SpawnDefaults(at, ageToDie);
    p->font = font;
    p->draw = DrawTextParticle;
    p->text = CarryText(buffer);
    return p;
}

Particle *ParticlePool::SpawnTrailParticle(const Vector2 &at, KvBitmap *trailBitmap, float ageToDie,
                                           float thickness) {
    Particle *p = SpawnDefaults(at, ageToDie);
    p->thickness = thickness;
    p->max_trail_points = 0;
    p->trail = CarryTrail(trailBitmap, &graph_constant, &graph_constant);
    p->draw = DrawTrailParticle;
    return p;
}

char *ParticlePool::CarryText(const char *text) {
    if (text == nullptr)
        return nullptr;
    size_t length = strnlen(text, MAX_TEXT_BYTES - 1);
    if (kept_for_scripts_ && !kept_.GrowOnAccount(length + 1))
        return nullptr;
    char *copy = KV_StrAlloc((int)length);
    memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

ParticleTrail *ParticlePool::CarryTrail(KvBitmap *trail_bitmap, const ParticleGraph *alpha,
                                        const ParticleGraph *thickness) {
    ParticleTrail *trail = new ParticleTrail(trail_bitmap, alpha, thickness);
    Particle carrier = Particle();
    carrier.trail = trail;
    if (kept_for_scripts_ && !kept_.GrowOnAccount(CarriedBytes(&carrier))) {
        delete trail;
        return nullptr;
    }
    return trail;
}

void ParticlePool::ApplyScale(Particle *particle) const {
    if (particle_scale_ == 1.0f)
        return;
    particle->velocity *= particle_scale_;
    particle->scale *= particle_scale_;
    particle->mass *= particle_scale_;
}

void ParticlePool::UpdateParticle(Particle *p, float dt) {
    p->velocity += gravity_ * (dt * p->mass);
    p->velocity *= powf(p->dampening, dt);
    Vector2 old_position = p->position;
    p->position += p->velocity * dt;
    if (p->emitter != nullptr) {
        if (p->emit_by_time)
            p->emit_countdown -= dt;
        else
            p->emit_countdown -= (p->position - old_position).Length();
        // One firing per update at most, however far the countdown overshot.
        if (p->emit_countdown <= 0.0f) {
            p->emit_countdown += p->emit_interval;
            g_PartFXManager.SpawnFX(this, p->emitter, p->DrawnPosition(),
                                    atan2f(p->velocity.y, p->velocity.x), 0.0f, play_sounds_);
        }
    }
    if (p->trail != nullptr && p->age >= 0.0f)
        LayTrail(p);
}

void ParticlePool::Update(float dt) {
    // Particles spawned on the way (by a firing or a death callback) join the end of the list
    // and are aged in this same update.
    Particle *p = active_.next;
    while (p != &active_) {
        p->age += dt;
        if (p->age < 0.0f && !p->simulate_before_birth) {
            p = p->next;
            continue;
        }
        // Written so that an age or a life that is no number ends the particle too.
        if (!(p->age <= p->age_to_die)) {
            if (p->death != nullptr)
                p->death(p);
            Particle *following = p->next;
            FreeParticle(p);
            p = following;
            continue;
        }
        UpdateParticle(p, dt);
        Particle *following = p->next;
        if (!p->IsFinite())
            FreeParticle(p);
        p = following;
    }
}

void ParticlePool::Draw() {
    Matrix4 transform;
    Matrix4::SetTransform2D(transform, -(position_ * particle_scale_), 0.0f, scale_);
    kv->PushTransform(&transform);
    particle_draw_alpha = alpha_;
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    for (Particle *p = active_.next; p != &active_; p = p->next) {
        // Every spawner sets a callback; one cleared by hand just draws nothing.
        if (p->age >= 0.0f && p->draw != nullptr)
            p->draw(p);
    }
    kv->PopTransform();
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    kv->SetAlpha(1.0f);
}
