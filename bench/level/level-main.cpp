// level [--gl] [level_file [frames [seed]]]: plays a level of the game on its game screen, with
// its terrain's screen behind it as the game draws it, for a fixed number of 1/60 s frames, with the C library's random numbers seeded and a throw every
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
// fort on its rim cost about one and a half times the bomb set's Grand Finale per frame on
// software GL, each over its terrain's screen). Exit codes: 0 done, 1 the game or the level did not start, 2 bad arguments,
// 77 no display for --gl.
//
// level --all [--gl] [frames [rounds [seed]]]: every level the game ships (the maps' cells and
// the level sets, by name), played in turn as the player meets them, rounds times over (2 by
// default): its terrain's screen behind the game screen, frames frames (600 by default) with the
// same throws, then both screens left. Prints the resident memory after each level and, at the
// end, after the first level, after the tenth and after the last, with the growth per level
// from the tenth on: what a long session keeps of the levels it left. The heap is set up as the
// game sets it up (LinuxTuneHeap).
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench-arguments.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "game/game-baron-tumble.h"
#include "heap-tuning.h"
#include "level-mirror.h"
#include "level-window.h"
#include "screens/game-manager.h"
#include "particles/particle-pool.h"
#include "program-driver.h"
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
    bool all = false;
    int rounds = 2;
};

bool ParseOptions(int argc, char **argv, Options *options, const char **error) {
    for (int i = 1; i < argc; i++)
        options->all = options->all || strcmp(argv[i], "--all") == 0;
    if (options->all)
        options->frames = 600;
    // With --all no level is named: the numbers start at once.
    int positional = options->all ? 1 : 0;
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--gl") == 0 || strcmp(argv[i], "--all") == 0) {
            options->gl = options->gl || strcmp(argv[i], "--gl") == 0;
        } else if (positional == 0) {
            options->level = argv[i];
            positional++;
        } else if (positional == 1) {
            if (!ParseWholeNumber(argv[i], 1, kMaxFrames, &options->frames)) {
                *error = "frames must be a whole number from 1 to 1000000";
                return false;
            }
            positional++;
        } else if (positional == 2 && options->all) {
            if (!ParseWholeNumber(argv[i], 1, 1000, &options->rounds)) {
                *error = "rounds must be a whole number from 1 to 1000";
                return false;
            }
            positional++;
        } else if (positional == 2 || (positional == 3 && options->all)) {
            if (!ParseWholeNumber(argv[i], 0, 1 << 30, &options->seed)) {
                *error = "the seed must be a whole number from 0 to 2^30";
                return false;
            }
            positional = 4;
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

// The game screen's drawing (the world, the screen's buttons and the game's HUD), over the
// terrain's screen when one is given, framed for the renderer as the core's frame frames it; the
// screen's transform is the identity at the game's own size.
void DrawFrame(Screen *game_screen, Screen *background = nullptr) {
    RendImp *rend = kv_state.rend_imp;
    rend->BeginFrame(0);
    kv_draw_batcher.BeginFrame();
    if (background)
        background->Draw(kFrameSeconds);
    game_screen->Draw(kFrameSeconds);
    kv_draw_batcher.EndFrame();
    rend->EndFrame();
}

// The bench's throws: one every kThrowEvery frames from kFirstThrow, each at the first frame at
// which the Baron can throw and his release is aimed at a target, or after kMaxAimFrames anyway.
class Thrower {
  public:
    // Whether this frame of the level is the one to throw at: the driver's throw policy, asked
    // before the update at each frame at which the Baron can throw.
    bool ThrowsAt(int frame) {
        if (frame < next_throw_ || !g_GameBaronTumble.IsLevelRunning())
            return false;
        bool on_target = AimedAtATarget();
        if (!on_target && ++aiming_frames_ <= kMaxAimFrames)
            return false;
        aimed += on_target ? 1 : 0;
        frames += (throws++ ? "," : "") + std::to_string(frame);
        next_throw_ = frame + kThrowEvery;
        aiming_frames_ = 0;
        return true;
    }
    ThrowPolicy Policy() {
        return [this](int frame) { return ThrowsAt(frame); };
    }
    int throws = 0;
    int aimed = 0;
    std::string frames; // the frames thrown at, comma-separated

  private:
    int next_throw_ = kFirstThrow;
    int aiming_frames_ = 0;
};

// The end of a frame in the window, if any: the frame shown (the milliseconds that took), and the
// context given up and taken again for the next frame's throw and drawing. The frames of a level
// are played inside a Lock, as the throw may reach the renderer.
double NextFrame(LevelWindow *window) {
    if (window == nullptr)
        return 0.0;
    Clock::time_point drawn = Clock::now();
    window->Present();
    double present = Ms(Clock::now() - drawn);
    window->Unlock();
    window->Lock();
    return present;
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
    // The orderly shutdown lets the shapes and the materials give back what they hold first.
    core.Shutdown();
    g_ShapeCache.DeleteAll();
    ActorMaterial::DeleteAll();
    if (window) {
        window->Unlock();
        window->Close();
    }
}

// Resident memory now, in MiB.
double ResidentMiB() {
    long pages = 0, resident = 0;
    FILE *statm = fopen("/proc/self/statm", "r");
    if (statm == nullptr)
        return 0.0;
    if (fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        resident = 0;
    fclose(statm);
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// The levels the game ships in the order a player meets them: the maps' cells, then the level
// sets, each folder's files by name.
std::vector<std::string> ShippedLevels() {
    std::vector<std::string> levels;
    // A map's folder holds its other files beside the cells.
    auto add_folder = [&levels](const char *folder, const char *prefix) {
        std::vector<std::string> names;
        KvFileList list = {};
        if (kv->FindFiles(&list, folder, "*.xml", false)) {
            for (int i = 0; i < list.count; i++)
                if (strstr(list.names[i], prefix) != nullptr)
                    names.push_back(list.names[i]);
            kv->FreeFileList(&list);
        }
        std::sort(names.begin(), names.end());
        levels.insert(levels.end(), names.begin(), names.end());
    };
    for (const char *map : {"map-1", "map-2"})
        add_folder(map, "/cell-");
    for (const char *set : kLevelSetFolders)
        add_folder(set, "/");
    return levels;
}

// Every shipped level in turn, rounds times over, each as the player meets it: its terrain's
// screen behind the game screen, the frames played with the bench's throws, both screens left;
// the resident memory after each.
int PlayAllLevels(const Options &options, Screen *game_screen, LevelWindow *window) {
    GameBaronTumble &game = g_GameBaronTumble;
    std::vector<std::string> levels = ShippedLevels();
    if (levels.empty()) {
        fputs("level: the game ships no levels here.\n", stderr);
        return 1;
    }
    printf("levels %d rounds %d frames %d seed %d (%s renderer)\n", (int)levels.size(),
           options.rounds, options.frames, options.seed, options.gl ? "OpenGL" : "null");
    std::vector<double> resident;
    for (int round = 0; round < options.rounds; round++) {
        for (const std::string &level : levels) {
            if (window)
                window->Lock();
            g_ScreenManager.PushScreen(game_screen, 0);
            game.SetCurrentLevel(level.c_str(), "Main", "", "");
            bool started = g_GameManager.InitGameLevel(level.c_str());
            Screen *background =
                started ? Screen::FindScreen(game.GetWorld()->GetBackgroundName().CStr()) : nullptr;
            if (background)
                g_ScreenManager.PushScreen(background, 1);
            if (window)
                window->Unlock();
            if (!started) {
                fprintf(stderr, "level: the level '%s' did not start.\n", level.c_str());
                return 1;
            }
            Thrower thrower;
            if (window)
                window->Lock();
            PlayLevel(
                [&] {
                    game.Update(kFrameSeconds);
                    DrawFrame(game_screen, background);
                    NextFrame(window);
                },
                thrower.Policy(), [] { return false; }, options.frames);
            g_ScreenManager.PopScreen(game_screen, false);
            if (background)
                g_ScreenManager.PopScreen(background, false);
            if (window)
                window->Unlock();
            resident.push_back(ResidentMiB());
            printf("level %d %s throws %d rss_mib %.1f\n", (int)resident.size(), level.c_str(),
                   thrower.throws, resident.back());
            fflush(stdout);
        }
    }
    // From the tenth level on (or the first, in a shorter run): what is left once every level's
    // own data has come and gone a few times.
    size_t from = resident.size() > 10 ? 9 : 0;
    double growth = resident.size() > from + 1
                        ? (resident.back() - resident[from]) / (double)(resident.size() - 1 - from)
                        : 0.0;
    printf("rss_first_mib %.1f rss_10th_mib %.1f rss_last_mib %.1f growth_per_level_kib %.1f\n",
           resident.front(), resident[from], resident.back(), growth * 1024.0);
    return 0;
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
    peak_particles = std::max(peak_particles, pool->NumActive());
}
}

void LevelMirrorStep(b2World *world, float dt, int velocity, int position) {
    __real__ZN7b2World4StepEfii(world, dt, velocity, position);
}

int main(int argc, char **argv) {
    Options options;
    const char *error = nullptr;
    if (!ParseOptions(argc, argv, &options, &error)) {
        fprintf(stderr,
                "level: %s\nusage: level [--gl] [level_file [frames [seed]]]\n"
                "       level --all [--gl] [frames [rounds [seed]]]\n",
                error);
        return 2;
    }
    srand((unsigned)options.seed);
    // The memory of a long session depends on how the heap keeps freed blocks: as in the game.
    if (options.all)
        LinuxTuneHeap();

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
    bool booted = BootProgram(core, KV_BARON_RES_DIR);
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
    if (options.all) {
        if (window)
            window->Lock();
        bool started = game_screen->Preload() && g_GameManager.SetActiveGame("BaronTumble");
        if (window)
            window->Unlock();
        int result = started ? PlayAllLevels(options, game_screen, window.get()) : 1;
        ShutDown(core, window.get());
        return result;
    }

    GameBaronTumble &game = g_GameBaronTumble;
    if (window)
        window->Lock();
    game_screen->Preload();
    bool started = g_GameManager.SetActiveGame("BaronTumble");
    if (started) {
        g_ScreenManager.PushScreen(game_screen, 0);
        game.SetCurrentLevel(options.level, "Main", "", "");
        started = g_GameManager.InitGameLevel(options.level) && game.GetWorld() != nullptr;
    }
    // Behind the game screen, as in the game: the terrain's screen of the level's background.
    Screen *background =
        started ? Screen::FindScreen(game.GetWorld()->GetBackgroundName().CStr()) : nullptr;
    if (background)
        g_ScreenManager.PushScreen(background, 1);
    if (window)
        window->Unlock();
    // The game shows a level file it could not read as an empty world.
    if (!started || game.GetWorld()->GetActors().Count() == 0) {
        fprintf(stderr, "level: the level '%s' did not start (is it in the game's data?).\n",
                options.level);
        ShutDown(core, window.get());
        return 1;
    }
    b2World *world = game.GetWorld()->GetWorld();
    int bodies = world->GetBodyCount(), joints = world->GetJointCount();
    int fixtures = 0;
    for (b2Body *body = world->GetBodyList(); body; body = body->GetNext())
        for (b2Fixture *fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
            fixtures++;
    int actors = game.GetWorld()->GetActors().Count();
    EventCounter events(game.GetWorld()->GetEventListener());
    game.GetWorld()->SetEventListener(&events);

    LevelMirror plain_world;
    plain_world.Follow(world);
    mirror = &plain_world;
    std::vector<double> update_ms, draw_ms, present_ms, physics_ms, particles_ms, plain_ms;
    Thrower thrower;
    step_ms = particle_ms = 0.0;
    if (window)
        window->Lock();
    PlayLevel(
        [&] {
            double step_before = step_ms, particles_before = particle_ms,
                   plain_before = plain_step_ms;
            Clock::time_point start = Clock::now();
            game.Update(kFrameSeconds);
            Clock::time_point updated = Clock::now();
            DrawFrame(game_screen, background);
            if (window)
                window->FinishDrawing();
            Clock::time_point drawn = Clock::now();
            double physics = step_ms - step_before, particles = particle_ms - particles_before;
            physics_ms.push_back(physics);
            particles_ms.push_back(particles);
            update_ms.push_back(Ms(updated - start) - physics - particles);
            draw_ms.push_back(Ms(drawn - updated));
            if (window)
                present_ms.push_back(NextFrame(window.get()));
            plain_ms.push_back(plain_step_ms - plain_before);
        },
        thrower.Policy(), [] { return false; }, options.frames);
    if (window)
        window->Unlock();

    printf("level %s frames %d seed %d actors %d bodies %d fixtures %d joints %d (%s renderer)\n",
           options.level, options.frames, options.seed, actors, bodies, fixtures, joints,
           options.gl ? "OpenGL" : "null");
    printf("throws %d aimed %d at_frames %s contacts %d destroyed %d targets_left %d "
           "peak_particles %d "
           "joints_not_copied %d plain_corrections %d\n",
           thrower.throws, thrower.aimed, thrower.frames.empty() ? "-" : thrower.frames.c_str(),
           events.contacts, events.destroyed,
           game.GetWorld()->CountActorsWithFlags(ActorFlags::REQUIRED_TARGET), peak_particles,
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

    game.GetWorld()->SetEventListener(events.Game());
    mirror = nullptr;
    plain_world.Clear();
    ShutDown(core, window.get());
    return 0;
}
