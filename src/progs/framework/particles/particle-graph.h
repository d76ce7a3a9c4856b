// Piecewise-linear values over a particle's life (t = age / age_to_die, 0 at birth, 1 at death):
// the scalar graphs of opacity, size and trail shape, the colour graph, and the five shared graphs
// that spawners point particles at. Frame thread (the shared graphs are set by every pool's Init,
// which may also run while a screen preloads).
#pragma once

#include "korva-math.h"

struct ParticleGraphPoint {
    float position; // life fraction
    float value;
};

struct ParticleColorGraphPoint {
    float position;
    Vector3 rgb;
};

// A value: definitions hold their graphs by value and particles point at them. Its points only
// grow through AddPoint, which keeps them within the array.
class ParticleGraph {
  public:
    static constexpr int MAX_POINTS = 16;

    ParticleGraph();

    // Appends a point while there is room; points beyond the sixteenth are ignored. Positions
    // are expected in rising order.
    void AddPoint(float position, float value);
    float Evaluate(float t) const;
    int GetCount() const { return count_; }
    // 0..GetCount()-1.
    const ParticleGraphPoint &GetPoint(int index) const { return points_[index]; }

  private:
    ParticleGraphPoint points_[MAX_POINTS];
    int count_; // never above MAX_POINTS
};

// The same for colours.
class ParticleColorGraph {
  public:
    static constexpr int MAX_POINTS = 16;

    ParticleColorGraph();

    void AddPoint(float position, const Vector3 &rgb);
    Vector3 Evaluate(float t) const;
    int GetCount() const { return count_; }
    // 0..GetCount()-1.
    const ParticleColorGraphPoint &GetPoint(int index) const { return points_[index]; }

  private:
    ParticleColorGraphPoint points_[MAX_POINTS];
    int count_; // never above MAX_POINTS
};

// Shared by every pool for the whole run; particles only point at them.
extern ParticleGraph graph_constant;    // 1 everywhere
extern ParticleGraph graph_fade_out;    // 1 at birth to 0 at death
extern ParticleGraph graph_grow;        // 1 to 1.5
extern ParticleGraph graph_fade_in_out; // 0, up to 1 by a tenth of the life, back to 0 at death
extern ParticleGraph graph_pop;         // a quick swell to full size that shrinks to half

// Puts the five shared graphs back to their points (something may have written into them).
void ResetSharedParticleGraphs();
