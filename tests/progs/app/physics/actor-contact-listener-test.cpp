#include "physics/actor-contact-listener.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "physics-world-env.h"

namespace {

const float kFrame = 0.016f;

// Two actors thrown together in a weightless world: the moving one's right face just inside the
// still one's left face (1 x 1 boxes unless the shape says otherwise), so their contact begins
// in the next frame at exactly the speed given.
class ContactTest : public ::testing::Test, public PhysicsWorldEnv {
  protected:
    void SetUp() override {
        WriteMaterials("<array id=\"steel\">\n"
                       " <node id=\"density\" value=\"1\" />\n"
                       " <node id=\"fx_hit\" value=\"sparks\" />\n"
                       "</array>\n");
        ASSERT_TRUE(physics.WriteDatabase(
            "sounds.xml",
            "<array id=\"HIT_SOUNDS\">\n"
            " <node material_a=\"steel\" material_b=\"wood\" sound_01=\"sfx/clang\" />\n"
            " <node material_a=\"wood\" material_b=\"steel\" sound_01=\"sfx/knock\" />\n"
            " <node material_a=\"steel\" material_b=\"steel\" sound_01=\"sfx/ring\" />\n"
            "</array>\n"));
        HitSoundTable::Load();
        manager.SetWorldBounds(WorldRect(-100.0f, -100.0f, 100.0f, 100.0f));
        manager.SetEventListener(&listener);
        rock = Shape("rock", InfoNode("material", "steel") + InfoNode("damage", "50"));
        block = Shape("block", InfoNode("damage", "25"));
    }

    // A new world, a clock well past every shape's last hit sound, and nothing recorded.
    void Fresh() {
        manager.CreateWorld();
        manager.SetGravity(0.0f, 0.0f);
        physics.env.clock.AdvanceMs(1000.0);
        physics.audio.plays.clear();
        physics.effects.spawns.clear();
        listener.contacts.clear();
        recorder.contacts.clear();
    }

    // The moving actor (id 1) at the origin heading right at the speed, the still one (id 2)
    // beside it; the contact has not begun yet.
    void Throw(ActorShape *moving_shape, ActorShape *still_shape, float speed,
               float moving_angle = 0.0f) {
        moving = Place(moving_shape, 0.0f, 0.0f, 1, LAYER_FOREGROUND, moving_angle);
        still = Place(still_shape, 0.99f, 0.0f, 2);
        ASSERT_NE(nullptr, moving);
        ASSERT_NE(nullptr, still);
        moving->SetLinearVelocity(Vector2(speed, 0.0f));
    }

    b2Contact *ContactBetween(const Actor *a, const Actor *b) {
        for (b2Contact *c = manager.GetWorld()->GetContactList(); c; c = c->GetNext()) {
            b2Body *x = c->GetFixtureA()->GetBody(), *y = c->GetFixtureB()->GetBody();
            if ((x == a->GetBody() && y == b->GetBody()) ||
                (x == b->GetBody() && y == a->GetBody()))
                return c;
        }
        return nullptr;
    }

    std::multiset<std::string> Heard() const {
        std::multiset<std::string> names;
        for (const RecordingAudio::Play &play : physics.audio.plays)
            names.insert(play.sound);
        return names;
    }

    RecordingListener listener;
    ActorShape *rock = nullptr;
    ActorShape *block = nullptr;
    Actor *moving = nullptr;
    Actor *still = nullptr;
};

TEST_F(ContactTest, TheImpactSpeedDecidesTheSoundTheParticlesAndTheDamage) {
    // Sounds above speed 2, louder with speed; particles above 3. Each actor takes 0.04 x speed x
    // the other's damage: the rock (damage 50) x 25, the block (damage 25) x 50.
    struct Case {
        float speed;
        float volume; // 0: silent
        bool particles;
    };
    const Case cases[] = {
        {1.0f, 0.0f, false},   {2.0f, 0.0f, false},  {2.5f, 0.125f, false},
        {3.0f, 0.175f, false}, {4.0f, 0.275f, true},
    };
    const float quarter_turn = kPi / 2.0f; // the same square, turned
    for (const Case &c : cases) {
        SCOPED_TRACE(c.speed);
        Fresh();
        Throw(rock, block, c.speed, quarter_turn);
        manager.Update(kFrame);

        if (c.volume == 0.0f) {
            EXPECT_TRUE(physics.audio.plays.empty());
        } else {
            // Each side once, in its own row of the table; the second point of the contact is
            // within the pause.
            EXPECT_EQ((std::multiset<std::string>{"sfx/clang", "sfx/knock"}), Heard());
            for (const RecordingAudio::Play &play : physics.audio.plays) {
                EXPECT_NEAR(c.volume, play.volume, 1e-5);
                EXPECT_EQ(0.0f, play.pan);
                EXPECT_GE(play.pitch, 0.9f);
                EXPECT_LE(play.pitch, 1.1f);
            }
        }

        // Only the rock's material throws sparks: one at each of the two points where the faces
        // meet, turned as the rock is.
        const std::vector<RecordingEffects::Spawn> &spawns = physics.effects.spawns;
        ASSERT_EQ(c.particles ? 2u : 0u, spawns.size());
        for (const RecordingEffects::Spawn &spawn : spawns) {
            EXPECT_EQ("sparks", spawn.effect);
            EXPECT_EQ(manager.GetFrontLayer()->GetPool(), spawn.pool);
            EXPECT_NEAR(0.5f, spawn.position.x, 0.03f);
            EXPECT_NEAR(0.5f, fabsf(spawn.position.y), 0.03f);
            EXPECT_NEAR(quarter_turn, spawn.angle, 1e-4);
            EXPECT_EQ(0.0f, spawn.delay);
            EXPECT_TRUE(spawn.play_sound);
        }
        if (c.particles) {
            EXPECT_NEAR(-spawns[0].position.y, spawns[1].position.y, 0.03f);
        }

        EXPECT_NEAR(100.0f - 0.04f * c.speed * 25.0f, moving->GetHealth(), 1e-4);
        EXPECT_NEAR(100.0f - 0.04f * c.speed * 50.0f, still->GetHealth(), 1e-4);
    }
}

TEST_F(ContactTest, ActorsOfOneShapeAreHeardAtMostOncePer200Milliseconds) {
    struct Case {
        const char *what;
        double advance_ms; // before the throw
        bool same_shapes;
        std::multiset<std::string> heard;
    };
    const Case cases[] = {
        {"first hit", 1000.0, false, {"sfx/clang", "sfx/knock"}},
        {"100 ms later", 100.0, false, {}},
        {"200 ms after the first", 100.0, false, {"sfx/clang", "sfx/knock"}},
        {"two rocks: the second shares the first one's pause", 1000.0, true, {"sfx/ring"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        manager.CreateWorld();
        manager.SetGravity(0.0f, 0.0f);
        physics.audio.plays.clear();
        physics.env.clock.AdvanceMs(c.advance_ms);
        Throw(rock, c.same_shapes ? rock : block, 4.0f);
        manager.Update(kFrame);
        EXPECT_EQ(c.heard, Heard());
    }
}

TEST_F(ContactTest, AnActorAlreadyDeadStillLosesHealthButDealsNoDamage) {
    Fresh();
    Throw(rock, block, 4.0f);
    still->SetHealth(0.0f);
    manager.Update(kFrame);
    EXPECT_NEAR(-8.0f, still->GetHealth(), 1e-4); // 0.04 x 4 x the rock's 50
    EXPECT_FLOAT_EQ(100.0f, moving->GetHealth());
}

TEST_F(ContactTest, TheSurvivorOfADeadlyImpactIsSlowedByTheMassRatio) {
    // The survivor keeps clamp(0.35 x its mass / the dead one's, 0.1, 0.95) of its velocity, and
    // nothing of the dead one stops it in that step.
    struct Case {
        const char *rock_density;
        const char *block_density; // null: a static block, which has no mass
        float keep;
    };
    const Case cases[] = {
        {"1", "1", 0.35f}, {"2", "1", 0.7f},      {"1", "0.1", 0.95f},
        {"1", "10", 0.1f}, {"1", nullptr, 0.95f}, {"0.01", nullptr, 0.95f},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(n);
        std::string id = std::to_string(n++);
        ActorShape *heavy = Shape("thrown" + id, InfoNode("density", c.rock_density));
        std::string block_info = InfoNode("hit_points", "1");
        block_info += c.block_density != nullptr ? InfoNode("density", c.block_density)
                                                 : InfoNode("type", "STATIC");
        ActorShape *brittle = Shape("brittle" + id, block_info);
        Fresh();
        Throw(heavy, brittle, 4.0f);
        manager.Update(kFrame);

        ASSERT_LE(still->GetHealth(), 0.0f);
        EXPECT_NEAR(4.0f * c.keep, moving->GetLinearVelocity().x, 1e-4);
        EXPECT_NEAR(0.0f, moving->GetLinearVelocity().y, 1e-5);
        EXPECT_TRUE(std::isfinite(moving->GetLinearVelocity().x));
    }
}

TEST_F(ContactTest, AmmunitionFliesThroughWhatItKilledUnlessThatForcesCollisions) {
    struct Case {
        const char *what;
        const char *rock_tags;
        const char *block_tags;
        bool through_at_once;    // in the step of the kill
        bool through_later;      // in every step after it, while the dead one fades
        bool rock_dies = false;  // the rock is what loses its health, on a block that stays
        bool rock_lives = false; // and its behaviour keeps it from dying: a lit bomb
    };
    const Case cases[] = {
        {"a rock", "AMMO", "", true, true},
        {"a rock and a forced block", "AMMO", "FORCE_COLLISIONS", false, false},
        {"debris", "", "", true, false},
        // A rock broken by what it hit fades through it.
        {"a broken rock", "AMMO", "", true, true, true},
        // Ammunition whose health is gone before it may die (a bomb whose fuse still runs) is
        // whole until it does: it lies on what it fell on rather than sinking through it.
        {"a rock kept from dying", "AMMO", "", true, false, true, true},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::string id = std::to_string(n++);
        const std::string brittle = InfoNode("hit_points", "1");
        ActorShape *thrown =
            Shape("ammo" + id, InfoNode("tags", c.rock_tags) + (c.rock_dies ? brittle : ""));
        ActorShape *target =
            Shape("target" + id, InfoNode("tags", c.block_tags) +
                                     (c.rock_dies ? InfoNode("damage", "25") : brittle));
        Fresh();
        recorder.allow_destroy = !c.rock_lives;
        Throw(thrown, target, 4.0f);
        manager.Update(kFrame);
        Actor *dead = c.rock_dies ? moving : still;
        ASSERT_LE(dead->GetHealth(), 0.0f);
        ASSERT_EQ(!c.rock_lives, dead->IsDying());
        ASSERT_FALSE((c.rock_dies ? still : moving)->IsDying());
        b2Contact *contact = ContactBetween(moving, still);
        ASSERT_NE(nullptr, contact);
        EXPECT_EQ(!c.through_at_once, contact->IsEnabled());

        float speed_after_kill = moving->GetLinearVelocity().x;
        for (int frame = 0; frame < 4; frame++) {
            manager.Update(kFrame);
            ASSERT_TRUE(manager.GetActors().Contains(dead)) << "still there";
            contact = ContactBetween(moving, still);
            ASSERT_NE(nullptr, contact);
            EXPECT_EQ(!c.through_later, contact->IsEnabled());
        }
        recorder.allow_destroy = true;
        // The boxes began 0.99 apart, centre to centre.
        float apart = still->GetPosition().x - moving->GetPosition().x;
        if (c.through_later) {
            EXPECT_FLOAT_EQ(speed_after_kill, moving->GetLinearVelocity().x) << "nothing stops it";
            EXPECT_LT(apart, 0.9f);
        } else {
            EXPECT_GT(apart, 0.95f);
        }
    }
}

TEST_F(ContactTest, ATouchWithASensorCountsButHasNoSpeedSoNoSoundParticlesOrDamage) {
    // Box2D gives a contact with a sensor no manifold points to measure a speed at. Both shapes
    // sound, throw sparks and take any damage at all; only the speed of 0 keeps them quiet.
    ActorShape *sharp =
        Shape("sharp", InfoNode("material", "steel") + InfoNode("damage_threshold", "0"));
    ActorShape *sensor = Shape("sensor",
                               InfoNode("material", "steel") + InfoNode("tags", "SENSOR") +
                                   InfoNode("damage_threshold", "0"),
                               CircleArray(15.0f));
    Fresh();
    Throw(sharp, sensor, 5.0f);
    manager.Update(kFrame);

    EXPECT_EQ(1, moving->GetContactCount());
    EXPECT_EQ(1, still->GetContactCount());
    EXPECT_EQ(1u, listener.contacts.size());
    EXPECT_TRUE(physics.audio.plays.empty());
    EXPECT_TRUE(physics.effects.spawns.empty());
    EXPECT_FLOAT_EQ(100.0f, moving->GetHealth());
    EXPECT_FLOAT_EQ(100.0f, still->GetHealth());
    EXPECT_NEAR(5.0f, moving->GetLinearVelocity().x, 1e-4) << "a sensor stops nothing";
}

TEST_F(ContactTest, BothActorsCountANewContactAndTheGameAndBothBehavioursHearOfIt) {
    Fresh();
    Throw(rock, block, 1.0f);
    manager.Update(kFrame);
    ASSERT_EQ(1u, listener.contacts.size());
    Actor *a = listener.contacts[0].first;
    Actor *b = listener.contacts[0].second;
    EXPECT_EQ((std::set<Actor *>{moving, still}), (std::set<Actor *>{a, b}));
    using Pairs = std::vector<std::pair<Actor *, Actor *>>;
    EXPECT_EQ((Pairs{{a, b}, {b, a}}), recorder.contacts) << "each behaviour with the other";
    EXPECT_EQ(1, moving->GetContactCount());
    EXPECT_EQ(1, still->GetContactCount());

    // The same contact going on begins nothing new.
    manager.Update(kFrame);
    EXPECT_EQ(1u, listener.contacts.size());
    EXPECT_EQ(1, moving->GetContactCount());
}

TEST_F(ContactTest, TheEditorsWorldTakesNoNoticeOfContacts) {
    manager.SetEditorMode(true);
    Fresh();
    Throw(rock, block, 4.0f);
    still->SetHealth(1.0f);
    manager.Update(kFrame);
    EXPECT_NE(nullptr, ContactBetween(moving, still)) << "the bodies did meet";
    EXPECT_EQ(0, moving->GetContactCount());
    EXPECT_TRUE(listener.contacts.empty());
    EXPECT_TRUE(recorder.contacts.empty());
    EXPECT_TRUE(physics.audio.plays.empty());
    EXPECT_TRUE(physics.effects.spawns.empty());
    EXPECT_FLOAT_EQ(1.0f, still->GetHealth());
}

} // namespace
