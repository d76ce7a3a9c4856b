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

TEST_F(PhysicsCameraTest, BoundsFromTheTerrainAreFourThreeUpFromItsBottom) {
    // Without terrain only the origin is inside.
    manager.CalculateBounds();
    for (const WorldRect &r :
         {manager.GetWorldBounds(), manager.GetView16x9(), manager.GetView4x3()}) {
        EXPECT_FLOAT_EQ(0.0f, r.x1);
        EXPECT_FLOAT_EQ(0.0f, r.x2);
        EXPECT_FLOAT_EQ(0.0f, r.y1);
        EXPECT_FLOAT_EQ(0.0f, r.y2);
    }
    manager.FitViewToBounds();
    EXPECT_FLOAT_EQ(1.0f, manager.GetZoom());

    // A terrain chain with a 600 x 300 pixel bitmap (20 x 10 units) at (10, 5); chains without a
    // bitmap and other shapes with one do not count.
    ASSERT_TRUE(physics.env.WriteImage("terrains/ground.png", 600, 300, Rgba{0, 90, 0, 255}));
    ActorShape *terrain =
        Shape("terrain", InfoNode("type", "STATIC") + InfoNode("bitmap", "terrains/ground.png"),
              PointsArray("chain", {{-300, 0}, {300, 0}}));
    ActorShape *bare =
        Shape("bare", InfoNode("type", "STATIC"), PointsArray("chain", {{-3000, 0}, {3000, 0}}));
    ActorShape *block = Shape("block", InfoNode("bitmap", "terrains/ground.png"));
    Place(terrain, 10.0f, 5.0f);
    Place(bare, 0.0f, 40.0f);
    Place(block, -100.0f, 0.0f);

    manager.CalculateBounds();

    // x from 0 to 20, bottom 10, so the top is 10 - 20 x 3/4 = -5 and the middle 2.5.
    const WorldRect &b16 = manager.GetView16x9();
    EXPECT_NEAR(0.0f, b16.x1, 1e-4);
    EXPECT_NEAR(20.0f, b16.x2, 1e-4);
    EXPECT_NEAR(2.5f - 20.0f * 9.0f / 32.0f, b16.y1, 1e-4);
    EXPECT_NEAR(2.5f + 20.0f * 9.0f / 32.0f, b16.y2, 1e-4);
    const WorldRect &b43 = manager.GetView4x3();
    EXPECT_NEAR(0.0f, b43.x1, 1e-4);
    EXPECT_NEAR(20.0f, b43.x2, 1e-4);
    EXPECT_NEAR(-5.0f, b43.y1, 1e-4);
    EXPECT_NEAR(10.0f, b43.y2, 1e-4);
    const WorldRect &bounds = manager.GetWorldBounds();
    EXPECT_NEAR(b16.y1, bounds.y1, 1e-4);
    EXPECT_NEAR(b16.y2, bounds.y2, 1e-4);
}

} // namespace
