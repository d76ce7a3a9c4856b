// Damage, forcefields, explosions and the effects of a destruction, asked of the manager
// directly (the contact tests show them arising from impacts).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "physics-world-env.h"

namespace {

// Every test gets a fresh world 200 units across, wide enough for the farthest actor placed here,
// at y 32. Gravity is zero, so a velocity read after a call comes from the push under test and
// nothing else.
class HitTest : public ::testing::Test, public PhysicsWorldEnv {
  protected:
    void SetUp() override {
        // Glass names one effect for debris, another for the destruction itself, and two sounds,
        // so the tests can tell from the recorded name which path made a spawn or a sound.
        WriteMaterials("<array id=\"glass\">\n"
                       " <node id=\"density\" value=\"1\" />\n"
                       " <node id=\"fx_hit\" value=\"splinters\" />\n"
                       " <node id=\"fx_destroyed\" value=\"shards\" />\n"
                       " <node id=\"snd_destroyed\" value=\"sfx/crash\" value1=\"sfx/crunch\" />\n"
                       "</array>\n");
        manager.SetWorldBounds(WorldRect(-100.0f, -100.0f, 100.0f, 100.0f));
        manager.SetGravity(0.0f, 0.0f);
    }

    // Copies the matching spawns in the order they were made. The order matters to the debris
    // test, which works out a piece's edge from its index, and the copy survives a later clearing
    // of the recorded list.
    std::vector<RecordingEffects::Spawn> SpawnsOf(const std::string &effect) const {
        std::vector<RecordingEffects::Spawn> found;
        for (const RecordingEffects::Spawn &spawn : physics.effects.spawns) {
            if (spawn.effect == effect)
                found.push_back(spawn);
        }
        return found;
    }
};

// The result of DamageActor says whether the actor is dead afterwards, that is at a health of 0 or
// less. Health is not clamped: 0 less 5 gives -5 and still reports death. The call leaves the
// actor in place, which is why the test can read its health and then has to free it.
TEST_F(HitTest, DamageCountsFromTheThresholdAndNeverReachesImmortalsOrTheEditor) {
    struct Case {
        const char *what;
        const char *tags;
        bool editor;
        float health; // before
        float amount;
        float health_after;
        bool dead;
    };
    // The shape's threshold is 2.
    const Case cases[] = {
        {"below the threshold", "", false, 100.0f, 1.99f, 100.0f, false},
        {"at the threshold", "", false, 100.0f, 2.0f, 98.0f, false},
        {"to exactly 0", "", false, 30.0f, 30.0f, 0.0f, true},
        {"already dead", "", false, 0.0f, 5.0f, -5.0f, true},
        {"immortal", "IMMORTAL", false, 100.0f, 500.0f, 100.0f, false},
        {"in the editor", "", true, 100.0f, 500.0f, 100.0f, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Set for every case, since one manager serves the whole loop and the mode would otherwise
        // carry over.
        manager.SetEditorMode(c.editor);
        // The counter gives each case a shape name of its own, because the tags differ from case
        // to case.
        ActorShape *shape = Shape("tough" + std::to_string(n++),
                                  InfoNode("damage_threshold", "2") + InfoNode("tags", c.tags));
        Actor *actor = Place(shape, 0.0f, 0.0f);
        actor->SetHealth(c.health);
        EXPECT_EQ(c.dead, manager.DamageActor(actor, c.amount, nullptr));
        EXPECT_FLOAT_EQ(c.health_after, actor->GetHealth());
        manager.FreeActor(actor);
    }
}

// A hit of exactly 1 changes neither shield nor health. Above that, each hit uses up one layer and
// the health stays whole. For the double shield, three hits of 1.5 go from double to single, from
// single to none, and only then from 100 to 98.5 health.
TEST_F(HitTest, AForcefieldTakesHitsAboveOneInsteadOfTheActorAndThrowsTheAttackerBack) {
    const uint32_t single = ActorFlags::FORCEFIELD, twice = ActorFlags::DOUBLE_FORCEFIELD;
    struct Case {
        const char *what;
        const char *tags;
        std::vector<float> hits;
        // One entry per hit, in step with hits and health_after; the three lists must have the
        // same length.
        std::vector<uint32_t> shields_after; // FORCEFIELD and DOUBLE_FORCEFIELD after each hit
        std::vector<float> health_after;
    };
    const Case cases[] = {
        {"single", "FORCEFIELD", {1.0f, 1.5f, 1.5f}, {single, 0, 0}, {100.0f, 100.0f, 98.5f}},
        {"double",
         "DOUBLE_FORCEFIELD",
         {1.0f, 1.5f, 1.5f, 1.5f},
         {twice, single, 0, 0},
         {100.0f, 100.0f, 100.0f, 98.5f}},
    };
    ActorShape *ram = Shape("ram", "");
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Placed at an angle of 0.3 so that the effect's angle can be seen to come from the actor.
        Actor *guarded = Place(Shape("guarded" + std::to_string(n++), InfoNode("tags", c.tags)),
                               0.0f, 0.0f, 0, LAYER_FOREGROUND, 0.3f);
        for (size_t i = 0; i < c.hits.size(); i++) {
            SCOPED_TRACE(i);
            physics.effects.spawns.clear();
            // A new attacker for each hit starts at rest, so its velocity shows this hit's push
            // alone.
            Actor *attacker = Place(ram, 3.0f, 0.0f); // 1 x 1, mass 1
            // Has to be worked out before the damage is dealt, since that call changes the very
            // flags it looks at.
            bool breaks = (guarded->GetFlags() & (single | twice)) != 0 && c.hits[i] > 1.0f;

            EXPECT_FALSE(manager.DamageActor(guarded, c.hits[i], attacker));

            EXPECT_EQ(c.shields_after[i], guarded->GetFlags() & (single | twice));
            EXPECT_FLOAT_EQ(c.health_after[i], guarded->GetHealth());
            std::vector<RecordingEffects::Spawn> gone = SpawnsOf("fxs/forcefield-disappears.lua");
            // Fatal on a mismatch, because the branch below reads the first entry.
            ASSERT_EQ(breaks ? 1u : 0u, gone.size());
            // A breaking forcefield pushes the attacker away with radius 6 and force 55:
            // (1 - 3/6) x 55 at distance 3.
            Vector2 v = attacker->GetLinearVelocity();
            if (breaks) {
                EXPECT_EQ(manager.GetFrontLayer()->GetPool(), gone[0].pool);
                EXPECT_FLOAT_EQ(0.0f, gone[0].position.x);
                EXPECT_FLOAT_EQ(0.3f, gone[0].angle);
                EXPECT_TRUE(gone[0].play_sound);
                EXPECT_NEAR(27.5f, v.x, 1e-3);
                EXPECT_NEAR(0.0f, v.y, 1e-4);
            } else {
                // No push comes from a hit that breaks nothing, whether it was too weak or went
                // through to the health.
                EXPECT_FLOAT_EQ(0.0f, v.Length());
            }
            manager.FreeActor(attacker);
        }
        manager.FreeActor(guarded);
    }

    // Without an attacker the forcefield still gives way.
    Actor *guarded = Place(Shape("alone", InfoNode("tags", "FORCEFIELD")), 0.0f, 0.0f);
    physics.effects.spawns.clear();
    manager.DamageActor(guarded, 2.0f, nullptr);
    EXPECT_FALSE(guarded->HasFlag(single));
    EXPECT_EQ(1u, SpawnsOf("fxs/forcefield-disappears.lua").size());
}

// Push and damage both fall off linearly, over different ranges. The impulse is (1 - d/4) x 10, so
// 7.5 at distance 1 and 5 at 2. The damage is (1 - d/2) x 10, so 10 at the centre, 5 at distance 1
// and 0 at 2. The point (3.5, 3.5) is about 4.95 away: inside the square around the circle, yet
// out of reach.
TEST_F(HitTest, AnExplosionPushesOutToItsRadiusAndDamagesTargetsWithinHalfOfIt) {
    // Boxes of 0.4 x 0.4 (mass 0.16) around an explosion of radius 4 and force 10 at (10, 5).
    const float kMass = 0.16f;
    const Vector2 centre(10.0f, 5.0f);
    struct Case {
        const char *what;
        const char *tags;
        float x, y; // from the centre
        bool excluded;
        float push;   // impulse away from the centre
        float damage; // health lost
    };
    const Case cases[] = {
        {"target at 2: half the force, no damage", "REQUIRED_TARGET", 2.0f, 0.0f, false, 5.0f,
         0.0f},
        {"target at 1: half the force as damage", "REQUIRED_TARGET", 0.0f, 1.0f, false, 7.5f, 5.0f},
        {"sensor target: pushed only", "REQUIRED_TARGET,SENSOR", -1.0f, 0.0f, false, 7.5f, 0.0f},
        {"no target: pushed only", "", 0.0f, -1.0f, false, 7.5f, 0.0f},
        {"the exploding one", "REQUIRED_TARGET", 0.0f, -2.0f, true, 0.0f, 0.0f},
        {"at the centre: nowhere to go, the full force as damage", "REQUIRED_TARGET", 0.0f, 0.0f,
         false, 0.0f, 10.0f},
        {"in the square, beyond the radius", "REQUIRED_TARGET", 3.5f, 3.5f, false, 0.0f, 0.0f},
        {"outside the square", "REQUIRED_TARGET", 4.5f, 0.0f, false, 0.0f, 0.0f},
    };
    std::vector<Actor *> actors;
    Actor *excluded = nullptr;
    int n = 0;
    for (const Case &c : cases) {
        // At 30 pixels to a unit, 6 pixels from the centre to each side make the box 0.4 units
        // wide.
        ActorShape *shape =
            Shape("small" + std::to_string(n++), InfoNode("tags", c.tags), BoxArray(6.0f));
        actors.push_back(Place(shape, centre.x + c.x, centre.y + c.y));
        if (c.excluded)
            excluded = actors.back();
    }

    physics.recorder.Clear();
    // One explosion acts on all the actors together, so each case also shows that its neighbours
    // do not alter its result.
    manager.Explode(centre, 4.0f, 10.0f, excluded);
    EXPECT_EQ(0, physics.recorder.Count("Log")) << "no impulse that is not a number";

    // Actors were added in the order of the cases, so one index serves both.
    for (size_t i = 0; i < actors.size(); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        Vector2 v = actors[i]->GetLinearVelocity();
        float distance = sqrtf(c.x * c.x + c.y * c.y);
        Vector2 expected(0.0f, 0.0f);
        // Dividing by the distance turns the offset into a direction, and dividing by the mass
        // turns the impulse into a speed. The target at (2, 0) gets 5 / 0.16 = 31.25 along x. At
        // the centre there is no direction, so the expected velocity stays zero.
        if (distance > 0.0f)
            expected = Vector2(c.x, c.y) * (c.push / kMass / distance);
        EXPECT_NEAR(expected.x, v.x, 1e-3);
        EXPECT_NEAR(expected.y, v.y, 1e-3);
        EXPECT_NEAR(100.0f - c.damage, actors[i]->GetHealth(), 1e-4);
    }
}

// With radius 3 and force 55, a box of mass 1 at -1.5 gets (1 - 1.5/3) x 55 = 27.5 towards
// negative x. At 6 the same formula would give -55, a pull inwards, so the radius has to cut it
// off. At 0 the direction would be 0/0, hence the check that y is finite.
TEST_F(HitTest, PushingAwayIgnoresAnActorAtTheCentreAndBeyondTheRadius) {
    ActorShape *box = Shape("box", "");
    struct Case {
        float x; // from the centre, along x
        float speed;
    };
    const Case cases[] = {{0.0f, 0.0f}, {-1.5f, -27.5f}, {6.0f, 0.0f}, {7.0f, 0.0f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        Actor *actor = Place(box, c.x, 0.0f);
        manager.PushActorAway(Vector2(0.0f, 0.0f), 3.0f, 55.0f, actor);
        EXPECT_NEAR(c.speed, actor->GetLinearVelocity().x, 1e-3);
        EXPECT_TRUE(std::isfinite(actor->GetLinearVelocity().y));
        manager.FreeActor(actor);
    }
}

// Whether the point lies in the triangle (a, b, c), allowing for rounding.
bool InTriangle(const Vector2 &p, const Vector2 &a, const Vector2 &b, const Vector2 &c) {
    // The sign tells on which side of the line from o to u the point w lies. A point is outside
    // only when the three signs are mixed, so the corners may run either way round. For (0,0),
    // (1,0), (0,1) and the point (1,1) the values are 1, -1 and 1: outside.
    auto cross = [](const Vector2 &o, const Vector2 &u, const Vector2 &w) {
        return (u.x - o.x) * (w.y - o.y) - (u.y - o.y) * (w.x - o.x);
    };
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    // The tolerance applies to the cross products, which are twice a triangle's area, not to
    // distances.
    const float e = 1e-4f;
    bool has_neg = d1 < -e || d2 < -e || d3 < -e;
    bool has_pos = d1 > e || d2 > e || d3 > e;
    return !(has_neg && has_pos);
}

TEST_F(HitTest, ADestructionShowsItsEffectPlaysASoundAndScattersDebrisOverTheOutline) {
    ActorShape *pane = Shape("pane", InfoNode("material", "glass"));
    const float angle = 0.7f;
    Actor *actor = Place(pane, 2.0f, -3.0f, 0, LAYER_FOREGROUND, angle);
    manager.DestroyActor(actor);

    std::vector<RecordingEffects::Spawn> shards = SpawnsOf("shards");
    ASSERT_EQ(1u, shards.size());
    EXPECT_EQ(manager.GetFrontLayer()->GetPool(), shards[0].pool);
    EXPECT_FLOAT_EQ(2.0f, shards[0].position.x);
    EXPECT_FLOAT_EQ(-3.0f, shards[0].position.y);
    EXPECT_FLOAT_EQ(angle, shards[0].angle);
    EXPECT_EQ(0.0f, shards[0].delay);
    EXPECT_TRUE(shards[0].play_sound);
    // The unfiltered list is read here, since the filtered one cannot show what came first.
    EXPECT_EQ(physics.effects.spawns[0].effect, "shards") << "before the debris";

    // One of the material's sounds each time, at a volume of 0.8 to 1.
    for (int i = 0; i < 12; i++)
        manager.DestroyActor(Place(pane, 0.0f, 10.0f + 2.0f * (float)i));
    // One sound for the first pane and one for each of the twelve after it: a destruction plays
    // exactly one.
    ASSERT_EQ(13u, physics.audio.plays.size());
    for (const RecordingAudio::Play &play : physics.audio.plays) {
        EXPECT_TRUE(play.sound == "sfx/crash" || play.sound == "sfx/crunch") << play.sound;
        EXPECT_GE(play.volume, 0.8f);
        EXPECT_LE(play.volume, 1.0f);
        EXPECT_EQ(0.0f, play.pan);
        EXPECT_GE(play.pitch, 0.9f);
        EXPECT_LE(play.pitch, 1.1f);
    }
}

// Worked through: radius 40 gives trunc(4.8) = 4 pieces, one for each of 4 edges; radius 30 gives
// 3, which is none per edge; radius 100 gives 12, so three; radius 90 with ten corners gives 10,
// so one.
TEST_F(HitTest, DebrisComesPerEdgeByTheShapesSizeInsideItsOutline) {
    // trunc(trunc(boundRadius x 0.12) / vertex count) pieces of fx_hit on each edge, each inside
    // the triangle of the edge and the outline's centre, with the actor's turn but not its scale.
    auto ring = [](int count, float radius) {
        // The corners lie on a circle around the origin, so the bounding radius equals the given
        // radius.
        std::vector<std::pair<float, float>> points;
        for (int i = 0; i < count; i++) {
            double a = 2.0 * kPiDouble * i / count;
            points.push_back({(float)(radius * cos(a)), (float)(radius * sin(a))});
        }
        return points;
    };
    struct Case {
        const char *what;
        std::string geometry;
        int per_edge;
    };
    const Case cases[] = {
        {"4 corners, bound 40", PointsArray("polygon", ring(4, 40.0f)), 1},
        {"4 corners, bound 30", PointsArray("polygon", ring(4, 30.0f)), 0},
        {"4 corners, bound 100", PointsArray("polygon", ring(4, 100.0f)), 3},
        {"10 corners, all of them", PointsArray("polygon", ring(10, 90.0f)), 1},
        {"a circle", CircleArray(100.0f), 0},
        {"a polygon without points", "<array id=\"polygon\">\n</array>\n", 0},
    };
    const float angle = 0.5f, scale = 2.0f;
    const Vector2 at(4.0f, -6.0f);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ActorShape *shape =
            Shape("debris" + std::to_string(n++), InfoNode("material", "glass"), c.geometry);
        // Scale 2 is there to be ignored: the corners worked out below leave it out, so debris
        // spread over the doubled outline could fall outside its triangle.
        Actor *actor = manager.CreateActor(shape, at, angle, scale, LAYER_FOREGROUND);
        ASSERT_NE(nullptr, actor);
        physics.effects.spawns.clear();
        manager.PlayDestroyEffects(actor);

        std::vector<RecordingEffects::Spawn> pieces = SpawnsOf("splinters");
        EXPECT_EQ(c.geometry.find("circle") != std::string::npos ? SHAPE_CIRCLE : SHAPE_POLYGON,
                  shape->GetSettings().kind);
        // A circle counts as having no corners, which makes the expected number of pieces 0.
        int count = shape->GetSettings().kind == SHAPE_POLYGON ? shape->GetVertexCount() : 0;
        ASSERT_EQ((size_t)(c.per_edge * count), pieces.size());
        // Also keeps the divisions by count and by per_edge below from dividing by zero.
        if (pieces.empty())
            continue;
        std::vector<Vector2> corners;
        Vector2 middle(0.0f, 0.0f);
        for (int i = 0; i < count; i++) {
            const Vector2 &v = shape->GetVertex(i);
            // Turns the corner by the actor's angle, converts pixels to units, then moves it to
            // the actor's position.
            corners.push_back(at + Vector2(v.x * cosf(angle) - v.y * sinf(angle),
                                           v.x * sinf(angle) + v.y * cosf(angle)) *
                                       (1.0f / 30.0f));
            middle += corners.back();
        }
        middle *= 1.0f / (float)count;
        for (size_t p = 0; p < pieces.size(); p++) {
            // Pieces come edge by edge. With three per edge, piece 7 belongs to edge 2, between
            // corners 2 and 3; the last edge wraps round to corner 0.
            int edge = (int)p / c.per_edge;
            EXPECT_TRUE(
                InTriangle(pieces[p].position, middle, corners[edge], corners[(edge + 1) % count]))
                << "piece " << p;
            EXPECT_FLOAT_EQ(angle, pieces[p].angle);
            EXPECT_EQ(manager.GetFrontLayer()->GetPool(), pieces[p].pool);
        }
    }
}

} // namespace
