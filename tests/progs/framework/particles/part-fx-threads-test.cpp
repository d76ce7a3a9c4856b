// Effects across threads: a "Loader" thread loads effect files and runs an emitter's initial
// simulation while the frame thread spawns, draws, updates sounds and releases bitmaps. A lookup
// of an effect the loader is still reading waits for it and gets it whole, and the simulation
// plays no sound (the audio manager is the frame thread's). A screen preloaded on the loader
// whose script bursts a sounding effect hands its sounds to the frame thread.
// test-labels: threads
#include "particles/part-fx-manager.h"

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "../screens/screen-test-env.h"
#include "bitmap-test-env.h"
#include "components/ui-comp-emitter.h"
#include "components/ui-comp-lua.h"
#include "lua/lua-manager.h"
#include "managers/audio-manager.h"
#include "particles/particle-pool.h"
#include "sound-record.h"
#include "ui-comp-emitter-test-access.h"

namespace {

std::atomic<bool> slow_file_running{false};

// Called by the slow effect file as it starts, while its load holds the lock.
int SlowFileRunning(lua_State *) {
    slow_file_running = true;
    return 0;
}

class PartFXThreadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(core.WriteImage("fxs/threads-dot.png", 4, 4, Rgba{255, 255, 255, 255}));
        ASSERT_TRUE(Write("fxs/threads-frame.lua", "PartFXParm ('num_parts', 4)"
                                                   "PartFXParm ('bitmap', 'fxs/threads-dot.png')"
                                                   "PartFXParm ('age_to_die', 0.2, 0.5)"
                                                   "PartFXParm ('speed', 10, 50)"
                                                   "PartFXParm ('move_angle_spread', 360)"));
        // Long enough a run that the frame thread asks for it while it is being read.
        ASSERT_TRUE(Write("fxs/threads-slow.lua", "ThreadsTestSlowFileRunning ()\n"
                                                  "local n = 0\n"
                                                  "for i = 1, 3000000 do n = n + i end\n"
                                                  "PartFXParm ('num_parts', 7)\n"
                                                  "PartFXAddNew ()\n"
                                                  "PartFXParm ('num_parts', 2)\n"
                                                  "PartFXParm ('emitter_fx', 'fxs/threads-slow.lua')\n"));
        ASSERT_TRUE(Write("fxs/threads-sim.lua", "PartFXParm ('num_parts', 1)"
                                                 "PartFXParm ('bitmap', 'fxs/threads-dot.png')"
                                                 "PartFXParm ('age_to_die', 10, 10)"
                                                 "PartFXParm ('emitter_fx', 'fxs/threads-frame.lua')"
                                                 "PartFXParm ('emitter_type', 'TIME')"
                                                 "PartFXParm ('emitter_interval', 0.3)"));
        g_PartFXManager.RegisterCommands();
        g_LuaManager.AddLuaFunction("ThreadsTestSlowFileRunning", SlowFileRunning);
        sound.name = const_cast<char *>("sfx/threads.wav");
    }
    void TearDown() override { g_AudioManager = AudioManager(); }

    bool Write(const std::string &file, const std::string &script) {
        return core.tree.WriteRes(file, script);
    }

    BitmapTestEnv core;
    KvSound sound = KvSound();
};

TEST_F(PartFXThreadsTest, ALoaderThreadLoadsAndSimulatesWhileTheFrameThreadSpawnsAndDraws) {
    PartFX *frame_fx = g_PartFXManager.GetFX("fxs/threads-frame.lua");
    ASSERT_EQ(4, frame_fx->num_parts);
    PartFX frame_sounding;
    frame_sounding.sounds.Add(&sound);
    std::atomic<bool> loader_done{false};
    std::unique_ptr<UICompEmitter> emitter;
    int simulated_bursts = 0;

    std::thread loader([&] {
        g_PartFXManager.GetFX("fxs/threads-slow.lua");
        g_PartFXManager.GetFX("!threads-nothing");
        // The emitter of a screen being preloaded, with a sound its simulation must not play.
        PartFX *sim = g_PartFXManager.LoadFX("fxs/threads-sim.lua", true, 0);
        sim->sounds.Add(&sound);
        emitter.reset(new UICompEmitter());
        emitter->SetEffect(sim);
        // Property values follow the property's name on the stack, as a UI file passes them.
        struct Setting {
            const char *property;
            double value;
        } settings[] = {{"emitter.time_interval", 0.05}, {"emitter.initial_simulation_time", 1.0}};
        lua_State *L = luaL_newstate();
        for (const Setting &setting : settings) {
            lua_settop(L, 0);
            lua_pushstring(L, setting.property);
            lua_pushnumber(L, setting.value);
            LuaSetCompProperty(emitter.get(), setting.property, L);
        }
        lua_close(L);
        for (Particle *p = UICompEmitterTestAccess(*emitter).pool.ActiveBegin();
             p != UICompEmitterTestAccess(*emitter).pool.ActiveEnd(); p = p->next)
            simulated_bursts += p->emitter == sim->emitter;
        loader_done = true;
    });

    ParticlePool pool(256);
    // The slow file is being read on the loader: this lookup waits for the whole definition.
    while (!slow_file_running)
        std::this_thread::yield();
    PartFX *slow = g_PartFXManager.GetFX("fxs/threads-slow.lua");
    ASSERT_NE(nullptr, slow);
    EXPECT_EQ(7, slow->num_parts);
    ASSERT_NE(nullptr, slow->next);
    EXPECT_EQ(2, slow->next->num_parts);
    EXPECT_EQ(slow, slow->next->emitter);
    EXPECT_EQ(2, slow->alpha_graph.GetCount());

    int frames = 0;
    while (!loader_done || frames < 10) {
        g_PartFXManager.SpawnFX(&pool, frame_fx, Vector2(100.0f, 100.0f), 0.0f, 0.0f, true);
        g_PartFXManager.SpawnFX(&pool, &frame_sounding, Vector2(0.0f, 0.0f), 0.0f, 0.5f, true);
        pool.Update(0.016f);
        pool.Draw();
        g_AudioManager.Update(0.016f);
        g_PartFXManager.ReleaseBitmaps(frame_fx);
        g_PartFXManager.PreloadBitmaps(frame_fx);
        frames++;
    }
    loader.join();
    EXPECT_EQ(20, simulated_bursts);
    EXPECT_EQ(slow, g_PartFXManager.GetFX("fxs/threads-slow.lua"));
}

// Counts the sounds the core is asked to play, and those asked for on another thread than the
// frame thread, while it exists.
class PlayedSounds {
  public:
    PlayedSounds() : play_(kv->PlaySound) {
        core_play_ = play_;
        kv->PlaySound = Play;
    }
    ~PlayedSounds() { kv->PlaySound = play_; }
    static inline std::atomic<int> played{0};
    static inline std::atomic<int> elsewhere{0};

  private:
    static int Play(KvSound *sound, float volume, float pan, float pitch) {
        played++;
        if (!kv->IsMainThread())
            elsewhere++;
        return core_play_(sound, volume, pan, pitch);
    }
    decltype(KvInterface::PlaySound) play_;
    static inline decltype(KvInterface::PlaySound) core_play_ = nullptr;
};

TEST(PartFXLoaderSoundsTest, BurstsOfAScreenPreloadingOnTheLoaderSoundOnTheFrameThread) {
    ScreenTestEnv env;
    env.LoadTemplates("");
    g_PartFXManager.RegisterCommands();
    ASSERT_TRUE(env.Write("fxs/loader-pop.lua", "PartFXParm ('num_parts', 2)"
                                                "PartFXParm ('age_to_die', 5, 5)"));
    KvSound sound = KvSound();
    sound.name = const_cast<char *>("sfx/loader-pop.wav");
    g_PartFXManager.GetFX("fxs/loader-pop.lua")->sounds.Add(&sound);
    // Its OnLoad fires bursts that sound at once and bursts that sound half a second later.
    const int kBursts = 40;
    ASSERT_TRUE(env.Write("ui/sparks.lua", "CreateComp (\"Emitter\", \"Sparks\");\n"));
    ASSERT_TRUE(
        env.Write("ui/sparks-events.lua",
                  "function OnLoad ()\n"
                  "  for i = 1, " +
                      std::to_string(kBursts) +
                      " do\n"
                      "    SpawnEmitterFX ('Sparks', 'fxs/loader-pop.lua', 10, 10, 0, 0)\n"
                      "    SpawnEmitterFX ('Sparks', 'fxs/loader-pop.lua', 10, 10, 0, 0.5)\n"
                      "  end\n"
                      "end\n"));
    TestScreen *screen = env.MakeScreen("Sparks", "ui/sparks.lua");
    PlayedSounds sounds;

    std::atomic<bool> loaded{false};
    std::thread loader([&] {
        EXPECT_TRUE(screen->Preload());
        loaded = true;
    });
    // The frame thread's updates while the loader runs the script; no time passes.
    while (!loaded)
        g_AudioManager.Update(0.0f);
    loader.join();
    EXPECT_EQ(0, PlayedSounds::elsewhere.load());

    g_AudioManager.Update(0.0f);
    EXPECT_EQ(kBursts, PlayedSounds::played.load());
    g_AudioManager.Update(0.5f);
    EXPECT_EQ(2 * kBursts, PlayedSounds::played.load());
    EXPECT_EQ(0, PlayedSounds::elsewhere.load());
    EXPECT_EQ(0, g_AudioManager.GetNumDelayedSounds());
    auto *emitter = screen->GetUISet()->GetComp("Sparks");
    ASSERT_NE(nullptr, emitter);
    EXPECT_EQ(2 * 2 * kBursts,
              UICompEmitterTestAccess(*static_cast<UICompEmitter *>(emitter)).pool.NumActive());
    g_AudioManager = AudioManager();
}

} // namespace
