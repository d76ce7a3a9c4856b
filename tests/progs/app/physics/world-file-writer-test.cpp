#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "actor-test-access.h"
#include "atomic-file.h"
#include "physics/data-values.h"
#include "world-file-env.h"

namespace {

class WorldFileWriterTest : public ::testing::Test, public WorldFileEnv {
  protected:
    void SetUp() override {
        ASSERT_TRUE(WriteAmmos({"rock"}));
        // The folder the editor saves levels into.
        ASSERT_TRUE(physics.env.tree.WriteRes("data/levels/readme.txt", "levels\n"));
    }
    void TearDown() override { KVI_SetSaveFaultHook(nullptr); }

    std::string ResFile(const std::string &relative) const {
        return TempTree::Read(physics.env.tree.ResPath(relative));
    }
};

TEST_F(WorldFileWriterTest, AWorldIsWrittenLineByLineAndReadsBackTheSame) {
    Shape("block", InfoNode("type", "STATIC") + InfoNode("tags", "IMMORTAL"));
    Shape("box", InfoNode("tags", "IMMORTAL,REQUIRED_TARGET"));
    Shape("cloud", "");
    std::string info =
        "  <node id=\"world_bounds\" x1=\"-40\" y1=\"-30\" x2=\"40\" y2=\"10\" />\n" +
        InfoNode("background", "Terrain_green") + InfoNode("ammos", "rock,rock") +
        InfoNode("tags", "ab") + InfoNode("name", "Hill");
    std::string decorations =
        PlacedNode("actor=\"actors/cloud.xml\" x=\"1\" y=\"2\" angle=\"90\" tags=\"HARDCORE\"") +
        PlacedNode("actor=\"actors/cloud.xml\" x=\"-3\" y=\"0.5\" scale=\"1.5\"");
    std::string actors =
        PlacedNode("actor=\"actors/box.xml\" x=\"1\" y=\"2\"") +
        PlacedNode("actor=\"actors/box.xml\" x=\"2\" y=\"2\" additional_tags=\"BULLET\"") +
        PlacedNode("actor=\"actors/box.xml\" x=\"3\" y=\"2\" tags=\"REQUIRED_TARGET\"") +
        PlacedNode("actor=\"actors/block.xml\" x=\"0\" y=\"5\" angle=\"90\" scale=\"2\" "
                   "behavior_const_float=\"3\"") +
        PlacedNode("actor=\"actors/box.xml\" x=\"4\" y=\"2\" angle=\"0\" scale=\"1\" "
                   "tags=\"REQUIRED_TARGET,IMMORTAL\"");
    ASSERT_TRUE(WriteWorld("levels/source.xml", info.c_str(), actors.c_str(), decorations.c_str()));
    ASSERT_TRUE(manager.LoadWorld("levels/source.xml"));
    physics.recorder.Clear();

    ASSERT_TRUE(manager.SaveWorld("levels/x.xml"));

    EXPECT_EQ(1, physics.recorder.Count("Print", "Saving World 'res://data/levels/x.xml'..\n"));
    // The name and the decoration's HARDCORE are kept; the static actor comes first, the boxes
    // follow in the order they were read.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n\n"
        "<root>\n\n"
        " <array id=\"info\">\n"
        "  <node id=\"name\" value=\"Hill\" />\n"
        "  <node id=\"world_bounds\" x1=\"-40\" y1=\"-30\" x2=\"40\" y2=\"10\" />\n"
        "  <node id=\"background\" value=\"Terrain_green\" />\n"
        "  <node id=\"ammos\" value=\"rock,rock\" />\n"
        "  <node id=\"tags\" value=\"ab\" />\n"
        " </array>\n\n"
        " <array id=\"actors_deco_background\">\n"
        "  <node actor=\"actors/cloud.xml\" x=\"1\" y=\"2\" angle=\"90\" tags=\"HARDCORE\" />\n"
        "  <node actor=\"actors/cloud.xml\" x=\"-3\" y=\"0.5\" scale=\"1.5\" />\n"
        " </array>\n\n"
        " <array id=\"actors\">\n"
        "  <node actor=\"actors/block.xml\" x=\"0\" y=\"5\" angle=\"90\" scale=\"2\" "
        "behavior_const_float=\"3\" />\n"
        "  <node actor=\"actors/box.xml\" x=\"1\" y=\"2\" />\n"
        "  <node actor=\"actors/box.xml\" x=\"2\" y=\"2\" additional_tags=\"BULLET\" />\n"
        "  <node actor=\"actors/box.xml\" x=\"3\" y=\"2\" tags=\"REQUIRED_TARGET\" />\n"
        "  <node actor=\"actors/box.xml\" x=\"4\" y=\"2\" />\n"
        " </array>\n\n"
        "</root>\n";
    EXPECT_EQ(expected, ResFile("data/levels/x.xml"));

    // Read back and written again, nothing changes.
    ASSERT_TRUE(manager.LoadWorld("data/levels/x.xml"));
    ASSERT_TRUE(manager.SaveWorld("levels/x.xml"));
    EXPECT_EQ(expected, ResFile("data/levels/x.xml"));
}

// What the file holds comes back, however short: a one-character tag list, a name with
// characters the XML escapes; a world without background gets the one it was played with.
TEST_F(WorldFileWriterTest, NameAndTagsSurviveASaveAndAMissingBackgroundBecomesTheDefault) {
    std::string info = InfoNode("tags", "x") + InfoNode("name", "Tom &amp; &quot;Jerry&quot;");
    ASSERT_TRUE(WriteWorld("levels/w.xml", info.c_str(), nullptr));
    ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));
    ASSERT_TRUE(manager.SaveWorld("levels/x.xml"));
    std::string saved = ResFile("data/levels/x.xml");
    EXPECT_NE(std::string::npos, saved.find("<node id=\"tags\" value=\"x\" />")) << saved;
    EXPECT_NE(std::string::npos, saved.find("<node id=\"background\" value=\"Terrain_blue\" />"));

    PhysicsManager read;
    ASSERT_TRUE(read.LoadWorld("data/levels/x.xml"));
    EXPECT_STREQ("x", read.GetWorldTags().CStr());
    EXPECT_STREQ("Tom & \"Jerry\"", read.GetWorldName().CStr());
}

// Positions, angles and bounds come back as the floats they were, however many digits they
// need; those six digits hold are written short.
TEST_F(WorldFileWriterTest, NumbersComeBackAsTheFloatsTheyWere) {
    ActorShape *box = Shape("box", "");
    const WorldRect bounds(-12.3456789f, -22.0f, 36.5f, 1234.567f);
    manager.SetBoundsAndViews(bounds);
    Actor *placed = Place(box, 1234.567f, -0.001234567f, 0, LAYER_FOREGROUND, 0.5812346f);
    Place(box, 9.47f, 2.0f);
    ASSERT_TRUE(manager.SaveWorld("levels/x.xml"));
    EXPECT_NE(std::string::npos, ResFile("data/levels/x.xml").find("x=\"9.47\" y=\"2\""));

    PhysicsManager read;
    ASSERT_TRUE(read.LoadWorld("data/levels/x.xml"));
    const WorldRect &b = read.GetWorldBounds();
    EXPECT_EQ(bounds.x1, b.x1);
    EXPECT_EQ(bounds.y2, b.y2);
    const Actor *again = read.FindActorByShape(box);
    for (int i = 0; again != nullptr && i < read.GetActors().Count(); i++)
        if (read.GetActors()[i]->GetPosition().x > 1000.0f)
            again = read.GetActors()[i];
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(placed->GetPosition().x, again->GetPosition().x);
    EXPECT_EQ(placed->GetPosition().y, again->GetPosition().y);
    EXPECT_EQ(placed->GetAngle(), again->GetAngle());
}

// Angles are written in degrees and kept in radians; a loaded level saved again is the same file.
// Read through a float in degrees, about one angle in ten lost its last bit, and each save and
// load moved it one step further (the first of these came from a fuzzed level).
TEST_F(WorldFileWriterTest, AnAngleComesBackAsTheFloatItWasAndSavesTheSameAgain) {
    ActorShape *box = Shape("box", "");
    const float angles[] = {-1.836901307f, -0.854537189f, 6.110167980f, -6.603135109f, 0.5812346f};
    float x = 0.0f;
    for (float angle : angles)
        Place(box, x++, 0.0f, 0, LAYER_FOREGROUND, angle);
    ASSERT_TRUE(manager.SaveWorld("levels/x.xml"));
    // The actors' lines (loading fills in the default background and ammunition).
    auto actor_lines = [this]() {
        std::string text = ResFile("data/levels/x.xml");
        return text.substr(std::min(text.size(), text.find("<array id=\"actors\">")));
    };
    std::string first = actor_lines();
    EXPECT_NE(std::string::npos, first.find("angle=\"-105.246692\""));

    PhysicsManager read;
    ASSERT_TRUE(read.LoadWorld("data/levels/x.xml"));
    ASSERT_EQ(5, read.GetActors().Count());
    for (int i = 0; i < read.GetActors().Count(); i++) {
        const Actor *actor = read.GetActors()[i];
        EXPECT_EQ(angles[(int)actor->GetPosition().x], actor->GetAngle()) << actor->GetPosition().x;
    }
    ASSERT_TRUE(read.SaveWorld("levels/x.xml"));
    EXPECT_EQ(first, actor_lines());
}

// Every angle over two turns each way reads back from its text as the same float; six digits are
// kept where they are enough.
TEST(AngleText, EveryAngleReadsBackAsTheFloatItWasWrittenFrom) {
    int failures = 0;
    for (int i = -200000; i <= 200000 && failures < 5; i++) {
        float radians = (float)i * 6.2831853e-5f;
        for (float r : {std::nextafter(radians, -1e9f), radians, std::nextafter(radians, 1e9f)}) {
            if (ReadAngleRadians(AngleText(r).c_str()) != r) {
                ADD_FAILURE() << r << " written as " << AngleText(r);
                failures++;
            }
        }
    }
    EXPECT_EQ("90", AngleText((float)(kPiDouble / 2)));
    EXPECT_EQ("-105.246692", AngleText(-1.836901307f));
    struct Case {
        const char *text;
        float radians;
    } cases[] = {{nullptr, 0.0f}, {"", 0.0f}, {"nan", 0.0f}, {"1e300", 0.0f}, {"180", kPi}};
    for (const Case &c : cases)
        EXPECT_EQ(c.radians, ReadAngleRadians(c.text)) << (c.text ? c.text : "(null)");
}

// Whatever the world holds, the file holds numbers the reader takes: an actor that has no finite
// place is left out with a warning, any other number that is not finite is left to its default.
TEST_F(WorldFileWriterTest, NumbersThatAreNotFiniteAreNeverWritten) {
    ActorShape *box = Shape("box", "");
    ActorShape *lost = Shape("lost", "");
    manager.SetWorldBounds(WorldRect(-40.0f, std::nanf(""), 40.0f, INFINITY));
    Actor *turned = Place(box, 1.0f, 2.0f);
    turned->GetBody()->SetTransform(b2Vec2(1.0f, 2.0f), std::nanf(""));
    turned->SetScale(std::nanf(""));
    turned->SetBehaviorConstFloat(INFINITY);
    Place(lost, 3.0f, 2.0f)->GetBody()->SetTransform(b2Vec2(std::nanf(""), 2.0f), 0.0f);
    Place(lost, 4.0f, 2.0f, 0, LAYER_BACKGROUND)
        ->GetBody()
        ->SetTransform(b2Vec2(4.0f, -INFINITY), 0.0f);
    physics.recorder.Clear();

    ASSERT_TRUE(manager.SaveWorld("levels/x.xml"));

    std::string saved = ResFile("data/levels/x.xml");
    for (const char *word : {"nan\"", "inf\"", "lost"})
        EXPECT_EQ(std::string::npos, saved.find(word)) << word << " in\n" << saved;
    EXPECT_NE(std::string::npos, saved.find("<node id=\"world_bounds\" x1=\"-40\" x2=\"40\" />"));
    // The box keeps its place; its angle, scale and value go to their defaults.
    EXPECT_NE(std::string::npos, saved.find("<node actor=\"actors/box.xml\" x=\"1\" y=\"2\" />"))
        << saved;
    EXPECT_EQ(2, physics.Popups("PhysicsManager::SaveWorld: 'actors/lost.xml' has no finite "
                                "position and is left out."));
}

TEST_F(WorldFileWriterTest, TheNameSaysWhereTheFileGoes) {
    struct Case {
        const char *name;
        const char *path; // as printed; null when nothing can be written
        std::string host_file;
    };
    const Case cases[] = {
        {"levels/x.xml", "res://data/levels/x.xml", physics.env.tree.ResPath("data/levels/x.xml")},
        {"data/levels/y.xml", "data/levels/y.xml", physics.env.tree.ResPath("data/levels/y.xml")},
        {"user://z.xml", "user://z.xml", physics.env.tree.UserPath("z.xml")},
        {"user://no-folder/z.xml", "user://no-folder/z.xml", ""},
        {"data/no-folder/z.xml", "data/no-folder/z.xml", ""},
        {nullptr, nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name != nullptr ? c.name : "null");
        physics.recorder.Clear();
        bool saved = manager.SaveWorld(c.name);
        EXPECT_EQ(!c.host_file.empty(), saved);
        if (c.path != nullptr) {
            EXPECT_EQ(1, physics.recorder.Count("Print",
                                                std::string("Saving World '") + c.path + "'..\n"));
        }
        if (!c.host_file.empty()) {
            EXPECT_NE(std::string::npos, TempTree::Read(c.host_file).find("<root>"));
        }
        int own_lines = 0;
        for (const KvRecorder::Call &call : physics.recorder.Calls("Log"))
            own_lines += call.text.rfind("PhysicsManager::SaveWorld", 0) == 0;
        EXPECT_EQ(c.host_file.empty() ? 1 : 0, own_lines) << "one line says why";
    }
}

TEST_F(WorldFileWriterTest, TextValuesAreEscapedAndReadBackUnchanged) {
    Shape("box", "");
    // Written as the engine's writers escape: \" and \\ inside values, & as &amp;.
    std::string info = InfoNode("background", "Terrain_a\\\"b&amp;c\\\\d") +
                       InfoNode("ammos", "rock&amp;\\\"1\\\"") +
                       InfoNode("tags", "say \\\"hi\\\" &amp; go");
    ASSERT_TRUE(WriteWorld("levels/w.xml", info.c_str(),
                           PlacedNode("actor=\"actors/box.xml\" x=\"1\" y=\"1\"").c_str()));
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(manager.LoadWorld(round == 0 ? "levels/w.xml" : "data/levels/x.xml"));
        EXPECT_STREQ("Terrain_a\"b&c\\d", manager.GetBackgroundName().CStr());
        EXPECT_STREQ("rock&\"1\"", manager.GetAmmos());
        EXPECT_STREQ("say \"hi\" & go", manager.GetWorldTags().CStr());
        ASSERT_TRUE(manager.SaveWorld("levels/x.xml"));
    }
    std::string saved = ResFile("data/levels/x.xml");
    EXPECT_NE(std::string::npos, saved.find("value=\"Terrain_a\\\"b&amp;c\\\\d\"")) << saved;
    EXPECT_NE(std::string::npos, saved.find("value=\"say \\\"hi\\\" &amp; go\"")) << saved;
}

TEST_F(WorldFileWriterTest, AFailedSaveAnswersFalseAndLeavesThePreviousFile) {
    ASSERT_TRUE(physics.env.tree.WriteRes("data/levels/x.xml", "previous"));
    KVI_SetSaveFaultHook([](const char *) { return false; });
    EXPECT_FALSE(manager.SaveWorld("levels/x.xml"));
    EXPECT_EQ("previous", ResFile("data/levels/x.xml"));
    EXPECT_EQ(1,
              physics.recorder.Count("Log", "PhysicsManager::SaveWorld: "
                                            "'res://data/levels/x.xml' could not be written.\n"));
}

// Static actors first, then the rest, each grouped by shape; actors of one shape keep their order,
// so that a sorted list (as a saved level reads back) sorts to itself and saves the same bytes.
TEST(SortActorsForSaving, StaticActorsComeFirstEachPartGroupedByShapeInAStableOrder) {
    struct ShapeSpec {
        const char *name;
        bool is_static;
    };
    const ShapeSpec specs[] = {{"a", false}, {"b", false}, {"s", true}, {"z", true}};
    ActorShape shapes[4];
    for (int i = 0; i < 4; i++) {
        ActorShapeTestAccess(shapes[i]).name = KV_StrDup(specs[i].name);
        ActorShapeTestAccess(shapes[i]).settings.body_type =
            specs[i].is_static ? BODY_STATIC : BODY_DYNAMIC;
    }
    struct Case {
        std::vector<int> shapes; // indices into specs, in list order
        std::string expected;    // shape names after sorting
    };
    const Case cases[] = {
        {{1, 3, 0, 2, 1, 0}, "szaabb"},
        {{3, 2, 3, 2, 3}, "sszzz"},
        {{2, 2, 1, 0, 2, 3, 3, 1}, "ssszzabb"},
        {{1, 0, 1}, "abb"},
        {{}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expected);
        std::vector<Actor> actors(c.shapes.size());
        DynArray<Actor *> list;
        for (size_t i = 0; i < c.shapes.size(); i++) {
            ActorTestAccess(actors[i]).shape = &shapes[c.shapes[i]];
            list.Add(&actors[i]);
        }
        PhysicsManager::SortActorsForSaving(&list);
        std::string names;
        for (int i = 0; i < list.Count(); i++)
            names += list[i]->GetShape()->GetName();
        EXPECT_EQ(c.expected, names);
        ASSERT_EQ((int)c.shapes.size(), list.Count());
        // Within a shape, the actors in the order they had.
        for (int i = 1; i < list.Count(); i++) {
            if (list[i]->GetShape() == list[i - 1]->GetShape()) {
                EXPECT_LT(list[i - 1], list[i]) << "at " << i;
            }
        }
        std::vector<Actor *> once;
        for (int i = 0; i < list.Count(); i++)
            once.push_back(list[i]);
        PhysicsManager::SortActorsForSaving(&list);
        for (int i = 0; i < list.Count(); i++)
            EXPECT_EQ(once[(size_t)i], list[i]) << "sorted again, at " << i;
    }
}

} // namespace
