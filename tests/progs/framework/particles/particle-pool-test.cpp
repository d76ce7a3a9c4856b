// The particle pool: its two lists (allocation and free order, a full pool and its own dummy), the
// spawners, and an update: ageing, birth, death, gravity and dampening, carried effects firing by
// time and by distance (with their sounds, or without while the pool is told so), trails laid
// behind a moving particle, and no allocation along the way. What a pool may be asked for is
// bounded whoever asks (its count, a trail's points, a text a particle carries), and a pool kept
// on a script's account counts its block and what its particles carry there.
#include "particles/particle-pool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "allocation-counter.h"
#include "fake-script-caller.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "managers/program-record.h"
#include "particle-pool-test-access.h"
#include "particles/part-fx-manager.h"
#include "particles/particle-draw.h"
#include "particles/particle-graph.h"
#include "sound-record.h"

namespace {

// The effect a particle carries: one particle at rest where it is fired, turned by the firing's
// angle, living long, with a sound when one is given.
struct CarriedEffect {
    CarriedEffect() {
        fx.num_parts = 1;
        fx.age_to_die = PartFXRange{100.0f, 100.0f};
        fx.alpha_graph = graph_fade_out;
        fx.scale_graph = graph_constant;
        sound.name = const_cast<char *>("sfx/pop.wav");
    }
    PartFX fx;
    KvSound sound = KvSound();
};

std::vector<Particle *> ActiveList(const ParticlePool &pool) {
    std::vector<Particle *> list;
    for (Particle *p = pool.ActiveBegin(); p != pool.ActiveEnd(); p = p->next)
        list.push_back(p);
    return list;
}

std::vector<Particle *> FreeList(const ParticlePool &pool) {
    std::vector<Particle *> list;
    const Particle &free = ParticlePoolTestAccess(pool).free;
    for (Particle *p = free.next; p != &free; p = p->next)
        list.push_back(p);
    return list;
}

// The list links agree both ways round.
void ExpectListsLinked(const ParticlePool &pool) {
    for (const Particle *sentinel : {pool.ActiveEnd(), &ParticlePoolTestAccess(pool).free})
        for (const Particle *p = sentinel->next; p != sentinel; p = p->next)
            ASSERT_EQ(p, p->next->prev);
}

class ParticlePoolTest : public ::testing::Test {
  protected:
    void SetUp() override {
        FrameworkStubs::Reset();
        pool.SetGravity(Vector2(0.0f, 0.0f));
    }
    void TearDown() override { ProgramRecord()->parms.developer_mode = false; }

    // What the carried effect fired: every active particle after the carrier, the oldest first.
    std::vector<Particle *> Firings() {
        std::vector<Particle *> fired = ActiveList(pool);
        fired.erase(fired.begin());
        return fired;
    }

    ParticlePool pool{8};
    CarriedEffect carried;
};

TEST_F(ParticlePoolTest, ParticlesComeInStorageOrderAndFreedOnesComeBackFirst) {
    EXPECT_EQ(8, pool.Capacity());
    Particle *a = pool.AllocateParticle();
    Particle *b = pool.AllocateParticle();
    Particle *c = pool.AllocateParticle();
    Particle *storage = ParticlePoolTestAccess(pool).storage;
    EXPECT_EQ(&storage[0], a);
    EXPECT_EQ(&storage[1], b);
    EXPECT_EQ(&storage[2], c);
    EXPECT_EQ((std::vector<Particle *>{a, b, c}), ActiveList(pool));
    EXPECT_EQ(3, pool.NumActive());

    pool.FreeParticle(a);
    pool.FreeParticle(c);
    EXPECT_EQ((std::vector<Particle *>{b}), ActiveList(pool));
    EXPECT_EQ(1, pool.NumActive());
    // The last one freed is the first one taken; a reused particle goes to the end of the list.
    EXPECT_EQ(c, pool.AllocateParticle());
    EXPECT_EQ(a, pool.AllocateParticle());
    EXPECT_EQ(&storage[3], pool.AllocateParticle());
    EXPECT_EQ((std::vector<Particle *>{b, c, a, &storage[3]}), ActiveList(pool));
    EXPECT_EQ(4, (int)FreeList(pool).size());
    ExpectListsLinked(pool);
}

TEST_F(ParticlePoolTest, AFullPoolHandsOutADummyThatIsNeverUpdatedAndSaysSoInDeveloperMode) {
    for (bool developer : {false, true}) {
        KvRecorder recorder;
        ProgramRecord()->parms.developer_mode = developer;
        ParticlePool full(3);
        full.SetGravity(Vector2(0.0f, 10.0f));
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(&ParticlePoolTestAccess(full).storage[i],
                      full.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 100.0f));
        Particle *dummy = full.SpawnBitmapParticle(Vector2(1.0f, 2.0f), nullptr, 5.0f);
        EXPECT_TRUE(full.IsDummy(dummy));
        EXPECT_EQ(dummy, dummy->next);
        EXPECT_EQ(dummy, dummy->prev);
        EXPECT_EQ(nullptr, dummy->emitter);
        EXPECT_EQ(3, full.NumActive());
        dummy->mass = 1.0f;
        full.Update(0.5f);
        EXPECT_FLOAT_EQ(0.0f, dummy->age);
        EXPECT_FLOAT_EQ(2.0f, dummy->position.y);

        char expected[128];
        snprintf(expected, sizeof(expected), "Out of free particles in pool %x. Maximum is 3.",
                 (unsigned int)(uintptr_t)&full);
        EXPECT_EQ(developer ? 1 : 0, recorder.Count("Popup", expected)) << developer;

        // What a spawner gives the dummy goes when it is handed out again (else it would leak).
        full.SpawnTextParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, "lost");
        full.SpawnTrailParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, 2.0f);
        Particle *again = full.SpawnTextParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, "kept");
        EXPECT_EQ(dummy, again);
        EXPECT_EQ(nullptr, again->trail);
        EXPECT_STREQ("kept", again->text);

        // Giving the dummy back leaves the pool as it was.
        full.FreeParticle(dummy);
        EXPECT_EQ(3, full.NumActive());
        EXPECT_TRUE(FreeList(full).empty());
        EXPECT_TRUE(full.IsDummy(full.AllocateParticle()));
    }
}

// A burst into a full pool asks for many particles at once: the developer hears of it once, and
// again only after the pool had room and ran full once more.
TEST_F(ParticlePoolTest, AFullPoolSaysSoOnceUntilItHasRoomAgain) {
    KvRecorder recorder;
    ProgramRecord()->parms.developer_mode = true;
    ParticlePool full(2);
    char expected[128];
    snprintf(expected, sizeof(expected), "Out of free particles in pool %x. Maximum is 2.",
             (unsigned int)(uintptr_t)&full);
    Particle *first = full.AllocateParticle();
    full.AllocateParticle();
    for (int i = 0; i < 50; i++)
        full.AllocateParticle();
    EXPECT_EQ(1, recorder.Count("Popup", expected));
    full.FreeParticle(first);
    full.AllocateParticle();
    EXPECT_EQ(1, recorder.Count("Popup", expected)) << "the freed room was taken";
    for (int i = 0; i < 50; i++)
        full.AllocateParticle();
    EXPECT_EQ(2, recorder.Count("Popup", expected));
    full.Clear();
    full.AllocateParticle();
    full.AllocateParticle();
    full.AllocateParticle();
    EXPECT_EQ(3, recorder.Count("Popup", expected));
}

// Full pools filled on different threads (a screen preloading, the frame) must not write into one
// shared stand-in, nor free what the other pool's spawner is filling in.
TEST_F(ParticlePoolTest, EveryFullPoolHasADummyOfItsOwn) {
    ParticlePool a(1), b(1);
    a.AllocateParticle();
    b.AllocateParticle();
    Particle *dummy_a = a.SpawnTextParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, "a");
    Particle *dummy_b = b.SpawnTextParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, "b");
    EXPECT_NE(dummy_a, dummy_b);
    EXPECT_TRUE(a.IsDummy(dummy_a));
    EXPECT_FALSE(a.IsDummy(dummy_b));
    // Handing out b's dummy again leaves a's text alone.
    b.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f);
    EXPECT_STREQ("a", dummy_a->text);
    EXPECT_EQ(nullptr, dummy_b->text);
}

TEST_F(ParticlePoolTest, ADefaultPoolTakesItsBlockWithItsFirstParticle) {
    ParticlePool lazy;
    EXPECT_EQ(ParticlePool::DEFAULT_CAPACITY, lazy.Capacity());
    EXPECT_EQ(nullptr, ParticlePoolTestAccess(lazy).storage);
    // What a pool does before its first particle works without the block.
    lazy.Update(1.0f);
    lazy.Clear();
    EXPECT_TRUE(ActiveList(lazy).empty());
    EXPECT_EQ(nullptr, ParticlePoolTestAccess(lazy).storage);

    Particle *first = lazy.SpawnBitmapParticle(Vector2(1.0f, 2.0f), nullptr, 1.0f);
    ASSERT_NE(nullptr, ParticlePoolTestAccess(lazy).storage);
    EXPECT_EQ(&ParticlePoolTestAccess(lazy).storage[0], first);
    EXPECT_FALSE(lazy.IsDummy(first));
    EXPECT_EQ(1, lazy.NumActive());
    EXPECT_EQ(ParticlePool::DEFAULT_CAPACITY - 1, (int)FreeList(lazy).size());
    ExpectListsLinked(lazy);

    // A capacity set before the first particle is the one the block gets.
    ParticlePool resized;
    resized.SetCapacity(2);
    resized.AllocateParticle();
    resized.AllocateParticle();
    EXPECT_TRUE(resized.IsDummy(resized.AllocateParticle()));
}

TEST_F(ParticlePoolTest, ANegativeCapacityMakesAnEmptyPoolAndSaysSo) {
    KvRecorder recorder;
    ParticlePool none(-5);
    EXPECT_EQ(0, none.Capacity());
    EXPECT_EQ(nullptr, ParticlePoolTestAccess(none).storage);
    EXPECT_TRUE(none.IsDummy(none.AllocateParticle()));
    EXPECT_EQ(0, none.NumActive());
    EXPECT_EQ(
        1, recorder.Count("Log", "ParticlePool::Init capacity (-5) below 0; the pool stays empty"));
    none.Update(1.0f);
    none.Clear();
    EXPECT_TRUE(ActiveList(none).empty());
}

TEST_F(ParticlePoolTest, ClearDropsEveryParticleWithoutDeathCallbacks) {
    static int deaths;
    deaths = 0;
    for (int i = 0; i < 5; i++) {
        Particle *p = pool.SpawnTextParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, "%d", i);
        p->death = [](Particle *) { deaths++; };
    }
    pool.SpawnTrailParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, 2.0f)->death = [](Particle *) {
        deaths++;
    };
    pool.Clear();
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(0, pool.NumActive());
    EXPECT_TRUE(ActiveList(pool).empty());
    std::vector<Particle *> free_list = FreeList(pool);
    ASSERT_EQ(8u, free_list.size());
    Particle *storage = ParticlePoolTestAccess(pool).storage;
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(&storage[i], free_list[i]);
        EXPECT_EQ(nullptr, storage[i].text);
        EXPECT_EQ(nullptr, storage[i].trail);
        EXPECT_EQ(nullptr, storage[i].death);
    }
    // SetCapacity drops them the same way and makes the new room.
    pool.SpawnTextParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, "x")->death = [](Particle *) {
        deaths++;
    };
    pool.SetCapacity(2);
    EXPECT_EQ(0, deaths);
    EXPECT_EQ(2, pool.Capacity());
    EXPECT_EQ(2u, FreeList(pool).size());
    EXPECT_FLOAT_EQ(9.81f, ParticlePoolTestAccess(pool).gravity.y);
}

TEST_F(ParticlePoolTest, SpawnersSetEveryFieldTheyName) {
    // Only passed on, never read.
    static int resources[2];
    KvBitmap *bitmap = reinterpret_cast<KvBitmap *>(&resources[0]);
    KvFont *font = reinterpret_cast<KvFont *>(&resources[1]);
    // A slot left dirty by an earlier user.
    Particle *old = pool.AllocateParticle();
    old->velocity = Vector2(5.0f, 5.0f);
    old->mass = 3.0f;
    old->color_graph = reinterpret_cast<ParticleColorGraph *>(bitmap);
    old->motion = [](const Particle *) { return Vector2(1.0f, 1.0f); };
    old->death = [](Particle *) {};
    old->simulate_before_birth = true;
    old->blend = 1;
    pool.FreeParticle(old);

    Particle *p = pool.SpawnBitmapParticle(Vector2(3.0f, 4.0f), bitmap, 2.5f);
    EXPECT_EQ(old, p);
    EXPECT_FLOAT_EQ(3.0f, p->position.x);
    EXPECT_FLOAT_EQ(4.0f, p->position.y);
    EXPECT_FLOAT_EQ(0.0f, p->velocity.x);
    EXPECT_FLOAT_EQ(0.0f, p->velocity.y);
    EXPECT_FLOAT_EQ(0.0f, p->age);
    EXPECT_FLOAT_EQ(2.5f, p->age_to_die);
    EXPECT_FLOAT_EQ(0.0f, p->mass);
    EXPECT_EQ(bitmap, p->bitmap);
    EXPECT_EQ(nullptr, p->color_graph);
    EXPECT_EQ(&graph_fade_out, p->alpha_graph);
    EXPECT_EQ(&graph_constant, p->scale_graph);
    EXPECT_EQ(&DrawBitmapParticle, p->draw);
    EXPECT_EQ(nullptr, p->death);
    EXPECT_EQ(nullptr, p->motion);
    EXPECT_EQ(nullptr, p->text);
    EXPECT_EQ(0, p->blend);
    EXPECT_FALSE(p->simulate_before_birth);
    EXPECT_FLOAT_EQ(1.0f, p->alpha);
    EXPECT_FLOAT_EQ(1.0f, p->scale);
    EXPECT_FLOAT_EQ(1.0f, p->dampening);
    EXPECT_FLOAT_EQ(0.0f, p->start_angle);
    EXPECT_FLOAT_EQ(0.0f, p->end_angle);
    EXPECT_FLOAT_EQ(1.0f, p->motion_amplitude);
    EXPECT_FLOAT_EQ(1.0f, p->motion_frequency);
    EXPECT_FLOAT_EQ(1.0f, p->color.r);
    EXPECT_FLOAT_EQ(1.0f, p->color.g);
    EXPECT_FLOAT_EQ(1.0f, p->color.b);
    EXPECT_EQ(nullptr, p->emitter);

    Particle *text = pool.SpawnTextParticle(Vector2(0.0f, 0.0f), font, 1.0f, "%s x%d", "COMBO", 3);
    EXPECT_STREQ("COMBO x3", text->text);
    EXPECT_EQ(font, text->font);
    EXPECT_EQ(nullptr, text->bitmap);
    EXPECT_EQ(&DrawTextParticle, text->draw);
    EXPECT_EQ(&graph_fade_out, text->alpha_graph);
    // A text longer than the formatting buffer is cut, not overrun.
    std::string long_text(3000, 'w');
    Particle *cut =
        pool.SpawnTextParticle(Vector2(0.0f, 0.0f), font, 1.0f, "%s", long_text.c_str());
    EXPECT_EQ(1023u, strlen(cut->text));

    Particle *trail = pool.SpawnTrailParticle(Vector2(0.0f, 0.0f), bitmap, 1.0f, 4.0f);
    ASSERT_NE(nullptr, trail->trail);
    EXPECT_EQ(nullptr, trail->bitmap);
    EXPECT_EQ(bitmap, trail->trail->bitmap);
    EXPECT_EQ(&graph_constant, trail->trail->graph_alpha);
    EXPECT_EQ(&graph_constant, trail->trail->graph_thickness);
    EXPECT_EQ(0, trail->trail->points.Count());
    EXPECT_EQ(32, trail->trail->points.Capacity());
    EXPECT_FALSE(trail->trail->points.AutoShrinks());
    EXPECT_FLOAT_EQ(4.0f, trail->thickness);
    EXPECT_EQ(0, trail->max_trail_points);
    EXPECT_EQ(&DrawTrailParticle, trail->draw);
}

TEST_F(ParticlePoolTest, ApplyScaleScalesSpeedSizeAndWeightByTheParticleScale) {
    for (float particle_scale : {1.0f, 2.5f}) {
        pool.SetScale(particle_scale);
        Particle *p = pool.SpawnBitmapParticle(Vector2(1.0f, 1.0f), nullptr, 1.0f);
        p->velocity = Vector2(2.0f, -4.0f);
        p->scale = 3.0f;
        p->mass = 0.5f;
        pool.ApplyScale(p);
        EXPECT_FLOAT_EQ(2.0f * particle_scale, p->velocity.x);
        EXPECT_FLOAT_EQ(-4.0f * particle_scale, p->velocity.y);
        EXPECT_FLOAT_EQ(3.0f * particle_scale, p->scale);
        EXPECT_FLOAT_EQ(0.5f * particle_scale, p->mass);
        EXPECT_FLOAT_EQ(1.0f, p->position.x);
    }
}

TEST_F(ParticlePoolTest, AParticleLivesThroughItsLastSecondAndDiesOnceAfterIt) {
    static std::vector<float> deaths;
    deaths.clear();
    Particle *p = pool.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f);
    p->death = [](Particle *dying) { deaths.push_back(dying->age); };
    Particle *other = pool.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 10.0f);
    pool.Update(0.5f);
    pool.Update(0.5f);
    EXPECT_FLOAT_EQ(1.0f, p->age); // exactly its age to die: still alive
    EXPECT_EQ(2, pool.NumActive());
    EXPECT_TRUE(deaths.empty());
    pool.Update(0.25f);
    ASSERT_EQ(1u, deaths.size());
    EXPECT_FLOAT_EQ(1.25f, deaths[0]);
    EXPECT_EQ(1, pool.NumActive());
    EXPECT_EQ((std::vector<Particle *>{other}), ActiveList(pool));
    EXPECT_EQ(p, FreeList(pool).front());
    EXPECT_FLOAT_EQ(1.25f, other->age);
    pool.Update(0.25f);
    EXPECT_EQ(1u, deaths.size());
}

TEST_F(ParticlePoolTest, ALifeThatIsNoNumberEndsAtTheNextUpdateAndMotionPastTheFloatsIsDropped) {
    static int deaths;
    const float nan = std::nanf("");
    struct Case {
        const char *what;
        float age, age_to_die;
        Vector2 velocity;
        float dampening;
        int deaths; // a particle that dies of age has its callback; a dropped one does not
    } cases[] = {
        {"an age that is no number", nan, 10.0f, Vector2(0.0f, 0.0f), 1.0f, 1},
        {"a life that is no number", 0.0f, nan, Vector2(0.0f, 0.0f), 1.0f, 1},
        {"unborn, with a life that is no number", -0.05f, nan, Vector2(0.0f, 0.0f), 1.0f, 1},
        {"a speed that grows past the floats", 0.0f, 10.0f, Vector2(3e38f, 0.0f), 1e30f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        deaths = 0;
        pool.Clear();
        Particle *keeper = pool.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 10.0f);
        Particle *p = pool.SpawnBitmapParticle(Vector2(1.0f, 2.0f), nullptr, c.age_to_die);
        p->age = c.age;
        p->velocity = c.velocity;
        p->dampening = c.dampening;
        p->death = [](Particle *) { deaths++; };
        pool.Update(0.1f);
        EXPECT_EQ((std::vector<Particle *>{keeper}), ActiveList(pool));
        EXPECT_EQ(p, FreeList(pool).front());
        EXPECT_EQ(c.deaths, deaths);
        ExpectListsLinked(pool);
    }
}

TEST_F(ParticlePoolTest, ADeathCallbackMaySpawnAndTheNewParticleAgesInTheSameUpdate) {
    static ParticlePool *spawn_into;
    static Particle *spawned;
    spawn_into = &pool;
    spawned = nullptr;
    Particle *p = pool.SpawnBitmapParticle(Vector2(5.0f, 5.0f), nullptr, 0.1f);
    p->death = [](Particle *dying) {
        spawned = spawn_into->SpawnBitmapParticle(dying->position, nullptr, 1.0f);
    };
    pool.Update(0.25f);
    ASSERT_NE(nullptr, spawned);
    EXPECT_FLOAT_EQ(0.25f, spawned->age);
    EXPECT_EQ((std::vector<Particle *>{spawned}), ActiveList(pool));
    ExpectListsLinked(pool);
}

TEST_F(ParticlePoolTest, AnUnbornParticleWaitsInPlaceUnlessItIsSimulatedBeforeBirth) {
    pool.SetGravity(Vector2(0.0f, 8.0f));
    for (bool simulated : {false, true}) {
        pool.Clear();
        Particle *p = pool.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f);
        p->age = -0.5f;
        p->mass = 1.0f;
        p->simulate_before_birth = simulated;
        pool.Update(0.25f);
        EXPECT_FLOAT_EQ(-0.25f, p->age) << simulated;
        // Simulated: v = 8 x 0.25 = 2, moved 2 x 0.25 = 0.5.
        EXPECT_FLOAT_EQ(simulated ? 0.5f : 0.0f, p->position.y) << simulated;
        EXPECT_FLOAT_EQ(simulated ? 2.0f : 0.0f, p->velocity.y) << simulated;
    }
}

TEST_F(ParticlePoolTest, GravityScalesWithMassAndDampeningWithTheTimeStep) {
    pool.SetGravity(Vector2(0.0f, 9.81f));
    Particle *p = pool.SpawnBitmapParticle(Vector2(1.0f, 1.0f), nullptr, 10.0f);
    p->velocity = Vector2(10.0f, 0.0f);
    p->mass = 2.0f;
    p->dampening = 0.25f;
    pool.Update(0.5f);
    // v = ((10, 0) + (0, 9.81) x 0.5 x 2) x 0.25^0.5 = (5, 4.905); p += v x 0.5.
    EXPECT_NEAR(5.0f, p->velocity.x, 1e-5f);
    EXPECT_NEAR(4.905f, p->velocity.y, 1e-5f);
    EXPECT_NEAR(3.5f, p->position.x, 1e-5f);
    EXPECT_NEAR(3.4525f, p->position.y, 1e-5f);
}

TEST_F(ParticlePoolTest, ACarriedEffectFiresByTimeFromTheDrawnPositionAlongTheFlight) {
    KvRecorder recorder;
    carried.fx.sounds.Add(&carried.sound);
    Particle *p = pool.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 100.0f);
    p->velocity = Vector2(0.0f, 4.0f);
    p->emitter = &carried.fx;
    p->emit_by_time = true;
    p->emit_interval = 0.5f;
    p->emit_countdown = 0.0f;
    p->motion = [](const Particle *) { return Vector2(10.0f, 20.0f); };
    std::vector<int> fired_at;
    for (int update = 1; update <= 6; update++) {
        size_t before = Firings().size();
        pool.Update(0.25f);
        if (Firings().size() > before)
            fired_at.push_back(update);
    }
    // The first update fires; the overshoot is not carried, so the countdown runs from 0.25.
    EXPECT_EQ((std::vector<int>{1, 2, 4, 6}), fired_at);
    std::vector<Particle *> fired = Firings();
    ASSERT_EQ(4u, fired.size());
    // At the position after the move plus the motion offset, turned along the velocity, without
    // delay (the new particle is aged by the update that fired it), and with its sound.
    EXPECT_FLOAT_EQ(10.0f, fired[0]->position.x);
    EXPECT_FLOAT_EQ(21.0f, fired[0]->position.y);
    EXPECT_FLOAT_EQ(atan2f(4.0f, 0.0f), fired[0]->start_angle);
    EXPECT_FLOAT_EQ(0.25f, fired[3]->age);
    EXPECT_FLOAT_EQ(26.0f, fired[3]->position.y);
    EXPECT_EQ(4, recorder.Count("PlaySound", "sfx/pop.wav"));

    // An interval shorter than the frame fires once per update; a pool told to keep quiet (an
    // owner simulating ahead) fires without sounds.
    pool.SetPlaySounds(false);
    p->emit_interval = 0.1f;
    p->emit_countdown = 0.0f;
    for (int update = 0; update < 3; update++)
        pool.Update(0.25f);
    EXPECT_EQ(7u, Firings().size());
    EXPECT_EQ(4, recorder.Count("PlaySound", "sfx/pop.wav"));
}

TEST_F(ParticlePoolTest, ACarriedEffectFiresByDistanceMoved) {
    Particle *p = pool.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 100.0f);
    p->velocity = Vector2(-30.0f, 40.0f); // 5 units in each update of 0.1
    p->emitter = &carried.fx;
    p->emit_by_time = false;
    p->emit_interval = 12.0f;
    std::vector<int> fired_at;
    for (int update = 1; update <= 6; update++) {
        size_t before = Firings().size();
        pool.Update(0.1f);
        if (Firings().size() > before)
            fired_at.push_back(update);
    }
    // Countdown 0 - 5 fires (7 left), 2, -3 fires (9), 4, -1 fires (11), 6.
    EXPECT_EQ((std::vector<int>{1, 3, 5}), fired_at);
    std::vector<Particle *> fired = Firings();
    ASSERT_EQ(3u, fired.size());
    EXPECT_NEAR(-3.0f, fired[0]->position.x, 1e-4f);
    EXPECT_NEAR(4.0f, fired[0]->position.y, 1e-4f);
    EXPECT_NEAR(atan2(40.0, -30.0), fired[0]->start_angle, 1e-5);
    EXPECT_NEAR(-15.0f, fired[2]->position.x, 1e-4f);
    // At rest it fires no more.
    p->velocity = Vector2(0.0f, 0.0f);
    for (int update = 0; update < 5; update++)
        pool.Update(0.1f);
    EXPECT_EQ(3u, Firings().size());
}

TEST_F(ParticlePoolTest, ATrailLaysAPointOnceTheHeadIsMoreThanSixFromThePointBeforeIt) {
    Particle *p = pool.SpawnTrailParticle(Vector2(0.0f, 0.0f), nullptr, 100.0f, 2.0f);
    p->velocity = Vector2(20.0f, 0.0f); // 2 units in each update of 0.1
    struct Step {
        int updates;
        std::vector<float> xs;
    };
    // The first two positions are laid as they come; later ones once they are more than 6 (not
    // 6 itself) beyond the second-to-last point.
    const Step steps[] = {
        {1, {2}},        {1, {2, 4}},         {1, {2, 4}},         {1, {2, 4}},
        {1, {2, 4, 10}}, {1, {2, 4, 10, 12}}, {2, {2, 4, 10, 12}}, {1, {2, 4, 10, 12, 18}},
    };
    int total = 0;
    for (const Step &step : steps) {
        for (int i = 0; i < step.updates; i++)
            pool.Update(0.1f);
        total += step.updates;
        const DynArray<ParticleTrailPoint> &points = p->trail->points;
        ASSERT_EQ((int)step.xs.size(), points.Count()) << "after " << total << " updates";
        for (int i = 0; i < points.Count(); i++)
            EXPECT_NEAR(step.xs[i], points[i].position.x, 1e-4f) << "after " << total;
    }
    const DynArray<ParticleTrailPoint> &points = p->trail->points;
    EXPECT_FLOAT_EQ(0.0f, points[1].distance);
    EXPECT_NEAR(8.0f, points[2].distance, 1e-4f);
    EXPECT_FLOAT_EQ(1.0f, points[2].normal.x);
    EXPECT_FLOAT_EQ(0.0f, points[2].normal.y);
}

TEST_F(ParticlePoolTest, ATrailKeepsItsNewestPointsUpToItsLimitAndLaysNoneBeforeBirth) {
    Particle *p = pool.SpawnTrailParticle(Vector2(0.0f, 0.0f), nullptr, 100.0f, 2.0f);
    p->velocity = Vector2(0.0f, 100.0f); // 10 units in each update of 0.1
    p->max_trail_points = 5;
    p->age = -0.25f;
    p->simulate_before_birth = true;
    pool.Update(0.1f);
    pool.Update(0.1f);
    EXPECT_EQ(0, p->trail->points.Count());
    EXPECT_NEAR(20.0f, p->position.y, 1e-4f);
    for (int update = 0; update < 20; update++) {
        pool.Update(0.1f);
        EXPECT_LE(p->trail->points.Count(), 5);
    }
    // Born at the third update (y 30): 22 updates in all, the newest five kept.
    ASSERT_EQ(5, p->trail->points.Count());
    EXPECT_NEAR(180.0f, p->trail->points[0].position.y, 1e-3f);
    EXPECT_NEAR(220.0f, p->trail->points[4].position.y, 1e-3f);
}

TEST_F(ParticlePoolTest, SpawningUpdatingAndFreeingAllocateNothing) {
    ParticlePool big(256);
    big.SetGravity(Vector2(0.0f, 9.81f));
    AllocationCounter::Start();
    for (int i = 0; i < 300; i++) {
        Particle *p = big.SpawnBitmapParticle(Vector2((float)i, 0.0f), nullptr, 0.05f * (i % 7));
        p->mass = 1.0f;
        p->dampening = 0.9f;
        p->motion = [](const Particle *) { return Vector2(1.0f, 0.0f); };
    }
    for (int frame = 0; frame < 10; frame++)
        big.Update(0.016f);
    big.FreeParticle(big.ActiveBegin());
    big.Clear();
    EXPECT_EQ(0, AllocationCounter::Stop());
}

// However many particles are asked for, a pool holds at most its largest count, and says so with
// the numbers; what a particle carries is bounded too: a trail's points, however long it flies
// and whatever its most says, and the text a burst gives each particle.
TEST_F(ParticlePoolTest, WhatAPoolIsAskedForIsBoundedAndTheCountSaysSo) {
    KvRecorder recorder;
    ParticlePool huge;
    EXPECT_TRUE(huge.Init(ParticlePool::MAX_CAPACITY + 1));
    EXPECT_EQ(ParticlePool::MAX_CAPACITY, huge.Capacity());
    EXPECT_EQ(1, recorder.Count("Log", "ParticlePool::Init: a pool of 65537 particles is asked "
                                       "for; it gets 65536, the most a pool holds.\n"));
    huge.Init(0);

    for (int most : {0, -1, ParticleTrail::MAX_POINTS * 4}) {
        ParticlePool flying(1);
        Particle *p = flying.SpawnTrailParticle(Vector2(0.0f, 0.0f), nullptr, 1e6f, 2.0f);
        p->max_trail_points = most;
        p->velocity = Vector2(100.0f, 0.0f); // a point every update of 0.1
        for (int update = 0; update < ParticleTrail::MAX_POINTS + 200; update++)
            flying.Update(0.1f);
        EXPECT_LE(p->trail->points.Count(), ParticleTrail::MAX_POINTS) << most;
        EXPECT_GE(p->trail->points.Count(), ParticleTrail::MAX_POINTS - 1) << most;
        EXPECT_LE(p->trail->points.Capacity(), ParticleTrail::MAX_POINTS) << most;
    }

    int font_stand_in = 0;
    PartFX worded;
    worded.num_parts = 3;
    worded.age_to_die = PartFXRange{10.0f, 10.0f};
    worded.font = reinterpret_cast<KvFont *>(&font_stand_in);
    worded.text = KV_StrDup(std::string(60000, 'w').c_str());
    g_PartFXManager.SpawnFX(&pool, &worded, Vector2(0.0f, 0.0f), 0.0f, 0.0f, false);
    ASSERT_EQ(3u, ActiveList(pool).size());
    for (Particle *p : ActiveList(pool))
        EXPECT_EQ(ParticlePool::MAX_TEXT_BYTES - 1, strlen(p->text));
}

// A pool kept on a script's account (an emitter's): its block is charged to the script that sizes
// it, a block the script's state may not hold is refused with the pool as it was, and what its
// particles carry draws on the same account afterwards, up to its room (a text past it is not
// carried), and goes back with them and with the pool.
TEST_F(ParticlePoolTest, APoolKeptOnAScriptsAccountCountsItsBlockAndWhatItsParticlesCarry) {
    FakeScriptCaller script;
    script.room = 10 * sizeof(Particle) + 1500;
    {
        ParticlePool kept;
        kept.KeepOnScriptAccount();
        {
            ScriptKeepScope scope("SetEmitterParticlePoolSize", script.Caller());
            EXPECT_TRUE(kept.Init(10));
            EXPECT_EQ(10 * sizeof(Particle), script.charged);
            EXPECT_FALSE(kept.SetCapacity(20));
            EXPECT_EQ(10, kept.Capacity());
            EXPECT_EQ(10 * sizeof(Particle), script.charged);
            EXPECT_STREQ("SetEmitterParticlePoolSize: the script's screen would hold more than the "
                         "script's memory",
                         scope.Refusal());
        }
        std::string text(900, 't');
        Particle *first =
            kept.SpawnTextParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, "%s", text.c_str());
        EXPECT_STREQ(text.c_str(), first->text);
        EXPECT_EQ(10 * sizeof(Particle) + 901, script.charged);
        Particle *second =
            kept.SpawnTextParticle(Vector2(0.0f, 0.0f), nullptr, 1.0f, "%s", text.c_str());
        EXPECT_EQ(nullptr, second->text);
        kept.FreeParticle(first);
        EXPECT_EQ(10 * sizeof(Particle), script.charged);
    }
    EXPECT_EQ(0u, script.charged);
}

} // namespace
