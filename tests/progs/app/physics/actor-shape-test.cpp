/*
 * Checks how a shape file becomes Box2D fixtures and when the shape's bitmaps are held. Most tests
 * write a small XML file through LoadShape, put an actor on a body with Place, and then look at
 * the fixtures or step the world to see how the body behaves. Geometry is given in pixels and
 * divided by 30 for the world, where gravity is positive and y therefore grows downwards. Warnings
 * and bitmap calls are read back from the recorder and the log in PhysicsTestEnv.
 */
#include "actor-test-access.h"
#include "physics/actor-shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "physics-test-env.h"
#include "physics/actor-behavior.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"

namespace {

// 30 pixels make one world unit, so a radius of 15 in a file becomes 0.5 in the fixture.
const float kPixelsToWorld = 1.0f / 30.0f;

// %g keeps six significant digits, so computed coordinates reach the file slightly rounded. That
// is why the decagon test compares within a tolerance.
std::string Points(const std::vector<std::pair<float, float>> &points) {
    std::string text;
    char line[96];
    for (const auto &p : points) {
        snprintf(line, sizeof(line), " <node x=\"%g\" y=\"%g\" />\n", (double)p.first,
                 (double)p.second);
        text += line;
    }
    return text;
}

std::string Polygon(const std::vector<std::pair<float, float>> &points) {
    return "<array id=\"polygon\">\n" + Points(points) + "</array>\n";
}

std::string Chain(const std::vector<std::pair<float, float>> &points) {
    return "<array id=\"chain\">\n" + Points(points) + "</array>\n";
}

// The radius is passed as text and goes into the file as it stands. Each circle also carries an
// offset of (5, 0), so every circle test shows as well that the offset has no effect.
std::string Circle(const std::string &radius) {
    return "<array id=\"circle\">\n <node id=\"radius\" value=\"" + radius +
           "\" />\n <node id=\"offset\" x=\"5\" y=\"0\" />\n</array>\n";
}

// Inserting at the front turns Box2D's list around, so index 0 is the fixture that was created
// first.
std::vector<b2Fixture *> FixturesOf(b2Body *body) {
    std::vector<b2Fixture *> fixtures;
    for (b2Fixture *f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        fixtures.insert(fixtures.begin(), f); // Box2D lists the newest first
    return fixtures;
}

class ShapeFixtureTest : public ::testing::Test {
  protected:
    // Wood leaves out friction and restitution, so the defaults 0.83 and 0.2 apply to it. The
    // material "odd" is negative in each value it sets, for the test that expects zeros.
    void SetUp() override {
        ASSERT_TRUE(physics.WriteDatabase("materials.xml",
                                          "<array id=\"wood\">\n"
                                          " <node id=\"density\" value=\"0.5\" />\n"
                                          " <node id=\"linear_damping\" value=\"0.3\" />\n"
                                          " <node id=\"angular_damping\" value=\"0.7\" />\n"
                                          "</array>\n"
                                          "<array id=\"odd\">\n"
                                          " <node id=\"friction\" value=\"-0.5\" />\n"
                                          " <node id=\"restitution\" value=\"-2\" />\n"
                                          " <node id=\"linear_damping\" value=\"-1\" />\n"
                                          " <node id=\"angular_damping\" value=\"-3\" />\n"
                                          "</array>\n"));
    }

    ActorShape *LoadShape(const std::string &file, const std::string &geometry,
                          const std::string &info_nodes = "",
                          const std::string &material = "wood") {
        // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Writing
        // the same file name again replaces the earlier content, and the new ActorShape then reads
        // the new text.
        EXPECT_TRUE(physics.WriteDatabase(
            file, "<array id=\"info\">\n <node id=\"type\" value=\"DYNAMIC\" />\n"
                  " <node id=\"material\" value=\"" +
                      material + "\" />\n" + info_nodes + "</array>\n" + geometry));
        // The vector owns the shape through a pointer, so the returned address stays valid when
        // later calls make the vector grow.
        shapes.emplace_back(new ActorShape());
        shapes.back()->Load(file.c_str());
        return shapes.back().get();
    }

    b2Body *MakeBody(b2BodyType type, float x, float y) {
        b2BodyDef def;
        def.type = type;
        def.position.Set(x, y);
        return world.CreateBody(&def);
    }

    // An actor of the shape on a new body, with its fixtures made at the world's scale.
    Actor *Place(ActorShape *shape, b2BodyType type, float x, float y,
                 float scale = kPixelsToWorld) {
        actors.emplace_back(new Actor());
        Actor *actor = actors.back().get();
        // Shape, flags and body must be in place before CreateFixtures, which attaches the
        // fixtures to the actor's body.
        ActorTestAccess(*actor).shape = shape;
        actor->ReplaceFlags(shape->GetSettings().flags);
        ActorTestAccess(*actor).body = MakeBody(type, x, y);
        shape->CreateFixtures(actor, scale);
        return actor;
    }

    // A static floor whose top is at y = 0.
    void AddFloor() {
        // The box has a half height of 1 around y = 1, so it reaches from y = 0 at the top to y =
        // 2 at the bottom.
        b2Body *floor = MakeBody(b2_staticBody, 0.0f, 1.0f);
        b2PolygonShape box;
        box.SetAsBox(50.0f, 1.0f);
        floor->CreateFixture(&box, 0.0f);
    }

    // Each step is 1/60 of a second, so Run(180) covers three seconds of world time.
    void Run(int steps) {
        for (int i = 0; i < steps; i++)
            world.Step(1.0f / 60.0f, 6, 3);
    }

    // Members are destroyed in reverse order: the actors first, then the shapes, then the world
    // with its bodies, and PhysicsTestEnv last. Moving a declaration changes what still exists
    // when an actor or shape is torn down.
    PhysicsTestEnv physics;
    ActorBehavior default_behavior{"DEFAULT"};
    b2World world{b2Vec2(0.0f, 10.0f)};
    std::vector<std::unique_ptr<ActorShape>> shapes;
    std::vector<std::unique_ptr<Actor>> actors;
};

TEST_F(ShapeFixtureTest, APolygonOfTenPointsKeepsThemAllButItsFixtureUsesEightWithOutwardNormals) {
    // Ten points at steps of 36 degrees on a circle of 30 pixels, which is one world unit. The
    // shape keeps all ten, but a Box2D polygon holds at most eight, so the fixture gets those from
    // 0 to 252 degrees.
    std::vector<std::pair<float, float>> decagon;
    for (int i = 0; i < 10; i++)
        decagon.push_back({30.0f * cosf(0.2f * b2_pi * i), 30.0f * sinf(0.2f * b2_pi * i)});
    ActorShape *shape = LoadShape("actors/wheel.xml", Polygon(decagon));
    ASSERT_EQ(10, shape->GetVertexCount());
    EXPECT_NEAR(30.0f, shape->GetSettings().bound_radius, 1e-4);

    Actor *actor = Place(shape, b2_dynamicBody, 0.0f, 0.0f);
    std::vector<b2Fixture *> fixtures = FixturesOf(actor->GetBody());
    ASSERT_EQ(1u, fixtures.size());
    const b2PolygonShape *polygon = static_cast<const b2PolygonShape *>(fixtures[0]->GetShape());
    ASSERT_EQ(8, polygon->m_count);
    b2Vec2 centre(0.0f, 0.0f);
    for (int i = 0; i < 8; i++) {
        EXPECT_NEAR(decagon[i].first / 30.0f, polygon->m_vertices[i].x, 1e-5);
        EXPECT_NEAR(decagon[i].second / 30.0f, polygon->m_vertices[i].y, 1e-5);
        // Adds up the mean of the eight points. It lies inside the convex polygon, so the
        // direction from it to a corner tells an outward normal from an inward one.
        centre += (1.0f / 8.0f) * polygon->m_vertices[i];
    }
    // Every edge, the closing one from the last used point back to the first included.
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        b2Vec2 edge = polygon->m_vertices[(i + 1) % 8] - polygon->m_vertices[i];
        b2Vec2 normal = polygon->m_normals[i];
        EXPECT_NEAR(1.0f, normal.Length(), 1e-5);
        EXPECT_NEAR(0.0f, b2Dot(normal, edge), 1e-5);
        EXPECT_GT(b2Dot(normal, polygon->m_vertices[i] - centre), 0.0f);
    }
    // With the last two points missing, the true centroid is not at the origin. The fixture still
    // has exactly (0, 0) there, hence the comparison without a tolerance.
    EXPECT_EQ(0.0f, polygon->m_centroid.x);
    EXPECT_EQ(0.0f, polygon->m_centroid.y);
}

TEST_F(ShapeFixtureTest, GeometryBox2DCannotTakeIsMendedOrRefusedWithAWarning) {
    struct Case {
        const char *label;
        std::string geometry;
        float scale;
        int fixtures;
        int polygon_points;  // -1 for no polygon
        const char *warning; // text after the file name, or null
    };
    // The first three cases must give the convex hull with counter-clockwise points; the notch at
    // (15, 5) lies inside it, so four of five points remain. Nearby points merge: 0.01 pixels is
    // about 0.0003 units. The sliver has three separate points but an area of only about 8e-8. In
    // the chain, 0.1 and 30.05 merge with their neighbours, leaving 0, 30 and 60 and so two edges.
    const Case cases[] = {
        {"clockwise square", Polygon({{-10, -10}, {-10, 10}, {10, 10}, {10, -10}}), kPixelsToWorld,
         1, 4, nullptr},
        {"notched outline", Polygon({{0, 0}, {30, 0}, {30, 30}, {15, 5}, {0, 30}}), kPixelsToWorld,
         1, 4, nullptr},
        {"crossed outline", Polygon({{0, 0}, {30, 30}, {30, 0}, {0, 30}}), kPixelsToWorld, 1, 4,
         nullptr},
        {"doubled point", Polygon({{0, 0}, {0.01f, 0}, {30, 0}, {0, 30}}), kPixelsToWorld, 1, 3,
         nullptr},
        {"two distinct points", Polygon({{0, 0}, {30, 0}, {30.01f, 0}}), kPixelsToWorld, 0, -1,
         "too few distinct points"},
        {"points on one line", Polygon({{0, 0}, {10, 0}, {20, 0}, {30, 0}}), kPixelsToWorld, 0, -1,
         "too few distinct points"},
        {"sliver", Polygon({{0, 0}, {3, 0}, {1.5f, 0.00005f}}), kPixelsToWorld, 0, -1,
         "too small an area"},
        {"far too large", Polygon({{0, 0}, {30, 0}, {0, 30}}), 1e5f, 0, -1, "points out of range"},
        {"chain with close points", Chain({{0, 0}, {0.1f, 0}, {30, 0}, {30.05f, 0}, {60, 0}}),
         kPixelsToWorld, 2, -1, nullptr},
        {"chain of one place", Chain({{0, 0}, {0.1f, 0}, {0.05f, 0.1f}}), kPixelsToWorld, 0, -1,
         "too few distinct points"},
        {"circle of radius 0", Circle("0"), kPixelsToWorld, 0, -1,
         "its radius is not a positive size"},
        {"circle of negative radius", Circle("-3"), kPixelsToWorld, 0, -1,
         "its radius is not a positive size"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Drops the popups of the case before, so the count of one below belongs to this case
        // alone.
        physics.recorder.Clear();
        ActorShape *shape = LoadShape("actors/mend.xml", c.geometry);
        Actor *actor = Place(shape, b2_dynamicBody, 0.0f, 0.0f, c.scale);
        std::vector<b2Fixture *> fixtures = FixturesOf(actor->GetBody());
        ASSERT_EQ((size_t)c.fixtures, fixtures.size());
        if (c.polygon_points > 0) {
            const b2PolygonShape *polygon =
                static_cast<const b2PolygonShape *>(fixtures[0]->GetShape());
            ASSERT_EQ(c.polygon_points, polygon->m_count);
            // A positive signed area means counter-clockwise order, which Box2D needs for its
            // normals to point outwards.
            EXPECT_GT(b2compat::PolygonArea(polygon->m_vertices, polygon->m_count), 0.0f);
            for (int i = 0; i < polygon->m_count; i++) {
                b2Vec2 next = polygon->m_vertices[(i + 1) % polygon->m_count];
                for (int j = 0; j < polygon->m_count; j++) {
                    // Measures each point from the end of edge i along that edge's outward normal.
                    // A value above the tolerance would put the point outside the edge, so the
                    // polygon would not be convex.
                    b2Vec2 to_point = polygon->m_vertices[j] - next;
                    EXPECT_LE(b2Dot(polygon->m_normals[i], to_point), 1e-5f)
                        << "every point lies inside edge " << i;
                }
            }
        }
        for (b2Fixture *f : fixtures) {
            if (f->GetType() == b2Shape::e_edge) {
                // Chains turn into separate edge fixtures. A one-sided edge would let bodies pass
                // from one direction, so each must collide from both sides.
                EXPECT_FALSE(static_cast<const b2EdgeShape *>(f->GetShape())->m_oneSided);
            }
        }
        std::vector<std::string> popups = physics.PopupTexts();
        if (c.warning == nullptr) {
            EXPECT_TRUE(popups.empty());
        } else {
            ASSERT_EQ(1u, popups.size());
            EXPECT_NE(std::string::npos, popups[0].find("'actors/mend.xml'")) << popups[0];
            EXPECT_NE(std::string::npos, popups[0].find(c.warning)) << popups[0];
            EXPECT_EQ(1, physics.PopupsContaining(c.warning)) << "a warning";
        }
    }
}

// The radius of 300 pixels is 10 units, so the area is about 314 and the mass about 3e40, beyond
// the float maximum of roughly 3.4e38. The same shape is accepted on a static body. The density
// node in the info array wins over wood's 0.5.
TEST_F(ShapeFixtureTest, AMassBeyondFloatsRangeGetsNoFixture) {
    ActorShape *shape =
        LoadShape("actors/heavy.xml", Circle("300"), " <node id=\"density\" value=\"1e38\" />\n");
    Actor *heavy = Place(shape, b2_dynamicBody, 0.0f, 0.0f);
    EXPECT_EQ(nullptr, heavy->GetBody()->GetFixtureList());
    EXPECT_EQ(1, physics.PopupsContaining("its mass is out of range"));

    Actor *wall = Place(shape, b2_staticBody, 5.0f, 0.0f);
    EXPECT_NE(nullptr, wall->GetBody()->GetFixtureList())
        << "a static body has no mass to overflow";
}

TEST_F(ShapeFixtureTest, FixturesAndBodyTakeTheShapesValuesAndNegativesBecomeZero) {
    struct Case {
        const char *material;
        float density, friction, restitution, linear_damping, angular_damping;
    };
    const Case cases[] = {
        {"wood", 0.5f, 0.83f, 0.2f, 0.3f, 0.7f},
        {"odd", 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.material);
        const bool odd = std::string(c.material) == "odd";
        // The material "odd" sets no density, which alone would mean the default of 0.3. The
        // negative density therefore comes from the shape's own info node, while the other four
        // values come from the material.
        ActorShape *shape =
            LoadShape("actors/values.xml", Circle("15"),
                      odd ? " <node id=\"density\" value=\"-1\" />\n" : "", c.material);
        Actor *actor = Place(shape, b2_dynamicBody, 0.0f, 0.0f);
        b2Fixture *fixture = actor->GetBody()->GetFixtureList();
        ASSERT_NE(nullptr, fixture);
        EXPECT_FLOAT_EQ(c.density, fixture->GetDensity());
        EXPECT_FLOAT_EQ(c.friction, fixture->GetFriction());
        EXPECT_FLOAT_EQ(c.restitution, fixture->GetRestitution());
        EXPECT_FLOAT_EQ(c.linear_damping, actor->GetBody()->GetLinearDamping());
        EXPECT_FLOAT_EQ(c.angular_damping, actor->GetBody()->GetAngularDamping());
        // The fixture carries no user data, so code that handles contacts cannot reach the actor
        // through it.
        EXPECT_EQ(0u, fixture->GetUserData().pointer);
        const b2CircleShape *circle = static_cast<const b2CircleShape *>(fixture->GetShape());
        EXPECT_NEAR(0.5f, circle->m_radius, 1e-6f);
        EXPECT_EQ(0.0f, circle->m_p.x) << "the file's offset of (5, 0) is not applied";
        EXPECT_EQ(0.0f, circle->m_p.y);
    }
}

// The circle's radius and half the square's side are both 0.5 units, so either one rests with its
// body at y = -0.5 on the floor at 0. The SENSOR tag makes only the circle a sensor; the tagged
// polygon stays solid and lands.
TEST_F(ShapeFixtureTest, OnlyCirclesBecomeSensorsAndAnOffsetCircleRestsAsIfCentred) {
    AddFloor();
    const std::string square = Polygon({{-15, -15}, {15, -15}, {15, 15}, {-15, 15}});
    struct Case {
        const char *label;
        std::string geometry;
        const char *tags;
        bool sensor;
        bool rests;
        float resting_y; // the body's y when it rests on the floor (top at 0)
    };
    const Case cases[] = {
        {"circle", Circle("15"), "", false, true, -0.5f},
        {"sensor circle", Circle("15"), "SENSOR", true, false, 0.0f},
        {"sensor polygon", square, "SENSOR", false, true, -0.5f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        ActorShape *shape =
            LoadShape("actors/drop.xml", c.geometry,
                      std::string(" <node id=\"tags\" value=\"") + c.tags + "\" />\n");
        Actor *actor = Place(shape, b2_dynamicBody, 0.0f, -3.0f);
        EXPECT_EQ(c.sensor, actor->GetBody()->GetFixtureList()->IsSensor());
        Run(180);
        b2Vec2 p = actor->GetBody()->GetPosition();
        if (c.rests) {
            EXPECT_NEAR(c.resting_y, p.y, 0.05f);
            EXPECT_NEAR(0.0f, p.x, 0.01f);
        } else {
            // The floor ends at y = 2, so a body beyond 5 has passed right through it.
            EXPECT_GT(p.y, 5.0f) << "fell through the floor";
        }
        // The next case drops from the same point and must not land on this body.
        world.DestroyBody(actor->GetBody());
    }
}

// Makes fixtures for a waiting actor from inside the world's step, as a careless contact handler
// would.
class FixturesInsideStep : public b2ContactListener {
  public:
    void BeginContact(b2Contact *) override {
        // The world is locked while it reports contacts, and Box2D does not allow fixtures to be
        // created then, so CreateFixtures has to notice this and refuse. The calls are counted so
        // the test can match them against the logged refusals.
        if (shape != nullptr && actor != nullptr)
            shape->CreateFixtures(actor, kPixelsToWorld);
        calls++;
    }
    ActorShape *shape = nullptr;
    Actor *actor = nullptr;
    int calls = 0;
};

TEST_F(ShapeFixtureTest, FixturesAskedForWhileTheWorldStepsAreRefused) {
    AddFloor();
    ActorShape *shape = LoadShape("actors/ball.xml", Circle("15"));
    // The ball's lower edge starts at y = -0.1, so it falls 0.1 units and touches the floor well
    // within the 30 steps.
    Place(shape, b2_dynamicBody, 0.0f, -0.6f);
    // Built by hand, because Place would create the fixtures at once, outside a step. The body has
    // no fixture and so causes no contact itself.
    Actor waiting;
    ActorTestAccess(waiting).shape = shape;
    ActorTestAccess(waiting).body = MakeBody(b2_dynamicBody, 10.0f, -5.0f);
    FixturesInsideStep listener;
    listener.shape = shape;
    listener.actor = &waiting;
    world.SetContactListener(&listener);
    Run(30);
    // The listener is a local object and the world outlives it, so it is detached before it goes
    // out of scope.
    world.SetContactListener(nullptr);
    ASSERT_GT(listener.calls, 0);
    EXPECT_EQ(nullptr, waiting.GetBody()->GetFixtureList());
    // One log line for each contact: a refusal is reported every time and not just the first.
    EXPECT_EQ(listener.calls,
              physics.env.log->CountContaining(RecordingLog::LOG, "while the world steps"));
}

// "LoadBitmap <name> <mode>" and "ReleaseBitmap <name>" for every bitmap row the shape used.
std::vector<std::string> BitmapRows(const KvRecorder &recorder) {
    std::vector<std::string> rows;
    // Keeps the calls in the order they were recorded and skips rows of other kinds. The first
    // number of a LoadBitmap row is its mode.
    for (const KvRecorder::Call &call : recorder.Calls()) {
        if (call.row == "LoadBitmap")
            rows.push_back("LoadBitmap " + call.text + " " + std::to_string((int)call.numbers[0]));
        else if (call.row == "ReleaseBitmap")
            rows.push_back("ReleaseBitmap " + call.text);
    }
    return rows;
}

TEST_F(ShapeFixtureTest, BitmapsLoadWithTheFirstHolderAndGoWithTheLast) {
    ASSERT_TRUE(physics.env.WriteImage("actors/gfx/tank.png", 8, 4, Rgba{9, 9, 9, 255}));
    ASSERT_TRUE(physics.env.WriteImage("actors/gfx/tank-top.png", 4, 4, Rgba{9, 9, 9, 255}));
    // The foreground bitmap comes first in the file, yet the expected calls start with the main
    // one, so the loading order does not follow the file.
    ActorShape *shape = LoadShape("actors/enemy-tank.xml", Circle("10"),
                                  " <node id=\"bitmap_fore\" value=\"actors/gfx/tank-top.png\" />\n"
                                  " <node id=\"bitmap\" value=\"actors/gfx/tank.png\" />\n");
    ASSERT_NE(nullptr, shape->GetBitmap());
    ASSERT_NE(nullptr, shape->GetForeBitmap());
    EXPECT_EQ(nullptr, shape->GetBitmap2());
    KvBitmap *main = shape->GetBitmap();
    EXPECT_NE(KV_BITMAP_LOADED, main->load_state) << "loading the file only records the bitmap";
    // Taken as the baseline after loading, so the checks below do not depend on how many
    // references loading itself adds.
    const int16_t recorded = main->ref_count;

    EXPECT_EQ(shape, shape->AcquireBitmaps());
    // The second holder only raises the shape's own count to 2. The engine's count stays at
    // recorded + 1, and no further LoadBitmap call appears in the list at the end.
    shape->AcquireBitmaps();
    EXPECT_EQ(2, shape->GetBitmapRefCount());
    EXPECT_EQ(main, shape->GetBitmap());
    EXPECT_EQ(KV_BITMAP_LOADED, main->load_state);
    EXPECT_EQ(8, main->width);
    EXPECT_EQ(recorded + 1, main->ref_count) << "one engine reference for all holders";

    // One holder is left after this, so the engine reference has to stay; the release after it
    // brings the count back to the baseline.
    shape->ReleaseBitmaps();
    EXPECT_EQ(recorded + 1, main->ref_count);
    shape->ReleaseBitmaps();
    EXPECT_EQ(recorded, main->ref_count);

    // A release nobody acquired leaves the references the shape holds since loading alone.
    shape->ReleaseBitmaps();
    EXPECT_EQ(0, shape->GetBitmapRefCount());
    EXPECT_EQ(recorded, main->ref_count);
    EXPECT_EQ(1, physics.env.log->CountContaining(RecordingLog::LOG, "holds no bitmaps"));

    // Mode 0 belongs to reading the file and mode 4 to the first acquire. Each bitmap is released
    // just once, although ReleaseBitmaps was called three times.
    EXPECT_EQ((std::vector<std::string>{
                  "LoadBitmap actors/gfx/tank.png 0", "LoadBitmap actors/gfx/tank-top.png 0",
                  "LoadBitmap actors/gfx/tank.png 4", "LoadBitmap actors/gfx/tank-top.png 4",
                  "ReleaseBitmap actors/gfx/tank.png", "ReleaseBitmap actors/gfx/tank-top.png"}),
              BitmapRows(physics.recorder));
}

} // namespace
