// level [--gl] [level_file [frames [seed]]]: plays a level of the game on its game screen for a
// fixed number of 1/60 s frames, with the C library's random numbers seeded and a throw every
// kThrowEvery frames from kFirstThrow: at the first frame after that at which the Baron can
// throw and his release is aimed at a target (a throw that finds no aim within kMaxAimFrames
// goes anyway), so that a level and a seed give the same throw frames; and
// steps the same world on plain Box2D beside each of the game's steps (a copy of every body,
// fixture and joint, kept in step with the bodies the game adds, removes and moves). Prints what the throws did (contacts,
// destroyed actors, targets left, the most particles alive at once: one seed gives one run, so
// the same counts), then milliseconds per frame split into physics (Box2D's steps), particles
// (the particle pools' updates), the rest of the game's update and drawing, the plain world's
// steps, their ratio, and the peak resident memory.
// Drawing goes to the null renderer, or with --gl to the OpenGL renderer in a window (a display
// is needed: Xvfb will do); its time then runs to glFinish, the GPU's last pixel of the frame,
// and the buffer swap that shows the frame is timed on its own line ("present").
// The level file is a name in the game's data; by default the heaviest level the game ships by
// frame time drawn with OpenGL, "map-1/cell-8-3.xml" (Pit Fort: its pit's ground and the
// structure over it cost about two and a half times the bomb set's Grand Finale per frame on
// software GL). Exit codes: 0 done, 1 the game or the level did not start, 2 bad arguments,
// 77 no display for --gl.
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-play.h"
#include "bench-arguments.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "game/game-baron-tumble.h"
#include "level-mirror.h"
#include "level-window.h"
#include "managers/game-manager.h"
#include "particles/particle-pool.h"
#include "physics/actor-material.h"
#include "physics/actor.h"
#include "physics/shape-cache.h"
#include "rend-imp.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "sprite-run.h"
#include "time-summary.h"

namespace {

typedef std::chrono::steady_clock Clock;

const char *const kDefaultLevel = "map-1/cell-8-3.xml";
const float kFrameSeconds = 1.0f / 60.0f;
const int kFirstThrow = 60;
const int kThrowEvery = 150;
const int kMaxFrames = 1000000;
// A throw waits at most this long for its aim (a little over one swing, which lasts pi seconds),
// then goes anyway.
const int kMaxAimFrames = 200;
// The game's own size (its prog.xml); the window opens at it.
const int kWidth = 1024, kHeight = 768;
const int kExitNoDisplay = 77;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Time spent inside the wrapped calls (see the --wrap options in CMakeLists.txt), and in the
// plain world's steps, which go straight to Box2D.
double step_ms = 0.0;
double particle_ms = 0.0;
double plain_step_ms = 0.0;
int peak_particles = 0;
// The plain copy of the game's world, which takes each of the game's steps beside it.
LevelMirror *mirror = nullptr;
int steps_taken = 0;

struct Options {
    const char *level = kDefaultLevel;
    int frames = 1800;
    int seed = 1;
    bool gl = false;
};

bool ParseOptions(int argc, char **argv, Options *options, const char **error) {
    int positional = 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--gl") == 0) {
            options->gl = true;
        } else if (positional == 0) {
            options->level = argv[i];
            positional++;
        } else if (positional == 1) {
            if (!ParseWholeNumber(argv[i], 1, kMaxFrames, &options->frames)) {
                *error = "frames must be a whole number from 1 to 1000000";
                return false;
            }
            positional++;
        } else if (positional == 2) {
            if (!ParseWholeNumber(argv[i], 0, 1 << 30, &options->seed)) {
                *error = "the seed must be a whole number from 0 to 2^30";
                return false;
            }
            positional++;
        } else {
            *error = "too many arguments";
            return false;
        }
    }
    return true;
}

// What the throws did to the level, heard on the way to the game.
class EventCounter : public PhysicsEventListener {
  public:
    explicit EventCounter(PhysicsEventListener *game) : game_(game) {}
    void OnActorDestroyed(Actor *actor) override {
        destroyed++;
        if (game_)
            game_->OnActorDestroyed(actor);
    }
    void OnActorsContact(Actor *actor_a, Actor *actor_b) override {
        contacts++;
        if (game_)
            game_->OnActorsContact(actor_a, actor_b);
    }
    PhysicsEventListener *Game() const { return game_; }
    int destroyed = 0;
    int contacts = 0;

  private:
    PhysicsEventListener *game_;
};

// The game screen's drawing (the world, the screen's buttons and the game's HUD), framed for
// the renderer as the core's frame frames it; the screen's transform is the identity at the
// game's own size.
void DrawFrame(Screen *game_screen) {
    RendImp *rend = kv_state.rend_imp;
    rend->BeginFrame(0);
    kv_draw_batcher.BeginFrame();
    game_screen->Draw(kFrameSeconds);
    kv_draw_batcher.EndFrame();
    rend->EndFrame();
}

void PrintPart(const char *name, const std::vector<double> &ms) {
    FrameTimeSummary summary = SummariseFrameTimes(ms);
    printf("%-15s %9.4f %9.4f\n", name, summary.mean_ms, summary.p95_ms);
}

double Mean(const std::vector<double> &ms) { return SummariseFrameTimes(ms).mean_ms; }

// The game and the core go while the renderer still has its context; then the window.
void ShutDown(CoreBoot &core, LevelWindow *window) {
    if (window)
        window->Lock();
    g_GameBaronTumble.Unload();
    g_ShapeCache.DeleteAll();
    ActorMaterial::DeleteAll();
    ShutdownBaron(core);
    if (window) {
        window->Unlock();
        window->Close();
    }
}

} // namespace

extern "C" {
void __real__ZN7b2World4StepEfii(b2World *world, float dt, int velocity, int position);
void __wrap__ZN7b2World4StepEfii(b2World *world, float dt, int velocity, int position) {
    bool plain = mirror != nullptr && mirror->Follows(world);
    // Both worlds step from the same state, one right after the other, the plain one first
    // every other step, so that neither finds the caches warmed by the other more often.
    bool plain_first = plain && (steps_taken++ & 1) != 0;
    if (plain)
        mirror->Sync(world);
    Clock::time_point start = Clock::now();
    if (plain_first)
        mirror->Step(dt, velocity, position);
    Clock::time_point game_start = Clock::now();
    __real__ZN7b2World4StepEfii(world, dt, velocity, position);
    Clock::time_point game_end = Clock::now();
    if (plain && !plain_first)
        mirror->Step(dt, velocity, position);
    step_ms += Ms(game_end - game_start);
    if (plain)
        plain_step_ms += plain_first ? Ms(game_start - start) : Ms(Clock::now() - game_end);
}
void __real__ZN12ParticlePool6UpdateEf(ParticlePool *pool, float dt);
void __wrap__ZN12ParticlePool6UpdateEf(ParticlePool *pool, float dt) {
    Clock::time_point start = Clock::now();
    __real__ZN12ParticlePool6UpdateEf(pool, dt);
    particle_ms += Ms(Clock::now() - start);
    peak_particles = std::max(peak_particles, pool->num_active);
}
}

void LevelMirrorStep(b2World *world, float dt, int velocity, int position) {
    __real__ZN7b2World4StepEfii(world, dt, velocity, position);
}

int main(int argc, char **argv) {
    Options options;
    const char *error = nullptr;
    if (!ParseOptions(argc, argv, &options, &error)) {
        fprintf(stderr, "level: %s\nusage: level [--gl] [level_file [frames [seed]]]\n", error);
        return 2;
    }
    srand((unsigned)options.seed);

    CoreBoot core;
    std::unique_ptr<LevelWindow> window;
    if (options.gl) {
        window.reset(new LevelWindow());
        std::string reason;
        LevelWindow::OpenResult opened = window->Open(core, kWidth, kHeight, &reason);
        if (opened != LevelWindow::kOpened) {
            fprintf(stderr, "level: %s (%s)\n",
                    opened == LevelWindow::kNoDisplay ? "no display to run on" : "no window",
                    reason.c_str());
            return opened == LevelWindow::kNoDisplay ? kExitNoDisplay : 1;
        }
        window->Lock();
    }
    bool booted = BootBaron(core);
    if (booted) {
        // The framework's late start-up: the screen manager with its virtual screen.
        core.Frame(16.0);
    }
    if (window)
        window->Unlock();
    if (!booted) {
        fputs("level: the game did not start.\n", stderr);
        ShutDown(core, window.get());
        return 1;
    }
    // The in-game screens (the game's own; a stand-in where the program has none): the bench
    // drives the game itself.
    Screen *game_screen = FindOrMakeScreen("GameBaronTumble");
    FindOrMakeScreen("LevelCompleted");
    FindOrMakeScreen("LevelFailed");

    GameBaronTumble &game = g_GameBaronTumble;
    if (window)
        window->Lock();
    game_screen->Preload();
    bool started = g_GameManager.SetActiveGame("BaronTumble");
    if (started) {
        g_ScreenManager.PushScreen(game_screen, 0);
        game.SetCurrentLevel(options.level, "Main", "", "");
        started = g_GameManager.InitGameLevel(options.level) && game.world.GetWorld() != nullptr;
    }
    if (window)
        window->Unlock();
    // The game shows a level file it could not read as an empty world.
    if (!started || game.world.GetActors().Count() == 0) {
        fprintf(stderr, "level: the level '%s' did not start (is it in the game's data?).\n",
                options.level);
        ShutDown(core, window.get());
        return 1;
    }
    b2World *world = game.world.GetWorld();
    int bodies = world->GetBodyCount(), joints = world->GetJointCount();
    int fixtures = 0;
    for (b2Body *body = world->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture *fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            fixtures++;
    int actors = game.world.GetActors().Count();
    EventCounter events(game.world.GetEventListener());
    game.world.SetEventListener(&events);

    LevelMirror plain_world;
    plain_world.Follow(world);
    mirror = &plain_world;
    std::vector<double> update_ms, draw_ms, present_ms, physics_ms, particles_ms, plain_ms;
    int throws = 0, aimed = 0, next_throw = kFirstThrow, aiming_frames = 0;
    std::string throw_frames;
    step_ms = particle_ms = 0.0;
    for (int frame = 0; frame < options.frames; frame++) {
        if (window)
            window->Lock();
        if (frame >= next_throw && game.levelRunning && game.CanRelease()) {
            bool on_target = AimedAtATarget();
            if (on_target || ++aiming_frames > kMaxAimFrames) {
                aimed += on_target ? 1 : 0;
                ReleaseTheRock();
                throw_frames += (throws++ ? "," : "") + std::to_string(frame);
                next_throw = frame + kThrowEvery;
                aiming_frames = 0;
            }
        }
        double step_before = step_ms, particles_before = particle_ms, plain_before = plain_step_ms;
        Clock::time_point start = Clock::now();
        game.Update(kFrameSeconds);
        Clock::time_point updated = Clock::now();
        DrawFrame(game_screen);
        if (window)
            window->FinishDrawing();
        Clock::time_point drawn = Clock::now();
        double physics = step_ms - step_before, particles = particle_ms - particles_before;
        physics_ms.push_back(physics);
        particles_ms.push_back(particles);
        update_ms.push_back(Ms(updated - start) - physics - particles);
        draw_ms.push_back(Ms(drawn - updated));
        if (window) {
            window->Present();
            present_ms.push_back(Ms(Clock::now() - drawn));
            window->Unlock();
        }
        plain_ms.push_back(plain_step_ms - plain_before);
    }

    printf("level %s frames %d seed %d actors %d bodies %d fixtures %d joints %d (%s renderer)\n",
           options.level, options.frames, options.seed, actors, bodies, fixtures, joints,
           options.gl ? "OpenGL" : "null");
    printf("throws %d aimed %d at_frames %s contacts %d destroyed %d targets_left %d peak_particles %d "
           "joints_not_copied %d plain_corrections %d\n",
           throws, aimed, throw_frames.empty() ? "-" : throw_frames.c_str(), events.contacts, events.destroyed,
           game.world.CountActorsWithFlags(ActorFlags::REQUIRED_TARGET), peak_particles,
           plain_world.SkippedJoints(), plain_world.Corrections());
    printf("part              mean ms    p95 ms\n");
    PrintPart("physics", physics_ms);
    PrintPart("particles", particles_ms);
    PrintPart("game update", update_ms);
    PrintPart("drawing", draw_ms);
    if (window)
        PrintPart("present", present_ms);
    PrintPart("plain Box2D", plain_ms);
    double frame_ms = Mean(physics_ms) + Mean(particles_ms) + Mean(update_ms) + Mean(draw_ms);
    double plain = Mean(plain_ms);
    printf("frame_ms %.4f physics_to_plain %.3f peak_rss_mib %.1f\n", frame_ms,
           plain > 0.0 ? Mean(physics_ms) / plain : 0.0, PeakResidentMiB());

    game.world.SetEventListener(events.Game());
    mirror = nullptr;
    plain_world.Clear();
    ShutDown(core, window.get());
    return 0;
}
