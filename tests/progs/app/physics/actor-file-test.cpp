/*
 * Checks that an actor shape read from an XML file gets the right settings and geometry, that bad
 * input is reported, and that saving writes back what was loaded. Each test writes a small file
 * into a temporary resource tree, loads it into an ActorShape and compares the settings, the
 * vertices and the recorded popups. The materials file is written first, because loading fills
 * values the actor file lacks from the material it names. Save puts its output under the data
 * folder, so the round-trip tests load it back with a "data/" prefix; without it they would read
 * their own input again.
 */
#include "physics/actor-file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "actor-shape-test-access.h"
#include "atomic-file.h"
#include "bitmap.h"
#include "physics-test-env.h"
#include "physics/actor-behavior.h"
#include "physics/actor-material.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"

namespace {

// Wood leaves out restitution and damage, and steel gives nothing but a density, so the tests can
// tell a value taken from a material from a built-in one such as restitution 0.2 or damage 100.
const char *const kMaterials = "<array id=\"wood\">\n"
                               " <node id=\"density\" value=\"0.5\" />\n"
                               " <node id=\"friction\" value=\"0.6\" />\n"
                               " <node id=\"hit_points\" value=\"80\" />\n"
                               " <node id=\"linear_damping\" value=\"0.3\" />\n"
                               " <node id=\"angular_damping\" value=\"0.7\" />\n"
                               " <node id=\"damage_threshold\" value=\"0.4\" />\n"
                               " <node id=\"fx_hit\" value=\"splinters\" />\n"
                               " <node id=\"fx_destroyed\" value=\"planks\" />\n"
                               " <node id=\"fx_damaged\" value=\"creak\" />\n"
                               "</array>\n"
                               "<array id=\"steel\">\n"
                               " <node id=\"density\" value=\"3\" />\n"
                               "</array>\n";

std::string Info(const std::string &nodes) {
    return "<array id=\"info\">\n" + nodes + "</array>\n";
}

// The value goes in unescaped, so a quote or an ampersand would break the XML. The test that needs
// such characters sets them on the loaded shape instead.
std::string Node(const std::string &id, const std::string &value) {
    return " <node id=\"" + id + "\" value=\"" + value + "\" />\n";
}

class ActorFileTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // materials.
    void SetUp() override { ASSERT_TRUE(physics.WriteDatabase("materials.xml", kMaterials)); }

    // Writes res://<file> with the given arrays and loads it into shape.
    bool Load(const std::string &file, const std::string &arrays) {
        // EXPECT is used because gtest's ASSERT macros return without a value and so do not
        // compile in a function that returns bool. A failed write still marks the test as failed.
        EXPECT_TRUE(physics.WriteDatabase(file, arrays));
        return shape.Load(file.c_str());
    }

    // Reads from the data folder, where Save writes, and not from the place where Load puts its
    // input.
    std::string SavedText(const std::string &file) const {
        return TempTree::Read(physics.env.tree.ResPath("data/" + file));
    }

    // Save does not create folders, so a test that saves must make the target folder first. Parent
    // folders are created too, and a folder that already exists is no error.
    void MakeDataFolder(const std::string &folder) const {
        std::filesystem::create_directories(physics.env.tree.ResPath("data/" + folder));
    }

    // Declared first so that it is built before the behaviors and the shape, and destroyed after
    // them.
    PhysicsTestEnv physics;
    // Shapes whose file gives no behavior, or an unknown one, are expected to point at this very
    // object; the tests compare addresses, not names.
    ActorBehavior default_behavior{"DEFAULT"};
    ActorBehavior human{"HUMAN"};
    ActorShape shape;
};

// Each value has up to three sources, tried in order: the actor file, its material, then the
// built-in value. Friction is 0.25 from the file although wood says 0.6, density is wood's 0.5,
// and damage is 100 because neither gives one.
TEST_F(ActorFileTest, InfoValuesComeFromTheMaterialUnlessTheFileGivesThem) {
    ASSERT_TRUE(Load("actors/wood-plank.xml",
                     Info(Node("type", "KINEMATIC") + Node("material", "wood") +
                          Node("friction", "0.25") + Node("hit_points", "250") +
                          Node("restitution", "inf") + Node("behavior_const_float", "1.5") +
                          Node("fx_hit", "sparks") + Node("tags", "AMMO,BULLET") +
                          Node("layer", "BACKGROUND") + Node("behavior", "HUMAN")) +
                         "<array id=\"circle\"><node id=\"radius\" value=\"12\" /></array>\n"));
    const ActorMaterial *wood = ActorMaterial::GetByName("wood");
    EXPECT_EQ(wood, shape.GetMaterial());
    EXPECT_STREQ("actors/wood-plank.xml", shape.GetName());
    // The file has no category, so this one comes from the file name.
    EXPECT_STREQ("BLOCKS", shape.GetSettings().category.CStr());
    EXPECT_EQ(BODY_KINEMATIC, shape.GetSettings().body_type);
    EXPECT_EQ(LAYER_BACKGROUND, shape.GetSettings().layer);
    EXPECT_EQ(&human, shape.GetBehavior());
    EXPECT_STREQ("AMMO,BULLET", shape.GetSettings().tags.CStr());
    // The two tags become two bits, 0x800000 and 0x4, in one flags word.
    EXPECT_EQ(0x800004u, shape.GetSettings().flags);
    EXPECT_FLOAT_EQ(0.5f, shape.GetSettings().density);
    EXPECT_FLOAT_EQ(0.25f, shape.GetSettings().friction);
    // Wood has no restitution either, so the rejected "inf" falls through to the built-in 0.2.
    EXPECT_FLOAT_EQ(0.2f, shape.GetSettings().restitution)
        << "a non-finite value counts as missing";
    EXPECT_FLOAT_EQ(250.0f, shape.GetSettings().hit_points);
    EXPECT_FLOAT_EQ(100.0f, shape.GetSettings().damage);
    EXPECT_FLOAT_EQ(0.4f, shape.GetSettings().damage_threshold);
    EXPECT_FLOAT_EQ(0.3f, shape.GetSettings().linear_damping);
    EXPECT_FLOAT_EQ(0.7f, shape.GetSettings().angular_damping);
    EXPECT_FLOAT_EQ(1.5f, shape.GetSettings().behavior_const_float);
    EXPECT_EQ("sparks", physics.effects.NameOf(shape.GetHitFX()));
    // The file replaces the hit effect alone; the other two are still wood's.
    EXPECT_EQ("planks", physics.effects.NameOf(shape.GetDestroyedFX()));
    EXPECT_EQ("creak", physics.effects.NameOf(shape.GetDamagedFX()));
    EXPECT_EQ(SHAPE_CIRCLE, shape.GetSettings().kind);
    EXPECT_FLOAT_EQ(12.0f, shape.GetSettings().radius);
    // For a circle without an offset the bound radius is the radius itself.
    EXPECT_FLOAT_EQ(12.0f, shape.GetSettings().bound_radius);
    EXPECT_EQ(0, physics.recorder.Count("Popup"));
}

// Without a category node the category follows from the file name. Matching is case-sensitive, so
// "Wood-Plank" ends up in MISC like the unmatched "rock".
TEST_F(ActorFileTest, ACategoryTheFileLacksFollowsItsName) {
    struct Case {
        const char *file;
        const char *category;
    };
    // The name "enemy-ammo-bomb" fits both the enemy and the ammo pattern and must give AMMOS, so
    // the more specific match has to win over plain "enemy".
    const Case cases[] = {
        {"actors/enemy-tank.xml", "ENEMIES"},    {"actors/wood-plank.xml", "BLOCKS"},
        {"actors/brick-wall.xml", "BLOCKS"},     {"actors/rock.xml", "MISC"},
        {"actors/enemy-ammo-bomb.xml", "AMMOS"}, {"actors/terrain-hill.xml", "TERRAIN"},
        {"actors/deco-cloud.xml", "DECOS"},      {"actors/Wood-Plank.xml", "MISC"},
    };
    for (const Case &c : cases) {
        // A fresh shape for each case keeps a category from an earlier file from hiding a failure.
        ActorShape loaded;
        ASSERT_TRUE(
            physics.WriteDatabase(c.file, Info(Node("type", "STATIC") + Node("material", "wood")) +
                                              "<array id=\"circle\"></array>\n"));
        loaded.Load(c.file);
        EXPECT_STREQ(c.category, loaded.GetSettings().category.CStr()) << c.file;
    }
    // A category in the file beats the name: "enemy-tank" alone gave ENEMIES in the loop above.
    Load("actors/enemy-tank.xml", Info(Node("category", "TERRAIN") + Node("material", "wood")));
    EXPECT_STREQ("TERRAIN", shape.GetSettings().category.CStr());
}

// A bad word does not make the load fail: the shape still loads with a fallback value. Body type
// and layer words that are not known raise a popup, while a missing layer and an unknown behavior
// fall back silently.
TEST_F(ActorFileTest, MissingOrUnknownInfoWordsAreReportedAndFallBack) {
    struct Case {
        const char *nodes;
        // The one popup expected for the case, or null when there must be none.
        const char *popup;
        int32_t body_type;
        int32_t layer;
        bool default_behavior;
    };
    // An absent type is reported as an empty word, and the lower-case "dynamic" is unknown because
    // the words are case-sensitive; both give a static body.
    const Case cases[] = {
        {"", "ActorShape::GetBodyTypeFromString: Unknown body type ''", BODY_STATIC, LAYER_NONE,
         true},
        {"<node id=\"type\" value=\"dynamic\" />",
         "ActorShape::GetBodyTypeFromString: Unknown body type 'dynamic'", BODY_STATIC, LAYER_NONE,
         true},
        {"<node id=\"type\" value=\"DYNAMIC\" /><node id=\"layer\" value=\"MIDDLE\" />",
         "Unknown layer 'MIDDLE' for 'actors/odd.xml'", BODY_DYNAMIC, LAYER_NONE, true},
        {"<node id=\"type\" value=\"DYNAMIC\" /><node id=\"layer\" value=\"FOREGROUND\" />"
         "<node id=\"behavior\" value=\"NINJA\" />",
         nullptr, BODY_DYNAMIC, LAYER_FOREGROUND, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nodes);
        // The recorder is shared by all cases, so popups of the previous one must go before this
        // load is judged.
        physics.recorder.Clear();
        ActorShape loaded;
        ASSERT_TRUE(physics.WriteDatabase("actors/odd.xml",
                                          Info(std::string(c.nodes) + Node("material", "wood")) +
                                              "<array id=\"circle\"></array>\n"));
        EXPECT_TRUE(loaded.Load("actors/odd.xml"));
        if (c.popup != nullptr) {
            // Comparing the whole list also proves that no second popup was raised.
            EXPECT_EQ(std::vector<std::string>{c.popup}, physics.PopupTexts());
            EXPECT_EQ(1, physics.Popups(c.popup)) << "a warning";
        } else {
            EXPECT_TRUE(physics.PopupTexts().empty());
        }
        EXPECT_EQ(c.body_type, loaded.GetSettings().body_type);
        EXPECT_EQ(c.layer, loaded.GetSettings().layer);
        EXPECT_EQ(&default_behavior, loaded.GetBehavior());
    }
}

// When the file names no material, the first material looked up stands in for it.
TEST_F(ActorFileTest, AShapeWithoutMaterialTakesTheFirstMaterialsDefaultsButNotItsDampings) {
    // "First" means first looked up, not first in the file: wood comes first in the materials
    // text, yet steel is expected. Swapping these two lookups would make wood the default and the
    // density 0.5 instead of 3.
    ActorMaterial *steel = ActorMaterial::GetByName("steel");
    ActorMaterial::GetByName("wood");
    ASSERT_TRUE(Load("actors/rock.xml", Info(Node("type", "DYNAMIC") + Node("damage", "7")) +
                                            "<array id=\"circle\"></array>\n"));
    EXPECT_EQ(1, physics.Popups("Actor 'actors/rock.xml' doesn't have material."));
    EXPECT_EQ(steel, shape.GetMaterial());
    EXPECT_FLOAT_EQ(3.0f, shape.GetSettings().density);
    EXPECT_FLOAT_EQ(7.0f, shape.GetSettings().damage);
    // Steel gives no hit points, so the built-in 100 remains.
    EXPECT_FLOAT_EQ(100.0f, shape.GetSettings().hit_points);
    EXPECT_FLOAT_EQ(0.0f, shape.GetSettings().linear_damping)
        << "dampings come only from a named material";
    EXPECT_EQ(nullptr, shape.GetHitFX());
}

// An unknown material differs from no material at all: values the file lacks become 0 instead of
// the built-in ones, such as 100 hit points. Values in the file still count, as damage 5 shows.
TEST_F(ActorFileTest, AMaterialTheMaterialsFileLacksGivesTheShapeNoHealth) {
    ASSERT_TRUE(
        Load("actors/glass-pane.xml",
             Info(Node("type", "DYNAMIC") + Node("material", "glass") + Node("damage", "5")) +
                 "<array id=\"circle\"></array>\n"));
    // Counted before the test itself looks up "glass", so that only lookups made by the load are
    // in the count.
    EXPECT_EQ(1, physics.Popups("Unknown ActorMaterial 'glass'"));
    EXPECT_EQ(ActorMaterial::GetByName("glass"), shape.GetMaterial());
    EXPECT_EQ(0.0f, shape.GetSettings().hit_points);
    EXPECT_EQ(0.0f, shape.GetSettings().density);
    EXPECT_EQ(0.0f, shape.GetSettings().damage_threshold);
    EXPECT_FLOAT_EQ(5.0f, shape.GetSettings().damage);
}

// Nothing in this test looks up a material, so there is no first material to fall back on,
// although the materials file exists. What the file lacks then keeps the shape's built-in values.
TEST_F(ActorFileTest, WithoutAnyMaterialOrInfoTheShapeKeepsItsOwnValues) {
    ASSERT_TRUE(Load("actors/bare.xml", Info(Node("type", "DYNAMIC") + Node("friction", "0.1")) +
                                            "<array id=\"circle\"></array>\n"));
    EXPECT_EQ(nullptr, shape.GetMaterial());
    EXPECT_FLOAT_EQ(0.3f, shape.GetSettings().density);
    EXPECT_FLOAT_EQ(0.1f, shape.GetSettings().friction);
    EXPECT_FLOAT_EQ(100.0f, shape.GetSettings().hit_points);
    EXPECT_FLOAT_EQ(100.0f, shape.GetSettings().damage);

    ActorShape no_info;
    ASSERT_TRUE(physics.WriteDatabase("actors/no-info.xml", "<array id=\"circle\"></array>\n"));
    EXPECT_TRUE(no_info.Load("actors/no-info.xml"));
    // With no info array the body type stays dynamic, whereas an info array that lacks a type
    // gives a static body and a warning.
    EXPECT_EQ(BODY_DYNAMIC, no_info.GetSettings().body_type);
    EXPECT_FLOAT_EQ(100.0f, no_info.GetSettings().hit_points);
    EXPECT_FLOAT_EQ(100.0f, no_info.GetSettings().damage);
    EXPECT_EQ(&default_behavior, no_info.GetBehavior());
    // A circle array without a radius node leaves the radius at 1.
    EXPECT_FLOAT_EQ(1.0f, no_info.GetSettings().radius);
}

// Even a failed load gives the shape its name and the default behavior, but no geometry and no
// material.
TEST_F(ActorFileTest, AMissingFileLoadsNothing) {
    EXPECT_FALSE(shape.Load("actors/nowhere.xml"));
    EXPECT_EQ(SHAPE_NONE, shape.GetSettings().kind);
    EXPECT_EQ(nullptr, shape.GetMaterial());
    EXPECT_EQ(&default_behavior, shape.GetBehavior());
    EXPECT_STREQ("actors/nowhere.xml", shape.GetName());
}

// The reader goes through the kinds in its own order, whatever their order in the file. The circle
// stands last here, yet the polygon wins.
TEST_F(ActorFileTest, GeometryArraysSetTheKindAndTheLastOneReadWins) {
    const std::string info = Info(Node("type", "DYNAMIC") + Node("material", "wood"));
    const std::string circle = "<array id=\"circle\">\n" + Node("radius", "9") +
                               " <node id=\"offset\" x=\"5\" y=\"-2\" />\n</array>\n";
    const std::string triangle = "<array id=\"polygon\">\n <node x=\"0\" y=\"-4\" />\n"
                                 " <node x=\"3\" y=\"0\" />\n <node x=\"-3\" y=\"0\" />\n"
                                 "</array>\n";

    ASSERT_TRUE(Load("actors/both.xml", info + triangle + circle));
    EXPECT_EQ(SHAPE_POLYGON, shape.GetSettings().kind) << "polygon is read after circle";
    // The circle's values stay in the settings even though the kind is now polygon.
    EXPECT_FLOAT_EQ(9.0f, shape.GetSettings().radius);
    EXPECT_FLOAT_EQ(5.0f, shape.GetSettings().circle_offset.x);
    EXPECT_FLOAT_EQ(-2.0f, shape.GetSettings().circle_offset.y);
    EXPECT_EQ(3, shape.GetVertexCount());
    // The bound radius is the distance from the origin to the farthest corner: 4 for (0, -4)
    // against 3 for the other two. It replaces the 9 the circle gave.
    EXPECT_FLOAT_EQ(4.0f, shape.GetSettings().bound_radius);

    ActorShape rectangle;
    ASSERT_TRUE(physics.WriteDatabase("actors/box.xml", info + "<array id=\"rectangle\">" +
                                                            Node("width", "40") +
                                                            Node("height", "10") + "</array>\n"));
    ASSERT_TRUE(rectangle.Load("actors/box.xml"));
    ASSERT_EQ(SHAPE_POLYGON, rectangle.GetSettings().kind);
    ASSERT_EQ(4, rectangle.GetVertexCount());
    // The corners lie at half the size around the origin, 20 by 5 for a 40 by 10 rectangle,
    // starting at (-20, -5). The order matters, since saving compares corners with these
    // positions.
    const float expected[4][2] = {{-20, -5}, {20, -5}, {20, 5}, {-20, 5}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(expected[i][0], rectangle.GetVertex(i).x);
        EXPECT_FLOAT_EQ(expected[i][1], rectangle.GetVertex(i).y);
    }
    EXPECT_FLOAT_EQ(0.0f, rectangle.GetSettings().bound_radius);

    ActorShape chain;
    // The first node has no y and the second a non-finite one; both nodes still count as vertices,
    // and the "nan" is read as 0.
    ASSERT_TRUE(physics.WriteDatabase("actors/terrain-line.xml",
                                      info + "<array id=\"chain\">\n <node x=\"1\" />\n"
                                             " <node x=\"2\" y=\"nan\" />\n</array>\n"));
    ASSERT_TRUE(chain.Load("actors/terrain-line.xml"));
    EXPECT_EQ(SHAPE_CHAIN, chain.GetSettings().kind);
    ASSERT_EQ(2, chain.GetVertexCount());
    EXPECT_FLOAT_EQ(0.0f, chain.GetVertex(1).y);
}

// Adds what saving needs to the loading fixture: an image for a shape to name as its bitmap, and
// an existing target folder.
class ActorFileSaveTest : public ActorFileTest {
  protected:
    void SetUp() override {
        // This override replaces the base version, so the materials are written only if it is
        // called here.
        ActorFileTest::SetUp();
        ASSERT_TRUE(physics.env.WriteImage("actors/gfx/plank.png", 8, 4, Rgba{1, 2, 3, 255}));
        MakeDataFolder("actors");
    }
};

// Pins the exact output, including the order of nodes, which is the writer's own: the input begins
// with the type, the output with the category, which was worked out from the name.
TEST_F(ActorFileSaveTest, ASavedShapeIsWrittenByteForByte) {
    // Builds ten corners; i = 3 gives x 9.5 and y -3. The first y is "-0", whose sign must survive
    // the trip through a float.
    std::string points;
    for (int i = 0; i < 10; i++)
        points +=
            " <node x=\"" + std::to_string(i * 3) + ".5\" y=\"-" + std::to_string(i) + "\" />\n";
    ASSERT_TRUE(
        Load("actors/wood-plank.xml",
             Info(Node("type", "DYNAMIC") + Node("material", "wood") + Node("density", "0.5") +
                  Node("friction", "0.25") + Node("hit_points", "250") +
                  Node("tags", "REQUIRED_TARGET,DRAW_SQUISHY") + Node("layer", "FOREGROUND") +
                  Node("behavior", "HUMAN") + Node("bitmap", "actors/gfx/plank.png")) +
                 "<array id=\"polygon\">\n" + points + "</array>\n"));
    ASSERT_EQ(10, shape.GetVertexCount());
    ASSERT_TRUE(shape.Save("actors/wood-plank.xml"));
    // A value equal to the material's is left out: density 0.5 is the same as wood's and has no
    // node, while friction 0.25 and hit points 250 differ from 0.6 and 80 and are written.
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n\n<root>\n\n"
              " <array id=\"info\">\n"
              "  <node id=\"category\" value=\"BLOCKS\" />\n"
              "  <node id=\"bitmap\" value=\"actors/gfx/plank.png\" />\n"
              "  <node id=\"type\" value=\"DYNAMIC\" />\n"
              "  <node id=\"tags\" value=\"REQUIRED_TARGET,DRAW_SQUISHY\" />\n"
              "  <node id=\"behavior\" value=\"HUMAN\" />\n"
              "  <node id=\"layer\" value=\"FOREGROUND\" />\n"
              "  <node id=\"material\" value=\"wood\" />\n"
              "  <node id=\"friction\" value=\"0.25\" />\n"
              "  <node id=\"hit_points\" value=\"250\" />\n"
              " </array>\n\n"
              " <array id=\"polygon\">\n"
              "  <node x=\"0.5\" y=\"-0\" />\n"
              "  <node x=\"3.5\" y=\"-1\" />\n"
              "  <node x=\"6.5\" y=\"-2\" />\n"
              "  <node x=\"9.5\" y=\"-3\" />\n"
              "  <node x=\"12.5\" y=\"-4\" />\n"
              "  <node x=\"15.5\" y=\"-5\" />\n"
              "  <node x=\"18.5\" y=\"-6\" />\n"
              "  <node x=\"21.5\" y=\"-7\" />\n"
              "  <node x=\"24.5\" y=\"-8\" />\n"
              "  <node x=\"27.5\" y=\"-9\" />\n"
              " </array>\n\n"
              "</root>\n",
              SavedText("actors/wood-plank.xml"));
    EXPECT_EQ(1, physics.recorder.Count("Print", "Saving Shape 'actors/wood-plank.xml'..\n"));
}

TEST_F(ActorFileSaveTest, ACircleKeepsItsOffsetAndTheDefaultBehaviourIsNotWritten) {
    // The density 3.0000001 rounds to the float 3, which is steel's own, so no density node is
    // expected. The category is written as given, although the name alone would make it MISC.
    ASSERT_TRUE(
        Load("actors/rock.xml", Info(Node("type", "STATIC") + Node("material", "steel") +
                                     Node("category", "AMMOS") + Node("density", "3.0000001")) +
                                    "<array id=\"circle\">\n" + Node("radius", "14.5") +
                                    " <node id=\"offset\" x=\"5\" y=\"0\" />\n</array>\n"));
    ASSERT_TRUE(shape.Save("actors/rock.xml"));
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n\n<root>\n\n"
              " <array id=\"info\">\n"
              "  <node id=\"category\" value=\"AMMOS\" />\n"
              "  <node id=\"type\" value=\"STATIC\" />\n"
              "  <node id=\"material\" value=\"steel\" />\n"
              " </array>\n\n"
              " <array id=\"circle\">\n"
              "  <node id=\"radius\" value=\"14.5\" />\n"
              "  <node id=\"offset\" x=\"5\" y=\"0\" />\n"
              " </array>\n\n"
              "</root>\n",
              SavedText("actors/rock.xml"));
}

TEST_F(ActorFileSaveTest, ALoadAndASaveKeepEveryValueTheFileCarries) {
    ASSERT_TRUE(Load("actors/odd.xml",
                     Info(Node("type", "DYNAMIC") + Node("material", "wood") +
                          Node("behavior_const_float", "2.5") + Node("damage_threshold", "3") +
                          Node("fx_hit", "sparks") + Node("fx_destroyed", "boom") +
                          Node("restitution", "0.9") + Node("damage", "12")) +
                         "<array id=\"chain\">\n <node x=\"1\" y=\"2\" />\n"
                         " <node x=\"-3\" y=\"4.25\" />\n</array>\n"));
    // Set directly on the shape, because the test's own XML helper does not escape. Save has to
    // escape the quotes, the ampersand and the angle brackets for the file to load again with the
    // same text.
    ActorShapeTestAccess(shape).settings.category.Set("Odd \"quoted\" \\ & <more>");
    ActorShapeTestAccess(shape).settings.tags.Set("IMMORTAL");
    ASSERT_TRUE(shape.Save("actors/odd.xml"));

    ActorShape again;
    // Reads the saved copy; "actors/odd.xml" would be the input written above, without the changed
    // category and tags.
    ASSERT_TRUE(again.Load("data/actors/odd.xml"));
    EXPECT_STREQ(shape.GetSettings().category.CStr(), again.GetSettings().category.CStr());
    // The flags of the second shape can come only from the tags text in the saved file.
    EXPECT_EQ(ActorFlags::IMMORTAL, again.GetSettings().flags);
    EXPECT_FLOAT_EQ(2.5f, again.GetSettings().behavior_const_float);
    EXPECT_FLOAT_EQ(3.0f, again.GetSettings().damage_threshold);
    EXPECT_FLOAT_EQ(0.9f, again.GetSettings().restitution);
    EXPECT_FLOAT_EQ(12.0f, again.GetSettings().damage);
    // The density was never in the actor file; it comes from wood again, which shows that the
    // material name was saved.
    EXPECT_FLOAT_EQ(0.5f, again.GetSettings().density);
    EXPECT_EQ("sparks", physics.effects.NameOf(again.GetHitFX()));
    EXPECT_EQ("boom", physics.effects.NameOf(again.GetDestroyedFX()));
    ASSERT_EQ(SHAPE_CHAIN, again.GetSettings().kind);
    ASSERT_EQ(2, again.GetVertexCount());
    EXPECT_FLOAT_EQ(4.25f, again.GetVertex(1).y);
}

// A shape read from a "rectangle" array is written back as one while its corners are where the
// reader put them, so that it loads as it did (a rectangle has no bound radius, a polygon does);
// moved corners, or a polygon that happens to have those corners, are written as a polygon.
// Every number comes back as the float it was.
TEST_F(ActorFileSaveTest, ARectangleIsWrittenBackAsARectangleAndEveryNumberComesBackTheSame) {
    const std::string info = Info(Node("type", "STATIC") + Node("material", "wood"));
    const std::string rectangle =
        "<array id=\"rectangle\">\n" + Node("width", "1560") + Node("height", "60") + "</array>\n";
    // Half of 1560 by 60 is 780 by 30, so these are the corners the rectangle reader makes, in the
    // same order. Only the kind of array differs.
    const std::string same_polygon = "<array id=\"polygon\">\n <node x=\"-780\" y=\"-30\" />\n"
                                     " <node x=\"780\" y=\"-30\" />\n <node x=\"780\" y=\"30\" />\n"
                                     " <node x=\"-780\" y=\"30\" />\n</array>\n";
    struct Case {
        const char *what;
        std::string geometry;
        Vector2 moved_corner; // added to corner 2
        const char *array;    // written
    } cases[] = {
        {"rectangle", rectangle, Vector2(0, 0), "rectangle"},
        {"rectangle with a corner moved", rectangle, Vector2(0.5f, 0), "polygon"},
        {"polygon of the same corners", same_polygon, Vector2(0, 0), "polygon"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ActorShape loaded;
        ASSERT_TRUE(physics.WriteDatabase("actors/terrain-ground.xml", info + c.geometry));
        ASSERT_TRUE(loaded.Load("actors/terrain-ground.xml"));
        // Every case calls MoveVertex, also with a zero offset, so a move that changes nothing
        // must not turn a rectangle into a polygon. In the moved case corner 2 goes from (780, 30)
        // to (780.5, 30).
        loaded.MoveVertex(2, loaded.GetVertex(2) + c.moved_corner);
        ASSERT_TRUE(loaded.Save("actors/terrain-ground.xml"));
        std::string saved = SavedText("actors/terrain-ground.xml");
        EXPECT_NE(std::string::npos, saved.find(std::string("<array id=\"") + c.array + "\">"))
            << saved;

        ActorShape again;
        ASSERT_TRUE(again.Load("data/actors/terrain-ground.xml"));
        // The kind is polygon for both arrays, so the saved text above is what tells them apart.
        EXPECT_EQ(SHAPE_POLYGON, again.GetSettings().kind);
        ASSERT_EQ(4, again.GetVertexCount());
        for (int i = 0; i < 4; i++) {
            // Exact comparison on purpose: EXPECT_FLOAT_EQ would accept floats a few steps apart
            // and miss a digit lost in writing.
            EXPECT_EQ(loaded.GetVertex(i).x, again.GetVertex(i).x) << i;
            EXPECT_EQ(loaded.GetVertex(i).y, again.GetVertex(i).y) << i;
        }
        // The moved rectangle is reloaded as a polygon and gets a bound radius that a rectangle
        // does not have, so the two need not agree.
        if (c.moved_corner.IsZero()) {
            EXPECT_EQ(loaded.GetSettings().bound_radius, again.GetSettings().bound_radius);
        }
    }

    // Seven digits and more are kept; numbers six digits hold are written short.
    ASSERT_TRUE(Load("actors/odd.xml",
                     info + "<array id=\"chain\">\n <node x=\"1234.567\" y=\"-0.001234567\" />\n"
                            " <node x=\"9.47\" y=\"100000.5\" />\n</array>\n"));
    ASSERT_TRUE(shape.Save("actors/odd.xml"));
    // Nine digits for every number would write this as 9.47000027. Six digits for every number
    // would turn 1234.567 into 1234.57, which is another float, so the writer has to choose the
    // length per number.
    EXPECT_NE(std::string::npos, SavedText("actors/odd.xml").find("<node x=\"9.47\" "));
    ActorShape again;
    ASSERT_TRUE(again.Load("data/actors/odd.xml"));
    ASSERT_EQ(2, again.GetVertexCount());
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(shape.GetVertex(i).x, again.GetVertex(i).x) << i;
        EXPECT_EQ(shape.GetVertex(i).y, again.GetVertex(i).y) << i;
    }
}

// With no info array and no earlier material lookup the shape has no material. Save must then
// refuse before it creates a file.
TEST_F(ActorFileSaveTest, AShapeWithoutMaterialIsNotSaved) {
    ASSERT_TRUE(Load("actors/bare.xml", "<array id=\"circle\"></array>\n"));
    EXPECT_FALSE(shape.Save("actors/bare.xml"));
    EXPECT_EQ(1, physics.Popups("Shape 'actors/bare.xml' has no material, cannot save!"));
    EXPECT_FALSE(TempTree::Exists(physics.env.tree.ResPath("data/actors/bare.xml")));
}

// Fault hook whose false result makes the write fail.
bool FailSave(const char *) { return false; }

TEST_F(ActorFileSaveTest, AFailedWriteIsReportedAndLeavesTheOldFileWhole) {
    ASSERT_TRUE(
        Load("actors/wood-plank.xml", Info(Node("type", "DYNAMIC") + Node("material", "wood")) +
                                          "<array id=\"circle\"></array>\n"));
    // Existing content that must survive the failed save.
    ASSERT_TRUE(TempTree::Write(physics.env.tree.ResPath("data/actors/wood-plank.xml"), "old"));
    // The hook stays set until it is cleared, so the result is kept in a variable and the hook
    // removed before any check. An assertion that returned early in between would leave later
    // saves failing.
    KVI_SetSaveFaultHook(FailSave);
    bool saved = shape.Save("actors/wood-plank.xml");
    KVI_SetSaveFaultHook(nullptr);
    EXPECT_FALSE(saved);
    EXPECT_EQ(1, physics.Popups("Unable to save actor 'actors/wood-plank.xml' to file "
                                "'res://data/actors/wood-plank.xml'. Note that we're assuming all "
                                "actors reside under res://data/ folder or its subfolder."));
    EXPECT_EQ("old", SavedText("actors/wood-plank.xml"));
    // The single entry is the old file itself; a leftover temporary file would make it two.
    EXPECT_EQ(1, (int)std::distance(
                     std::filesystem::directory_iterator(physics.env.tree.ResPath("data/actors")),
                     std::filesystem::directory_iterator()))
        << "no temporary file is left behind";

    // The hook is gone by now, so this failure comes from the folder that does not exist, and the
    // popup must name the full target path.
    EXPECT_FALSE(shape.Save("missing-folder/wood-plank.xml"));
    EXPECT_EQ(1, physics.PopupsContaining("to file 'res://data/missing-folder/wood-plank.xml'"));
}

} // namespace
