// The touch field on a fake screen side: its properties, copying and export, its size from the
// view, content and zoom, dragging and flinging the content with pointer events, presses it
// refuses, the threshold over interactive children, the wheel, pinching, scripted motion and
// zoom, releasing on screen changes, and the developer overlay.
#include "components/ui-comp-touchfield.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "korva-names.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"
#include "ui-comp-touchfield-test-access.h"

namespace {

// The coordinates are cut to whole pixels by the casts, so a fractional point passed here loses
// its fraction. The index tells the fingers apart: 0 and 1 are the two a pinch uses, and it stays
// 0 for tests with one pointer.
KvEvent PointerEvent(int type, float x, float y, int index = 0) {
    KvEvent event = {};
    event.type = type;
    event.pointer.index = (int8_t)index;
    event.pointer.x = (int32_t)x;
    event.pointer.y = (int32_t)y;
    event.pointer.button = 510;
    return event;
}

class UICompTouchFieldTest : public ::testing::Test {
  protected:
    // The finger flags are static and so outlive the fixture. They are cleared before the field
    // exists, because a finger left down by an earlier test would turn the first press of the next
    // one into a pinch.
    void SetUp() override {
        UICompTouchFieldTestAccess::touch_down()[0] = UICompTouchFieldTestAccess::touch_down()[1] =
            false;
        field = env.Create<UICompTouchField>("TOUCHFIELD", "Map");
        env.OnScreen(field, true);
        // A 200 x 100 view at (256, 192) onto 1000 x 1000 units of content.
        UICompTestAccess(field).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
        field->MoveTo(Vector3(0.25f, 0.25f, 0.0f));
        field->SetAreaWidth(200);
        field->SetAreaHeight(100);
        field->SetContentWidth(1000);
        field->SetContentHeight(1000);
        // The update brings size and scroll limits in line with the values just set. Its 0.02 s
        // also stays behind as the last frame time, which the wheel test relies on when no further
        // update runs before the wheel turns.
        field->Update(0.02f);
    }

    bool Send(int type, float x, float y, int index = 0) {
        KvEvent event = PointerEvent(type, x, y, index);
        return field->OnInputEvent(&event);
    }
    // The default point (300, 200) lies inside the view, which spans 256 to 456 across and 192 to
    // 292 down. Tests that care about the zoom point pass their own.
    bool Wheel(int delta, float x = 300, float y = 200) {
        KvEvent event = PointerEvent(KV_EVENT_WHEEL, x, y);
        event.pointer.wheel = (int16_t)delta;
        return field->OnInputEvent(&event);
    }

    // A plain component in the set, a child of the field unless said otherwise, at a position
    // relative to its parent (or the screen) with a size in pixels.
    UIComp *AddComp(const char *comp_name, float x, float y, float w, float h, bool interactive,
                    bool child = true) {
        UIComp *comp = env.set.Add(new UIComp());
        comp->SetName(comp_name);
        comp->SetScreen(field->GetScreen());
        comp->SetInteractive(interactive);
        comp->SetSize(w, h);
        if (child)
            comp->SetParent(field);
        else
            UICompTestAccess(comp).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
        // For a child the position is a fraction of the field's 200 x 100 view: x = 0.5 lands 100
        // pixels right of the field's corner. For a component on the screen it is a fraction of
        // 1024 x 768.
        comp->MoveTo(Vector3(x, y, 0.0f));
        return comp;
    }

    // Returns the export from the first touchfield property to the end, so that the common
    // component properties before it don't have to be repeated in each expectation. The result is
    // empty when no touchfield property was written.
    std::string Export() {
        UIExportWriter out;
        field->Export(out);
        std::string text = out.Text() ? out.Text() : "";
        size_t own = text.find("SetProperty (\"touchfield.");
        return own == std::string::npos ? "" : text.substr(own);
    }

    UICompTestEnv env;
    UICompTouchField *field = nullptr;
};

TEST_F(UICompTouchFieldTest, PropertiesSetAndReadTheFieldAndItsAxes) {
    // The calls name no component, so they act on the active one, which is the field made in
    // SetUp.
    ASSERT_TRUE(env.Run("SetProperty ('touchfield.value_x', 120)\n"
                        "SetProperty ('touchfield.value_y', 30)\n"
                        "SetProperty ('touchfield.limit_type', 'STOP')\n"));
    struct Case {
        const char *property;
        std::vector<std::string> values;
    } cases[] = {
        {"touchfield.value_x", {"120"}},       {"touchfield.values", {"120", "30"}},
        {"touchfield.area_width", {"200"}},    {"touchfield.content_height", {"1000"}},
        {"touchfield.limits_x", {"0", "800"}}, // content - area
        {"touchfield.limits_y", {"0", "900"}}, {"touchfield.zoom_factor", {"1"}},
        {"touchfield.dragging", {"false"}},    {"touchfield.zoom_pos", {"0", "0"}},
    };
    for (const Case &c : cases) {
        // Get returns how many values the property pushed, and Value counts them from 1. Checking
        // the count first keeps a property with two values from passing on its first value alone.
        ASSERT_EQ((int)c.values.size(), env.Get(field, c.property)) << c.property;
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_EQ(c.values[i], env.Value((int)i + 1)) << c.property;
    }
    EXPECT_EQ(120.0f, UICompTouchFieldTestAccess(field).axis_x.target)
        << "a value set is where the axis rests";
    EXPECT_EQ(SCROLL_LIMIT_STOP, UICompTouchFieldTestAccess(field).axis_y.limit_type)
        << "the limit type is set on both";
    env.Set(field, "touchfield.limit_type", "stop");
    EXPECT_EQ(SCROLL_LIMIT_SPRING, UICompTouchFieldTestAccess(field).axis_x.limit_type)
        << "exact words only";

    // The enabled flags read numbers only: a Lua true is 0.
    env.Set(field, "touchfield.axis_x_enabled", true);
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).axis_x.enabled);
    env.Set(field, "touchfield.axis_x_enabled", 1);
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).axis_x.enabled);
    env.Set(field, "touchfield.clip_children", true);
    EXPECT_TRUE(field->ClipsChildren());

    // A minimum of 40 with a maximum of 10 is an empty range. The maximum is raised to the
    // minimum, so both read 40.
    env.Set(field, "touchfield.limits_x", 40, 10);
    ASSERT_EQ(2, env.Get(field, "touchfield.limits_x"));
    EXPECT_EQ("40", env.Value(2)) << "the maximum never below the minimum";
    // Changing the content size recomputes the limits and so discards the 40 set by hand. The
    // content is 50 units narrower than the view (150 - 200), and the maximum stops at 0 instead
    // of going negative.
    env.Set(field, "touchfield.content_width", 150);
    ASSERT_EQ(2, env.Get(field, "touchfield.limits_x"));
    EXPECT_EQ("0", env.Value(1)) << "the size update puts the limits back";
    EXPECT_EQ("0", env.Value(2)) << "content narrower than the view scrolls nowhere";

    // A zoom out of the limits is clamped; the view shrinks in content units.
    env.Set(field, "touchfield.min_zoom_factor", 0.5);
    env.Set(field, "touchfield.max_zoom_factor", 2);
    // 4 is cut to the maximum of 2, for the current and the target zoom alike, so no zoom motion
    // is left to run. At zoom 2 the same 200 pixels show 200 / 2 = 100 units of content.
    env.Set(field, "touchfield.zoom_factor", 4);
    EXPECT_EQ(2.0f, UICompTouchFieldTestAccess(field).zoom);
    EXPECT_EQ(2.0f, UICompTouchFieldTestAccess(field).target_zoom);
    ASSERT_EQ(1, env.Get(field, "touchfield.area_width"));
    EXPECT_EQ("100", env.Value());
    EXPECT_EQ(2.0f, field->GetOwnScale()) << "the zoom is the field's scale";

    // An unknown name gives 0 values back and one popup for each failed call, with separate texts
    // for setting and getting.
    EXPECT_EQ(0, env.Set(field, "touchfield.nope", 1));
    EXPECT_EQ(0, env.Get(field, "touchfield.dragged"));
    EXPECT_EQ(1, env.PopupCount("UICompTouchField::SetProperty: Unknown Property "
                                "'touchfield.nope'\n"));
    EXPECT_EQ(1, env.PopupCount("UICompTouchField::GetProperty: Unknown Property "
                                "'touchfield.dragged'\n"));
}

TEST_F(UICompTouchFieldTest, ExportWritesWhatDiffersInOrderAndReadsBackTheSame) {
    // The area height of 100 from SetUp is missing here: it equals the value the export compares
    // against, and only differences are written.
    EXPECT_EQ("SetProperty (\"touchfield.area_width\", 200);\n"
              "SetProperty (\"touchfield.content_width\", 1000);\n"
              "SetProperty (\"touchfield.content_height\", 1000);\n",
              Export());
    ASSERT_TRUE(env.Run("SetProperty ('touchfield.allow_dragging_only_inside_view_area', true)\n"
                        "SetProperty ('touchfield.axis_y_enabled', 0)\n"
                        "SetProperty ('touchfield.automatic_content_height', 1)\n"
                        "SetProperty ('touchfield.clip_children', 1)\n"
                        "SetProperty ('touchfield.limit_type', 'SMOOTH_DRAG')\n"
                        "SetProperty ('touchfield.min_zoom_factor', 0.5)\n"
                        "SetProperty ('touchfield.max_zoom_factor', 2.5)\n"
                        "SetProperty ('touchfield.zoom_factor', 2)\n"));
    // With automatic height and no children, the height of 1000 gives way to 4, and the export
    // writes that measured value. The current zoom factor isn't written, only its two limits.
    const std::string expected =
        "SetProperty (\"touchfield.allow_dragging_only_inside_view_area\", true);\n"
        "SetProperty (\"touchfield.area_width\", 200);\n"
        "SetProperty (\"touchfield.content_width\", 1000);\n"
        "SetProperty (\"touchfield.content_height\", 4);\n"
        "SetProperty (\"touchfield.axis_y_enabled\", 0);\n"
        "SetProperty (\"touchfield.automatic_content_height\", 1);\n"
        "SetProperty (\"touchfield.clip_children\", 1);\n"
        "SetProperty (\"touchfield.limit_type\", \"SMOOTH_DRAG\");\n"
        "SetProperty (\"touchfield.min_zoom_factor\", 0.500000);\n"
        "SetProperty (\"touchfield.max_zoom_factor\", 2.500000);\n";
    // Zoomed in twice, the view is still written as it was set, so the file reads back to the
    // same view (and not to half of it).
    EXPECT_EQ(expected, Export());

    UIExportWriter out;
    field->Export(out);
    // Running the exported text creates a second field and makes it active. The fixture's pointer
    // moves to that one, so that Export below describes the copy and not the original.
    ASSERT_TRUE(env.Run(out.Text()));
    field = static_cast<UICompTouchField *>(env.set.active);
    ASSERT_NE(nullptr, field);
    EXPECT_EQ(expected, Export());
    // The original shows 100 units at this point, because it is zoomed in twice. The copy starts
    // at zoom 1 and must show the full 200, which fails if the zoomed width is exported.
    EXPECT_EQ(200.0f, field->GetAreaWidth());
}

TEST_F(UICompTouchFieldTest, ATemplateGivesItsViewAxesAndZoomLimits) {
    // The template must be filled in before the next field is created, since a new field takes its
    // values at creation. The field from SetUp already exists and plays no part here.
    auto *base =
        static_cast<UICompTouchField *>(env.AddTemplate("TOUCHFIELD", "DefaultTouchField"));
    base->SetAreaWidth(300);
    base->SetAreaHeight(150);
    UICompTouchFieldTestAccess(base).axis_x.limit_type =
        UICompTouchFieldTestAccess(base).axis_y.limit_type = SCROLL_LIMIT_STOP;
    UICompTouchFieldTestAccess(base).axis_y.enabled = false;
    UICompTouchFieldTestAccess(base).min_zoom_factor = 0.5f;
    UICompTouchFieldTestAccess(base).max_zoom_factor = 3.0f;
    UICompTouchFieldTestAccess(base).clip_children = true;
    auto *made = env.Create<UICompTouchField>("TOUCHFIELD", "Made");
    EXPECT_EQ(300.0f, made->GetAreaWidth()) << "the size update keeps the template's view";
    EXPECT_EQ(150.0f, made->GetAreaHeight());
    EXPECT_EQ(SCROLL_LIMIT_STOP, UICompTouchFieldTestAccess(made).axis_x.limit_type);
    EXPECT_FALSE(UICompTouchFieldTestAccess(made).axis_y.enabled);
    EXPECT_EQ(3.0f, UICompTouchFieldTestAccess(made).max_zoom_factor);
    EXPECT_TRUE(made->ClipsChildren());

    // Clone hands back a component that isn't in the set yet, and Add puts it there. The copy must
    // keep the link to the template as well as the values, because the export compares against the
    // template.
    UIComp *copy = made->Clone("Copy");
    auto *clone = static_cast<UICompTouchField *>(env.set.Add(copy));
    EXPECT_EQ(UICOMP_TOUCHFIELD, clone->GetType());
    EXPECT_EQ(300.0f, clone->GetAreaWidth());
    EXPECT_EQ(made->GetTemplate(), clone->GetTemplate());
    UIExportWriter out;
    made->Export(out);
    EXPECT_EQ(std::string::npos, std::string(out.Text()).find("area_width"))
        << "nothing differs from the template";
}

TEST_F(UICompTouchFieldTest, DraggingScrollsTheContentAndTheReleaseFlings) {
    // The tile takes no clicks, so the press below needs no ten-pixel start before the content
    // follows the finger.
    UIComp *child = AddComp("Tile", 0.5f, 0.0f, 10, 10, false);
    EXPECT_EQ(256 + 100, child->GetStaticPosition().x);

    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 400, 240));
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).pressed);
    // Over content that takes no clicks any motion drags.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 395, 240));
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).drag_started);
    EXPECT_EQ(5.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    field->Update(0.02f);
    EXPECT_EQ(0, env.host.cursors_taken) << "5 units are still a click";
    // The scroll is measured from the press and not from the last event: 400 - 370 = 30. The
    // finger stays at y 240, so the vertical axis doesn't move.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 370, 240));
    EXPECT_EQ(30.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    EXPECT_EQ(0.0f, UICompTouchFieldTestAccess(field).axis_y.value);
    // The cursors are taken in Update and not in the event handler, so the check needs a frame
    // after the move. A scroll of 30 units is too far for a click, while the 5 before it was not.
    field->Update(0.02f);
    EXPECT_GT(env.host.cursors_taken, 0) << "nothing under the finger may be pressed now";
    ASSERT_EQ(1, env.Get(field, "touchfield.dragging"));
    EXPECT_EQ("true", env.Value());

    EXPECT_TRUE(Send(KV_EVENT_BUTTON_UP, 370, 240));
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).pressed);
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).drag_started);
    // Samples 0, 0, 5, 5, 30: the finger rested a frame, so from the oldest over two frames.
    EXPECT_FLOAT_EQ(750.0f, UICompTouchFieldTestAccess(field).axis_x.velocity);
    int taken = env.host.cursors_taken;
    // The content coasts at the release speed for the whole step: 30 + 750 x 0.1 = 105.
    field->Update(0.1f);
    EXPECT_FLOAT_EQ(105.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    EXPECT_EQ(taken, env.host.cursors_taken) << "released: the cursors are left alone";
    EXPECT_FLOAT_EQ(256 - 105 + 100, child->GetStaticPosition().x) << "children move along";

    // The stored axis value keeps its fraction, and only the offset used for placing the content
    // is cut: 10.75 gives 10.
    UICompTestAccess(field).snap_position_to_pixels = true;
    UICompTouchFieldTestAccess(field).axis_x.value = 10.75f;
    EXPECT_EQ(10.0f, field->GetScrollOffsetX()) << "whole pixels when snapping";
}

TEST_F(UICompTouchFieldTest, AScaledFieldScrollsInContentUnits) {
    // Twice the reference size of 1024 x 768 gives a dynamic scale of 2, so the view of 200 units
    // covers 400 pixels.
    env.host.metrics.width = 2048;
    env.host.metrics.height = 1536;
    field->UpdateSize();
    field->UpdateSize(); // the zoom reaches the dynamic scale at the next update
    ASSERT_EQ(2.0f, field->GetDynamicScale());
    EXPECT_EQ(400.0f, field->GetWidth());
    Vector2 p = field->GetAlignedPosition();
    // The right edge is exclusive: pixel 399 is the last one inside a view 400 pixels wide.
    EXPECT_TRUE(field->IsInsideView(p + Vector2(399, 199)));
    EXPECT_FALSE(field->IsInsideView(p + Vector2(400, 10)));
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, p.x + 300, p.y + 100));
    // The finger goes 40 pixels left and 80 up. Divided by the scale of 2 this scrolls 20 and 40
    // units, and the scroll offset turns the 20 units back into 40 pixels.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, p.x + 260, p.y + 20));
    EXPECT_EQ(20.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    EXPECT_EQ(40.0f, UICompTouchFieldTestAccess(field).axis_y.value);
    EXPECT_EQ(40.0f, field->GetScrollOffsetX());
}

TEST_F(UICompTouchFieldTest, ThePressMustHitTheFieldAndNoInteractiveComponentOutsideIt) {
    // Both are placed on the screen and not under the field. The blocker covers x 406 to 446 and
    // the idle one 356 to 396, each from y 192 to 232, so the points (410, 200) and (360, 200) in
    // the table hit one each.
    AddComp("Blocker", 0.25f + 150 / 1024.0f, 0.25f, 40, 40, true, false);
    AddComp("Idle", 0.25f + 100 / 1024.0f, 0.25f, 40, 40, false, false);
    // The view ends at x 456 and the content at 1256. The point at x 700 is therefore on the
    // content but outside the view, and the flag alone decides whether it counts.
    struct Case {
        const char *what;
        float x, y;
        bool only_view;
        bool taken;
    } cases[] = {
        {"inside the view", 300, 220, false, true},
        {"left of the content", 250, 220, false, false},
        {"in the content beyond the view", 700, 220, false, true},
        {"beyond the view when only the view counts", 700, 220, true, false},
        {"on an interactive component outside the field", 410, 200, false, false},
        {"on a component that takes no clicks", 360, 200, false, true},
    };
    for (const Case &c : cases) {
        UICompTouchFieldTestAccess(field).allow_dragging_only_inside_view_area = c.only_view;
        EXPECT_EQ(c.taken, Send(KV_EVENT_BUTTON_DOWN, c.x, c.y)) << c.what;
        EXPECT_EQ(c.taken, UICompTouchFieldTestAccess(field).pressed) << c.what;
        Send(KV_EVENT_BUTTON_UP, c.x, c.y);
        // The flag is cleared by hand so that every case starts with no finger down, whether the
        // field took the press or refused it.
        UICompTouchFieldTestAccess::touch_down()[0] = false;
    }

    field->SetActive(false);
    EXPECT_FALSE(Send(KV_EVENT_BUTTON_DOWN, 300, 220));
    field->SetActive(true);

    // A scripted move shuts presses out: the press is swallowed and its release only ends it.
    field->MoveAxisTo(false, 400, 1.0f, true, true);
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 300, 220));
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).pressed);
    // The press is forced, since the field doesn't accept one during a scripted move. This reaches
    // the branch where a release finds both a press and a move: the press ends and the move goes
    // on.
    UICompTouchFieldTestAccess(field).pressed = true;
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_UP, 300, 220));
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).pressed);
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).axis_x.moving);
}

TEST_F(UICompTouchFieldTest, AFingerOnAButtonInsideMustGoTenPixelsBeforeTheContentScrolls) {
    AddComp("Button", 0.1f, 0.1f, 40, 40, true); // at (276, 202)
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 290, 210)) << "a button inside the field is its own";
    // Six pixels from the press is under the threshold. The field still takes the event, but it
    // only shifts the drag origin to 284.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 284, 210));
    EXPECT_EQ(0.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).drag_started);
    EXPECT_EQ(284.0f, UICompTouchFieldTestAccess(field).drag_origin.x)
        << "the drag will start from where the finger is";
    // The threshold counts from the press, 290 - 279 = 11, while the scroll counts from the
    // shifted origin, 284 - 279 = 5.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 279, 210));
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).drag_started);
    EXPECT_EQ(5.0f, UICompTouchFieldTestAccess(field).axis_x.value)
        << "no jump by the 11 pixels from the press";
    field->Update(0.02f);
    EXPECT_EQ(0, env.host.cursors_taken) << "the button may still be clicked";
    // The scroll is now 284 - 270 = 14 units, which is more than a click allows, so the next
    // update takes the cursors away from the button.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 270, 210));
    field->Update(0.02f);
    EXPECT_GT(env.host.cursors_taken, 0);
}

TEST_F(UICompTouchFieldTest, WithoutZoomTheWheelFlicksTheVerticalAxis) {
    // Value and target are set together so that the axis rests at 100 and isn't drawn back to an
    // old target.
    UICompTouchFieldTestAccess(field).axis_y.value =
        UICompTouchFieldTestAccess(field).axis_y.target = 100;
    EXPECT_FALSE(Wheel(120)) << "the wheel is never used up";
    EXPECT_EQ(108.0f, UICompTouchFieldTestAccess(field).axis_y.value);
    EXPECT_FLOAT_EQ(400.0f, UICompTouchFieldTestAccess(field).axis_y.velocity)
        << "8 units in the last frame of 0.02 s";
    EXPECT_EQ(1.0f, UICompTouchFieldTestAccess(field).target_zoom);

    // The speed from the first turn is cleared, so the value of 108 can only change through the
    // wheel turns that follow.
    UICompTouchFieldTestAccess(field).axis_y.velocity = 0;
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 300, 220));
    Wheel(-240);
    EXPECT_EQ(108.0f, UICompTouchFieldTestAccess(field).axis_y.value) << "not while pressed";
    // The finger has to lift before the next turn. Otherwise the press would refuse the wheel and
    // the disabled axis would go untested.
    Send(KV_EVENT_BUTTON_UP, 300, 220);
    UICompTouchFieldTestAccess(field).axis_y.enabled = false;
    Wheel(120);
    EXPECT_EQ(108.0f, UICompTouchFieldTestAccess(field).axis_y.value);
}

TEST_F(UICompTouchFieldTest, TheWheelZoomsAndMayOvershootTheMaximumBriefly) {
    UICompTouchFieldTestAccess(field).min_zoom_factor = 1.0f;
    UICompTouchFieldTestAccess(field).max_zoom_factor = 2.0f;
    // The virtual screen starts at (20, 10) in the window, so a wheel event at (120, 60) zooms
    // about (100, 50).
    env.host.metrics.origin = Vector2(20, 10);
    Wheel(120, 120, 60);
    EXPECT_FLOAT_EQ(1.1f, UICompTouchFieldTestAccess(field).target_zoom);
    EXPECT_EQ(100.0f, UICompTouchFieldTestAccess(field).zoom_pos.x)
        << "the point in the virtual screen";
    EXPECT_EQ(50.0f, UICompTouchFieldTestAccess(field).zoom_pos.y);
    // Zooming keeps the zoom point: d x zoom_pos / (dynamic scale x zoom).
    field->Update(0.05f);
    EXPECT_FLOAT_EQ(1.05f, UICompTouchFieldTestAccess(field).zoom) << "at least 1 per second";
    EXPECT_NEAR(0.05 * 100 / 1.05, UICompTouchFieldTestAccess(field).axis_x.value, 1e-4);
    EXPECT_NEAR(0.05 * 50 / 1.05, UICompTouchFieldTestAccess(field).axis_y.value, 1e-4);
    EXPECT_NEAR(200 / 1.05, field->GetAreaWidth(), 1e-3);

    // Both are set to the maximum so that the next turn of the wheel starts from 2 and asks for
    // 2.1, with no zoom motion left over from above.
    UICompTouchFieldTestAccess(field).zoom = UICompTouchFieldTestAccess(field).target_zoom = 2.0f;
    field->Update(0.02f);
    Wheel(120);
    EXPECT_FLOAT_EQ(2.1f, UICompTouchFieldTestAccess(field).target_zoom);
    field->Update(0.1f);
    EXPECT_FLOAT_EQ(2.1f, UICompTouchFieldTestAccess(field).target_zoom)
        << "0.1 over the maximum for 0.2 s";
    EXPECT_FLOAT_EQ(2.1f, UICompTouchFieldTestAccess(field).zoom);
    field->Update(0.1f);
    EXPECT_FLOAT_EQ(2.1f, UICompTouchFieldTestAccess(field).target_zoom);
    // This third step brings the time over the maximum to 0.3 s, past the 0.2 s allowed, so the
    // target falls back to 2.
    field->Update(0.1f);
    EXPECT_EQ(2.0f, UICompTouchFieldTestAccess(field).target_zoom) << "then back to the maximum";
    EXPECT_FLOAT_EQ(2.0f, UICompTouchFieldTestAccess(field).zoom);
    // Writing the target directly goes round the clamp in ZoomTo. It shows that Update applies the
    // minimum too, whoever set the target.
    UICompTouchFieldTestAccess(field).target_zoom = 0.2f;
    field->Update(0.01f);
    EXPECT_EQ(1.0f, UICompTouchFieldTestAccess(field).target_zoom) << "never under the minimum";
}

TEST_F(UICompTouchFieldTest, TwoFingersPinchToZoomAndTheRemainingFingerCarriesOn) {
    UICompTouchFieldTestAccess(field).min_zoom_factor = 0.8f;
    UICompTouchFieldTestAccess(field).max_zoom_factor = 3.0f;
    UICompTouchFieldTestAccess(field).axis_x.value =
        UICompTouchFieldTestAccess(field).axis_x.target = 100;
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 300, 220, 0));
    // The second finger turns the press into a pinch. The fingers are 400 - 300 = 100 pixels
    // apart, and the zoom point is their midpoint, 350.
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 400, 220, 1));
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).pinching);
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).axis_x.IsClick()) << "a pinch is never a click";
    EXPECT_EQ(100.0f, UICompTouchFieldTestAccess(field).pinch_start_distance);
    EXPECT_EQ(350.0f, UICompTouchFieldTestAccess(field).zoom_pos.x);

    // Spread to 200 pixels: half a unit of zoom; the midpoint moves 50 to the right and the
    // content with it.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 500, 220, 1));
    EXPECT_FLOAT_EQ(1.5f, UICompTouchFieldTestAccess(field).target_zoom);
    EXPECT_EQ(50.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    // Closing to 20 pixels would go under the minimum: the start distance follows.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 320, 220, 1));
    EXPECT_FLOAT_EQ(0.8f, UICompTouchFieldTestAccess(field).target_zoom);
    EXPECT_FLOAT_EQ(60.0f, UICompTouchFieldTestAccess(field).pinch_start_distance);
    EXPECT_FALSE(Send(KV_EVENT_POINTER_MOVE, 320, 220, 2)) << "a third finger is ignored";

    // The second finger lifts: the first carries on as the press, without a fling for a while.
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_UP, 320, 220, 1));
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).pinching);
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).pressed);
    EXPECT_EQ(300.0f, UICompTouchFieldTestAccess(field).drag_origin.x);
    EXPECT_FLOAT_EQ(0.3f, UICompTouchFieldTestAccess(field).axis_x.fling_block_time);
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 280, 220, 0));
    // The value is compared with the start of the new drag because the pinch has already moved the
    // content. Only the 300 - 280 = 20 pixels since then count.
    EXPECT_EQ(UICompTouchFieldTestAccess(field).axis_x.start + 20,
              UICompTouchFieldTestAccess(field).axis_x.value);
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_UP, 280, 220, 0));
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).pressed);
    // No update has run since the pinch ended, so the 0.3 s block is still in force and the
    // release gives no speed.
    EXPECT_EQ(0.0f, UICompTouchFieldTestAccess(field).axis_x.velocity);
}

TEST_F(UICompTouchFieldTest, APinchThatBeganElsewhereEndsWithTheFingers) {
    // The field refuses this press but still notes that the finger is down. That is why the second
    // finger starts a pinch, although it is outside the view as well.
    EXPECT_FALSE(Send(KV_EVENT_BUTTON_DOWN, 100, 100, 0)) << "outside the field";
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 150, 100, 1));
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).pinching);
    EXPECT_FALSE(Send(KV_EVENT_BUTTON_UP, 150, 100, 1));
    EXPECT_FALSE(Send(KV_EVENT_BUTTON_UP, 100, 100, 0));
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).pinching);
    // A pinch that stayed on after both fingers lifted would take the cursors in this update and
    // leave the other buttons on the screen dead.
    field->Update(0.02f);
    EXPECT_EQ(0, env.host.cursors_taken) << "the screen's buttons work again";
}

TEST_F(UICompTouchFieldTest, ScriptedMotionAndZoomStayWithinTheLimits) {
    // The target of 2000 is cut to 900 before the move starts. Without easing the motion is even,
    // so half of the 0.5 s covers half of the way: 450.
    field->MoveAxisTo(true, 2000, 0.5f, false, false);
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).axis_y.moving);
    field->Update(0.25f);
    EXPECT_FLOAT_EQ(450.0f, UICompTouchFieldTestAccess(field).axis_y.value);
    field->Update(0.25f);
    EXPECT_FLOAT_EQ(900.0f, UICompTouchFieldTestAccess(field).axis_y.value)
        << "content 1000 - view 100";
    EXPECT_FALSE(UICompTouchFieldTestAccess(field).axis_y.moving);
    EXPECT_EQ(0.0f, UICompTouchFieldTestAccess(field).axis_x.value);

    UICompTouchFieldTestAccess(field).min_zoom_factor = 0.5f;
    UICompTouchFieldTestAccess(field).max_zoom_factor = 2.0f;
    // ZoomTo sets the target only, and clamps it at both ends. The visible zoom follows in later
    // updates.
    field->ZoomTo(5);
    EXPECT_EQ(2.0f, UICompTouchFieldTestAccess(field).target_zoom);
    field->ZoomTo(0.1f);
    EXPECT_EQ(0.5f, UICompTouchFieldTestAccess(field).target_zoom);

    UICompTouchFieldTestAccess(field).axis_x.enabled = false;
    // The value is written past the setter to show that the update itself puts a disabled axis
    // back to 0.
    UICompTouchFieldTestAccess(field).axis_x.value = 30;
    field->Update(0.02f);
    EXPECT_EQ(0.0f, UICompTouchFieldTestAccess(field).axis_x.value) << "a disabled axis shows 0";
}

TEST_F(UICompTouchFieldTest, ZoomLimitsThatMakeNoViewAreRefused) {
    ASSERT_TRUE(env.Run("SetProperty ('touchfield.min_zoom_factor', 0.5)"
                        "SetProperty ('touchfield.max_zoom_factor', 2)"));
    // These are Lua expressions pasted into the script: zero, a negative number, infinity and
    // not-a-number. As a limit each could lead to a division by zero or to a view without a finite
    // size.
    const char *const values[] = {"0", "-1", "math.huge", "0/0"};
    for (const char *value : values) {
        for (const char *property : {"touchfield.min_zoom_factor", "touchfield.max_zoom_factor"}) {
            SCOPED_TRACE(testing::Message() << property << " " << value);
            // Clearing the recorder for each pair ties the single popup to this one call.
            env.recorder.Clear();
            ASSERT_TRUE(env.Run(std::string("SetProperty ('") + property + "', " + value + ")"));
            EXPECT_EQ(1u, env.recorder.Calls("Popup").size());
        }
    }
    EXPECT_EQ(0.5f, UICompTouchFieldTestAccess(field).min_zoom_factor);
    EXPECT_EQ(2.0f, UICompTouchFieldTestAccess(field).max_zoom_factor);
    // Pinching and wheeling far out stop at the smallest zoom: the view stays finite.
    field->ZoomTo(-10);
    // The 100 steps make 5 s. At a rate of at least 1 per second the zoom covers the way from 1 to
    // 0.5 long before that, and the view then shows 200 / 0.5 = 400 units.
    for (int i = 0; i < 100; i++)
        field->Update(0.05f);
    EXPECT_EQ(0.5f, UICompTouchFieldTestAccess(field).zoom);
    EXPECT_TRUE(std::isfinite(field->GetAreaWidth()));
    EXPECT_FLOAT_EQ(400.0f, field->GetAreaWidth());
}

TEST_F(UICompTouchFieldTest, ThePressEndsWhenTheScreenIsEnteredLeftOrCovered) {
    FakeUISet other("ui/other.lua");
    struct Case {
        const char *what;
        // These are plain function pointers, so the lambdas can't capture anything. The field, the
        // environment and the other set are passed in instead.
        void (*end)(UICompTouchField *, UICompTestEnv *, FakeUISet *);
    } cases[] = {
        {"enter",
         [](UICompTouchField *f, UICompTestEnv *, FakeUISet *) { f->OnScreenEnter(nullptr); }},
        {"leave",
         [](UICompTouchField *f, UICompTestEnv *, FakeUISet *) { f->OnScreenLeave(nullptr); }},
        {"covered",
         [](UICompTouchField *f, UICompTestEnv *e, FakeUISet *o) {
             // Nothing tells the field that it was covered. It finds out in Update by looking at
             // which set is on top, so the frame has to run while the other set is there. The old
             // set goes back on top for the code after it.
             e->host.top_set = o;
             f->Update(0.02f);
             e->host.top_set = &e->set;
         }},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 300, 220)) << c.what;
        Send(KV_EVENT_POINTER_MOVE, 280, 220);
        c.end(field, &env, &other);
        EXPECT_FALSE(UICompTouchFieldTestAccess(field).pressed) << c.what;
        EXPECT_FALSE(UICompTouchFieldTestAccess(field).axis_x.held) << c.what;
        // The press is over, but the finger still counts as down until its release arrives.
        // Without this the next case wouldn't start from a clean press.
        Send(KV_EVENT_BUTTON_UP, 280, 220);
    }
    // This is the counter-check for the covered case: an update alone, with the field's own set on
    // top, must leave the press in place.
    ASSERT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 300, 220));
    field->Update(0.02f);
    EXPECT_TRUE(UICompTouchFieldTestAccess(field).pressed) << "still on top";
}

TEST_F(UICompTouchFieldTest, AutomaticContentFollowsTheChildren) {
    UICompTouchFieldTestAccess(field).automatic_content_width = true;
    UICompTouchFieldTestAccess(field).automatic_content_height = true;
    AddComp("Far", 2.0f, 0.5f, 40, 30, false); // at x 400, y 50 from the field's corner
    AddComp("Stray", 9.0f, 9.0f, 40, 30, false, false);
    // The content reaches to the far edge of the child: 400 + 40 = 440 wide and 50 + 30 = 80 high.
    // The stray component lies further out but isn't a child, so it doesn't count. The horizontal
    // limit becomes 440 - 200 = 240.
    field->Update(0.02f);
    EXPECT_EQ(440.0f, UICompTouchFieldTestAccess(field).content_width);
    EXPECT_EQ(80.0f, UICompTouchFieldTestAccess(field).content_height);
    EXPECT_EQ(240.0f, UICompTouchFieldTestAccess(field).axis_x.max);

    // Scrolled by 100, the child stands at 300 on the screen. If the scroll weren't added back,
    // the content would shrink to 340 and go on shrinking as the user scrolls.
    UICompTouchFieldTestAccess(field).axis_x.value = 100;
    field->UpdateSize();
    EXPECT_EQ(440.0f, UICompTouchFieldTestAccess(field).content_width)
        << "measured on the content plane, not the view";
}

TEST_F(UICompTouchFieldTest, DeveloperKeysAndTheEditDragWorkInContentUnits) {
    KvEvent g = {};
    g.type = KV_EVENT_KEY_DOWN;
    g.key_code = 'G';
    env.host.cursor = Vector2(556, 442); // 300, 250 into the content
    EXPECT_FALSE(field->OnInputEvent(&g));
    EXPECT_EQ(0.0f, UICompTouchFieldTestAccess(field).axis_x.value) << "developer mode only";
    ProgramRecord()->parms.developer_mode = true;
    // The key brings the content point under the cursor to the middle of the view: 300 - 200 / 2 =
    // 200 and 250 - 100 / 2 = 200.
    field->OnInputEvent(&g);
    EXPECT_EQ(200.0f, UICompTouchFieldTestAccess(field).axis_x.value);
    EXPECT_EQ(200.0f, UICompTouchFieldTestAccess(field).axis_y.value);
    env.host.cursor = Vector2(2000, 2000);
    field->OnInputEvent(&g);
    EXPECT_EQ(800.0f, UICompTouchFieldTestAccess(field).axis_x.value) << "within the content";

    // With this alignment the position is the middle of the top edge. A cursor 150 pixels to its
    // right means a width of 2 x 150 = 300, while the height is the plain distance of 80 from the
    // top.
    field->SetAlign(KV_ALIGN_HCENTER);
    env.host.cursor = Vector2(256 + 150, 192 + 80);
    field->OnEditDrag(0.02f);
    EXPECT_EQ(300.0f, field->GetAreaWidth()) << "doubled about a centred position";
    EXPECT_EQ(80.0f, field->GetAreaHeight());
    // The base width must change along with the current one, because it is the width at zoom 1.
    // Otherwise a later size update could bring the old width back.
    EXPECT_EQ(300.0f, UICompTouchFieldTestAccess(field).base_area_width);
}

TEST_F(UICompTouchFieldTest, TheOverlayShowsOnlyToTheDeveloperWhoAsks) {
    auto draw = [&]() {
        env.recorder.Clear();
        field->Draw();
        return env.recorder.Calls();
    };
    EXPECT_TRUE(draw().empty());
    ProgramRecord()->parms.developer_mode = true;
    EXPECT_TRUE(draw().empty()) << "neither edit mode nor SHIFT";
    env.host.edit_mode = true;
    // The drag starts from a scroll of 10 and adds 300 - 290 = 10, so the content is drawn 20
    // units left of the view.
    UICompTouchFieldTestAccess(field).axis_x.value = 10;
    Send(KV_EVENT_BUTTON_DOWN, 300, 220);
    Send(KV_EVENT_POINTER_MOVE, 290, 220);
    auto calls = draw();
    int view = FindCall(calls, "DrawRect");
    ASSERT_GE(view, 0);
    EXPECT_EQ((std::vector<double>{256, 192, 200, 100}), calls[view].numbers);
    // View and content are both drawn with DrawRect, the view first. The second search starts
    // after the first hit so that it can't find the view again.
    int content = FindCall(calls, "DrawRect", "", view + 1);
    ASSERT_GE(content, 0);
    EXPECT_EQ((std::vector<double>{256 - 20, 192, 1000, 1000}), calls[content].numbers);
    int line = FindCall(calls, "DrawLine");
    ASSERT_GE(line, 0);
    // The line runs from the point of the press to where the finger is now.
    EXPECT_EQ((std::vector<double>{300, 220, 290, 220}), calls[line].numbers);
    EXPECT_GE(FindCall(calls, "DrawText", "vel 0.00 zoom 1.000"), 0);

    env.host.edit_mode = false;
    // The engine's function table is shared with the other tests, so the old function is kept and
    // put back. The check in between is an EXPECT, which doesn't leave the test early and skip the
    // restore.
    auto key_state = kv->GetKeyState;
    kv->GetKeyState = [](int key_code) -> int32_t { return key_code == KV_KEY_SHIFT ? 1 : 0; };
    EXPECT_FALSE(draw().empty()) << "SHIFT shows it too";
    kv->GetKeyState = key_state;
}

} // namespace
