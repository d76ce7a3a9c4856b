#include "box-pyramid.h"

#include <box2d/box2d.h>

#include <chrono>
#include <cstdio>
#include <functional>

#include "bench-arguments.h"
#include "korva-interface.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/physics-manager.h"
#include "physics/shape-cache.h"

namespace {

const float kTimeStep = 1.0f / 60.0f;
const int kIterations = 3;
const float kHalfBox = 0.5f;
// The actor files give sizes in pixels, which the manager turns into world units by multiplying
// with its units per pixel; the plain world computes its sizes the same way, so both worlds have
// the very same floats (1200 / 30 is not exactly 40 that way).
const float kUnitsPerPixel = 1.0f / 30.0f;
const float kBoxHalfPixels = 15.0f;
const float kGroundHalfPixels = 1200.0f;
// Boxes of a row stand this far apart (centre to centre); each row sits half a gap further in.
const float kColumnSpacing = 1.125f;
const int kMaxRows = 200;
const int kMaxSteps = 100000;
const int kMaxRepetitions = 1000;

// Calls place(x, y) for every box, bottom row first; y grows downwards, the ground is at 0.
void ForEachBox(int rows, const std::function<void(float, float)> &place) {
    for (int row = 0; row < rows; row++) {
        int count = rows - row;
        float y = -kHalfBox - (float)row * 2.0f * kHalfBox;
        float x = -0.5f * kColumnSpacing * (float)(count - 1);
        for (int i = 0; i < count; i++)
            place(x + (float)i * kColumnSpacing, y);
    }
}

double Milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Steps warm-up steps, then the timed ones, measuring each.
void TimeSteps(const BoxPyramidOptions &options, const std::function<void()> &step,
               BoxPyramidRun *run) {
    for (int i = 0; i < options.warm_up_steps; i++)
        step();
    run->step_ms.reserve((size_t)options.timed_steps);
    for (int i = 0; i < options.timed_steps; i++) {
        auto start = std::chrono::steady_clock::now();
        step();
        run->step_ms.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
    }
}

std::string Line(const char *name, const FrameTimeSummary &summary, float top_y) {
    char text[160];
    snprintf(text, sizeof(text), "%-16s %9.3f %9.3f %12.6f", name, summary.mean_ms, summary.p95_ms,
             (double)top_y);
    return text;
}

} // namespace

bool ParseBoxPyramidArguments(int argc, char **argv, BoxPyramidOptions *options,
                              std::string *error) {
    if (argc > 5) {
        *error = "too many arguments";
        return false;
    }
    if (argc > 1 && !ParseWholeNumber(argv[1], 1, kMaxRows, &options->rows)) {
        *error = "rows must be a whole number from 1 to " + std::to_string(kMaxRows);
        return false;
    }
    if (argc > 2 && !ParseWholeNumber(argv[2], 0, kMaxSteps, &options->warm_up_steps)) {
        *error = "warm-up steps must be a whole number from 0 to " + std::to_string(kMaxSteps);
        return false;
    }
    if (argc > 3 && !ParseWholeNumber(argv[3], 1, kMaxSteps, &options->timed_steps)) {
        *error = "timed steps must be a whole number from 1 to " + std::to_string(kMaxSteps);
        return false;
    }
    if (argc > 4 && !ParseWholeNumber(argv[4], 1, kMaxRepetitions, &options->repetitions)) {
        *error = "repetitions must be a whole number from 1 to " + std::to_string(kMaxRepetitions);
        return false;
    }
    return true;
}

int BoxPyramidBoxCount(const BoxPyramidOptions &options) {
    return options.rows * (options.rows + 1) / 2;
}

BoxPyramidRun RunBoxPyramidOnBox2D(const BoxPyramidOptions &options) {
    BoxPyramidRun run;
    b2World world(b2Vec2(0.0f, 10.0f));
    world.SetAllowSleeping(false);

    // The manager's world starts with an empty static body (the anchor of its joints): this one
    // makes it too, so both worlds hold the same bodies in the same order.
    b2BodyDef anchor_def;
    world.CreateBody(&anchor_def);
    b2BodyDef ground_def;
    b2Body *ground = world.CreateBody(&ground_def);
    b2EdgeShape edge;
    const float ground_half = kUnitsPerPixel * kGroundHalfPixels;
    edge.SetTwoSided(b2Vec2(-ground_half, 0.0f), b2Vec2(ground_half, 0.0f));
    b2FixtureDef ground_fixture;
    ground_fixture.shape = &edge;
    ground_fixture.friction = 0.6f;
    ground->CreateFixture(&ground_fixture);

    b2PolygonShape box;
    const float box_half = kUnitsPerPixel * kBoxHalfPixels;
    box.SetAsBox(box_half, box_half);
    b2FixtureDef box_fixture;
    box_fixture.shape = &box;
    box_fixture.density = 1.0f;
    box_fixture.friction = 0.6f;
    b2Body *top = nullptr;
    ForEachBox(options.rows, [&](float x, float y) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(x, y);
        top = world.CreateBody(&def);
        top->CreateFixture(&box_fixture);
    });

    TimeSteps(
        options, [&] { world.Step(kTimeStep, kIterations, kIterations); }, &run);
    run.top_y = top->GetPosition().y;
    run.ok = true;
    return run;
}

BoxPyramidRun RunBoxPyramidThroughManager(const BoxPyramidOptions &options) {
    BoxPyramidRun run;
    ActorShape *box = g_ShapeCache.GetShape("actors/bench-box.xml");
    ActorShape *ground = g_ShapeCache.GetShape("actors/bench-ground.xml");
    if (box->GetSettings().kind != SHAPE_POLYGON || ground->GetSettings().kind != SHAPE_CHAIN) {
        fputs("box-pyramid: the bench's actor files did not load.\n", stderr);
        return run;
    }
    PhysicsManager manager;
    manager.CreateWorld();
    manager.GetWorld()->SetAllowSleeping(false);
    manager.SetIterations(kIterations, kIterations);
    manager.SetWorldBounds(WorldRect(-1000.0f, -1000.0f, 1000.0f, 1000.0f));
    manager.CreateActor(ground, Vector2(0.0f, 0.0f), 0.0f, 1.0f, LAYER_FOREGROUND);
    Actor *top = nullptr;
    ForEachBox(options.rows, [&](float x, float y) {
        top = manager.CreateActor(box, Vector2(x, y), 0.0f, 1.0f, LAYER_FOREGROUND);
    });
    if (top == nullptr || manager.GetActors().Count() != BoxPyramidBoxCount(options) + 1) {
        fputs("box-pyramid: the manager did not make every actor.\n", stderr);
        return run;
    }

    TimeSteps(
        options, [&] { manager.Update(kTimeStep); }, &run);
    run.top_y = top->GetPosition().y;
    run.ok = manager.GetActors().Count() == BoxPyramidBoxCount(options) + 1;
    manager.DestroyWorld();
    g_ShapeCache.ReleaseHeldBitmaps();
    return run;
}

void AddBoxPyramidRun(const BoxPyramidRun &run, BoxPyramidRun *total) {
    total->step_ms.insert(total->step_ms.end(), run.step_ms.begin(), run.step_ms.end());
    if (total->repetitions == 0) {
        total->top_y = run.top_y;
        total->ok = run.ok;
    } else {
        // Every repetition builds the same world anew, so each must end where the first did.
        total->ok = total->ok && run.ok && run.top_y == total->top_y;
    }
    total->repetitions++;
}

BoxPyramidComparison RunBoxPyramidComparison(const BoxPyramidOptions &options) {
    BoxPyramidComparison comparison;
    for (int i = 0; i < options.repetitions; i++) {
        // Alternated, so that neither run always finds the caches and the clock where the other
        // left them.
        bool raw_first = i % 2 == 0;
        for (int turn = 0; turn < 2; turn++) {
            if ((turn == 0) == raw_first)
                AddBoxPyramidRun(RunBoxPyramidOnBox2D(options), &comparison.raw);
            else
                AddBoxPyramidRun(RunBoxPyramidThroughManager(options), &comparison.managed);
        }
    }
    return comparison;
}

std::string BoxPyramidReport(const BoxPyramidOptions &options, const BoxPyramidRun &raw,
                             const BoxPyramidRun &managed) {
    char header[320];
    snprintf(header, sizeof(header),
             "Bench2D box pyramid: %d rows, %d boxes, %d warm-up + %d timed steps of 1/60 s "
             "(%d velocity, %d position iterations), %d repetitions in alternating order\n",
             options.rows, BoxPyramidBoxCount(options), options.warm_up_steps, options.timed_steps,
             kIterations, kIterations, options.repetitions);
    std::string text = header;
    text += "run              mean ms    p95 ms   top box y\n";
    text += Line("raw Box2D", SummariseFrameTimes(raw.step_ms), raw.top_y) + "\n";
    text += Line("PhysicsManager", SummariseFrameTimes(managed.step_ms), managed.top_y) + "\n";
    return text;
}
