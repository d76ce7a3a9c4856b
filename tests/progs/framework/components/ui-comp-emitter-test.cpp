// The emitter component: timed bursts and their rhythm, the initial simulation (and its silence),
// the pool growing to the effect's estimate and to script spawns (capped), spawning at screen
// points, drawing in the component's place, the effect's bitmaps following the screen, the edit
// drag, its properties, copies and export.
#include "components/ui-comp-emitter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "managers/audio-manager.h"
#include "particles/part-fx-manager.h"
#include "sound-record.h"
#include "ui-comp-emitter-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Lists the pool's own particles, not copies, in the pool's order. The newest comes last, which
// the tests rely on when they take back() for the particle just fired.
std::vector<Particle *> Active(ParticlePool &pool) {
    std::vector<Particle *> list;
    for (Particle *p = pool.ActiveBegin(); p != pool.ActiveEnd(); p = p->next)
        list.push_back(p);
    return list;
}

// One particle a burst, at rest where it is fired and living long: what an emitter fired and when
// shows in its pool.
const char kOneParticle[] = "PartFXParm ('num_parts', 1) PartFXParm ('age_to_die', 100, 100)";

class UICompEmitterTest : public ::testing::Test {
  protected:
    // The emitter stays the active component, so property lines run by the tests reach it until
    // another one is created.
    void SetUp() override {
        emitter = env.Create<UICompEmitter>("EMITTER", "sparks");
        // The emitter's origin at (256, 384) of the 1024 x 768 screen.
        ASSERT_TRUE(env.Run("SetProperty ('position', 0.25, 0.5)"));
    }
    // The audio manager is global; a fresh one keeps delayed sounds of one test from being counted
    // in the next.
    void TearDown() override { g_AudioManager = AudioManager(); }

    // An effect file of its own for each test: the effect manager keeps what it read for the run.
    std::string Effect(const std::string &script) {
        // The counter keeps several effects of one test apart, the test's name those of different
        // tests. With a repeated name the manager would hand out the effect it read first.
        std::string name = std::string("fxs/") +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                           std::to_string(effects++) + ".lua";
        EXPECT_TRUE(env.core.tree.WriteRes(name, script));
        return name;
    }
    // Sets the effect on whichever component is active, which need not be the fixture's emitter
    // once a test has created others.
    bool Use(const std::string &script) {
        return env.Run("SetProperty ('emitter.fx', '" + Effect(script) + "')");
    }

    std::string Export(UIComp *comp) {
        UIExportWriter out;
        comp->Export(out);
        EXPECT_FALSE(out.Failed());
        return std::string(out.Text(), (size_t)out.Length());
    }

    UICompTestEnv env;
    UICompEmitter *emitter = nullptr;
    // Starts at 0 in each test, as googletest builds a new fixture for each.
    int effects = 0;
};

TEST_F(UICompEmitterTest, TimedBurstsKeepTheirRhythmWhateverTheFrameTime) {
    ASSERT_TRUE(Use(kOneParticle));
    ASSERT_TRUE(env.Run("SetProperty ('emitter.time_interval', 0.5)"));
    std::vector<int> fired_at;
    std::vector<float> born_ago;
    for (int update = 1; update <= 4; update++) {
        // The particles live 100 seconds and none die during the test, so a higher count after the
        // update means that a burst was fired.
        int before = UICompEmitterTestAccess(*emitter).pool.NumActive();
        emitter->Update(0.3f);
        if (UICompEmitterTestAccess(*emitter).pool.NumActive() > before) {
            fired_at.push_back(update);
            born_ago.push_back(Active(UICompEmitterTestAccess(*emitter).pool).back()->age);
        }
    }
    // Timer 0.6 fires with 0.1 over, 0.4, then 0.7 with 0.2 over: each born the overshoot ago.
    EXPECT_EQ((std::vector<int>{2, 4}), fired_at);
    ASSERT_EQ(2u, born_ago.size());
    // The ages are the real proof. A timer set back to zero at each burst would also fire at
    // updates 2 and 4, but its particles would be born with age 0 and the rhythm would drift.
    EXPECT_NEAR(0.1f, born_ago[0], 1e-5f);
    EXPECT_NEAR(0.2f, born_ago[1], 1e-5f);
    // At the pool's origin, which is drawn at the component's position.
    EXPECT_FLOAT_EQ(0.0f, Active(UICompEmitterTestAccess(*emitter).pool).back()->position.x);
}

TEST_F(UICompEmitterTest, AnInactiveEmitterMovesItsParticlesButFiresOnlyWhileEmitting) {
    ASSERT_TRUE(Use(kOneParticle));
    ASSERT_TRUE(env.Run("SetProperty ('emitter.time_interval', 0.1)"));
    emitter->Update(0.1f);
    ASSERT_EQ(1, UICompEmitterTestAccess(*emitter).pool.NumActive());
    // Kept from before the emitter is switched off, to see that this particle goes on ageing: five
    // updates of 0.1 make 0.5.
    Particle *first = Active(UICompEmitterTestAccess(*emitter).pool).front();
    emitter->SetActive(false);
    for (int i = 0; i < 5; i++)
        emitter->Update(0.1f);
    // The five updates cover five intervals, but an inactive emitter that is not emitting fires in
    // none of them.
    EXPECT_EQ(1, UICompEmitterTestAccess(*emitter).pool.NumActive());
    EXPECT_NEAR(0.5f, first->age, 1e-5f);
    env.recorder.Clear();
    emitter->Draw();
    // Being inactive stops the firing, not the drawing of what is already in the pool.
    EXPECT_EQ(1, env.recorder.Count("DrawBitmapRS"));

    ASSERT_TRUE(env.Run("SetProperty ('emitter.emitting', true)"));
    emitter->Update(0.1f);
    // Emitting is enough to fire, though the emitter is still inactive. It adds one burst, so the
    // intervals missed before are not made up for.
    EXPECT_EQ(2, UICompEmitterTestAccess(*emitter).pool.NumActive());
    // Without an interval nothing is timed.
    ASSERT_TRUE(env.Run("SetProperty ('emitter.time_interval', 0)"));
    emitter->Update(1.0f);
    EXPECT_EQ(2, UICompEmitterTestAccess(*emitter).pool.NumActive());
}

TEST_F(UICompEmitterTest, TheInitialSimulationRunsStepsOfAFiftiethAndPlaysNoSound) {
    // Lives on the stack while the effects hold its address, so it must be taken out of their
    // lists before the test ends.
    KvSound sound = KvSound();
    sound.name = const_cast<char *>("sfx/fizz.wav");
    std::string carried = Effect("PartFXParm ('num_parts', 1) PartFXParm ('age_to_die', 1, 1)");
    // Particles of the main effect carry a second effect that fires every 0.5 seconds of their
    // life. Both can sound, so both must be silent during the simulation.
    ASSERT_TRUE(Use(std::string(kOneParticle) + " PartFXParm ('emitter_fx', '" + carried + "')" +
                    " PartFXParm ('emitter_type', 'TIME') PartFXParm ('emitter_interval', 0.5)"));
    PartFX *fx = emitter->GetEffect();
    ASSERT_NE(nullptr, fx);
    ASSERT_NE(nullptr, fx->emitter);
    fx->sounds.Add(&sound);
    fx->emitter->sounds.Add(&sound);
    // The interval has to be set before the simulation time: setting the time runs the simulation
    // at once, with the interval in force then.
    ASSERT_TRUE(env.Run("SetProperty ('emitter.time_interval', 0.05)"));
    ASSERT_TRUE(env.Run("SetProperty ('emitter.initial_simulation_time', 1.0)"));
    // Steps at 0, 0.05 ... 0.95: twenty bursts, one per step.
    int bursts = 0;
    for (Particle *p : Active(UICompEmitterTestAccess(*emitter).pool))
        bursts += p->emitter == fx->emitter;
    EXPECT_EQ(20, bursts);
    EXPECT_FLOAT_EQ(1.0f, UICompEmitterTestAccess(*emitter).initial_simulation_time);
    EXPECT_EQ(0, env.recorder.Count("PlaySound"));
    // Silence includes sounds put off until later; one left waiting here would be heard after the
    // simulation.
    EXPECT_EQ(0, g_AudioManager.GetNumDelayedSounds());
    // Afterwards the emitter and the particles it carries sound again.
    emitter->Update(0.05f);
    EXPECT_LT(0, env.recorder.Count("PlaySound", "sfx/fizz.wav"));
    // The effect manager keeps both effects after this test, and their lists would otherwise point
    // to a sound that is gone.
    fx->sounds.Clear();
    fx->emitter->sounds.Clear();

    // A time beyond any use (whose steps would no longer add up) ends after the most steps
    // there are, saying so.
    env.Create<UICompEmitter>("EMITTER", "far");
    // This emitter has no effect, so the check is about the number of steps alone: the run is cut
    // at 300 seconds and logged once.
    ASSERT_TRUE(env.Run("SetProperty ('emitter.initial_simulation_time', 1e6)"));
    EXPECT_EQ(1, env.recorder.Count("Log", "UICompEmitter: 'far' simulates 1e+06 s ahead; it "
                                           "stops after 300 s.\n"));
}

TEST_F(UICompEmitterTest, ThePoolGrowsToTheEffectsEstimateAndToScriptSpawnsButNeverShrinks) {
    // The size before any effect is known, 128 as the message below shows.
    EXPECT_EQ(UICompEmitter::INITIAL_POOL_SIZE, UICompEmitterTestAccess(*emitter).pool.Capacity());
    // Four particles a burst living two seconds.
    ASSERT_TRUE(Use("PartFXParm ('num_parts', 3) PartFXParm ('age_to_die', 2, 2)"));
    ASSERT_TRUE(env.Run("SetProperty ('emitter.time_interval', 0.0625)"));
    // (32 + 1) bursts x 4 particles.
    EXPECT_EQ(132, UICompEmitterTestAccess(*emitter).pool.Capacity());
    EXPECT_EQ(1, env.recorder.Count("Print", "Rescaling Emitter 'sparks' Particle pool 128 -> 132\n"));
    ASSERT_TRUE(env.Run("SetProperty ('emitter.time_interval', 1)"));
    // The longer interval would need (2 + 1) x 4 = 12 places, but an estimate does not make the
    // pool smaller.
    EXPECT_EQ(132, UICompEmitterTestAccess(*emitter).pool.Capacity());

    PartFX *fx = emitter->GetEffect();
    emitter->SpawnFX(fx, Vector2(300.0f, 384.0f), 0.0f, 0.0f, true);
    // A burst from a script raises the pool to the script size before it fires, though three
    // particles would have fitted into the 132.
    EXPECT_EQ(UICompEmitter::SCRIPT_POOL_SIZE, UICompEmitterTestAccess(*emitter).pool.Capacity());
    EXPECT_EQ(3, UICompEmitterTestAccess(*emitter).pool.NumActive());
    // A bitmap of null is accepted and still makes a particle. The pool has the script size by now
    // and stays as it is.
    emitter->SpawnBitmapParticle(nullptr, Vector2(256.0f, 384.0f), 1.0f);
    EXPECT_EQ(UICompEmitter::SCRIPT_POOL_SIZE, UICompEmitterTestAccess(*emitter).pool.Capacity());
    EXPECT_EQ(4, UICompEmitterTestAccess(*emitter).pool.NumActive());
    emitter->ResetParticles();
    EXPECT_EQ(0, UICompEmitterTestAccess(*emitter).pool.NumActive());
}

TEST_F(UICompEmitterTest, AskingForAGiantPoolGetsTheMostAnEmitterHasAndAWarning) {
    const std::string warning = "UICompEmitter: 'sparks' asks for a pool of 2147483647 particles; "
                                "it gets 65536, the most an emitter has.\n";
    emitter->SetParticlePoolSize(INT_MAX);
    EXPECT_EQ(UICompEmitter::MAX_POOL_SIZE, UICompEmitterTestAccess(*emitter).pool.Capacity());
    EXPECT_EQ(1, env.PopupCount(warning));
    // Asked for directly, a pool can become smaller, here from 65536 to 300. It is the estimates
    // that leave a larger pool alone.
    emitter->SetParticlePoolSize(300);
    EXPECT_EQ(300, UICompEmitterTestAccess(*emitter).pool.Capacity());
    // An estimate that large is capped too: fifty long-lived definitions of 1536 particles.
    ASSERT_TRUE(Use("PartFXParm ('num_parts', 1000) PartFXParm ('age_to_die', 1e9, 1e9)\n"
                    "for i = 1, 49 do\n"
                    "  PartFXAddNew () PartFXParm ('num_parts', 1000) PartFXParm ('age_to_die', 1e9)\n"
                    "end\n"));
    // 1e9 / 0.001 makes about 1e12 bursts, and with the particles of fifty definitions the
    // estimate is far beyond an int. The pool still ends at the maximum, not at a wrapped number.
    ASSERT_TRUE(env.Run("SetProperty ('emitter.time_interval', 0.001)"));
    EXPECT_EQ(UICompEmitter::MAX_POOL_SIZE, UICompEmitterTestAccess(*emitter).pool.Capacity());
}

TEST_F(UICompEmitterTest, ScriptBurstsLandWhereTheScreenPointIsInThePool) {
    ASSERT_TRUE(Use(kOneParticle));
    emitter->SetOwnScale(2.0f);
    emitter->Draw(); // the dynamic scale is taken when drawing
    ASSERT_FLOAT_EQ(2.0f, emitter->GetDynamicScale());
    emitter->SpawnFX(emitter->GetEffect(), Vector2(300.0f, 374.0f), 0.25f, 0.0f, true);
    Particle *p = Active(UICompEmitterTestAccess(*emitter).pool).back();
    // The point is taken relative to the emitter's origin and divided by the scale: (300 - 256) /
    // 2 = 22 and (374 - 384) / 2 = -5. The angle is passed on unscaled.
    EXPECT_FLOAT_EQ(22.0f, p->position.x);
    EXPECT_FLOAT_EQ(-5.0f, p->position.y);
    EXPECT_FLOAT_EQ(0.25f, p->start_angle);
    Particle *q = emitter->SpawnBitmapParticle(nullptr, Vector2(246.0f, 384.0f), 3.0f);
    // The same rule for a single particle: (246 - 256) / 2. Its last argument is the time it
    // lives.
    EXPECT_FLOAT_EQ(-5.0f, q->position.x);
    EXPECT_FLOAT_EQ(3.0f, q->age_to_die);
}

TEST_F(UICompEmitterTest, APoolIsDrawnAtTheComponentScaledFadedAndTurnedWithIt) {
    emitter->SetOwnScale(2.0f);
    emitter->SetAlpha(0.5f);
    // Draws once before the spawn, so that the scale of 2 is in force when the screen point is
    // turned into a pool point.
    emitter->Draw();
    emitter->SpawnBitmapParticle(nullptr, Vector2(276.0f, 384.0f), 10.0f); // pool point (10, 0)
    env.recorder.Clear();
    emitter->Draw();
    std::vector<KvRecorder::Call> calls = env.recorder.Calls();
    int push = FindCall(calls, "PushTransform");
    // The bitmap has to be drawn after the push, or the pushed transform would not apply to it.
    int draw = FindCall(calls, "DrawBitmapRS");
    ASSERT_GE(push, 0);
    ASSERT_GT(draw, push);
    const std::vector<double> &m = calls[push].numbers;
    double x = calls[draw].numbers[0], y = calls[draw].numbers[1];
    // The matrix is listed row by row, four numbers a row, with the shift in the fourth. Applied
    // to the place where the bitmap is drawn, it must give the screen point asked for, (276, 384).
    EXPECT_NEAR(276.0, m[0] * x + m[1] * y + m[3], 1e-3);
    EXPECT_NEAR(384.0, m[4] * x + m[5] * y + m[7], 1e-3);
    // Half the opacity at birth (the particle fades out over its life).
    std::vector<double> alpha = LastCallBefore(calls, "SetAlpha", draw);
    ASSERT_FALSE(alpha.empty());
    EXPECT_NEAR(0.5, alpha[0], 1e-3);
    EXPECT_EQ(1, env.recorder.Count("PopTransform"));

    ASSERT_TRUE(env.Run("SetProperty ('angle', 30)"));
    env.recorder.Clear();
    emitter->Draw();
    // Turning the component adds a transform of its own to the one for the pool. Equal counts of
    // push and pop show that neither is left for what is drawn next.
    EXPECT_EQ(2, env.recorder.Count("PushTransform"));
    EXPECT_EQ(2, env.recorder.Count("PopTransform"));

    // A "cam" position set by a script is taken over by the placement on every frame.
    ASSERT_TRUE(env.Run("SetProperty ('emitter.cam', 5, 6)"));
    // The script's value does reach the pool at once; it is the next draw that replaces it.
    EXPECT_FLOAT_EQ(6.0f, UICompEmitterTestAccess(*emitter).pool.GetPosition().y);
    emitter->Draw();
    // The placement is in pool units and negative: the origin's 256 divided by the scale of 2.
    EXPECT_FLOAT_EQ(-128.0f, UICompEmitterTestAccess(*emitter).pool.GetPosition().x);
}

TEST_F(UICompEmitterTest, WithoutSizeItDrawsAndScriptSpawnsNothing) {
    ASSERT_TRUE(Use(kOneParticle));
    // Put in while the scale is still 1, so the later checks have a live particle that would be
    // drawn if the size allowed it.
    emitter->SpawnBitmapParticle(nullptr, Vector2(256.0f, 384.0f), 10.0f);
    emitter->SetOwnScale(0.0f);
    env.recorder.Clear();
    // Also takes the scale of 0 over, which the spawns below then meet. Dividing by it would give
    // infinite pool points.
    emitter->Draw();
    EXPECT_EQ(0, env.recorder.Count("DrawBitmapRS"));
    EXPECT_EQ(0, env.recorder.Count("PushTransform"));
    emitter->SpawnFX(emitter->GetEffect(), Vector2(300.0f, 384.0f), 0.0f, 0.0f, true);
    // The burst added nothing; the one particle is the one from before.
    EXPECT_EQ(1, UICompEmitterTestAccess(*emitter).pool.NumActive());
    // A single particle goes to the origin: every number stays finite.
    Particle *p = emitter->SpawnBitmapParticle(nullptr, Vector2(300.0f, 384.0f), 1.0f);
    // Unlike a burst, a single particle is still made, and its caller gets a pointer it can use.
    EXPECT_FLOAT_EQ(0.0f, p->position.x);
    EXPECT_TRUE(std::isfinite(UICompEmitterTestAccess(*emitter).pool.GetPosition().x));
}

TEST_F(UICompEmitterTest, TheEffectsBitmapsFollowTheScreensResources) {
    ASSERT_TRUE(env.WriteBitmap("fxs/a.png", 4, 4));
    ASSERT_TRUE(env.WriteBitmap("fxs/b.png", 4, 4));
    std::string a = Effect("PartFXParm ('bitmap', 'fxs/a.png')");
    std::string b = Effect("PartFXParm ('bitmap', 'fxs/b.png')");
    env.OnScreen(emitter, false);
    // Set while the screen is out: only the file's own load, which keeps nothing (cache mode 0).
    ASSERT_TRUE(env.Run("SetProperty ('emitter.fx', '" + a + "')"));
    std::vector<KvRecorder::Call> loads = env.recorder.Calls("LoadBitmap");
    ASSERT_EQ(1u, loads.size());
    EXPECT_EQ("fxs/a.png", loads[0].text);
    EXPECT_EQ(std::vector<double>{0.0}, loads[0].numbers);
    emitter->ManageResources(UICOMP_RESOURCES_LOAD);
    // One load from reading the file and one for the screen. The recorder was not cleared in
    // between, so both are counted.
    EXPECT_EQ(2, env.recorder.Count("LoadBitmap", "fxs/a.png"));
    // Switched while the screen is in: the old ones go, the new ones come.
    env.set.resources_loaded = true;
    // Cleared so that the counts below belong to the switch of effects.
    env.recorder.Clear();
    ASSERT_TRUE(env.Run("SetProperty ('emitter.fx', '" + b + "')"));
    EXPECT_EQ(1, env.recorder.Count("ReleaseBitmap", "fxs/a.png"));
    EXPECT_EQ(2, env.recorder.Count("LoadBitmap", "fxs/b.png")); // the file's and the switch's
    emitter->ManageResources(UICOMP_RESOURCES_RELEASE);
    EXPECT_EQ(1, env.recorder.Count("ReleaseBitmap", "fxs/b.png"));
}

TEST_F(UICompEmitterTest, DraggingInTheEditModeSetsTheIntervalAcrossTheDisplay) {
    // The program record outlives the test, so its width is kept and put back at the end. The
    // checks in the loop are EXPECTs, which cannot leave before that.
    int width = ProgramRecord()->parms.width;
    ProgramRecord()->parms.width = 1024;
    for (float x : {0.0f, 512.0f, 1024.0f}) {
        env.host.cursor = Vector2(x, 100.0f);
        emitter->OnEditDrag(0.016f);
        // The display's width stands for 0 to 2 seconds: the left edge gives 0, the middle at 512
        // gives 1 and the right edge 2.
        EXPECT_FLOAT_EQ(2.0f * x / 1024.0f, UICompEmitterTestAccess(*emitter).time_interval) << x;
    }
    ProgramRecord()->parms.width = width;
}

TEST_F(UICompEmitterTest, ItsPropertiesReadBackAndStrangeNamesAreReported) {
    std::string fx = Effect(kOneParticle);
    ASSERT_TRUE(env.Run("SetProperty ('emitter.fx', '" + fx + "')"
                        "SetProperty ('emitter.emitting', '1')"
                        "SetProperty ('emitter.cam_x', 7) SetProperty ('emitter.cam_y', 8)"
                        "SetProperty ('emitter.time_interval', 0.25)"));
    struct Case {
        const char *property;
        // The text expected, whatever type was set: the string '1' for emitting reads back as
        // "true", and the numbers come without trailing zeros.
        std::string value;
    } cases[] = {
        {"emitter.fx", fx},           {"emitter.emitting", "true"},
        {"emitter.cam_x", "7"},       {"emitter.cam_y", "8"},
        {"emitter.time_interval", "0.25"}, {"emitter.initial_simulation_time", "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(1, env.Get(emitter, c.property)) << c.property;
        EXPECT_EQ(c.value, env.Value()) << c.property;
    }
    // The pair can be set in one call but is read through cam_x and cam_y; asked for as a whole it
    // gives 0.
    EXPECT_EQ(0, env.Get(emitter, "emitter.cam"));
    ASSERT_TRUE(env.Run("SetProperty ('emitter.emitting', 0)"));
    EXPECT_FALSE(UICompEmitterTestAccess(*emitter).emitting);

    UICompEmitter *bare = env.Create<UICompEmitter>("EMITTER", "bare");
    // An emitter without an effect still answers for the property, with an empty name.
    EXPECT_EQ(1, env.Get(bare, "emitter.fx"));
    EXPECT_EQ("", env.Value());
    env.Set(bare, "emitter.speed", 3);
    env.Get(bare, "emitter.speed");
    EXPECT_EQ(1, env.PopupCount("UICompEmitter::SetProperty: Unknown Property 'emitter.speed'\n"));
    EXPECT_EQ(1, env.PopupCount("UICompEmitter::GetProperty: Unknown Property 'emitter.speed'\n"));
}

TEST_F(UICompEmitterTest, CopiesTakeTheEffectAndTimesButNotTheSwitchOrTheParticles) {
    ASSERT_TRUE(Use(kOneParticle));
    ASSERT_TRUE(env.Run("SetProperty ('emitter.time_interval', 0.5)"
                        "SetProperty ('emitter.emitting', 1)"
                        "SetProperty ('emitter.initial_simulation_time', 0.5)"));
    // Makes sure that the source has particles, left by its initial simulation; otherwise the
    // empty pool of the copy would prove nothing.
    ASSERT_GT(UICompEmitterTestAccess(*emitter).pool.NumActive(), 0);
    UIComp *parent = env.Create("IMAGE", "frame");
    emitter->SetParent(parent);
    // The clone is not added to the set, so the test owns it. It is freed at the end of the test
    // body, before the parent and the set.
    std::unique_ptr<UIComp> clone(emitter->Clone("copy"));
    // Checked before the cast below, which is valid for an emitter only.
    ASSERT_EQ(UICOMP_EMITTER, clone->GetType());
    UICompEmitter *copy = static_cast<UICompEmitter *>(clone.get());
    EXPECT_STREQ("copy", copy->GetName());
    // The same effect object, shared between the two and not duplicated.
    EXPECT_EQ(emitter->GetEffect(), copy->GetEffect());
    EXPECT_FLOAT_EQ(0.5f, UICompEmitterTestAccess(*copy).time_interval);
    EXPECT_FLOAT_EQ(0.5f, UICompEmitterTestAccess(*copy).initial_simulation_time);
    EXPECT_FALSE(UICompEmitterTestAccess(*copy).emitting);
    EXPECT_EQ(0, UICompEmitterTestAccess(*copy).pool.NumActive());
    EXPECT_EQ(parent, copy->GetParent());
    // A template of another kind copies nothing.
    EXPECT_FALSE(copy->CopyFrom(parent));
}

TEST_F(UICompEmitterTest, AnExportedEmitterLoadsBackAsItWasAndExportsTheSameBytes) {
    std::string fx = Effect(kOneParticle);
    UIComp *plain = env.Create("EMITTER", "plain");
    // The switch is written even for an emitter fresh from its creation. Times at 0 and a missing
    // effect are left out.
    EXPECT_EQ("CreateComp (\"Emitter\", \"plain\");\nSetProperty (\"emitter.emitting\", \"0\");\n",
              Export(plain));
    ASSERT_TRUE(env.Run("CreateComp ('EMITTER', 'full')"
                        "SetProperty ('position', 0.5, 0.25)"
                        "SetProperty ('emitter.fx', '" + fx + "')"
                        "SetProperty ('emitter.time_interval', 0.125)"
                        "SetProperty ('emitter.initial_simulation_time', 0.3)"
                        "SetProperty ('emitter.emitting', true)"
                        "SetProperty ('emitter.cam', 3, 4)"));
    std::string full = Export(env.set.FindComp("full"));
    std::string tail = "SetProperty (\"emitter.fx\", \"" + fx + "\");\n"
                       "SetProperty (\"emitter.time_interval\", \"0.125\");\n"
                       "SetProperty (\"emitter.initial_simulation_time\", \"0.3\");\n"
                       "SetProperty (\"emitter.emitting\", \"1\");\n";
    // Without this check a shorter text would make the subtraction below wrap around, and substr
    // would throw.
    ASSERT_GE(full.size(), tail.size());
    // Compares the end alone, so the lines for the position may stand before it. The script's
    // "cam" position is not among the emitter's own lines.
    EXPECT_EQ(tail, full.substr(full.size() - tail.size())) << full;

    std::string first;
    for (const auto &comp : env.set.comps)
        first += Export(comp.get());
    // Cleared together with the components it points to. The fixture's emitter is freed here as
    // well and must not be used from now on.
    env.set.active = nullptr;
    env.set.comps.clear();
    ASSERT_TRUE(env.Run(first));
    // The fixture's "sparks", "plain" and "full".
    ASSERT_EQ(3u, env.set.comps.size());
    std::string second;
    for (const auto &comp : env.set.comps)
        second += Export(comp.get());
    EXPECT_EQ(first, second);
    UICompEmitter *back = static_cast<UICompEmitter *>(env.set.FindComp("plain"));
    ASSERT_NE(nullptr, back);
    // Its "0" was written in quotes, so this also shows that the string is read as off, not as a
    // text that counts as true.
    EXPECT_FALSE(UICompEmitterTestAccess(*back).emitting);
    UICompEmitter *full_back = static_cast<UICompEmitter *>(env.set.FindComp("full"));
    EXPECT_TRUE(UICompEmitterTestAccess(*full_back).emitting);
    EXPECT_STREQ(fx.c_str(), full_back->GetEffect()->name);

    // A template's effect is not written again.
    UIComp *model = env.AddTemplate("EMITTER", "Glow");
    // Set directly on the template and not by a property line, which would go to the active
    // component.
    UICompEmitterTestAccess(*static_cast<UICompEmitter *>(model)).fx = full_back->GetEffect();
    UIComp *derived = env.Create("EMITTER", "derived");
    ASSERT_TRUE(derived->CopyFrom(model));
    EXPECT_EQ(std::string::npos, Export(derived).find("emitter.fx"));
}

} // namespace
