// Component placement: the static position through anchors, parents and origins, snapping, the
// dynamic scale by scale type, hit tests with and without rotation, view tests, depth and the
// drawing transforms.
#include "components/ui-comp-geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "components/ui-comp.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Each test places components made on the stack, changes screen metrics, parents or single fields,
// and compares the computed points, scales or depths with values worked out by hand. Positions are
// fractions, of the screen for a parentless component and by default of the parent's size for a
// child, while sizes are in pixels. The screen is 1024 x 768 unless a test changes the metrics.
// Fields written through UICompTestAccess skip the setters, so a value that is normally computed,
// such as the dynamic scale, can be fixed directly.
class UICompGeometryTest : public ::testing::Test {
  protected:
    // A parentless component of w x h at a position of the virtual screen.
    static void Place(UIComp *comp, float x, float y, float w, float h, int align = 0) {
        // On the 1024 x 768 screen 0.5, 0.5 is pixel 512, 384, and tests that think in pixels pass
        // 100.0f / 1024. This also sets z to 0, so a test that needs a depth must write position.z
        // after calling Place.
        comp->MoveTo(Vector3(x, y, 0.0f));
        comp->SetSize(w, h);
        comp->SetAlign(align);
    }

    UICompTestEnv env;
};

// The vector is stored first, so an expression with a call in it is evaluated once and not once
// for each axis. The do-while makes the two checks a single statement, which also works after an
// if without braces.
#define EXPECT_VEC(ex, ey, v)                                                                      \
    do {                                                                                           \
        Vector2 actual_ = (v);                                                                     \
        EXPECT_NEAR(ex, actual_.x, 1e-3);                                                          \
        EXPECT_NEAR(ey, actual_.y, 1e-3);                                                          \
    } while (0)

// The origin of 10, 20 counts for the virtual screen only. The middle is 10 + 512 and 20 + 384;
// the display's bottom-right corner is plainly 1280, 1024. On a width of 1023 the centre anchor is
// 511.5, cut to 511, which gives 521. In the last case the display's centre is 640, but the
// position of 0.25 still counts in the virtual width: 256 pixels, not 320.
TEST_F(UICompGeometryTest, AParentlessComponentIsPlacedOnTheVirtualScreenOrTheDisplay) {
    env.host.metrics.origin = Vector2(10.0f, 20.0f);
    env.host.metrics.display_width = 1280;
    env.host.metrics.display_height = 1024;
    struct Case {
        const char *name;
        int virtual_width;
        int16_t screen_origin;
        int16_t parent_anchor;
        float x, y;
        Vector2 expected;
    } cases[] = {
        {"middle of the screen", 1024, UICOMP_ORIGIN_VIRTUAL, 0, 0.5f, 0.5f, {522, 404}},
        {"bottom-right anchor",
         1024,
         UICOMP_ORIGIN_VIRTUAL,
         KV_ALIGN_BOTTOM | KV_ALIGN_RIGHT,
         0,
         0,
         {1034, 788}},
        {"odd width loses the half pixel",
         1023,
         UICOMP_ORIGIN_VIRTUAL,
         KV_ALIGN_HCENTER,
         0,
         0,
         {521, 20}},
        {"display corner, no origin",
         1024,
         UICOMP_ORIGIN_ACTUAL,
         KV_ALIGN_BOTTOM | KV_ALIGN_RIGHT,
         0,
         0,
         {1280, 1024}},
        {"display centre plus position",
         1024,
         UICOMP_ORIGIN_ACTUAL,
         KV_ALIGN_CENTER,
         0.25f,
         0,
         {640 + 256, 512}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The metrics are set for each case before its component is placed; the height stays at
        // 768 throughout.
        env.host.metrics.width = c.virtual_width;
        UIComp comp;
        UICompTestAccess(comp).screen_origin = c.screen_origin;
        UICompTestAccess(comp).parent_anchor = c.parent_anchor;
        Place(&comp, c.x, c.y, 100, 50);
        EXPECT_VEC(c.expected.x, c.expected.y, comp.GetStaticPosition());
    }
}

// The top-left corner is the position plus the align fraction times the size. Centred at 512, 384,
// a box of 100 x 50 starts at 462, 359. Aligned bottom-right its fractions are -1 and -1, so it
// starts at 412, 334 and its centre is at 462, 359.
TEST_F(UICompGeometryTest, AlignNamesWhichPointOfTheBoxThePositionIs) {
    UIComp comp;
    Place(&comp, 0.5f, 0.5f, 100, 50, KV_ALIGN_CENTER);
    EXPECT_VEC(512, 384, comp.GetCenter());
    EXPECT_VEC(462, 359, comp.GetAlignedPosition());
    comp.SetAlign(KV_ALIGN_BOTTOM | KV_ALIGN_RIGHT);
    EXPECT_VEC(412, 334, comp.GetAlignedPosition());
    EXPECT_VEC(462, 359, comp.GetAlignedCenter());
    EXPECT_VEC(-1.0f, -0.5f, UIComp::GetAlignFraction(KV_ALIGN_RIGHT | KV_ALIGN_VCENTER));
}

TEST_F(UICompGeometryTest, ChildrenArePlacedFromTheirParentsAnchor) {
    UIComp parent;
    // The centred parent covers 400 to 600 across and 350 to 450 down. An anchor picks a point of
    // that box, but anchor 0 means the parent's own position of 500, 400 and not the corner at
    // 400, 350.
    Place(&parent, 500.0f / 1024, 400.0f / 768, 200, 100, KV_ALIGN_CENTER);
    struct Case {
        const char *name;
        int16_t anchor;
        int32_t position_type;
        float x, y;
        Vector2 expected;
    } cases[] = {
        {"anchor 0 keeps the parent's own point",
         0,
         UICOMP_POSITION_RELATIVE_TO_PARENT,
         0,
         0,
         {500, 400}},
        {"middle of the top edge",
         KV_ALIGN_HCENTER,
         UICOMP_POSITION_RELATIVE_TO_PARENT,
         0,
         0,
         {500, 350}},
        {"anchor 0 plus half the parent's size",
         0,
         UICOMP_POSITION_RELATIVE_TO_PARENT,
         0.5f,
         0.5f,
         {600, 450}},
        {"bottom-right plus screen units",
         KV_ALIGN_BOTTOM | KV_ALIGN_RIGHT,
         UICOMP_POSITION_RELATIVE_TO_SCREEN,
         0.25f,
         0,
         {600 + 256, 450}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UIComp child;
        UICompTestAccess(child).parent = &parent;
        UICompTestAccess(child).parent_anchor = c.anchor;
        // The type picks the unit of the child's position. Relative to the parent, 0.5 is half of
        // its 200 pixels, so 500 becomes 600. Relative to the screen, 0.25 is 256 pixels, added to
        // the right edge at 600.
        UICompTestAccess(child).position_type = c.position_type;
        child.MoveTo(Vector3(c.x, c.y, 0.0f));
        EXPECT_VEC(c.expected.x, c.expected.y, child.GetStaticPosition());
    }
}

TEST_F(UICompGeometryTest, SnappingRoundsThePositionButNotTheOffset) {
    UIComp parent;
    // With a parent of 1000 x 1000, a fraction of 0.0001 is a tenth of a pixel, which makes the
    // rounding easy to follow.
    Place(&parent, 0, 0, 1000, 1000);
    UIComp child;
    UICompTestAccess(child).parent = &parent;
    child.MoveTo(Vector3(0.3333f, 0.6667f, 0.0f));
    child.SetOffset(Vector3(0.0004f, 0.0f, 0.0f));
    UICompTestAccess(child).snap_position_to_pixels = true;
    // The position of 333.3, 666.7 is rounded to 333, 667 before the offset of 0.4 is added.
    // Rounding after the sum would give 334 and take the fraction out of small offset movements.
    EXPECT_VEC(333.4f, 667.0f, child.GetStaticPosition());
    UICompTestAccess(child).snap_position_to_pixels = false;
    EXPECT_VEC(333.7f, 666.7f, child.GetStaticPosition());
}

// With y pointing down, a positive quarter turn takes the direction right to down. The child, 100
// pixels to the right of the parent at 100, 100, so ends up at 100, 200, and its own angle is
// added to the parent's.
TEST_F(UICompGeometryTest, ChildrenTurnWithTheirParentAboutItsPosition) {
    UIComp parent;
    Place(&parent, 100.0f / 1024, 100.0f / 768, 200, 100);
    parent.SetOwnAngle(kPi / 2);
    UIComp child;
    UICompTestAccess(child).parent = &parent;
    child.MoveTo(Vector3(0.5f, 0.0f, 0.0f)); // 100 pixels to the parent's right
    child.SetOwnAngle(0.25f);
    EXPECT_VEC(100, 200, child.GetStaticPosition());
    EXPECT_NEAR(kPi / 2 + 0.25f, child.GetAngle(), 1e-5);
    // The child's own origin is 100, 0 in the parent's frame: the same 100 pixels to the right,
    // before the parent's turn is applied.
    EXPECT_VEC(100, 0, child.ToParentLocal(Vector2(0, 0)));
    // Without the inherited angle the parent's turn is dropped from the child's place as well as
    // from its angle, so the child is back at 200, 100.
    UICompTestAccess(child).inherit_angle = false;
    EXPECT_VEC(200, 100, child.GetStaticPosition());
    EXPECT_NEAR(0.25f, child.GetAngle(), 1e-6);
}

// The scale of 2 widens the margin of 4 to 8 pixels but leaves the box at 100 x 50. Hits therefore
// reach from -8 to 108 across and from -8 to 58 down, edges included. With a margin of 0 the hit
// test agrees with ContainsPoint.
TEST_F(UICompGeometryTest, HitTestMarginsGrowWithTheDynamicScale) {
    UIComp comp;
    Place(&comp, 0, 0, 100, 50);
    UICompTestAccess(comp).dynamic_scale = 2.0f;
    struct Case {
        Vector2 point;
        bool contained, hit_with_margin_4;
    } cases[] = {
        {{0, 0}, true, true},        {{100, 50}, true, true},  {{-8, 25}, false, true},
        {{-8.5f, 25}, false, false}, {{108, 58}, false, true}, {{108.5f, 25}, false, false},
        {{50, -8}, false, true},     {{-9, -9}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(c.contained, comp.ContainsPoint(c.point));
        EXPECT_EQ(c.contained, comp.HitTest(c.point, 0.0f));
        EXPECT_EQ(c.hit_with_margin_4, comp.HitTest(c.point, 4.0f));
    }
}

// Turned about its top-left corner at 200, 100, the box covers 150 to 200 across and 100 to 200
// down. The points tried lie one pixel inside or outside those edges, so a test against the
// unturned box would fail.
TEST_F(UICompGeometryTest, AQuarterTurnedBoxCoversTheTurnedArea) {
    UIComp comp;
    Place(&comp, 200.0f / 1024, 100.0f / 768, 100, 50);
    comp.SetOwnAngle(kPi / 2);
    EXPECT_TRUE(comp.ContainsPoint(Vector2(151, 199)));
    EXPECT_TRUE(comp.ContainsPoint(Vector2(199, 101)));
    EXPECT_FALSE(comp.ContainsPoint(Vector2(201, 150)));
    EXPECT_FALSE(comp.ContainsPoint(Vector2(149, 150)));
    EXPECT_FALSE(comp.ContainsPoint(Vector2(175, 201)));
    EXPECT_VEC(50, 100, comp.GetRotatedExtent());
    EXPECT_VEC(175, 150, comp.GetCenter());
    // The turn is about the position, which is now the centre. The same box covers 175 to 225
    // across and 50 to 150 down.
    comp.SetAlign(KV_ALIGN_CENTER);
    EXPECT_VEC(200, 100, comp.GetCenter());
    EXPECT_TRUE(comp.ContainsPoint(Vector2(176, 149)));
    EXPECT_FALSE(comp.ContainsPoint(Vector2(176, 151 + 50)));
}

// For a 200 x 100 component the screen of 1000 x 800 gives the ratios 5 and 8: fitting inside
// takes the smaller, covering the larger. The reference size of 500 x 200 gives 2 and 4, and the
// size-relative type takes the smaller. Without a parent, the parent-relative type also comes to
// 2.
TEST_F(UICompGeometryTest, TheDynamicScaleFollowsTheScaleType) {
    env.host.metrics.width = 1000;
    env.host.metrics.height = 800;
    env.host.metrics.reference_width = 500;
    env.host.metrics.reference_height = 200;
    struct Case {
        int32_t scale_type;
        float factor;
    } cases[] = {
        {UICOMP_SCALE_ACTUAL_SIZE, 1},
        {UICOMP_SCALE_FIT_INSIDE_SCREEN, 5},
        {UICOMP_SCALE_FIT_TO_COVER_SCREEN, 8},
        {UICOMP_SCALE_FIT_TO_SCREEN_HEIGHT, 8},
        {UICOMP_SCALE_STRETCH_TO_COVER_SCREEN, 1},
        {UICOMP_SCALE_RELATIVE_TO_SCREEN_WIDTH, 2},
        {UICOMP_SCALE_RELATIVE_TO_SCREEN_HEIGHT, 4},
        {UICOMP_SCALE_RELATIVE_TO_SCREEN_SIZE, 2},
        {UICOMP_SCALE_RELATIVE_TO_PARENT, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scale_type);
        UIComp comp;
        Place(&comp, 0, 0, 200, 100);
        comp.SetOwnScale(0.5f);
        UICompTestAccess(comp).scale_multiplier = 3.0f;
        UICompTestAccess(comp).scale_type = c.scale_type;
        // Has to run before the two getters are checked, since it works out the scale from the
        // fields set above. The own scale of 0.5 and the multiplier of 3 change the dynamic scale
        // by 1.5 but don't enter the factor.
        comp.UpdateDynamicScale();
        EXPECT_FLOAT_EQ(c.factor, comp.GetScaleTypeFactor());
        EXPECT_FLOAT_EQ(c.factor * 1.5f, comp.GetDynamicScale());
    }
    UIComp parent, child;
    // The parent's factor is written by hand and the parent is not updated, because an update
    // would work the factor out again. The child gets 7 x 2 = 14. Without inherited scale it drops
    // the parent's own scale of 2 but keeps the factor of 7.
    UICompTestAccess(parent).scale_type_factor = 7.0f;
    parent.SetOwnScale(2.0f);
    UICompTestAccess(child).parent = &parent;
    UICompTestAccess(child).scale_type = UICOMP_SCALE_RELATIVE_TO_PARENT;
    child.UpdateDynamicScale();
    EXPECT_FLOAT_EQ(14.0f, child.GetDynamicScale());
    UICompTestAccess(child).inherit_scale = false;
    child.UpdateDynamicScale();
    EXPECT_FLOAT_EQ(7.0f, child.GetDynamicScale());
    // A fit without a size yet keeps the component's own scale instead of an endless one.
    UIComp empty;
    // A size of zero would make the fit divide the screen size by zero.
    Place(&empty, 0, 0, 0, 0);
    UICompTestAccess(empty).scale_type = UICOMP_SCALE_FIT_INSIDE_SCREEN;
    empty.UpdateDynamicScale();
    EXPECT_FLOAT_EQ(1.0f, empty.GetDynamicScale());
}

// The base of 0.3 is counted once for the whole chain, not once for each component. The parent is
// at 0.3 + 0.1, and the child adds 0.05 of position and 0.05 of offset to reach 0.5. A z is a
// fraction of the screen height of 768, also for a child whose x and y follow the parent's size.
TEST_F(UICompGeometryTest, DepthAddsUpTheChainInScreenUnits) {
    UIComp parent, child;
    UICompTestAccess(parent).position.z = 0.1f;
    UICompTestAccess(child).parent = &parent;
    UICompTestAccess(child).position.z = 0.05f;
    UICompTestAccess(child).position_offset.z = 0.05f;
    EXPECT_NEAR(768 * 0.4f, parent.GetDepth(), 1e-3);
    EXPECT_NEAR(768 * 0.5f, child.GetDepth(), 1e-3);
    EXPECT_NEAR(768 * 0.3f, UIBaseDepth(), 1e-3);
}

// A z of -0.3 cancels the base depth and makes a component flat. Even a depth of 0.002 is enough
// to count as in view, wherever the component lies, and so does a marker. At x = -100 a box 100
// wide just touches the left edge and is in view; at -101 it is not. Right-aligned at x = -20 the
// box ends off the screen, but a quarter turn back about that point makes it cover -20 to 30.
TEST_F(UICompGeometryTest, OnlyFlatComponentsOffTheScreenAreOutOfView) {
    struct Case {
        const char *name;
        int32_t type;
        float z; // depth = 768 x (0.3 + z)
        float x, y;
        float turn;
        int align;
        bool in_view;
    } cases[] = {
        {"flat and on screen", UICOMP_UNKNOWN, -0.3f, 0.5f, 0.5f, 0, 0, true},
        {"flat, just off the left", UICOMP_UNKNOWN, -0.3f, -101.0f / 1024, 0.5f, 0, 0, false},
        {"flat, touching the left edge", UICOMP_UNKNOWN, -0.3f, -100.0f / 1024, 0.5f, 0, 0, true},
        {"flat, below", UICOMP_UNKNOWN, -0.3f, 0.5f, 1.01f, 0, 0, false},
        {"depth 0.002 off screen", UICOMP_UNKNOWN, 0.002f / 768 - 0.3f, 2.0f, 2.0f, 0, 0, true},
        {"marker off screen", UICOMP_MARKER, -0.3f, 2.0f, 2.0f, 0, 0, true},
        {"off the left unturned", UICOMP_UNKNOWN, -0.3f, -20.0f / 1024, 0.5f, 0, KV_ALIGN_RIGHT,
         false},
        {"turned into view", UICOMP_UNKNOWN, -0.3f, -20.0f / 1024, 0.5f, -kPi / 2, KV_ALIGN_RIGHT,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UIComp comp;
        UICompTestAccess(comp).type = c.type;
        Place(&comp, c.x, c.y, 100, 50, c.align);
        // Written after Place, which has just set z to 0.
        UICompTestAccess(comp).position.z = c.z;
        comp.SetOwnAngle(c.turn);
        EXPECT_EQ(c.in_view, comp.IsInView());
    }
}

// The position is converted so that the pixels stay the same. Half of the 200 x 100 parent is 100,
// 50; in screen units that becomes 100 / 1024 and 50 / 768, and changing the type back restores
// 0.5, 0.5. ToPositionUnits turns a pixel distance into the units of the type in force at the
// time.
TEST_F(UICompGeometryTest, ChangingThePositionTypeKeepsThePlace) {
    UIComp parent;
    Place(&parent, 0, 0, 200, 100);
    UIComp child;
    UICompTestAccess(child).parent = &parent;
    child.MoveTo(Vector3(0.5f, 0.5f, 0.0f));
    Vector2 before = child.GetStaticPosition();
    child.SetPositionType(UICOMP_POSITION_RELATIVE_TO_SCREEN);
    EXPECT_VEC(before.x, before.y, child.GetStaticPosition());
    EXPECT_VEC(100.0f / 1024, 50.0f / 768, child.ToPositionUnits(100, 50));
    child.SetPositionType(UICOMP_POSITION_RELATIVE_TO_PARENT);
    EXPECT_VEC(0.5f, 0.5f, Vector2(child.GetPosition().x, child.GetPosition().y));
    EXPECT_VEC(0.5f, 0.5f, child.ToPositionUnits(100, 50));
}

TEST_F(UICompGeometryTest, TheDrawingFramesCentreOnTheBox) {
    UIComp comp;
    Place(&comp, 0.5f, 0.5f, 200, 100);
    UICompTestAccess(comp).dynamic_scale = 2.0f;
    // The origin of the drawing frame is the middle of the box: 512 + 100 and 384 + 50. The scale
    // of 2 doesn't move that point, but it doubles distances from it, so 10 units become 20
    // pixels.
    EXPECT_VEC(612, 434, comp.GetTransform().TransformPoint(Vector2(0, 0)));
    EXPECT_VEC(612 + 20, 434, comp.GetTransform().TransformPoint(Vector2(10, 0)));
    // The point 20, 10 lies 10 to the right of the centre 10, 10, and the quarter turn takes it to
    // 10 below.
    Matrix4 turn = RotationAboutPoint(kPi / 2, 10, 10);
    EXPECT_VEC(10, 20, turn.TransformPoint(Vector2(20, 10)));

    UICompTestAccess(comp).base_width = 100;
    UICompTestAccess(comp).base_height = 50;
    comp.SetAlign(KV_ALIGN_CENTER);
    // The 3D frame starts at the corner instead of the middle, and it is set back by half of the
    // base size of 100 x 50, not of 200 x 100. Elements 3, 7 and 11 hold the x, y and z of the
    // shift, and z is the component's depth.
    Matrix4 frame = comp.GetTransform3D();
    EXPECT_NEAR(512 - 50, frame.m[3], 1e-3);
    EXPECT_NEAR(384 - 25, frame.m[7], 1e-3);
    EXPECT_NEAR(768 * 0.3f, frame.m[11], 1e-3);
}

TEST_F(UICompGeometryTest, DebugInfoNamesTheComponentAndItsParent) {
    UIComp parent, comp;
    parent.SetName("panel");
    comp.SetName("ok");
    UICompTestAccess(comp).parent = &parent;
    comp.MoveTo(Vector3(0.5f, 0.25f, 0.0f));
    // Clears what was recorded before, so the counts below cover the debug drawing alone.
    env.recorder.Clear();
    comp.DrawDebugInfo(100, 50);
    auto rects = env.recorder.Calls("DrawRect");
    ASSERT_EQ(1u, rects.size());
    // The background starts 5 pixels to the left of and above the point passed in, which leaves a
    // margin around the text.
    EXPECT_EQ((std::vector<double>{95, 45, 400, 200}), rects[0].numbers);
    auto texts = env.recorder.Calls("DrawText");
    ASSERT_EQ(3u, texts.size());
    EXPECT_EQ("Name: 'ok'", texts[0].text);
    EXPECT_EQ("Parent: 'panel'", texts[1].text);
    // The position is printed in its own units and not in pixels. The type was not set here, so
    // the line also shows that relative to the parent is the default.
    EXPECT_EQ("X: 0.5  Y: 0.25 type: RELATIVE_TO_PARENT", texts[2].text);
}

} // namespace
