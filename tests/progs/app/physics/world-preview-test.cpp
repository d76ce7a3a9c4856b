/*
 * Loads small world files into a WorldPreview and checks what it keeps and what it draws. The
 * fixture writes terrain images, shapes and levels into a temporary tree; Load turns a level into
 * a background and a list of sprites measured from the centre of the world's bounds, and Draw
 * scales both into a box. The recorder supplies the engine calls and their order, while
 * PreviewBehavior captures where sprites land on screen. Several tests clear the recorder just
 * before the step they examine, so that earlier loading or drawing is not counted.
 */
#include "physics/world-preview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actor-shape-test-access.h"
#include "draw.h"
#include "world-file-env.h"

namespace {

const char *const kBlue = "terrains/blue/background-small.jpg";

// Notes every sprite it draws with where the current transform puts its position.
class PreviewBehavior : public ActorBehavior {
  public:
    // The name is what ties a shape to this object: a shape file with the behavior PREVIEW yields
    // sprites whose behavior pointer is this very instance.
    PreviewBehavior() : ActorBehavior("PREVIEW") {}
    void DrawPreview(WorldPreviewSprite *sprite) override {
        Matrix4 transform;
        KV_GetTransform(&transform);
        // The sprite's own position is relative to the world's centre, so it only becomes a screen
        // position through the transform that Draw has pushed by now.
        on_screen.push_back(transform.TransformPoint(sprite->position));
    }
    std::vector<Vector2> on_screen;
};

class WorldPreviewTest : public ::testing::Test, public WorldFileEnv {
  protected:
    void SetUp() override {
        ASSERT_TRUE(WriteAmmos({"rock"}));
        // One image for each terrain the tests expect to see drawn. Their pixels do not matter,
        // only their names.
        for (const char *terrain : {"blue", "green", "red"}) {
            std::string name = std::string("terrains/") + terrain + "/background-small.jpg";
            ASSERT_TRUE(physics.env.WriteImage(name, 8, 4, Rgba{9, 9, 9, 255}));
        }
    }

    ActorShape *PreviewShape(const std::string &name) {
        return ShapeWithBitmap(name, InfoNode("behavior", "PREVIEW"));
    }

    // The world's bounds (0, -20) to (40, 0): 1200 x 600 pixels around (600, -300).
    bool WriteWideWorld(const std::string &relative, const std::string &background,
                        const std::string &actors, const std::string &decorations = "") {
        // At 30 pixels to the unit, 40 by 20 units become 1200 by 600 pixels, twice as wide as
        // high.
        std::string info =
            "  <node id=\"world_bounds\" x1=\"0\" y1=\"-20\" x2=\"40\" y2=\"0\" />\n" +
            InfoNode("background", background);
        return WriteWorld(relative, info.c_str(), actors.c_str(), decorations.c_str());
    }

    PreviewBehavior behavior;
};

TEST_F(WorldPreviewTest, AnUnreadableWorldGivesTheDefaultPreviewAndLeavesCurrentAlone) {
    // The cast gives both list entries one pointer type, without which the loop's list would not
    // compile.
    for (PhysicsManager *before : {&manager, (PhysicsManager *)nullptr}) {
        SCOPED_TRACE(before != nullptr ? "a manager was current" : "none was");
        // Sets the manager to be found again after the load, and ends with each round, so the
        // second round starts from none.
        PhysicsManager::CurrentScope current_before(before);
        physics.recorder.Clear();
        WorldPreview preview;

        // A missing file is still a successful load: the caller gets an empty world that can be
        // drawn.
        EXPECT_TRUE(preview.Load("levels/missing.xml"));

        EXPECT_EQ(1, physics.recorder.Count("Print", "Loading World 'levels/missing.xml'..\n"));
        // The default bounds at 30 pixels to the unit: 100 by 60 units.
        EXPECT_FLOAT_EQ(3000.0f, preview.GetWidth());
        EXPECT_FLOAT_EQ(1800.0f, preview.GetHeight());
        EXPECT_EQ(0, preview.GetSprites().Count());
        ASSERT_NE(nullptr, preview.GetBackground());
        EXPECT_STREQ(kBlue, preview.GetBackground()->name);
        std::vector<KvRecorder::Call> loads = physics.recorder.Calls("LoadBitmap");
        // Guards the calls to back() below, which must not run on an empty list.
        ASSERT_FALSE(loads.empty());
        EXPECT_EQ(kBlue, loads.back().text);
        EXPECT_EQ(KV_CACHE_HW_DATA, loads.back().numbers[0]);
        // The temporary manager is gone; the one before it is current again.
        EXPECT_EQ(before, PhysicsManager::GetCurrent());
    }
}

TEST_F(WorldPreviewTest, SpritesSitInPixelsAroundTheBoundsCentreAndHoldTheirShapesBitmaps) {
    ActorShape *cloud = PreviewShape("cloud");
    ActorShape *box = PreviewShape("box");
    ASSERT_TRUE(
        WriteWideWorld("levels/w.xml", "Terrain_green",
                       PlacedNode("actor=\"actors/box.xml\" x=\"20\" y=\"-10\" scale=\"2\" "
                                  "additional_tags=\"BULLET\""),
                       PlacedNode("actor=\"actors/cloud.xml\" x=\"5\" y=\"-5\" angle=\"90\"")));
    WorldPreview preview;
    ASSERT_TRUE(preview.Load("levels/w.xml"));

    EXPECT_FLOAT_EQ(1200.0f, preview.GetWidth());
    EXPECT_FLOAT_EQ(600.0f, preview.GetHeight());
    const DynArray<WorldPreviewSprite> &sprites = preview.GetSprites();
    ASSERT_EQ(2, sprites.Count());
    // Decorations first.
    EXPECT_EQ(cloud, sprites[0].shape);
    // The cloud at (5, -5) is at pixel (150, -150); less the centre (600, -300) that leaves (-450,
    // 150). The y axis is not flipped.
    EXPECT_NEAR(-450.0f, sprites[0].position.x, 1e-3);
    EXPECT_NEAR(150.0f, sprites[0].position.y, 1e-3);
    // The file gives 90 degrees, the sprite holds radians.
    EXPECT_NEAR(3.14159265f / 2.0f, sprites[0].angle, 1e-6);
    EXPECT_EQ(box, sprites[1].shape);
    // The box stands exactly on the centre of the bounds, (20, -10), so its offset is zero.
    EXPECT_NEAR(0.0f, sprites[1].position.x, 1e-3);
    EXPECT_NEAR(0.0f, sprites[1].position.y, 1e-3);
    EXPECT_FLOAT_EQ(2.0f, sprites[1].scale);
    EXPECT_EQ(ActorFlags::BULLET, sprites[1].flags);
    EXPECT_EQ(&behavior, sprites[1].behavior);
    ASSERT_NE(nullptr, preview.GetBackground());
    EXPECT_STREQ("terrains/green/background-small.jpg", preview.GetBackground()->name);

    // With the temporary world gone, the sprites are the only holders.
    for (ActorShape *shape : {cloud, box}) {
        EXPECT_EQ(1, shape->GetBitmapRefCount()) << shape->GetName();
        EXPECT_EQ(0, ActorShapeTestAccess(shape).held_count) << shape->GetName();
    }
    // Clearing gives up the sprites' hold on their bitmaps. The count falls from 1 to 0, which
    // releases the box's picture exactly once, and the background goes too.
    preview.Clear();
    EXPECT_EQ(0, box->GetBitmapRefCount());
    EXPECT_EQ(1, physics.recorder.Count("ReleaseBitmap", "actors/gfx/box.png"));
    EXPECT_EQ(nullptr, preview.GetBackground());
}

TEST_F(WorldPreviewTest, AWorldWithoutATerrainWordDrawsTheBlueBackground) {
    struct Case {
        const char *background;
        const char *drawn;
    };
    const Case cases[] = {
        {"Terrain", kBlue},
        {"T", kBlue},
        {"Terrain_", kBlue},
        {"Terrain_red", "terrains/red/background-small.jpg"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.background);
        ASSERT_TRUE(WriteWideWorld("levels/w.xml", c.background, ""));
        WorldPreview preview;
        ASSERT_TRUE(preview.Load("levels/w.xml"));
        // This compares pointers, which works because the table uses kBlue itself. Without a word
        // after the underscore, Load leaves the background null and the blue one is chosen only
        // when drawing.
        EXPECT_EQ(c.drawn != kBlue, preview.GetBackground() != nullptr);
        physics.recorder.Clear();

        // The box has the 2 to 1 shape of the world, so the picture fills it.
        preview.Draw(Vector2(100.0f, 100.0f), 40.0f, 20.0f);

        std::vector<KvRecorder::Call> quads = physics.recorder.Calls("DrawQuad");
        ASSERT_EQ(1u, quads.size());
        EXPECT_EQ(c.drawn, quads[0].text);
    }
}

TEST_F(WorldPreviewTest, ASecondLoadLetsGoOfTheFirstWorldBeforeTakingTheSecond) {
    ActorShape *only_a = PreviewShape("only_a");
    PreviewShape("only_b");
    ASSERT_TRUE(
        WriteWideWorld("levels/a.xml", "Terrain_green", PlacedNode("actor=\"actors/only_a.xml\"")));
    ASSERT_TRUE(
        WriteWideWorld("levels/b.xml", "Terrain_red", PlacedNode("actor=\"actors/only_b.xml\"")));
    WorldPreview preview;
    ASSERT_TRUE(preview.Load("levels/a.xml"));
    // From here on the recorder holds only what the second load does, including its release of the
    // first world.
    physics.recorder.Clear();

    ASSERT_TRUE(preview.Load("levels/b.xml"));

    int loading = CallIndex("Print", "Loading World 'levels/b.xml'..\n");
    ASSERT_GE(loading, 0);
    int sprite_released = CallIndex("ReleaseBitmap", "actors/gfx/only_a.png");
    int background_released = CallIndex("ReleaseBitmap", "terrains/green/background-small.jpg");
    // A release that never happened must be ruled out first, since a negative index would pass the
    // comparisons with the loading line below.
    ASSERT_GE(sprite_released, 0);
    ASSERT_GE(background_released, 0);
    EXPECT_LT(sprite_released, loading);
    EXPECT_LT(background_released, loading);
    EXPECT_LT(loading, CallIndex("LoadBitmap", "actors/gfx/only_b.png"));
    EXPECT_EQ(0, only_a->GetBitmapRefCount());
    EXPECT_STREQ("terrains/red/background-small.jpg", preview.GetBackground()->name);
}

// A box of the world's shape is filled by it; a box of another shape shows the whole world,
// centred, as large as the box allows: the background over the world's bounds only, the sprites placed on the same scale and
// drawn inside a scissor rectangle of the picture, so that what reaches past the world's edges
// (the ground runs on beyond them) is cut there.
TEST_F(WorldPreviewTest, AWorldKeepsItsShapeInABoxOfAnotherAndIsCutAtItsEdges) {
    PreviewShape("box");
    // 300 and 150 pixels right of and below the centre of bounds 1200 x 600.
    ASSERT_TRUE(WriteWideWorld("levels/w.xml", "Terrain_green",
                               PlacedNode("actor=\"actors/box.xml\" x=\"30\" y=\"-5\"")));
    WorldPreview preview;
    ASSERT_TRUE(preview.Load("levels/w.xml"));
    // Each Draw has to pop as many transforms as it pushes, so the depth must be back at this
    // value after every case.
    int depth = KVI_GetTransformStackDepth();
    struct Case {
        float width, height;
        float left, top, right, bottom; // the picture
        Vector2 sprite;
    };
    // The scale is the smaller of width / 1200 and height / 600. For 400 x 400 that is 1/3: the
    // picture is 400 x 200 around (400, 300), so its top is 200, and the sprite's offset (300,
    // 150) shrinks to (100, 50), giving (500, 350).
    const Case cases[] = {
        // The world's own shape, smaller and larger: it fills the box.
        {300.0f, 150.0f, 250.0f, 225.0f, 550.0f, 375.0f, Vector2(475.0f, 337.5f)},
        {600.0f, 300.0f, 100.0f, 150.0f, 700.0f, 450.0f, Vector2(550.0f, 375.0f)},
        // Too tall: the width fills it.
        {400.0f, 400.0f, 200.0f, 200.0f, 600.0f, 400.0f, Vector2(500.0f, 350.0f)},
        // Too wide: the height fills it.
        {400.0f, 100.0f, 300.0f, 250.0f, 500.0f, 350.0f, Vector2(450.0f, 325.0f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        behavior.on_screen.clear();
        physics.recorder.Clear();

        preview.Draw(Vector2(400.0f, 300.0f), c.width, c.height);

        std::vector<KvRecorder::Call> quads = physics.recorder.Calls("DrawQuad");
        ASSERT_EQ(1u, quads.size());
        EXPECT_FLOAT_EQ(c.left, quads[0].numbers[0]);
        EXPECT_FLOAT_EQ(c.top, quads[0].numbers[1]);
        // Numbers 0 and 1 are the quad's left top corner, 18 and 19 the opposite one; together
        // they fix the whole picture.
        EXPECT_FLOAT_EQ(c.right, quads[0].numbers[18]);
        EXPECT_FLOAT_EQ(c.bottom, quads[0].numbers[19]);
        ASSERT_EQ(1u, behavior.on_screen.size());
        EXPECT_NEAR(c.sprite.x, behavior.on_screen[0].x, 1e-3);
        EXPECT_NEAR(c.sprite.y, behavior.on_screen[0].y, 1e-3);
        std::vector<KvRecorder::Call> pushed = physics.recorder.Calls("PushScissorRectangle");
        ASSERT_EQ(1u, pushed.size());
        // The scissor takes a left top corner with a width and height, not two corners: the first
        // case gives 250, 225, 300, 150.
        EXPECT_EQ((std::vector<double>{c.left, c.top, c.right - c.left, c.bottom - c.top}),
                  pushed[0].numbers);
        // Pushed before the sprites are placed and taken off after.
        EXPECT_LT(CallIndex("PushScissorRectangle", "*"), CallIndex("PushTransform", "*"));
        EXPECT_EQ(1, physics.recorder.Count("PopScissorRectangle"));
        std::vector<std::string> rows = physics.recorder.Rows();
        ASSERT_FALSE(rows.empty());
        // Nothing may be drawn or popped after the scissor is taken off, or the end of the picture
        // would escape the cut.
        EXPECT_EQ("PopScissorRectangle", rows.back());
        EXPECT_EQ(depth, KVI_GetTransformStackDepth());
    }
}

TEST_F(WorldPreviewTest, AWorldWithoutWidthDrawsOnlyItsBackground) {
    PreviewShape("box");
    // Both x values are 5, so the width is 0 and no scale can be formed by dividing by it.
    std::string info = "  <node id=\"world_bounds\" x1=\"5\" y1=\"-20\" x2=\"5\" y2=\"0\" />\n";
    ASSERT_TRUE(WriteWorld("levels/w.xml", info.c_str(),
                           PlacedNode("actor=\"actors/box.xml\" x=\"5\" y=\"-5\"").c_str()));
    WorldPreview preview;
    ASSERT_TRUE(preview.Load("levels/w.xml"));
    // The sprite is loaded all the same, which shows that it is Draw that leaves it out.
    ASSERT_EQ(1, preview.GetSprites().Count());
    physics.recorder.Clear();

    preview.Draw(Vector2(100.0f, 100.0f), 200.0f, 100.0f);

    EXPECT_EQ(1, physics.recorder.Count("DrawQuad"));
    EXPECT_EQ(0, physics.recorder.Count("PushTransform"));
    EXPECT_TRUE(behavior.on_screen.empty());
}

} // namespace
