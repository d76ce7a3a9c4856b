#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics-world-env.h"

namespace {

class PhysicsCameraTest : public ::testing::Test, public PhysicsWorldEnv {};

TEST_F(PhysicsCameraTest, FittingMakesTheFourThreeRectangleFillTheScreenWidth) {
    struct Case {
        const char *what;
        float screen_w, screen_h;
        WorldRect rect;
        float zoom;
        Vector2 centre;
    };
    const float w = 1024.0f / 30.0f; // 34.13 units: one pixel per pixel at zoom 1
    const Case cases[] = {
        {"4:3 on 4:3", 1024, 768, {-w / 2, -w * 3 / 8, w / 2, w * 3 / 8}, 1.0f, {0, 0}},
        {"4:3 on 16:9", 1280, 720, {-w / 2, -w * 3 / 8, w / 2, w * 3 / 8}, 1.25f, {0, 0}},
        {"off centre",
         1024,
         768,
         {10, 20, 10 + w, 20 + w * 3 / 4},
         1.0f,
         {10 + w / 2, 20 + w * 3 / 8}},
        // Relatively wider than the screen: the centre moves up by (2 - 4/3) x 20 / 2.
        {"2:1 on 4:3", 1024, 768, {-20, -10, 20, 10}, 1024.0f / 1200.0f, {0, -20.0f / 3.0f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        physics.screen.width = c.screen_w;
        physics.screen.height = c.screen_h;
        manager.SetView4x3(c.rect);
        manager.FitViewToBounds();
        EXPECT_NEAR(c.zoom, manager.GetZoom(), 1e-5);
        EXPECT_NEAR(c.centre.x, manager.GetCameraCenter().x, 1e-4);
        EXPECT_NEAR(c.centre.y, manager.GetCameraCenter().y, 1e-4);
        // The rectangle's left and right edges meet the screen's.
        float mid_y = (c.rect.y1 + c.rect.y2) / 2;
        EXPECT_NEAR(0.0f, manager.WorldToScreen(Vector2(c.rect.x1, mid_y)).x, 1e-2);
        EXPECT_NEAR(c.screen_w, manager.WorldToScreen(Vector2(c.rect.x2, mid_y)).x, 1e-2);
    }
}

TEST_F(PhysicsCameraTest, ARectangleWithoutWidthOrHeightKeepsTheZoomAndCentresOnIt) {
    manager.SetZoom(2.0f);
    const WorldRect flat[] = {{0, -5, 0, 5}, {-4, 3, 6, 3}, {0, 0, 0, 0}};
    for (const WorldRect &r : flat) {
        manager.SetView4x3(r);
        manager.FitViewToBounds();
        EXPECT_FLOAT_EQ(2.0f, manager.GetZoom());
        EXPECT_FLOAT_EQ((r.x1 + r.x2) / 2, manager.GetCameraCenter().x);
        EXPECT_FLOAT_EQ((r.y1 + r.y2) / 2, manager.GetCameraCenter().y);
        EXPECT_TRUE(std::isfinite(manager.GetViewTransform().m[0]));
    }
    manager.SetZoom(0.0f);
    manager.SetZoom(NAN);
    EXPECT_FLOAT_EQ(2.0f, manager.GetZoom());
}

TEST_F(PhysicsCameraTest, ScreenAndWorldPointsConvertBothWays) {
    physics.screen.origin = Vector2(16.0f, 24.0f);
    manager.SetZoom(1.3f);
    manager.SetCameraCenter(Vector2(3.0f, -2.0f));

    Vector2 centre = manager.WorldToScreen(Vector2(3.0f, -2.0f));
    EXPECT_NEAR(16.0f + 512.0f, centre.x, 1e-3);
    EXPECT_NEAR(24.0f + 384.0f, centre.y, 1e-3);
    // One world unit is 30 x zoom pixels.
    Vector2 right = manager.WorldToScreen(Vector2(4.0f, -2.0f));
    EXPECT_NEAR(39.0f, right.x - centre.x, 1e-3);

    for (Vector2 p : {Vector2(0, 0), Vector2(-12.5f, 7.25f), Vector2(100, -40)}) {
        Vector2 back = manager.ScreenToWorld(manager.WorldToScreen(p));
        EXPECT_NEAR(p.x, back.x, 1e-3);
        EXPECT_NEAR(p.y, back.y, 1e-3);
    }
}

TEST_F(PhysicsCameraTest, ViewTestsUseTheVisibleAreaLessTheMargins) {
    // Zoom 1 on 1024 x 768: the view is 34.13 x 25.6 units around the centre.
    manager.SetCameraCenter(Vector2(10.0f, 0.0f));
    Vector2 clamped = manager.ClampToView(Vector2(100.0f, -100.0f), 2.0f, 4.0f);
    EXPECT_NEAR(10.0f + (1024.0f / 30.0f - 2.0f) / 2.0f, clamped.x, 1e-4);
    EXPECT_NEAR(-(25.6f - 4.0f) / 2.0f, clamped.y, 1e-4);
    Vector2 inside = manager.ClampToView(Vector2(11.0f, 3.0f), 2.0f, 4.0f);
    EXPECT_FLOAT_EQ(11.0f, inside.x);
    EXPECT_FLOAT_EQ(3.0f, inside.y);

    EXPECT_TRUE(manager.IsAboveView(Vector2(10.0f, -12.9f), 0.0f));
    EXPECT_FALSE(manager.IsAboveView(Vector2(10.0f, -12.7f), 0.0f));
    EXPECT_TRUE(manager.IsAboveView(Vector2(10.0f, -12.0f), 2.0f)) << "a margin lowers the top";
    EXPECT_FALSE(manager.IsOutsideView(Vector2(11.0f, 3.0f), 2.0f, 4.0f));
    EXPECT_FALSE(manager.IsOutsideView(Vector2(27.0f, 0.0f), 0.0f, 0.0f));
    EXPECT_TRUE(manager.IsOutsideView(Vector2(27.2f, 0.0f), 0.0f, 0.0f));
    EXPECT_TRUE(manager.IsOutsideView(Vector2(10.0f, 12.0f), 0.0f, 2.0f));

    manager.SetZoom(2.0f); // half as much world on the screen
    EXPECT_TRUE(manager.IsOutsideView(Vector2(19.0f, 0.0f), 0.0f, 0.0f));
}

TEST_F(PhysicsCameraTest, TheWorldEndsLeftRightAndBelowButNotAbove) {
    manager.SetWorldBounds(WorldRect(-50.0f, -50.0f, 50.0f, 10.0f));
    struct Case {
        float x, y, margin;
        bool outside;
    };
    const Case cases[] = {
        {0, 0, 1, false},     {-51.5f, 0, 1, true},  {-50.5f, 0, 1, false},
        {51.5f, 0, 1, true},  {0, 11.5f, 1, true},   {0, 10.5f, 1, false},
        {0, -1e6f, 1, false}, {0, -1e30f, 0, false}, {-55, 0, 10, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.outside, manager.IsOutsideWorld(c.x, c.y, c.margin)) << c.x << ", " << c.y;
}

// Every terrain outline counts (chains, and rectangles, polygons and circles of the TERRAIN
// category), with its picture where that reaches further, turned and scaled with the actor. The
// bounds run from the terrain's bottom up by 3/4 of its width (the origin always inside), so
// nothing standing on the terrain lies below them, and the view a world file with these bounds
// gets is the same 4:3 box.
TEST_F(PhysicsCameraTest, BoundsCoverEveryTerrainShapeFourThreeUpFromItsBottom) {
    ASSERT_TRUE(physics.env.WriteImage("terrains/wide.png", 900, 60, Rgba{0, 90, 0, 255}));
    const std::string rectangle = "<array id=\"rectangle\">\n" + InfoNode("width", "600") +
                                  InfoNode("height", "60") + "</array>\n";
    const std::string flat_chain = PointsArray("chain", {{-300, 0}, {300, 0}});
    struct Case {
        const char *what;
        const char *shape;
        std::string info, geometry;
        float x, y, angle, scale;
        float x1, x2, y2; // expected; y1 = y2 - 3/4 (x2 - x1)
    };
    const Case cases[] = {
        {"ground rectangle", "terrain-ground", InfoNode("type", "STATIC"), rectangle, 10, 9, 0, 1,
         0, 20, 10},
        {"slope polygon", "terrain-slope", InfoNode("type", "STATIC"),
         PointsArray("polygon", {{-300, 30}, {300, -60}, {300, 30}}), 20, 0, 0, 1, 0, 30, 1},
        {"mound circle", "terrain-mound", InfoNode("type", "STATIC"), CircleArray(150), -10, 5, 0,
         1, -15, 0, 10},
        {"chain of any name, without picture", "ledge", InfoNode("type", "STATIC"), flat_chain, 0,
         4, 0, 1, -10, 10, 4},
        {"picture wider than the chain", "terrain-hill",
         InfoNode("type", "STATIC") + InfoNode("bitmap", "terrains/wide.png"), flat_chain, 0, 10, 0,
         1, -15, 15, 11},
        {"turned a quarter and doubled", "terrain-ground", InfoNode("type", "STATIC"), rectangle, 0,
         0, kPi / 2, 2, -2, 2, 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        manager.CreateWorld();
        ActorShape *shape = Shape(c.shape, c.info, c.geometry);
        ASSERT_NE(nullptr, manager.CreateActor(shape, Vector2(c.x, c.y), c.angle, c.scale,
                                               LAYER_FOREGROUND));
        // Other actors do not count, however far they reach.
        Place(Shape("block", InfoNode("bitmap", "terrains/wide.png")), -100.0f, 50.0f);

        ASSERT_TRUE(manager.CalculateBounds());

        float y1 = c.y2 - (c.x2 - c.x1) * 3.0f / 4.0f;
        for (const WorldRect &r :
             {manager.GetWorldBounds(), manager.GetView16x9(), manager.GetView4x3()}) {
            EXPECT_NEAR(c.x1, r.x1, 1e-4);
            EXPECT_NEAR(y1, r.y1, 1e-4);
            EXPECT_NEAR(c.x2, r.x2, 1e-4);
            EXPECT_NEAR(c.y2, r.y2, 1e-4);
        }
    }
}

// The ground is under a chain (its surface) and inside the outline of a terrain piece; a pit in
// the chain is open air, and a piece that is not terrain holds no ground.
TEST_F(PhysicsCameraTest, APointIsInTheGroundUnderAChainOrInsideATerrainPiece) {
    // A pit from x -2 to 2 on the surface, 3 deep with a floor from -1 to 1; a ledge from -2 to 2
    // between heights -5.5 and -4.5; a block that is not terrain around 6, -3.
    const std::string pit = PointsArray(
        "chain", {{-300, 0}, {-60, 0}, {-30, 90}, {30, 90}, {60, 0}, {300, 0}});
    const std::string ledge = "<array id=\"rectangle\">\n" + InfoNode("width", "120") +
                              InfoNode("height", "30") + "</array>\n";
    Place(Shape("pit", InfoNode("type", "STATIC"), pit), 0.0f, 0.0f);
    Place(Shape("terrain-ledge", InfoNode("type", "STATIC"), ledge), 0.0f, -5.0f);
    Place(Shape("block", InfoNode("type", "STATIC")), 6.0f, -3.0f);
    struct Case {
        const char *what;
        float x, y;
        bool inside;
    };
    const Case cases[] = {
        {"above the surface", -5.0f, -1.0f, false},
        {"under the surface", -5.0f, 1.0f, true},
        {"in the pit", 0.0f, 2.0f, false},
        {"under the pit's floor", 0.0f, 4.0f, true},
        {"in the pit by its right wall", 1.5f, 1.0f, false},
        {"in the right wall", 1.9f, 1.0f, true},
        {"under the pit's rim", 2.0f, 1.0f, true},
        {"beyond the chain's end", 12.0f, 5.0f, false},
        {"in the ledge", 0.0f, -5.0f, true},
        {"over the ledge", 0.0f, -6.0f, false},
        {"in the block", 6.0f, -3.0f, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.inside, manager.IsInsideTerrain(Vector2(c.x, c.y))) << c.what;

    // Without a world nothing is in the ground.
    manager.DestroyWorld();
    EXPECT_FALSE(manager.IsInsideTerrain(Vector2(0.0f, 4.0f)));
}

// A world without terrain has nothing to take bounds from: the bounds and views it had stay,
// and a popup says why, rather than bounds of no size that would end the world at the origin.
TEST_F(PhysicsCameraTest, AWorldWithoutTerrainKeepsItsBounds) {
    const WorldRect bounds(-12.0f, -22.0f, 36.0f, 12.0f), wide(-1, -2, 3, 4), narrow(-5, -6, 7, 8);
    manager.SetWorldBounds(bounds);
    manager.SetView16x9(wide);
    manager.SetView4x3(narrow);
    for (bool with_block : {false, true}) {
        if (with_block)
            Place(Shape("block", ""), 5.0f, 5.0f);
        physics.recorder.Clear();
        EXPECT_FALSE(manager.CalculateBounds());
        EXPECT_EQ(1, physics.PopupsContaining("has no terrain"));
        const WorldRect pairs[][2] = {{bounds, manager.GetWorldBounds()},
                                      {wide, manager.GetView16x9()},
                                      {narrow, manager.GetView4x3()}};
        for (const auto &pair : pairs) {
            EXPECT_EQ(pair[0].x1, pair[1].x1);
            EXPECT_EQ(pair[0].y1, pair[1].y1);
            EXPECT_EQ(pair[0].x2, pair[1].x2);
            EXPECT_EQ(pair[0].y2, pair[1].y2);
        }
    }
}

} // namespace
