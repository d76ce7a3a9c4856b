#include "particles/particle-graph.h"

#include <initializer_list>

namespace {

// The one interpolation rule of both graph kinds. Two points always run from the first value
// at birth to the second at death, whatever their positions; with more, t below the first
// position is extrapolated from the first two points and t beyond the last gives its value.
template <class Point, class Value>
Value EvaluatePoints(const Point *points, int count, float t, Value (*value_of)(const Point &)) {
    if (count <= 1)
        return value_of(points[0]);
    if (count == 2)
        return value_of(points[0]) * (1.0f - t) + value_of(points[1]) * t;
    for (int i = 1; i < count; i++) {
        if (points[i].position > t) {
            float span = points[i].position - points[i - 1].position;
            // Only an effect file with two equal leading positions gets here with no span.
            if (span == 0.0f)
                return value_of(points[i - 1]);
            float u = (t - points[i - 1].position) / span;
            return value_of(points[i - 1]) * (1.0f - u) + value_of(points[i]) * u;
        }
    }
    return value_of(points[count - 1]);
}

float ScalarOf(const ParticleGraphPoint &point) { return point.value; }
Vector3 ColorOf(const ParticleColorGraphPoint &point) { return point.rgb; }

ParticleGraph MakeGraph(std::initializer_list<ParticleGraphPoint> points) {
    ParticleGraph graph;
    for (const ParticleGraphPoint &point : points)
        graph.AddPoint(point.position, point.value);
    return graph;
}

ParticleGraph ConstantPoints() { return MakeGraph({{0.0f, 1.0f}}); }
ParticleGraph FadeOutPoints() { return MakeGraph({{0.0f, 1.0f}, {1.0f, 0.0f}}); }
ParticleGraph GrowPoints() { return MakeGraph({{0.0f, 1.0f}, {1.0f, 1.5f}}); }
ParticleGraph FadeInOutPoints() {
    return MakeGraph({{0.0f, 0.0f}, {0.1f, 1.0f}, {0.9f, 1.0f}, {1.0f, 0.0f}});
}
ParticleGraph PopPoints() {
    return MakeGraph({{0.0f, 0.0f}, {0.3f, 0.95f}, {0.6f, 0.99f}, {0.75f, 1.0f}, {1.0f, 0.5f}});
}

bool SamePoints(const ParticleGraph &a, const ParticleGraph &b) {
    if (a.GetCount() != b.GetCount())
        return false;
    for (int i = 0; i < a.GetCount(); i++)
        if (a.GetPoint(i).position != b.GetPoint(i).position ||
            a.GetPoint(i).value != b.GetPoint(i).value)
            return false;
    return true;
}

} // namespace

// Set from the start as well, so that definitions copied before the first pool exists get them.
ParticleGraph graph_constant = ConstantPoints();
ParticleGraph graph_fade_out = FadeOutPoints();
ParticleGraph graph_grow = GrowPoints();
ParticleGraph graph_fade_in_out = FadeInOutPoints();
ParticleGraph graph_pop = PopPoints();

// The points are zeroed so that a graph without points reads as 0, not as stale memory.
ParticleGraph::ParticleGraph() : points_(), count_(0) {}

void ParticleGraph::AddPoint(float position, float value) {
    if (count_ < MAX_POINTS)
        points_[count_++] = ParticleGraphPoint{position, value};
}

float ParticleGraph::Evaluate(float t) const {
    return EvaluatePoints(points_, count_, t, ScalarOf);
}

ParticleColorGraph::ParticleColorGraph() : count_(0) {
    for (ParticleColorGraphPoint &point : points_)
        point = ParticleColorGraphPoint{0.0f, Vector3(0.0f, 0.0f, 0.0f)};
}

void ParticleColorGraph::AddPoint(float position, const Vector3 &rgb) {
    if (count_ < MAX_POINTS)
        points_[count_++] = ParticleColorGraphPoint{position, rgb};
}

Vector3 ParticleColorGraph::Evaluate(float t) const {
    return EvaluatePoints(points_, count_, t, ColorOf);
}

// A pool may be initialised on the screen-preloading thread while the frame thread draws with
// these graphs, so a graph that still holds its points is left unwritten.
void ResetSharedParticleGraphs() {
    struct Shared {
        ParticleGraph &graph;
        ParticleGraph (*points)();
    };
    const Shared shared[] = {{graph_constant, ConstantPoints},
                             {graph_fade_out, FadeOutPoints},
                             {graph_grow, GrowPoints},
                             {graph_fade_in_out, FadeInOutPoints},
                             {graph_pop, PopPoints}};
    for (const Shared &entry : shared) {
        ParticleGraph wanted = entry.points();
        if (!SamePoints(entry.graph, wanted))
            entry.graph = wanted;
    }
}
