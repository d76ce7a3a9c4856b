/*
 * Checks how a world file becomes a running world and, in one test, how it is written back. Tests
 * write actor shapes, the ammunition catalogue and world files into a temporary tree, call
 * LoadWorld on the shared manager and then compare its settings, its two actor lists and the
 * recorded calls. Shapes have to be written before the load that names them. Where calls or log
 * lines are counted, the recorder is cleared just before the step under test. The last test goes
 * on from a loaded world to the exchange of terrain actors.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "actor-test-access.h"
#include "world-file-env.h"

namespace {

// The cast is not checked at run time: it is valid only while the layer really was made as a
// RecordingParticleLayer.
RecordingParticleLayer *Layer(PhysicsParticleLayer *layer) {
    return static_cast<RecordingParticleLayer *>(layer);
}

class WorldFileTest : public ::testing::Test, public WorldFileEnv {
  protected:
    // The order matters: a world that names no ammunition gets the first id of the catalogue, so
    // tests expect "rock".
    void SetUp() override { ASSERT_TRUE(WriteAmmos({"rock", "bomb"})); }

    // Keeps the order of the calls, so a test can compare the whole list and thereby also prove
    // that nothing else was logged at that level.
    std::vector<std::string> Logs(int level) const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : physics.recorder.Calls("Log")) {
            if (call.numbers[0] == level)
                texts.push_back(call.text);
        }
        return texts;
    }

    // Looks only at the actor list, not at the decorations, and compares names as text. Dying
    // actors stay in the list until they are freed, which is why the caller must say which kind it
    // counts.
    int ActorsOf(const std::string &shape_name, bool dying) const {
        int n = 0;
        for (int i = 0; i < manager.GetActors().Count(); i++) {
            const Actor *actor = manager.GetActors()[i];
            // The comparisons bind tighter than && and the += comes last, so each actor adds 0 or
            // 1.
            n += shape_name == actor->GetShape()->GetName() && actor->IsDying() == dying;
        }
        return n;
    }
};

// Allows for rounding in computed edges. A failure is reported at these lines, so callers in a
// loop need a SCOPED_TRACE to tell their cases apart.
void ExpectRect(const WorldRect &expected, const WorldRect &actual) {
    EXPECT_FLOAT_EQ(expected.x1, actual.x1);
    EXPECT_FLOAT_EQ(expected.y1, actual.y1);
    EXPECT_FLOAT_EQ(expected.x2, actual.x2);
    EXPECT_FLOAT_EQ(expected.y2, actual.y2);
}

TEST_F(WorldFileTest, AnUnreadableWorldIsTheEmptyDefaultWorldAndKeepsTheOldName) {
    std::string info = InfoNode("name", "Hill") + InfoNode("tags", "windy");
    ASSERT_TRUE(WriteWorld("levels/hill.xml", info.c_str(),
                           PlacedNode("actor=\"actors/box.xml\"").c_str()));
    Shape("box", "");
    // The game passes a null name for a level that was never stored.
    for (const char *name : {"levels/missing.xml", (const char *)nullptr}) {
        SCOPED_TRACE(name != nullptr ? name : "null");
        // Loaded again for each name, so that an actor, a name and tags are there to be kept or
        // lost.
        ASSERT_TRUE(manager.LoadWorld("levels/hill.xml"));
        ASSERT_EQ(1, manager.GetActors().Count());
        // Drops the load line of the first world, leaving only what the second load prints.
        physics.recorder.Clear();

        // An unreadable file is not a failure to the caller: the result is true and a usable world
        // exists.
        EXPECT_TRUE(manager.LoadWorld(name));

        std::string shown = name != nullptr ? name : "";
        EXPECT_EQ(1, physics.recorder.Count("Print", "Loading World '" + shown + "'..\n"));
        ASSERT_NE(nullptr, manager.GetWorld());
        ExpectRect(WorldRect(-50.0f, -50.0f, 50.0f, 10.0f), manager.GetWorldBounds());
        EXPECT_STREQ("Terrain_blue", manager.GetBackgroundName().CStr());
        // No world file means no list of its own, so the first id of the catalogue steps in.
        EXPECT_STREQ("rock", manager.GetAmmos());
        EXPECT_EQ(0, manager.GetActors().Count());
        EXPECT_EQ(0, manager.GetDecorations().Count());
        EXPECT_STREQ("Hill", manager.GetWorldName().CStr()) << "no \"info\": the name stays";
        EXPECT_TRUE(manager.GetWorldTags().IsNull()) << "the tags go with the old world";
    }
}

TEST_F(WorldFileTest, InfoGivesTheSettingsAndTheViewRectanglesAroundTheBounds) {
    std::string info = "  <node id=\"world_bounds\" x1=\"0\" y1=\"-20\" x2=\"40\" y2=\"0\" />\n" +
                       InfoNode("background", "Terrain_green") + InfoNode("ammos", "bomb,rock") +
                       InfoNode("name", "Hill") + InfoNode("tags", "windy");
    ASSERT_TRUE(WriteWorld("levels/w.xml", info.c_str(), nullptr));
    ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));

    ExpectRect(WorldRect(0.0f, -20.0f, 40.0f, 0.0f), manager.GetWorldBounds());
    // The 16:9 view takes the bounds as they are, although 40 x 20 is not 16:9.
    ExpectRect(WorldRect(0.0f, -20.0f, 40.0f, 0.0f), manager.GetView16x9());
    // As wide as the bounds, 3/4 of that high, around the bounds' centre.
    ExpectRect(WorldRect(0.0f, -25.0f, 40.0f, 5.0f), manager.GetView4x3());
    // 40 units at 30 pixels each are 1200 pixels, which have to fit into 1024: a zoom of about
    // 0.853.
    EXPECT_FLOAT_EQ(1024.0f / (30.0f * 40.0f), manager.GetZoom()) << "fitted to the 4:3 width";
    EXPECT_STREQ("Terrain_green", manager.GetBackgroundName().CStr());
    EXPECT_STREQ("bomb,rock", manager.GetAmmos());
    EXPECT_STREQ("Hill", manager.GetWorldName().CStr());
    EXPECT_STREQ("windy", manager.GetWorldTags().CStr());

    // Bounds that are not finite numbers count as missing. The database was dropped, so the
    // rewritten file is read again.
    ASSERT_TRUE(physics.env.tree.WriteRes(
        "levels/w.xml",
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n<array id=\"info\">\n"
        "  <node id=\"world_bounds\" x1=\"inf\" y1=\"nan\" x2=\"40\" y2=\"1e999\" />\n"
        "</array>\n</root>\n"));
    // Each edge falls back by itself: only x2 = 40 is finite and kept, while x1, y1 and y2 return
    // to -50, -50 and 10. 1e999 is too large for a float and counts as not finite.
    ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));
    ExpectRect(WorldRect(-50.0f, -50.0f, 40.0f, 10.0f), manager.GetWorldBounds());
    EXPECT_TRUE(manager.GetWorldTags().IsNull());
    // Differs from a world without any "info" array, where the earlier name stays.
    EXPECT_TRUE(manager.GetWorldName().IsEmpty())
        << "an \"info\" without a name leaves the world unnamed, not named as the one before";
}

TEST_F(WorldFileTest, ActorsTakeTheirNodesValuesAndFlagsFromTheirFirstMoment) {
    // The shape brings a flag and a value of its own, so each case can show whether the node or
    // the shape won.
    ActorShape *plain =
        Shape("plain", InfoNode("tags", "IMMORTAL") + InfoNode("behavior_const_float", "7"));
    // One node's attributes, followed by what the placed actor must end up with.
    struct Case {
        const char *attributes;
        float x, y, angle, scale, behavior_const_float;
        uint32_t flags;
    };
    const uint32_t I = ActorFlags::IMMORTAL, B = ActorFlags::BULLET, G = ActorFlags::NO_GRAVITY;
    // A node without attributes lands at (10, 10) with angle 0 and scale 1. "tags" replaces the
    // shape's flags and "additional_tags" adds to whatever is then set: "BULLET" with
    // "NO_GRAVITY,IMMORTAL" gives all three, while "NO_GRAVITY" alone joins the shape's IMMORTAL.
    // An empty "tags" is not a missing one: it clears the flags to 0.
    const Case cases[] = {
        {"", 10.0f, 10.0f, 0.0f, 1.0f, 7.0f, I},
        {"x=\"3\" y=\"-4\" angle=\"90\" scale=\"2\" behavior_const_float=\"2.5\"", 3.0f, -4.0f,
         kPi / 2.0f, 2.0f, 2.5f, I},
        // Numbers that are not finite are missing; a value at or below 0 keeps the shape's.
        {"x=\"nan\" y=\"inf\" angle=\"nan\" scale=\"-inf\" behavior_const_float=\"-1\"", 10.0f,
         10.0f, 0.0f, 1.0f, 7.0f, I},
        {"tags=\"BULLET\"", 10.0f, 10.0f, 0.0f, 1.0f, 7.0f, B},
        {"tags=\"BULLET\" additional_tags=\"NO_GRAVITY,IMMORTAL\"", 10.0f, 10.0f, 0.0f, 1.0f, 7.0f,
         B | G | I},
        {"additional_tags=\"NO_GRAVITY\"", 10.0f, 10.0f, 0.0f, 1.0f, 7.0f, I | G},
        {"tags=\"\"", 10.0f, 10.0f, 0.0f, 1.0f, 7.0f, 0},
    };
    std::string nodes;
    // All cases go into a single world in table order; the actors keep that order, so actor i
    // belongs to case i.
    for (const Case &c : cases)
        nodes += PlacedNode(std::string("actor=\"actors/plain.xml\" ") + c.attributes);
    ASSERT_TRUE(WriteWorld("levels/w.xml", nullptr, nodes.c_str()));
    ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));

    // Has to be fatal, since the loop below uses the actor's index for the table.
    ASSERT_EQ((int)(sizeof(cases) / sizeof(cases[0])), manager.GetActors().Count());
    for (int i = 0; i < manager.GetActors().Count(); i++) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.attributes);
        const Actor *actor = manager.GetActors()[i];
        EXPECT_FLOAT_EQ(c.x, actor->GetPosition().x);
        EXPECT_FLOAT_EQ(c.y, actor->GetPosition().y);
        // The file gives degrees and the actor holds radians, so 90 is compared with half of pi
        // within a tolerance.
        EXPECT_NEAR(c.angle, actor->GetAngle(), 1e-6);
        EXPECT_FLOAT_EQ(c.scale, actor->GetScale());
        EXPECT_FLOAT_EQ(c.behavior_const_float, actor->GetBehaviorConstFloat());
        EXPECT_EQ(c.flags, actor->GetFlags());
        // The body was made with the flags: bullets and gravity are set at creation only.
        EXPECT_EQ((c.flags & B) != 0, actor->GetBody()->IsBullet());
        EXPECT_FLOAT_EQ((c.flags & G) != 0 ? 0.0f : 1.0f, actor->GetBody()->GetGravityScale());
        EXPECT_TRUE(actor->GetBody()->IsAwake());
    }
    EXPECT_EQ(I, plain->GetSettings().flags) << "the shape has its own flags back";
}

TEST_F(WorldFileTest, DecorationsTakeOnlyHardcoreAndTheShapesLayerWinsOverTheArray) {
    // Has no "layer" node, so its actors go wherever the array puts them; the next two shapes name
    // a layer and override the array.
    ActorShape *rock = Shape("rock", InfoNode("tags", "IMMORTAL"));
    ActorShape *cloud = Shape("cloud", InfoNode("layer", "BACKGROUND"));
    ActorShape *sign = Shape("sign", InfoNode("layer", "FOREGROUND"));
    std::string actors = PlacedNode("actor=\"actors/cloud.xml\" x=\"1\" y=\"1\"") +
                         PlacedNode("actor=\"actors/rock.xml\" x=\"2\" y=\"2\"");
    // The first node has HARDCORE as a whole word, with a space after the comma; the second has it
    // only as the start of a longer word, which must not match.
    std::string decorations =
        PlacedNode("actor=\"actors/rock.xml\" x=\"3\" y=\"3\" tags=\"big, HARDCORE\" "
                   "behavior_const_float=\"9\"") +
        PlacedNode("actor=\"actors/rock.xml\" x=\"4\" y=\"4\" tags=\"HARDCORE_ONLY,BULLET\"") +
        PlacedNode("actor=\"actors/sign.xml\" x=\"5\" y=\"5\" tags=\"HARDCORE\"");
    ASSERT_TRUE(WriteWorld("levels/w.xml", nullptr, actors.c_str(), decorations.c_str()));
    ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));

    const DynArray<Actor *> &list = manager.GetActors();
    const DynArray<Actor *> &decos = manager.GetDecorations();
    // Actors are the rock and the sign; decorations are the cloud and two rocks. The cloud comes
    // first among them although WriteWorld puts the decoration array earlier in the file, so the
    // "actors" array is placed first.
    ASSERT_EQ(2, list.Count());
    ASSERT_EQ(3, decos.Count());
    EXPECT_EQ(rock, list[0]->GetShape());
    EXPECT_EQ(sign, list[1]->GetShape()) << "a FOREGROUND shape among the decorations is an actor";
    EXPECT_EQ(cloud, decos[0]->GetShape()) << "a BACKGROUND shape among the actors is a decoration";

    const uint32_t hardcore = ActorFlags::HARDCORE_DECORATION;
    // The node's tag is added to the shape's IMMORTAL instead of replacing it, unlike "tags" in
    // the "actors" array.
    EXPECT_EQ(ActorFlags::IMMORTAL | hardcore, decos[1]->GetFlags());
    EXPECT_FLOAT_EQ(0.0f, decos[1]->GetBehaviorConstFloat()) << "decorations take no value";
    EXPECT_EQ(ActorFlags::IMMORTAL, decos[2]->GetFlags()) << "neither a longer word nor other tags";
    // The sign ends up as an actor but is still read by the rules of the decoration array it came
    // from.
    EXPECT_EQ(hardcore, list[1]->GetFlags());
    // The body exists, as FixtureCount reads it without a check, but it has nothing to collide
    // with.
    EXPECT_EQ(0, FixtureCount(decos[1])) << "decorations in play only draw";
}

TEST_F(WorldFileTest, NodesWithoutAnActorFileAreSkippedWithAWarning) {
    Shape("box", "");
    std::string actors =
        PlacedNode("x=\"1\" y=\"1\"") + PlacedNode("actor=\"actors/box.xml\" x=\"2\" y=\"2\"");
    ASSERT_TRUE(
        WriteWorld("levels/w.xml", nullptr, actors.c_str(), PlacedNode("x=\"3\" y=\"3\"").c_str()));
    ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));

    ASSERT_EQ(1, manager.GetActors().Count());
    EXPECT_FLOAT_EQ(2.0f, manager.GetActors()[0]->GetPosition().x);
    EXPECT_EQ(0, manager.GetDecorations().Count());
    // Numbering starts anew in each array, so the nameless node of either one is #0 and the same
    // text appears twice.
    EXPECT_EQ(2, physics.Popups("PhysicsManager::LoadWorld 'levels/w.xml': Actor #0 names no "
                                "actor file; skipped."));
}

// The world's own list wins, then the first id of the catalogue, then an empty string, never null.
TEST_F(WorldFileTest, WithoutAmmunitionAnywhereTheListIsEmptyWithAWarning) {
    struct Case {
        const char *world_ammos; // null: no node
        const char *catalogue;   // null: no ammos.xml at all
        const char *expected;
    };
    // An empty "ammos" value counts as none, so "rock" steps in. "bomb" needs no catalogue. The
    // last two cases have nothing to fall back on: a catalogue without ids, and no catalogue file.
    const Case cases[] = {
        {nullptr, "rock", "rock"}, {"", "rock", "rock"}, {"bomb", nullptr, "bomb"},
        {nullptr, "", ""},         {"", nullptr, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.world_ammos ? c.world_ammos : "(none)") + " / " +
                     (c.catalogue ? c.catalogue : "(no file)"));
        // The catalogue of SetUp or of the previous case has to go both from memory and from disk,
        // or the cases without a file would still find its ids.
        g_DataMan.UnloadDatabase("ammos.xml");
        std::remove(physics.env.tree.ResPath("ammos.xml").c_str());
        if (c.catalogue != nullptr) {
            // An empty text gives a catalogue whose array has no nodes, which is not the same case
            // as a missing file.
            ASSERT_TRUE(WriteAmmos(c.catalogue[0] ? std::vector<std::string>{c.catalogue}
                                                  : std::vector<std::string>{}));
        }
        std::string info = c.world_ammos ? InfoNode("ammos", c.world_ammos) : "";
        ASSERT_TRUE(WriteWorld("levels/w.xml", info.c_str(), nullptr));
        physics.recorder.Clear();

        ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));
        ASSERT_NE(nullptr, manager.GetAmmos());
        EXPECT_STREQ(c.expected, manager.GetAmmos());
        // One warning exactly when the list ends up empty, none when either source supplied an id.
        EXPECT_EQ(c.expected[0] == 0 ? 1 : 0,
                  physics.PopupsContaining("the world names no ammunition"));

        // The catalogue's first id is written; an empty list writes no line at all.
        ASSERT_TRUE(manager.SaveWorld("user://w.xml"));
        std::string saved = TempTree::Read(physics.env.tree.UserPath("w.xml"));
        EXPECT_EQ(c.expected[0] != 0,
                  saved.find("<node id=\"ammos\" value=\"" + std::string(c.expected) + "\" />") !=
                      std::string::npos);
        // The search above needs the exact value; this one finds any mention of the id and so
        // proves that an empty list leaves no node behind.
        EXPECT_EQ(c.expected[0] != 0, saved.find("\"ammos\"") != std::string::npos);
    }
}

TEST_F(WorldFileTest, DeveloperModeWarnsAboutDynamicActorsOutsideTheBounds) {
    Shape("box", ""); // boundRadius 21.2 (a 30-pixel square)
    Shape("block", InfoNode("type", "STATIC"));
    // With the default bounds, x = 80 and x = 60 both lie past the right edge at 50, but only 80
    // is reported; this fits an edge moved out by the radius, 50 + 21.2 = 71.2. Likewise y = 40 is
    // past 10 + 21.2 = 31.2. The STATIC block at 200 and the box at y = -500 are expected to pass
    // without a warning.
    std::string actors = PlacedNode("actor=\"actors/box.xml\" x=\"80\" y=\"0\"") +
                         PlacedNode("actor=\"actors/box.xml\" x=\"60\" y=\"0\"") +
                         PlacedNode("actor=\"actors/block.xml\" x=\"200\" y=\"0\"") +
                         PlacedNode("actor=\"actors/box.xml\" x=\"0\" y=\"40\"") +
                         PlacedNode("actor=\"actors/box.xml\" x=\"0\" y=\"-500\"");
    // -100 is past -50 - 21.2 = -71.2, so the left edge is covered too, and decorations are
    // checked like actors.
    std::string decorations = PlacedNode("actor=\"actors/box.xml\" x=\"-100\" y=\"0\"");
    ASSERT_TRUE(WriteWorld("levels/w.xml", nullptr, actors.c_str(), decorations.c_str()));
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        physics.developer.developer_mode = developer;
        physics.recorder.Clear();
        ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));
        std::vector<std::string> expected;
        if (developer) {
            const char *line = "LoadWorld 'levels/w.xml': Actor #%d (actors/box.xml) is out of "
                               "world bounds.\n";
            // Nodes 0 and 3 of the actors, then node 0 of the decorations, whose numbering starts
            // again.
            for (int index : {0, 3, 0}) {
                char text[128];
                snprintf(text, sizeof(text), line, index);
                expected.push_back(text);
            }
        }
        // Compares the complete list: without developer mode there must be no warning at all.
        EXPECT_EQ(expected, Logs(KV_LOG_WARNING));
    }
}

TEST_F(WorldFileTest, ALoadEndsWithAZeroStepAndUnloadsOnlyTheBitmapsTheNewWorldDoesNotUse) {
    ShapeWithBitmap("shared");
    ActorShape *only_a = ShapeWithBitmap("only_a");
    ActorShape *only_b = ShapeWithBitmap("only_b");
    std::string a = PlacedNode("actor=\"actors/shared.xml\"") +
                    PlacedNode("actor=\"actors/only_a.xml\" x=\"3\"");
    std::string b = PlacedNode("actor=\"actors/shared.xml\"") +
                    PlacedNode("actor=\"actors/only_b.xml\" x=\"3\"");
    ASSERT_TRUE(WriteWorld("levels/a.xml", nullptr, a.c_str()));
    ASSERT_TRUE(WriteWorld("levels/b.xml", nullptr, b.c_str()));
    ASSERT_TRUE(manager.LoadWorld("levels/a.xml"));
    // Leaves no manager current, so the check further down can only pass if LoadWorld makes this
    // one current itself.
    PhysicsManager::CurrentScope none_current(nullptr);
    physics.recorder.Clear();

    ASSERT_TRUE(manager.LoadWorld("levels/b.xml"));

    EXPECT_EQ(0, physics.recorder.Count("ReleaseBitmap", "actors/gfx/shared.png"));
    EXPECT_EQ(1, physics.recorder.Count("ReleaseBitmap", "actors/gfx/only_a.png"));
    // CallIndex gives -1 for a call that never came, and the comparison below would then pass
    // without proving anything; hence the fatal check first.
    ASSERT_GE(CallIndex("LoadBitmap", "actors/gfx/only_b.png"), 0);
    EXPECT_GT(CallIndex("ReleaseBitmap", "actors/gfx/only_a.png"),
              CallIndex("LoadBitmap", "actors/gfx/only_b.png"))
        << "released once the new world holds its own";
    // Only the new world's actor is counted: the old actor's reference and the hold are both gone.
    EXPECT_EQ(1, g_ShapeCache.GetShape("actors/shared.xml")->GetBitmapRefCount());
    EXPECT_EQ(0, only_a->GetBitmapRefCount());
    EXPECT_EQ(1, only_b->GetBitmapRefCount());
    EXPECT_EQ(0, ActorShapeTestAccess(only_b).held_count);

    EXPECT_EQ(&manager, PhysicsManager::GetCurrent());
    // The most recent update of the front layer had a step of 0, so the load leaves no time passed
    // in its last step.
    EXPECT_EQ(0.0f, Layer(manager.GetFrontLayer())->updates.back());
}

TEST_F(WorldFileTest, TerrainReplacementReplacesEachMatchingActorOnceInAnyMode) {
    struct Case {
        const char *background;
        bool editor;
        bool replaced;
    };
    // The old word is taken from the background name: "Terrain_blue" gives "blue", while "Terrain"
    // has no such part and nothing is replaced.
    const Case cases[] = {
        {"Terrain_blue", true, true},
        {"Terrain_blue", false, true},
        {"Terrain", true, false},
    };
    // The hill has a "blueish" counterpart to change into; the flat piece has none, and the wooden
    // actor has no terrain name at all.
    Shape("terrain-blue-hill", "");
    Shape("terrain-blueish-hill", "");
    Shape("terrain-blue-flat", "");
    Shape("wood", "");
    const std::string hill = "actors/terrain-blue-hill.xml";
    const std::string new_hill = "actors/terrain-blueish-hill.xml";
    std::string actors =
        PlacedNode("actor=\"" + hill + "\" x=\"1\" y=\"2\" angle=\"90\" scale=\"2\"") +
        PlacedNode("actor=\"actors/wood.xml\" x=\"3\" y=\"2\"") +
        PlacedNode("actor=\"" + hill + "\" x=\"5\" y=\"2\"") +
        PlacedNode("actor=\"actors/terrain-blue-flat.xml\" x=\"7\" y=\"2\"");
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.background) + (c.editor ? " editor" : " play"));
        ASSERT_TRUE(WriteWorld("levels/w.xml", InfoNode("background", c.background).c_str(),
                               actors.c_str()));
        // Set before the load, so the world is loaded and its actors are replaced in the same
        // mode.
        manager.SetEditorMode(c.editor);
        ASSERT_TRUE(manager.LoadWorld("levels/w.xml"));
        manager.GetActors()[3]->StartDying(); // fading out: left alone

        // The new word holds the old one, so new actors match again.
        manager.ReplaceTerrainActors("blueish");

        // The call exchanges actors only; the world's background name is left to the caller.
        EXPECT_STREQ(c.background, manager.GetBackgroundName().CStr());
        EXPECT_EQ(1, ActorsOf("actors/wood.xml", false));
        EXPECT_EQ(1, ActorsOf("actors/terrain-blue-flat.xml", true));
        if (!c.replaced) {
            // All four are still listed, the dying one included.
            EXPECT_EQ(4, manager.GetActors().Count());
            continue;
        }
        // Two hills give two new actors. Visiting the new ones as well would match "blue" inside
        // "blueish" and replace them again.
        ASSERT_EQ(2, ActorsOf(new_hill, false));
        // Destroyed: freed at once in the editor, fading out in play.
        EXPECT_EQ(0, ActorsOf(hill, false));
        EXPECT_EQ(c.editor ? 0 : 2, ActorsOf(hill, true));
        const DynArray<Actor *> &list = manager.GetActors();
        // New actors are appended in the order of those they replace, so counting from the end
        // works in both modes: the list has 4 entries in the editor and 6 in play, where the old
        // hills are still fading.
        const Actor *first = list[list.Count() - 2];
        EXPECT_EQ(new_hill, first->GetShape()->GetName());
        // The replacement takes over position, angle and scale from the first hill node; the
        // second hill's x = 5 is checked on the last actor.
        EXPECT_FLOAT_EQ(1.0f, first->GetPosition().x);
        EXPECT_FLOAT_EQ(2.0f, first->GetPosition().y);
        EXPECT_NEAR(kPi / 2.0f, first->GetAngle(), 1e-6);
        EXPECT_FLOAT_EQ(2.0f, first->GetScale());
        EXPECT_FLOAT_EQ(5.0f, list.Last()->GetPosition().x);
    }
}

} // namespace
