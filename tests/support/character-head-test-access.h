// The one way tests look into a talking head's state that no operation answers: its emotion and
// clocks, where and how it was last placed, its part sets and the ink ring's particles. Made over
// a head, it names the head's fields without their trailing underscore. Program code never
// includes this. Frame thread, as the heads.
#pragma once

#include "game/character-head.h"

struct CharacterHeadTestAccess {
    explicit CharacterHeadTestAccess(CharacterHead &h)
        : emotion_time(h.emotion_time_), position(h.position_), angle(h.angle_), scale(h.scale_),
          alpha(h.alpha_), blink_timer(h.blink_timer_), ring_timer(h.ring_timer_),
          assets(h.assets_), small(h.small_), medium(h.medium_), current(h.current_), size(h.size_),
          particles(h.particles_), ring_scale_graph(h.ring_scale_graph_),
          ring_alpha_graph(h.ring_alpha_graph_) {}

    const float &emotion_time;
    const Vector2 &position;
    const float &angle, &scale, &alpha;
    float &blink_timer, &ring_timer;
    const AssetManager &assets;
    const HeadPartSet &small, &medium;
    HeadPartSet *const &current;
    const int &size;
    ParticlePool &particles;
    const ParticleGraph &ring_scale_graph, &ring_alpha_graph;
};
