// level [level_file [frames [seed]]]: plays a level of the game headless (the null renderer and
// null sound) for a fixed number of 1/60 s frames, with a throw at fixed frames (every
// kThrowEvery frames from kFirstThrow, or the first frame after it at which the Baron can
// throw), the C library's random numbers seeded; and steps the same world on plain Box2D beside
// it (a copy of every body, fixture and joint, kept in step with the bodies the game adds and
// removes). Prints milliseconds per frame split into physics (Box2D's steps), particles (the
// particle pools' updates), the rest of the game's update and drawing, the plain world's steps,
// their ratio, and the peak resident memory. The level file is a name in the game's data
// ("worlds/first.xml" by default). Exit codes: 0 done, 1 the game or the level did not start,
// 2 bad arguments.
#include <sys/resource.h>

#include <box2d/box2d.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "baron-core.h"
#include "bench-arguments.h"
#include "game/game-baron-tumble.h"
#include "level-mirror.h"
#include "managers/game-manager.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "time-summary.h"

namespace {

typedef std::chrono::steady_clock Clock;

const float kFrameSeconds = 1.0f / 60.0f;
const int kFirstThrow = 60;
const int kThrowEvery = 150;
const int kMaxFrames = 1000000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Time spent inside the wrapped calls (see the --wrap options in CMakeLists.txt). The plain
// world's own steps go straight to Box2D.
double step_ms = 0.0;
double particle_ms = 0.0;
// The game's steps in the current frame, which the plain world then takes too.
std::vector<LevelStep> frame_steps;

// The in-game screens as bare screens: the bench drives the game itself.
class BareScreen : public Screen {
  public:
    explicit BareScreen(const char *name) { SetName(name); }
};

void Usage(const char *error) {
    fprintf(stderr, "level: %s\nusage: level [level_file [frames [seed]]]\n", error);
}

} // namespace

extern "C" {
void __real__ZN7b2World4StepEfii(b2World *world, float dt, int velocity, int position);
void __wrap__ZN7b2World4StepEfii(b2World *world, float dt, int velocity, int position) {
    Clock::time_point start = Clock::now();
    __real__ZN7b2World4StepEfii(world, dt, velocity, position);
    step_ms += Ms(Clock::now() - start);
    frame_steps.push_back(LevelStep{dt, velocity, position});
}
void __real__ZN12ParticlePool6UpdateEf(void *pool, float dt);
void __wrap__ZN12ParticlePool6UpdateEf(void *pool, float dt) {
    Clock::time_point start = Clock::now();
    __real__ZN12ParticlePool6UpdateEf(pool, dt);
    particle_ms += Ms(Clock::now() - start);
}
}

void LevelMirrorStep(b2World *world, float dt, int velocity, int position) {
    __real__ZN7b2World4StepEfii(world, dt, velocity, position);
}

int main(int argc, char **argv) {
    const char *level = "worlds/first.xml";
    int frames = 1800;
    int seed = 1;
    if (argc > 4) {
        Usage("too many arguments");
        return 2;
    }
    if (argc > 1)
        level = argv[1];
    if (argc > 2 && !ParseWholeNumber(argv[2], 1, kMaxFrames, &frames)) {
        Usage("frames must be a whole number from 1 to 1000000");
        return 2;
    }
    if (argc > 3 && !ParseWholeNumber(argv[3], 0, 1 << 30, &seed)) {
        Usage("the seed must be a whole number from 0 to 2^30");
        return 2;
    }
    srand((unsigned)seed);

    CoreBoot core;
    if (!BootBaron(core)) {
        fputs("level: the game did not start.\n", stderr);
        return 1;
    }
    // The framework's late start-up: the screen manager with its virtual screen.
    core.Frame(16.0);
    BareScreen *game_screen = new BareScreen("GameBaronTumble");
    BareScreen *completed = new BareScreen("LevelCompleted");
    BareScreen *failed = new BareScreen("LevelFailed");
    game_screen->Preload();

    GameBaronTumble &game = g_GameBaronTumble;
    bool started = g_GameManager.SetActiveGame("BaronTumble");
    if (started) {
        g_ScreenManager.PushScreen(game_screen, 0);
        game.SetCurrentLevel(level, "Main", "", "");
        started = g_GameManager.InitGameLevel(level) && game.world.GetWorld() != nullptr;
    }
    if (!started) {
        fprintf(stderr, "level: the level '%s' did not start.\n", level);
        return 1;
    }

    LevelMirror mirror;
    mirror.Follow(game.world.GetWorld());
    std::vector<double> update_ms, draw_ms, physics_ms, particles_ms, plain_ms;
    int throws = 0, next_throw = kFirstThrow;
    step_ms = particle_ms = 0.0;
    for (int frame = 0; frame < frames; frame++) {
        if (frame >= next_throw && game.levelRunning && game.CanRelease()) {
            KvEvent press = {};
            press.type = KV_EVENT_BUTTON_DOWN;
            press.pointer.x = 500;
            press.pointer.y = 400;
            press.pointer.button = 510;
            game.OnInputEvent(&press);
            throws++;
            next_throw = frame + kThrowEvery;
        }
        double step_before = step_ms, particles_before = particle_ms;
        frame_steps.clear();
        Clock::time_point start = Clock::now();
        game.Update(kFrameSeconds);
        Clock::time_point updated = Clock::now();
        game.Draw();
        game.DrawHUD();
        Clock::time_point drawn = Clock::now();
        double physics = step_ms - step_before, particles = particle_ms - particles_before;
        physics_ms.push_back(physics);
        particles_ms.push_back(particles);
        update_ms.push_back(Ms(updated - start) - physics - particles);
        draw_ms.push_back(Ms(drawn - updated));

        // The plain world takes the same steps the game's took this frame.
        if (game.world.GetWorld() != nullptr)
            mirror.Sync(game.world.GetWorld());
        Clock::time_point plain_start = Clock::now();
        mirror.Step(frame_steps);
        plain_ms.push_back(Ms(Clock::now() - plain_start));
    }

    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    FrameTimeSummary physics = SummariseFrameTimes(physics_ms);
    FrameTimeSummary particles = SummariseFrameTimes(particles_ms);
    FrameTimeSummary update = SummariseFrameTimes(update_ms);
    FrameTimeSummary draw = SummariseFrameTimes(draw_ms);
    FrameTimeSummary plain = SummariseFrameTimes(plain_ms);
    double frame_ms = physics.mean_ms + particles.mean_ms + update.mean_ms + draw.mean_ms;
    printf("level %s frames %d seed %d throws %d bodies %d joints_not_copied %d "
           "plain_corrections %d (null renderer)\n",
           level, frames, seed, throws,
           game.world.GetWorld() ? game.world.GetWorld()->GetBodyCount() : 0,
           mirror.SkippedJoints(), mirror.Corrections());
    printf("part              mean ms    p95 ms\n");
    printf("physics         %9.4f %9.4f\n", physics.mean_ms, physics.p95_ms);
    printf("particles       %9.4f %9.4f\n", particles.mean_ms, particles.p95_ms);
    printf("game update     %9.4f %9.4f\n", update.mean_ms, update.p95_ms);
    printf("drawing         %9.4f %9.4f\n", draw.mean_ms, draw.p95_ms);
    printf("plain Box2D     %9.4f %9.4f\n", plain.mean_ms, plain.p95_ms);
    printf("frame_ms %.4f physics_to_plain %.3f peak_rss_mib %.1f\n", frame_ms,
           plain.mean_ms > 0.0 ? physics.mean_ms / plain.mean_ms : 0.0,
           (double)usage.ru_maxrss / 1024.0);

    mirror.Clear();
    g_GameBaronTumble.Unload();
    g_ShapeCache.DeleteAll();
    ActorMaterial::DeleteAll();
    ShutdownBaron(core);
    (void)completed, (void)failed;
    return 0;
}
