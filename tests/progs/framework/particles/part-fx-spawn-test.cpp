// Bursts: how a definition's ranges become a particle (kind, place, direction, speed, turn, age,
// colour, graphs), the pool's particle scale, the sounds of a burst and of each birth, chains, a
// full pool, and bursts along a line.
#include "particles/part-fx-manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bitmap.h"
#include "font.h"
#include "kv-recorder.h"
#include "managers/audio-manager.h"
#include "managers/program-record.h"
#include "particles/particle-draw.h"
#include "particles/particle-pool.h"
#include "sound-record.h"

namespace {

// Walks the linked list of live particles and copies the pointers, so a test can index them. Order
// matters to the callers: SpawnOne takes the last entry as the newest, and the chain and line
// tests match entries to bursts by position.
std::vector<Particle *> Active(ParticlePool &pool) {
    std::vector<Particle *> list;
    for (Particle *p = pool.ActiveBegin(); p != pool.ActiveEnd(); p = p->next)
        list.push_back(p);
    return list;
}

// A definition as a load leaves it: the default graphs and one long-lived particle at rest.
struct Definition : PartFX {
    // Equal ends make the age to die exactly 10, longer than the pool updates in these tests add
    // up to, so particles don't expire while being checked. Tests then override just the fields
    // they are about.
    Definition() {
        alpha_graph = graph_fade_out;
        scale_graph = graph_constant;
        trail_graph_alpha = graph_constant;
        trail_graph_thickness = graph_constant;
        num_parts = 1;
        age_to_die = PartFXRange{10.0f, 10.0f};
    }
};

class PartFXSpawnTest : public ::testing::Test {
  protected:
    // The fixed seed makes the values drawn from ranges repeat from run to run. Gravity is zeroed
    // so that Update moves particles by their own velocity alone.
    void SetUp() override {
        srand(7);
        pool.SetGravity(Vector2(0.0f, 0.0f));
        sound.name = const_cast<char *>("sfx/burst.wav");
    }
    // Both objects are global and outlive the fixture. Without the reset, sounds still waiting in
    // the audio manager, or the developer mode set by the full-pool test, would carry over into
    // the next test.
    void TearDown() override {
        g_AudioManager = AudioManager();
        ProgramRecord()->parms.developer_mode = false;
    }

    // Fires one burst and returns the particle it made. The definition must yield exactly one
    // particle and the pool must have room, or the last entry would be some older particle. The
    // count is checked with EXPECT because ASSERT can't be used in a function that returns a
    // value.
    Particle *SpawnOne(const PartFX &fx, const Vector2 &at = Vector2(0.0f, 0.0f), float angle = 0.0f,
                       float delay = 0.0f) {
        int before = pool.NumActive();
        g_PartFXManager.SpawnFX(&pool, &fx, at, angle, delay, true);
        EXPECT_EQ(before + 1, pool.NumActive());
        return Active(pool).back();
    }

    // Counts from the last recorder.Clear(), so tests that loop over cases clear the recorder
    // first.
    int Played() { return recorder.Count("PlaySound", "sfx/burst.wav"); }

    KvRecorder recorder;
    // The largest user, the box and ring test, puts 41 particles in it, so a full pool never
    // disturbs these tests. Those about a full pool build their own small ones.
    ParticlePool pool{64};
    KvSound sound = KvSound();
};

TEST_F(PartFXSpawnTest, TheMoveAngleAndTheCallsAngleTurnTheFlight) {
    Definition fx;
    fx.move_angle = kPi / 2.0f;
    fx.speed = PartFXRange{100.0f, 100.0f};
    // The two angles add up: a quarter turn plus 0 flies along +y, and a quarter turn plus another
    // is a half turn, along -x.
    struct Case {
        float call_angle;
        Vector2 velocity;
    } cases[] = {{0.0f, Vector2(0.0f, 100.0f)}, {kPi / 2.0f, Vector2(-100.0f, 0.0f)}};
    for (const Case &c : cases) {
        Particle *p = SpawnOne(fx, Vector2(5.0f, 6.0f), c.call_angle);
        EXPECT_NEAR(c.velocity.x, p->velocity.x, 1e-3f) << c.call_angle;
        EXPECT_NEAR(c.velocity.y, p->velocity.y, 1e-3f) << c.call_angle;
        EXPECT_FLOAT_EQ(5.0f, p->position.x);
        // The move angle steers the flight and leaves the sprite's own rotation alone, so the
        // start angle is just the call's angle.
        EXPECT_FLOAT_EQ(c.call_angle, p->start_angle);
    }
    // init_move starts it that far along its way.
    fx.init_move = PartFXRange{3.0f, 3.0f};
    // The call's angle is 0 here, so the way is +y and 6 + 3 gives 9.
    Particle *moved = SpawnOne(fx, Vector2(5.0f, 6.0f));
    EXPECT_NEAR(9.0f, moved->position.y, 1e-4f);
}

TEST_F(PartFXSpawnTest, TheBoxSpreadsAroundThePointAndTheRingLiesAlongTheMoveAngle) {
    Definition box;
    // The box is centred on the burst point: a width of 10 around x = 100 reaches from 95 to 105,
    // and a height of 0 leaves y at exactly 50.
    box.area_box = Vector2(10.0f, 0.0f);
    float lowest = 1e9f, highest = -1e9f;
    for (int i = 0; i < 40; i++) {
        Particle *p = SpawnOne(box, Vector2(100.0f, 50.0f));
        lowest = std::min(lowest, p->position.x);
        highest = std::max(highest, p->position.x);
        EXPECT_FLOAT_EQ(50.0f, p->position.y);
    }
    EXPECT_GE(lowest, 95.0f);
    EXPECT_LE(highest, 105.0f);
    // The bounds above would also hold if every particle sat on the centre, so these two demand a
    // real spread to both sides.
    EXPECT_LT(lowest, 99.0f);
    EXPECT_GT(highest, 101.0f);

    Definition ring;
    ring.move_angle = kPi / 2.0f;
    ring.area_angle = kPi / 2.0f; // from the move angle: pointing along -x
    ring.area_radius = PartFXRange{4.0f, 4.0f};
    Particle *p = SpawnOne(ring, Vector2(0.0f, 0.0f));
    // The angles sum to a half turn, so radius 4 lands at (-4, 0). Measured from the x axis
    // instead, area_angle would have put it at (0, 4).
    EXPECT_NEAR(-4.0f, p->position.x, 1e-4f);
    EXPECT_NEAR(0.0f, p->position.y, 1e-4f);
}

TEST_F(PartFXSpawnTest, AWholeTurnPerLifeTurnsOnceHoweverLongTheLife) {
    Definition fx;
    fx.angle = kPi / 4.0f;
    fx.angle_rps = PartFXRange{2.0f * kPi, 2.0f * kPi};
    // A rate per second would turn the second particle five times as far as the first. The same
    // end angle for both lives shows that the turn is divided over the life.
    for (float life : {1.0f, 5.0f}) {
        fx.age_to_die = PartFXRange{life, life};
        Particle *p = SpawnOne(fx, Vector2(0.0f, 0.0f), 0.5f);
        EXPECT_FLOAT_EQ(0.5f + kPi / 4.0f, p->start_angle);
        EXPECT_FLOAT_EQ(p->start_angle + 2.0f * kPi, p->end_angle);
        EXPECT_FLOAT_EQ(life, p->age_to_die);
    }
}

TEST_F(PartFXSpawnTest, AgeAndDelayPutTheBirthLater) {
    Definition fx;
    fx.age = PartFXRange{-1.0f, -1.0f};
    // A negative age is time still to wait: the age of -1 less the delay of 0.5 gives -1.5.
    Particle *p = SpawnOne(fx, Vector2(0.0f, 0.0f), 0.0f, 0.5f);
    EXPECT_FLOAT_EQ(-1.5f, p->age);
    // Not drawn before its birth 1.5 s on, drawn from then on.
    KvRecorder drawn;
    // The age goes -1.0, -0.5, 0.0, 0.5, so the third step is the first one drawn: an age of
    // exactly 0 counts as born. Half seconds are exact in floating point, so the sum hits 0
    // without rounding.
    for (int step = 1; step <= 4; step++) {
        pool.Update(0.5f);
        drawn.Clear();
        pool.Draw();
        EXPECT_EQ(step >= 3 ? 1 : 0, drawn.Count("DrawBitmapRS")) << step;
    }

    // Added to the age to die, a wait of one second leaves a life of one second.
    fx.add_age_to_age_to_die = true;
    fx.age_to_die = PartFXRange{2.0f, 2.0f};
    // No delay is passed this time, so the age is the definition's own -1, and 2 + (-1) leaves 1
    // to live.
    Particle *q = SpawnOne(fx);
    EXPECT_FLOAT_EQ(-1.0f, q->age);
    EXPECT_FLOAT_EQ(1.0f, q->age_to_die);
}

TEST_F(PartFXSpawnTest, APoolsParticleScaleScalesOffsetSpeedScaleMassAndTheDistanceInterval) {
    Definition carried;
    Definition fx;
    fx.pos_offset = Vector2(3.0f, 4.0f);
    fx.speed = PartFXRange{10.0f, 10.0f};
    fx.scale = PartFXRange{1.5f, 1.5f};
    fx.mass = PartFXRange{2.0f, 2.0f};
    fx.emitter = &carried;
    fx.emitter_interval = 7.0f;
    // An interval between emissions is a distance when emit_by_time is 0, so it doubles with the
    // scale from 7 to 14. By time it is not a length and stays 7.
    struct Case {
        float particle_scale;
        int by_time;
        float interval;
    } cases[] = {{1.0f, 0, 7.0f}, {2.0f, 0, 14.0f}, {2.0f, 1, 7.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.particle_scale << " " << c.by_time);
        pool.SetScale(c.particle_scale);
        fx.emit_by_time = c.by_time;
        Particle *p = SpawnOne(fx, Vector2(10.0f, 10.0f));
        float s = c.particle_scale;
        // The burst point itself is not scaled, just the offset from it: at scale 2 the particle
        // sits at (16, 18), not at (26, 28).
        EXPECT_FLOAT_EQ(10.0f + 3.0f * s, p->position.x);
        EXPECT_FLOAT_EQ(10.0f + 4.0f * s, p->position.y);
        EXPECT_FLOAT_EQ(10.0f * s, p->velocity.x);
        EXPECT_FLOAT_EQ(1.5f * s, p->scale);
        EXPECT_FLOAT_EQ(2.0f * s, p->mass);
        EXPECT_EQ(&carried, p->emitter);
        EXPECT_FLOAT_EQ(c.interval, p->emit_interval);
        // The countdown starts at zero, not at a full interval.
        EXPECT_FLOAT_EQ(0.0f, p->emit_countdown);
    }
}

TEST_F(PartFXSpawnTest, MovingAwayFromTheCentreKeepsTheSpeedAndTheCentreItselfKeepsItsDirection) {
    Definition fx;
    fx.move_dir_from_offset = true;
    fx.speed = PartFXRange{5.0f, 5.0f};
    fx.pos_offset = Vector2(0.0f, -2.0f);
    // The offset (0, -2) gives the direction (0, -1), which times the speed of 5 is (0, -5). Using
    // the offset without normalising it would give -10.
    Particle *p = SpawnOne(fx, Vector2(1.0f, 1.0f));
    EXPECT_NEAR(0.0f, p->velocity.x, 1e-5f);
    EXPECT_NEAR(-5.0f, p->velocity.y, 1e-5f);

    // On the burst point there is no way out: the particle flies as it was aimed.
    fx.pos_offset = Vector2(0.0f, 0.0f);
    fx.move_angle = kPi;
    // With a zero offset, normalising would divide by zero. The aim of a half turn is kept
    // instead, giving (-5, 0).
    Particle *q = SpawnOne(fx, Vector2(1.0f, 1.0f));
    EXPECT_NEAR(-5.0f, q->velocity.x, 1e-5f);
    EXPECT_NEAR(0.0f, q->velocity.y, 1e-5f);
    // One step carries the velocity into the position, where a NaN would show.
    pool.Update(0.1f);
    EXPECT_TRUE(std::isfinite(q->position.x) && std::isfinite(q->position.y));
}

TEST_F(PartFXSpawnTest, ItsKindComesFromTextTrailOrBitmapsWithEveryDrawnValueInItsRange) {
    KvBitmap a = KvBitmap(), b = KvBitmap(), trail = KvBitmap();
    KvFont font = KvFont();
    Definition fx;
    fx.bitmaps.Add(&a);
    fx.bitmaps.Add(&b);
    fx.color_min = ColorRGBA(0.2f, 0.4f, 0.6f, 1.0f);
    fx.color_max = ColorRGBA(0.3f, 0.5f, 0.7f, 1.0f);
    // The range is written from high to low on purpose: the value drawn must still lie between the
    // two ends.
    fx.alpha = PartFXRange{0.5f, 0.25f};
    fx.thickness = PartFXRange{2.0f, 3.0f};
    fx.blend_mode = KV_BLEND_ADDITIVE;
    // Gathered over all the spawns, since a single one can show just one of the two bitmaps.
    bool seen_a = false, seen_b = false;
    for (int i = 0; i < 30; i++) {
        Particle *p = SpawnOne(fx);
        EXPECT_EQ(&DrawBitmapParticle, p->draw);
        seen_a |= p->bitmap == &a;
        seen_b |= p->bitmap == &b;
        EXPECT_TRUE(p->color.r >= 0.2f && p->color.r <= 0.3f) << p->color.r;
        EXPECT_TRUE(p->color.b >= 0.6f && p->color.b <= 0.7f) << p->color.b;
        EXPECT_TRUE(p->alpha >= 0.25f && p->alpha <= 0.5f) << p->alpha;
        EXPECT_TRUE(p->thickness >= 2.0f && p->thickness <= 3.0f) << p->thickness;
        EXPECT_EQ(KV_BLEND_ADDITIVE, p->blend);
        // The particle points at the definition's own graph rather than at a copy, so the
        // definition has to outlive its particles.
        EXPECT_EQ(&fx.alpha_graph, p->alpha_graph);
        EXPECT_EQ(nullptr, p->color_graph); // the definition has no colour point
    }
    EXPECT_TRUE(seen_a && seen_b);

    fx.bitmap_trail = &trail;
    fx.trail_max_len[0] = 4;
    fx.trail_max_len[1] = 6;
    fx.color_graph.AddPoint(0.0f, Vector3(1.0f, 0.0f, 0.0f));
    // The bitmaps are still set, so this shows that a trail decides how the particle is drawn
    // while a bitmap is picked for it all the same.
    Particle *t = SpawnOne(fx);
    EXPECT_EQ(&DrawTrailParticle, t->draw);
    ASSERT_NE(nullptr, t->trail);
    EXPECT_EQ(&trail, t->trail->bitmap);
    EXPECT_EQ(&fx.trail_graph_alpha, t->trail->graph_alpha);
    EXPECT_TRUE(t->max_trail_points >= 4 && t->max_trail_points <= 6);
    EXPECT_TRUE(t->bitmap == &a || t->bitmap == &b);
    EXPECT_EQ(&fx.color_graph, t->color_graph);

    fx.text = KV_StrDup("+100");
    fx.font = &font;
    // Trail and bitmaps are still set on the definition. Text wins over both, and the particle
    // gets neither.
    Particle *x = SpawnOne(fx);
    EXPECT_EQ(&DrawTextParticle, x->draw);
    EXPECT_STREQ("+100", x->text);
    EXPECT_NE(fx.text, x->text); // its own copy
    EXPECT_EQ(nullptr, x->trail);
    EXPECT_EQ(nullptr, x->bitmap);
}

TEST_F(PartFXSpawnTest, ABurstSoundPlaysAtTheBurstsDelayAndABirthSoundAtEachBirth) {
    // Each wait stops 0.1 s short of the expected moment and the further 0.2 s passes it. A burst
    // sound is due at 0.5 s, whatever the particles' age. A birth sound is due at 0.5 + 1 = 1.5 s,
    // so it is absent at 1.4 and heard by 1.6, once for each of the three particles.
    struct Case {
        bool on_birth;
        bool allowed;
        float not_yet;    // seconds after which nothing has played
        int after_birth;  // sounds played 0.2 s later
    } cases[] = {
        {false, true, 0.4f, 1}, // one for the burst, at its delay of 0.5 s
        {true, true, 1.4f, 3},  // one per particle, born 1 s after the burst
        {true, false, 1.4f, 0},
        {false, false, 0.4f, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.on_birth << " " << c.allowed);
        // Drops whatever an earlier case left waiting, which would otherwise be counted in this
        // one.
        g_AudioManager = AudioManager();
        recorder.Clear();
        Definition fx;
        fx.num_parts = 3;
        fx.age = PartFXRange{-1.0f, -1.0f};
        fx.sounds.Add(&sound);
        fx.sound_on_part_birth = c.on_birth;
        g_PartFXManager.SpawnFX(&pool, &fx, Vector2(0.0f, 0.0f), 0.0f, 0.5f, c.allowed);
        g_AudioManager.Update(c.not_yet);
        EXPECT_EQ(0, Played());
        g_AudioManager.Update(0.2f);
        EXPECT_EQ(c.after_birth, Played());
    }
}

TEST_F(PartFXSpawnTest, AChainFiresEveryDefinitionAndAnEmptyOneStillSounds) {
    Definition second;
    second.num_parts = 2;
    second.scale = PartFXRange{3.0f, 3.0f};
    Definition silent;
    silent.num_parts = 0;
    silent.sounds.Add(&sound);
    second.next = &silent;
    Definition head;
    head.next = &second;
    // The chain runs head, second, silent and makes 1 + 2 + 0 particles in that order, so index 0
    // belongs to head and indices 1 and 2 to second.
    g_PartFXManager.SpawnFX(&pool, &head, Vector2(0.0f, 0.0f), 0.0f, 0.0f, true);
    std::vector<Particle *> fired = Active(pool);
    ASSERT_EQ(3u, fired.size());
    EXPECT_FLOAT_EQ(1.0f, fired[0]->scale);
    EXPECT_FLOAT_EQ(3.0f, fired[2]->scale);
    // With no delay the sound plays inside the call, without an audio update.
    EXPECT_EQ(1, Played());

    // Nothing for a null pool or effect.
    g_PartFXManager.SpawnFX(nullptr, &head, Vector2(0.0f, 0.0f), 0.0f, 0.0f, true);
    g_PartFXManager.SpawnFX(&pool, nullptr, Vector2(0.0f, 0.0f), 0.0f, 0.0f, true);
    EXPECT_EQ(3, pool.NumActive());
    EXPECT_EQ(1, Played());
}

TEST_F(PartFXSpawnTest, ABurstFiresNoMoreThanThePoolHasRoomForAndAFullPoolSaysSoOnce) {
    // This global setting is on for the popup counts below; TearDown switches it off again.
    ProgramRecord()->parms.developer_mode = true;
    // In the fourth case the head takes 3 of 4 places and the chained definition gets the last
    // one. In the fifth nothing is left for it, yet its burst sound still plays, hence 2 sounds.
    // The popup comes once per call, however many particles were turned away.
    struct Case {
        const char *what;
        int capacity;
        int head_parts, chained_parts; // chained_parts < 0: no chained definition
        bool on_birth;
        int active;
        int sounds;
        int popups;
    } cases[] = {
        {"a burst larger than the pool", 2, 5, -1, false, 2, 1, 1},
        {"one that fits", 8, 5, -1, false, 5, 1, 0},
        {"birth sounds only for the particles born", 3, 100000, -1, true, 3, 3, 1},
        {"chained definitions share the room", 4, 3, 3, false, 4, 2, 1},
        {"a chained definition finds the pool full", 3, 3, 2, false, 3, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        recorder.Clear();
        g_AudioManager = AudioManager();
        ParticlePool small(c.capacity);
        Definition fx;
        fx.num_parts = c.head_parts;
        fx.text = KV_StrDup("x");
        KvFont font = KvFont();
        fx.font = &font;
        fx.sounds.Add(&sound);
        fx.sound_on_part_birth = c.on_birth;
        Definition chained;
        chained.num_parts = c.chained_parts;
        chained.sounds.Add(&sound);
        // The -1 of an unchained case stays out of the call this way; it is a marker, not a
        // particle count.
        if (c.chained_parts >= 0)
            fx.next = &chained;
        g_PartFXManager.SpawnFX(&small, &fx, Vector2(0.0f, 0.0f), 0.0f, 0.0f, true);
        EXPECT_EQ(c.active, small.NumActive());
        EXPECT_EQ(c.sounds, Played());
        int popups = 0;
        // rfind with position 0 can match just at the start, so this tests for a prefix and adds 1
        // for each popup that has it.
        for (const KvRecorder::Call &call : recorder.Calls("Popup"))
            popups += call.text.rfind("Out of free particles in pool ", 0) == 0;
        EXPECT_EQ(c.popups, popups);
        // The dummy took no sound and left nothing behind in the pool.
        EXPECT_EQ(0, g_AudioManager.GetNumDelayedSounds());
    }
}

TEST_F(PartFXSpawnTest, ALineStopsOnceThePoolIsFullAndFiresNoMoreBurstsThanItHadRoom) {
    // With three a burst, five bursts fill 15 places and the sixth takes the last, so six sounds.
    // A burst without particles never fills the pool, so the room at the start, 16, is what limits
    // it. With no room at all one burst is still fired, for its sound.
    struct Case {
        const char *what;
        int parts;
        int capacity, taken; // particles already in the pool
        int active;          // after the line
        int sounds;          // one a burst
    } cases[] = {
        {"one particle a burst", 1, 16, 0, 16, 16},
        {"three a burst: full after the sixth", 3, 16, 0, 16, 6},
        {"an effect of sound alone", 0, 16, 0, 0, 16},
        {"a pool full from the start fires the first burst only", 1, 4, 4, 4, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        recorder.Clear();
        ParticlePool line(c.capacity);
        // Fills places beforehand with plain particles that live long enough to stay through the
        // call.
        for (int i = 0; i < c.taken; i++)
            line.SpawnBitmapParticle(Vector2(0.0f, 0.0f), nullptr, 10.0f);
        Definition fx;
        fx.num_parts = c.parts;
        fx.sounds.Add(&sound);
        // A hundred thousand spacings.
        g_PartFXManager.SpawnFXAlongLine(&line, &fx, Vector2(0.0f, 0.0f), Vector2(1e5f, 0.0f), 0.0f,
                                         1.0f, 0.0f);
        EXPECT_EQ(c.active, line.NumActive());
        EXPECT_EQ(c.sounds, Played());
    }
}

TEST_F(PartFXSpawnTest, ALineFiresEverySpacingAlongItWithGrowingDelays) {
    Definition fx;
    // The line runs 100 units from x = 10, so a spacing of 30 fits at 0, 30, 60 and 90, and 120
    // would be past the end. A spacing of 0 or less could never reach the end by stepping, so it
    // means one burst. A line without length has no direction and fires nothing.
    struct Case {
        const char *what;
        Vector2 to;
        float spacing;
        std::vector<float> xs; // of the bursts, in order
    } cases[] = {
        {"four bursts", Vector2(110.0f, 20.0f), 30.0f, {10.0f, 40.0f, 70.0f, 100.0f}},
        {"a spacing of 0 fires once at the start", Vector2(110.0f, 20.0f), 0.0f, {10.0f}},
        {"a negative spacing fires once at the start", Vector2(110.0f, 20.0f), -5.0f, {10.0f}},
        {"a spacing longer than the line fires once", Vector2(110.0f, 20.0f), 500.0f, {10.0f}},
        {"a line of no length fires nothing", Vector2(10.0f, 20.0f), 30.0f, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ParticlePool line(16);
        g_PartFXManager.SpawnFXAlongLine(&line, &fx, Vector2(10.0f, 20.0f), c.to, 0.6f, c.spacing,
                                         0.25f);
        std::vector<Particle *> fired = Active(line);
        // Must stop the test on a mismatch, since the loop below indexes xs by the number of
        // particles fired.
        ASSERT_EQ(c.xs.size(), fired.size());
        for (size_t i = 0; i < fired.size(); i++) {
            EXPECT_NEAR(c.xs[i], fired[i]->position.x, 1e-3f);
            EXPECT_FLOAT_EQ(20.0f, fired[i]->position.y);
            // Delays 0.25, 0.45, 0.65 ... (0.6 spread over the three spacings).
            EXPECT_NEAR(-(0.25f + 0.2f * (float)i), fired[i]->age, 1e-5f);
        }
    }
    // The bursts are turned along the line.
    ParticlePool turned(4);
    // The line points along -y, an angle of minus a quarter turn. Its length of 10 is under the
    // spacing of 30, so there is a single burst to look at.
    g_PartFXManager.SpawnFXAlongLine(&turned, &fx, Vector2(0.0f, 0.0f), Vector2(0.0f, -10.0f),
                                     0.0f, 30.0f, 0.0f);
    ASSERT_EQ(1, turned.NumActive());
    EXPECT_FLOAT_EQ(-kPi / 2.0f, turned.ActiveBegin()->start_angle);
    // A null pool together with a spacing of 0: the call has to return without touching the pool,
    // and coming back from it is the whole check.
    g_PartFXManager.SpawnFXAlongLine(nullptr, &fx, Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), 0.0f,
                                     0.0f, 0.0f);
}

} // namespace
