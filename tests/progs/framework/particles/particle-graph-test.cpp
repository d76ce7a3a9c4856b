// Life graphs: evaluation for every number of points with t before, among and after them, the
// sixteen-point limit of both kinds, and the shared graphs as a pool's Init leaves them.
#include "particles/particle-graph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "particles/particle-pool.h"

namespace {

// Adds the points in the order given, through the same AddPoint that other callers use, so the
// sixteen-point limit applies here too.
ParticleGraph Graph(const std::vector<ParticleGraphPoint> &points) {
    ParticleGraph graph;
    for (const ParticleGraphPoint &point : points)
        graph.AddPoint(point.position, point.value);
    return graph;
}

// The number of points selects the rule: none gives 0, one gives its value everywhere, two blend
// with t itself as the factor, and three or more are searched for the span that holds t.
TEST(ParticleGraphTest, EvaluatesByTheNumberOfItsPoints) {
    struct Case {
        const char *what;
        std::vector<ParticleGraphPoint> points;
        float t;
        float expected;
    };
    // The spans differ in length, so a blend has to be scaled by its own span: 0.05 is halfway
    // through the first and 0.55 halfway through the second, and both give 0.5.
    const std::vector<ParticleGraphPoint> spike = {{0.0f, 0.0f}, {0.1f, 1.0f}, {1.0f, 0.0f}};
    // The last point lies before t = 1, so later times hold its value of 5. At 0.65, halfway from
    // 0.5 to 0.8, the result is halfway from 3 to 5.
    const std::vector<ParticleGraphPoint> climb = {{0.0f, 1.0f}, {0.5f, 3.0f}, {0.8f, 5.0f}};
    // The first point lies after birth. The first span rises by 2 over 0.2, a slope of 10, and is
    // carried backwards: at t = 0 the value is 1 - 0.2 x 10 = -1.
    const std::vector<ParticleGraphPoint> late = {{0.2f, 1.0f}, {0.4f, 3.0f}, {1.0f, 0.0f}};
    const Case cases[] = {
        {"no points reads as zero", {}, 0.5f, 0.0f},
        {"one point, before it", {{0.3f, 2.0f}}, 0.0f, 2.0f},
        {"one point, after it", {{0.3f, 2.0f}}, 1.0f, 2.0f},
        {"two points ignore their positions", {{0.5f, 1.0f}, {0.9f, 0.0f}}, 0.25f, 0.75f},
        {"two points at birth", {{0.5f, 1.0f}, {0.9f, 0.0f}}, 0.0f, 1.0f},
        {"two points at death", {{0.5f, 1.0f}, {0.9f, 0.0f}}, 1.0f, 0.0f},
        {"three points, first span", spike, 0.05f, 0.5f},
        {"three points, on a point", spike, 0.1f, 1.0f},
        {"three points, second span", spike, 0.55f, 0.5f},
        {"three points, at death", spike, 1.0f, 0.0f},
        {"beyond the last point", climb, 0.9f, 5.0f},
        {"at death after the last point", climb, 1.0f, 5.0f},
        {"between later points", climb, 0.65f, 4.0f},
        {"before the first point extrapolates", late, 0.0f, -1.0f},
        {"two equal leading positions give the first value",
         {{0.5f, 1.0f}, {0.5f, 3.0f}, {1.0f, 0.0f}},
         0.2f,
         1.0f},
    };
    for (const Case &c : cases) {
        float value = Graph(c.points).Evaluate(c.t);
        EXPECT_NEAR(c.expected, value, 1e-5f) << c.what;
    }
}

TEST(ParticleGraphTest, BothKindsKeepTheirFirstSixteenPoints) {
    ParticleGraph scalar;
    ParticleColorGraph color;
    // Adds one point more than fits. The seventeenth would sit at t = 1 with the value 16, so
    // reading 15 there shows that it was dropped and did not replace an earlier point.
    for (int i = 0; i < 17; i++) {
        scalar.AddPoint(i / 16.0f, (float)i);
        color.AddPoint(i / 16.0f, Vector3((float)i, 2.0f * i, 3.0f * i));
    }
    EXPECT_EQ(16, scalar.GetCount());
    EXPECT_EQ(16, color.GetCount());
    // The sixteenth point (value 15, at 15/16) is the last: nothing lies beyond t = 1.
    EXPECT_FLOAT_EQ(15.0f, scalar.Evaluate(1.0f));
    // The components grow at different rates, so a mix-up between them would show.
    Vector3 last = color.Evaluate(1.0f);
    EXPECT_FLOAT_EQ(15.0f, last.x);
    EXPECT_FLOAT_EQ(30.0f, last.y);
    EXPECT_FLOAT_EQ(45.0f, last.z);
}

// One case for each of one, two and three points. With two, the positions are ignored as in the
// scalar graph: at t = 0.25 the last component is 0.2 + 0.25 x 0.4 = 0.3.
TEST(ParticleGraphTest, TheColourGraphBlendsEachComponentLikeTheScalarOne) {
    struct Case {
        std::vector<ParticleColorGraphPoint> points;
        float t;
        Vector3 expected;
    };
    const Case cases[] = {
        {{{0.4f, Vector3(1.0f, 0.5f, 0.0f)}}, 0.9f, Vector3(1.0f, 0.5f, 0.0f)},
        {{{0.5f, Vector3(1.0f, 0.0f, 0.2f)}, {0.9f, Vector3(0.0f, 1.0f, 0.6f)}},
         0.25f,
         Vector3(0.75f, 0.25f, 0.3f)},
        {{{0.0f, Vector3(0.0f, 0.0f, 0.0f)},
          {0.5f, Vector3(1.0f, 1.0f, 1.0f)},
          {1.0f, Vector3(0.0f, 0.5f, 1.0f)}},
         0.75f,
         Vector3(0.5f, 0.75f, 1.0f)},
    };
    for (const Case &c : cases) {
        ParticleColorGraph graph;
        for (const ParticleColorGraphPoint &point : c.points)
            graph.AddPoint(point.position, point.rgb);
        Vector3 value = graph.Evaluate(c.t);
        EXPECT_NEAR(c.expected.x, value.x, 1e-5f) << c.points.size() << " points at " << c.t;
        EXPECT_NEAR(c.expected.y, value.y, 1e-5f) << c.points.size() << " points at " << c.t;
        EXPECT_NEAR(c.expected.z, value.z, 1e-5f) << c.points.size() << " points at " << c.t;
    }
}

TEST(ParticleGraphTest, APoolsInitPutsTheSharedGraphsBack) {
    // The shared graphs are globals, so they are spoiled in two ways before the pool exists: one
    // is replaced outright and one gains a point.
    graph_fade_out = Graph({{0.0f, 7.0f}});
    graph_pop.AddPoint(2.0f, 9.0f);
    // The pool is built only for its Init, which has to run after the changes above and before any
    // graph is read.
    ParticlePool pool(4);
    struct Case {
        const char *name;
        // A reference, so each case reads the global graph itself and not a copy.
        const ParticleGraph &graph;
        float t;
        float expected;
    };
    const Case cases[] = {
        {"graph_constant", graph_constant, 0.7f, 1.0f},
        {"graph_fade_out", graph_fade_out, 0.25f, 0.75f},
        {"graph_grow", graph_grow, 0.5f, 1.25f},
        {"graph_fade_in_out", graph_fade_in_out, 0.05f, 0.5f},
        {"graph_fade_in_out", graph_fade_in_out, 0.5f, 1.0f},
        {"graph_fade_in_out", graph_fade_in_out, 0.95f, 0.5f},
        {"graph_pop", graph_pop, 0.15f, 0.475f},
        {"graph_pop", graph_pop, 0.875f, 0.75f},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.expected, c.graph.Evaluate(c.t), 1e-5f) << c.name << " at " << c.t;
    // The extra point was added at position 2, beyond any t read here, so the values alone might
    // not reveal it. The count shows that it is gone.
    EXPECT_EQ(5, graph_pop.GetCount());
}

} // namespace
