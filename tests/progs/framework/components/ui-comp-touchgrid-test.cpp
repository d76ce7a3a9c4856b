// The touch grid on a fake screen side: stepping through cells with drags and the wheel, the
// glide to the selected cell, cells and scales of no size, the placement of children, presses it
// refuses and clears, letting go of the cursors while a page moves, its properties, copying and
// export, and the developer overlay.
#include "components/ui-comp-touchgrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "korva-names.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"
#include "ui-comp-touchgrid-test-access.h"

namespace {

// Drives one grid through fake input events, property calls and updates, then compares its
// internal axis state with numbers worked out by hand. Most tests run on the grid that SetUp
// places, and the helpers turn plain numbers into engine events for it. Selection, target and
// offset are separate: a drag, the wheel or a property picks the selected step and so the target,
// and only an update glides the offset towards it. A test that never calls Update therefore sees
// the offset stand still. State is often written straight into the axes through the access class,
// to reach values that the normal calls would not leave there.
class UICompTouchGridTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid = env.Create<UICompTouchGrid>("TOUCHGRID", "Pages");
        env.OnScreen(grid, true);
        // Cells of 64 at (256, 192): eight across, three down.
        UICompTestAccess(grid).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
        // With the position type set to the screen, 0.25 is a fraction of 1024 x 768, which gives
        // the corner (256, 192) that the pointer coordinates in the tests rely on.
        grid->MoveTo(Vector3(0.25f, 0.25f, 0.0f));
        env.Set(grid, "touchgrid.num_steps_axis_x", 8);
        env.Set(grid, "touchgrid.num_steps_axis_y", 3);
    }

    // Pointer 0 events; a move goes from the pointer's last point.
    bool Send(int type, float x, float y, int index = 0) {
        // Zeroing the event first means that fields a test does not name, such as the wheel, hold
        // 0 rather than stack garbage.
        KvEvent event = {};
        event.type = type;
        event.pointer.index = (int8_t)index;
        // Event coordinates are whole numbers, so a fraction in x or y is cut off here although
        // `last` keeps it.
        event.pointer.x = (int32_t)x;
        event.pointer.y = (int32_t)y;
        event.pointer.prev_x = (int32_t)last.x;
        event.pointer.prev_y = (int32_t)last.y;
        event.pointer.button = KV_KEY_MOUSE_BUTTON_LEFT;
        // Updated only after the previous point has been written into the event, and before the
        // grid sees it. All pointer indexes share this one point, so an event from a second finger
        // also changes where the next move starts.
        last = Vector2(x, y);
        return grid->OnInputEvent(&event);
    }
    bool Wheel(int delta) {
        KvEvent event = {};
        event.type = KV_EVENT_WHEEL;
        event.pointer.wheel = (int16_t)delta;
        return grid->OnInputEvent(&event);
    }
    // A press at (300, 220) that moves by each dx in turn.
    void Drag(const std::vector<float> &moves) {
        // Starting from the press point gives the press itself no movement, so only the listed
        // moves add to the drag. The press is left held, and the caller sends the release if it
        // needs one.
        last = Vector2(300, 220);
        Send(KV_EVENT_BUTTON_DOWN, 300, 220);
        for (float dx : moves)
            Send(KV_EVENT_POINTER_MOVE, last.x + dx, 220);
    }

    std::string Export() {
        UIExportWriter out;
        grid->Export(out);
        // The writer's text may be null, and building a std::string from a null pointer is
        // undefined, so that case becomes an empty string.
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    // A plain pointer that the helpers read on each call; a test may point it at another grid to
    // send events to that one or export it.
    UICompTouchGrid *grid = nullptr;
    Vector2 last = Vector2(0.0f, 0.0f);
};

// The first step needs more than a quarter cell or 20 units, whichever is less, and each later one
// more than a whole cell. What is left over counts on: at a cell size of 400, a move of 21 leaves
// 1 past the threshold, so 399 more makes exactly 400 and no step, while 400 more makes 401 and a
// second step.
TEST_F(UICompTouchGridTest, DragsSelectCellsOneFlickAndThenOneCellAtATime) {
    struct Case {
        const char *what;
        double step_size;
        int num_steps;
        std::vector<float> moves;
        int selected;
        // Counts the steps the drag asked for, not those taken. Moves of 17 and 640 over cells of
        // 64 ask for 1 + 10 = 11, while the selection stops at 7, the last of eight cells.
        int steps_dragged;
    } cases[] = {
        {"a quarter cell and one unit", 64, 8, {-17}, 1, 1},
        {"not quite a quarter cell", 64, 8, {-15}, 0, 0},
        {"the flick stops at 20 units", 400, 8, {-20}, 0, 0},
        {"21 units flick a large cell", 400, 8, {-21}, 1, 1},
        {"then a whole cell more is not enough", 400, 8, {-21, -399}, 1, 1},
        {"more than a whole cell is", 400, 8, {-21, -400}, 2, 2},
        {"the first step is one cell however far", 64, 8, {-200}, 1, 1},
        {"several cells in one move after it", 64, 8, {-17, -200}, 4, 4},
        {"in small moves as well", 64, 8, {-10, -10, -30, -30, -30}, 2, 2},
        {"to the right asks for the previous", 64, 8, {17}, 0, -1},
        {"past the last cell stays on it", 64, 8, {-17, -640}, 7, 11},
        {"a single cell never moves", 64, 1, {-17, -100}, 0, 2},
    };
    for (const Case &c : cases) {
        env.Set(grid, "touchgrid.step_size_axis_x", c.step_size);
        env.Set(grid, "touchgrid.num_steps_axis_x", c.num_steps);
        // Clears the selection, target and offset left by the case before. With the offset at 0
        // and no updates in the loop, the press at (300, 220) hits the grid even when it is a
        // single cell, 256 to 320 across.
        env.Set(grid, "touchgrid.selected_step_axis_x_instant", 0);
        Drag(c.moves);
        EXPECT_TRUE(UICompTouchGridTestAccess(*grid).pressed) << c.what;
        EXPECT_EQ(c.selected, UICompTouchGridTestAccess(*grid).axis_x.selected_step) << c.what;
        EXPECT_EQ(c.steps_dragged, UICompTouchGridTestAccess(*grid).axis_x.steps_dragged) << c.what;
        // The target follows the clamped selection rather than the steps asked for, so dragging
        // past the end does not leave the grid aiming at empty space.
        EXPECT_FLOAT_EQ((float)(c.selected * c.step_size),
                        UICompTouchGridTestAccess(*grid).axis_x.target)
            << c.what;
        EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_y.selected_step) << c.what;
        Send(KV_EVENT_BUTTON_UP, last.x, last.y);
        EXPECT_FALSE(UICompTouchGridTestAccess(*grid).pressed) << c.what;
    }

    // The release is a last move; the press point follows each step.
    env.Set(grid, "touchgrid.step_size_axis_x", 64);
    env.Set(grid, "touchgrid.num_steps_axis_x", 8);
    env.Set(grid, "touchgrid.selected_step_axis_x_instant", 0);
    // Five units are under the threshold of 16, so no step is taken and the press point stays at
    // 300.
    Drag({-5});
    EXPECT_EQ(300.0f, UICompTouchGridTestAccess(*grid).press_point.x);
    // The release adds 25 units to the 5 already dragged, and 30 passes 16, so it steps. The 10
    // units down do not pass 16, which is why only the x of the press point moves.
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_UP, 270, 230));
    EXPECT_EQ(1, UICompTouchGridTestAccess(*grid).axis_x.selected_step);
    EXPECT_EQ(270.0f, UICompTouchGridTestAccess(*grid).press_point.x);
    EXPECT_EQ(220.0f, UICompTouchGridTestAccess(*grid).press_point.y) << "no step down";
    EXPECT_EQ(Vector2(270, 230).x, UICompTouchGridTestAccess(*grid).current_point.x);
    EXPECT_FALSE(Send(KV_EVENT_BUTTON_UP, 270, 230)) << "nothing pressed";
    EXPECT_FALSE(Send(KV_EVENT_POINTER_MOVE, 200, 230));
}

// A notch is 120, and a negative delta goes forward. From step 1, -360 is three notches and asks
// for step 4, which is clamped to 2; 60 is half a notch and steps nothing, yet the event still
// counts as handled.
TEST_F(UICompTouchGridTest, TheWheelPagesTheVerticalAxisByWholeNotches) {
    struct Case {
        int delta;
        int selected;
    } cases[] = {{-120, 2}, {120, 0}, {60, 1}, {-60, 1}, {-360, 2}, {240, 0}};
    for (const Case &c : cases) {
        // Each case starts again from the middle of three rows, so there is room to step either
        // way.
        env.Set(grid, "touchgrid.selected_step_axis_y", 1);
        EXPECT_TRUE(Wheel(c.delta));
        EXPECT_EQ(c.selected, UICompTouchGridTestAccess(*grid).axis_y.selected_step) << c.delta;
    }
    EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_x.selected_step);
}

TEST_F(UICompTouchGridTest, TheOffsetGlidesToTheSelectedCellAndLandsOnIt) {
    // Units moved in one update: |target - offset| x step / 100 a second, within 2 and 600 of
    // the distance.
    struct Case {
        // `moved` is signed and added to the offset. In the last case the lowest speed would give
        // 2 x 0.64 = 1.28 units in a second, more than the 0.1 left, so the move is cut to the
        // distance.
        float step, offset, target, dt, moved;
    } cases[] = {
        {64, 0, 64, 0.1f, 4.096f},   // 64 x 0.64 a second
        {64, 0, -64, 0.1f, -4.096f}, // back as fast
        {64, 63, 64, 0.1f, 0.128f},  // at least 2 x 0.64 a second
        {10, 0, 5000, 0.1f, 6.0f},   // at most 6 cells a second
        {64, 63.9f, 64, 1.0f, 0.1f}, // never past the target
    };
    for (const Case &c : cases) {
        // Written directly because the setters would tie the target to a whole number of cells,
        // and a distance such as 5000 or 1 could not be set up.
        UICompTouchGridTestAccess(*grid).axis_x.step_size = c.step;
        UICompTouchGridTestAccess(*grid).axis_x.offset = c.offset;
        UICompTouchGridTestAccess(*grid).axis_x.target = c.target;
        grid->Update(c.dt);
        EXPECT_NEAR(c.offset + c.moved, UICompTouchGridTestAccess(*grid).axis_x.offset, 1e-4)
            << c.step << " " << c.target;
    }

    UICompTouchGridTestAccess(*grid).axis_x.step_size = 64;
    UICompTouchGridTestAccess(*grid).axis_x.offset = 0;
    env.Set(grid, "touchgrid.selected_step_axis_x", 2);
    EXPECT_FALSE(UICompTouchGridTestAccess(*grid).axis_x.IsSettled());
    // Each update covers 6.4% of the distance left, so three bring the offset from 0 to about
    // 23.04 of 128. That is a fraction, which lets the next checks tell the whole-number property
    // from the real offset.
    for (int i = 0; i < 3; i++)
        grid->Update(0.1f);
    ASSERT_EQ(1, env.Get(grid, "touchgrid.current_offset_x"));
    EXPECT_EQ(std::to_string((int)UICompTouchGridTestAccess(*grid).axis_x.offset), env.Value())
        << "whole units mid-glide";
    EXPECT_NE(UICompTouchGridTestAccess(*grid).axis_x.offset,
              (float)(int)UICompTouchGridTestAccess(*grid).axis_x.offset);
    int updates = 0;
    // The limit on updates turns a glide that never settles into a failed check instead of a test
    // that hangs.
    while (!UICompTouchGridTestAccess(*grid).axis_x.IsSettled() && updates < 1000) {
        grid->Update(0.1f);
        updates++;
    }
    EXPECT_NEAR(128.0f, UICompTouchGridTestAccess(*grid).axis_x.offset, 1.0f);
    EXPECT_GT(128.0f, UICompTouchGridTestAccess(*grid).axis_x.offset)
        << "settled within a unit, still gliding";
    // Less than a unit is left, and the lowest speed covers 0.128 an update, so eight updates are
    // enough. A glide purely in proportion to the distance would keep shrinking its moves and not
    // land exactly on 128.
    for (int i = 0; i < 100; i++)
        grid->Update(0.1f);
    EXPECT_EQ(128.0f, UICompTouchGridTestAccess(*grid).axis_x.offset) << "lands on it";

    // The instant selection jumps; a disabled axis shows offset 0; an inactive grid is still.
    env.Set(grid, "touchgrid.selected_step_axis_y_instant", 2);
    EXPECT_EQ(128.0f, UICompTouchGridTestAccess(*grid).axis_y.offset);
    env.Set(grid, "touchgrid.axis_y_enabled", 0);
    grid->Update(0.1f);
    ASSERT_EQ(1, env.Get(grid, "touchgrid.current_offset_y"));
    EXPECT_EQ("0", env.Value());
    grid->SetActive(false);
    // The selection changes the target to 0 even on an inactive grid, so an offset still at 128
    // after the update shows that it is the glide that stops.
    env.Set(grid, "touchgrid.selected_step_axis_x", 0);
    grid->Update(0.1f);
    EXPECT_EQ(128.0f, UICompTouchGridTestAccess(*grid).axis_x.offset);
    // The event is reported as handled although no press begins, so the return value alone does
    // not tell whether the grid is pressed.
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 300, 220));
    EXPECT_FALSE(UICompTouchGridTestAccess(*grid).pressed) << "an inactive grid takes no press";
}

TEST_F(UICompTouchGridTest, CellsOrScalesOfNoSizeNeverStepOrGlideAway) {
    // Without cells the selection stays on the first, so the children do not move by a cell.
    env.Set(grid, "touchgrid.num_steps_axis_x", 0);
    env.Set(grid, "touchgrid.selected_step_axis_x", 3);
    EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_x.selected_step);
    EXPECT_EQ(0.0f, UICompTouchGridTestAccess(*grid).axis_x.target);
    // A negative count must act like zero. Clamping only to count - 1 would give -6 here, and a
    // target of minus six cells.
    env.Set(grid, "touchgrid.num_steps_axis_x", -5);
    env.Set(grid, "touchgrid.offset_selected_step_axis_x", -1);
    EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_x.selected_step);

    // Cells of no size (a Lua true reads as 0) or of a negative size: no step, no glide. (Such
    // a grid has no box to press, so the press is made by hand.)
    env.Set(grid, "touchgrid.num_steps_axis_x", 8);
    for (double size : {0.0, -64.0}) {
        if (size == 0.0)
            env.Set(grid, "touchgrid.step_size_axis_x", true);
        else
            env.Set(grid, "touchgrid.step_size_axis_x", size);
        EXPECT_FALSE(Send(KV_EVENT_BUTTON_DOWN, 300, 220)) << size;
        UICompTouchGridTestAccess(*grid).pressed = true;
        // Setting `pressed` by hand skips what a real press does, so the drag state of the round
        // before has to be cleared here.
        UICompTouchGridTestAccess(*grid).axis_x.ResetDrag();
        // The moves are -30, -300 and +280 units, each enough to step a normal cell of 64, so a
        // zero or negative size that got through to the step arithmetic would show up.
        for (float x : {270.0f, -30.0f, 250.0f})
            Send(KV_EVENT_POINTER_MOVE, x, 220);
        EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_x.selected_step) << size;
        EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_x.steps_dragged) << size;
        Send(KV_EVENT_BUTTON_UP, last.x, last.y);
        // Ten units from the target, a cell size of -64 would give a speed of 10 x -0.64 and carry
        // the offset further away on each update. The offset has to stay at 10 instead.
        UICompTouchGridTestAccess(*grid).axis_x.offset = 10.0f;
        UICompTouchGridTestAccess(*grid).axis_x.target = 0.0f;
        grid->Update(0.5f);
        EXPECT_EQ(10.0f, UICompTouchGridTestAccess(*grid).axis_x.offset) << size;
    }

    // A grid of no scale takes no drag step (and divides nothing by it).
    env.Set(grid, "touchgrid.step_size_axis_x", 64);
    env.Set(grid, "touchgrid.selected_step_axis_x_instant", 0);
    UICompTouchGridTestAccess(*grid).axis_x.offset = 0.0f;
    UICompTestAccess(grid).dynamic_scale = 0.0f;
    UICompTouchGridTestAccess(*grid).axis_x.ResetDrag();
    UICompTouchGridTestAccess(*grid).pressed = true;
    last = Vector2(300, 220);
    // The event is still handled and the current point still follows the finger; only the
    // conversion of pixels into grid units is left out, so the accumulator stays 0.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 200, 220));
    EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_x.selected_step);
    EXPECT_EQ(0.0f, UICompTouchGridTestAccess(*grid).axis_x.drag_accumulator);
    EXPECT_EQ(200.0f, UICompTouchGridTestAccess(*grid).current_point.x);
}

TEST_F(UICompTouchGridTest, ChildrenMoveByWholeUnitsOfTheOffsetAtTheGridsScale) {
    env.Set(grid, "scale", 2);
    ASSERT_EQ(2.0f, grid->GetDynamicScale());
    UIComp *child = env.set.Add(new UIComp());
    child->SetParent(grid);
    child->MoveTo(Vector3(10.0f / 128.0f, 0.0f, 0.0f)); // 10 pixels into the 128-pixel cell
    // Taken while both offsets are 0, so that the difference later is due to the offsets alone.
    Vector2 at_rest = child->GetStaticPosition();
    EXPECT_EQ(256.0f + 10.0f, at_rest.x);
    // The fraction is dropped before scaling: 64.7 becomes 64 and then 128 pixels. Scaling first
    // would give 129.4 and put the child off by a pixel.
    UICompTouchGridTestAccess(*grid).axis_x.offset = 64.7f;
    UICompTouchGridTestAccess(*grid).axis_y.offset = 0.9f;
    Vector2 moved = child->GetStaticPosition();
    EXPECT_EQ(at_rest.x - 128.0f, moved.x) << "64 whole units at scale 2";
    EXPECT_EQ(at_rest.y, moved.y) << "less than a unit moves nothing";
}

// The box is half-open. With the offset at 64 it runs from x 192 up to but not including 704, and
// from y 192 up to but not including 384, so 703 and 383 hit while 704 and 384 miss.
TEST_F(UICompTouchGridTest, APressMustHitTheGridAndEndsWhenTheScreenChanges) {
    // The grid box: 8 x 3 cells of 64 from (256, 192), moved by the offset.
    UICompTouchGridTestAccess(*grid).axis_x.offset = 64.0f;
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {192, 192, true},       // the corner, moved a cell left
        {192 + 511, 200, true}, // the last pixel column
        {192 + 512, 200, false}, {191, 200, false}, {300, 192 + 191, true},
        {300, 192 + 192, false}, {300, 191, false},
    };
    for (const Case &c : cases) {
        // Without this, a press from the case before would still be held and a miss could look
        // like a hit.
        grid->ClearPress();
        EXPECT_EQ(c.inside, Send(KV_EVENT_BUTTON_DOWN, c.x, c.y)) << c.x << ", " << c.y;
        EXPECT_EQ(c.inside, UICompTouchGridTestAccess(*grid).pressed) << c.x << ", " << c.y;
    }
    grid->ClearPress();
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_DOWN, 300, 220, 1)) << "another finger is passed over";
    EXPECT_FALSE(UICompTouchGridTestAccess(*grid).pressed);
    // With no press held, the release of another finger is not handled, unlike the same event
    // during a press a few lines below.
    EXPECT_FALSE(Send(KV_EVENT_BUTTON_UP, 300, 220, 1));

    Send(KV_EVENT_BUTTON_DOWN, 300, 220);
    // This move is 200 units long and would step the grid if it were taken as part of pointer 0's
    // drag.
    EXPECT_TRUE(Send(KV_EVENT_POINTER_MOVE, 100, 220, 1)) << "another finger is passed over";
    EXPECT_TRUE(Send(KV_EVENT_BUTTON_UP, 100, 220, 1));
    EXPECT_TRUE(UICompTouchGridTestAccess(*grid).pressed) << "only pointer 0 ends the press";
    EXPECT_EQ(0, UICompTouchGridTestAccess(*grid).axis_x.steps_dragged);

    // The screen losing the top of the stack ends it, and so do entering and leaving.
    FakeUISet other("ui/other.lua");
    env.host.top_set = &other;
    // The press is dropped in the update, which finds that the grid's own set is no longer on top;
    // no pointer event is needed.
    grid->Update(0.02f);
    EXPECT_FALSE(UICompTouchGridTestAccess(*grid).pressed);
    // Puts the grid's set back on top for the presses that follow, and keeps the host, which
    // outlives this test body, from pointing at the local `other`.
    env.host.top_set = &env.set;
    Send(KV_EVENT_BUTTON_DOWN, 300, 220);
    grid->OnScreenLeave(nullptr);
    EXPECT_FALSE(UICompTouchGridTestAccess(*grid).pressed);
    Send(KV_EVENT_BUTTON_DOWN, 300, 220);
    grid->OnScreenEnter(nullptr);
    EXPECT_FALSE(UICompTouchGridTestAccess(*grid).pressed);
}

// The update looks at what the cursor is locked to and, while an enabled axis is unsettled, resets
// the cursors if that is the grid or something below it at any depth. A button held when the page
// starts to turn is thus released before it can be clicked.
TEST_F(UICompTouchGridTest, WhileAPageMovesTheCursorsLetGoOfWhatIsInTheGrid) {
    UIComp *holder = env.set.Add(new UIComp());
    holder->SetParent(grid);
    UIComp *button = env.set.Add(new UIComp());
    button->SetParent(holder);
    UIComp *outside = env.set.Add(new UIComp());

    env.host.locked = button;
    grid->Update(0.02f);
    EXPECT_EQ(0, env.host.cursors_reset) << "settled: the button may be clicked";
    // Starts a glide of 64 units. The four short updates that follow cover only about 3 of them,
    // so the page is moving through all of these checks.
    env.Set(grid, "touchgrid.selected_step_axis_x", 1);
    grid->Update(0.02f);
    EXPECT_EQ(1, env.host.cursors_reset) << "a button two levels inside";
    EXPECT_EQ(nullptr, env.host.locked);
    grid->Update(0.02f);
    EXPECT_EQ(1, env.host.cursors_reset) << "nothing held, nothing to let go";
    env.host.locked = grid;
    grid->Update(0.02f);
    EXPECT_EQ(2, env.host.cursors_reset) << "the grid itself";
    env.host.locked = outside;
    grid->Update(0.02f);
    EXPECT_EQ(2, env.host.cursors_reset) << "a component elsewhere keeps its cursor";

    // A disabled axis that still has a target elsewhere is no moving page.
    env.host.locked = button;
    // Settles the x axis, leaving the disabled y axis as the only one away from its target.
    env.Set(grid, "touchgrid.selected_step_axis_x_instant", 1);
    env.Set(grid, "touchgrid.axis_y_enabled", 0);
    env.Set(grid, "touchgrid.selected_step_axis_y", 2);
    grid->Update(0.02f);
    EXPECT_EQ(2, env.host.cursors_reset);
}

TEST_F(UICompTouchGridTest, PropertiesSetAndReadTheAxes) {
    // The script creates nothing, so it acts on the active component, which is the grid. The cell
    // size comes before the selection because the target is worked out at the step: 2 x 32.5 = 65.
    // The two offsets add up, 3 + 2 = 5.
    ASSERT_TRUE(env.Run("SetProperty ('touchgrid.step_size_axis_y', 32.5)\n"
                        "SetProperty ('touchgrid.selected_step_axis_y', 2)\n"
                        "SetProperty ('touchgrid.offset_selected_step_axis_x', 3)\n"
                        "SetProperty ('touchgrid.offset_selected_step_axis_x', 2)\n"));
    struct Case {
        const char *property;
        std::string value;
    } cases[] = {
        {"touchgrid.selected_step_axis_x", "5"}, {"touchgrid.selected_step_axis_y", "2"},
        {"touchgrid.step_size_axis_y", "32.5"},  {"touchgrid.num_steps_axis_x", "8"},
        {"touchgrid.current_offset_x", "0"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(1, env.Get(grid, c.property)) << c.property;
        EXPECT_EQ(c.value, env.Value()) << c.property;
    }
    EXPECT_EQ(65.0f, UICompTouchGridTestAccess(*grid).axis_y.target);
    EXPECT_EQ(32.5f, grid->GetHeight()) << "the component is one cell";
    // The grid's extent is kept apart from the component's own size: three rows of 32.5 make 97.5,
    // while the height of the component stays at one row.
    EXPECT_EQ(97.5f, UICompTouchGridTestAccess(*grid).grid_height);
    EXPECT_EQ(512.0f, UICompTouchGridTestAccess(*grid).grid_width);

    // A new cell size waits for the next step to move the target.
    env.Set(grid, "touchgrid.step_size_axis_y", 10);
    EXPECT_EQ(65.0f, UICompTouchGridTestAccess(*grid).axis_y.target);
    // Fewer cells leave the selection beyond them until the next step.
    env.Set(grid, "touchgrid.num_steps_axis_x", 3);
    EXPECT_EQ(5, UICompTouchGridTestAccess(*grid).axis_x.selected_step);
    // An offset of 0 is still a step, so it clamps again and brings the selection from 5 to 2, the
    // last of three cells.
    env.Set(grid, "touchgrid.offset_selected_step_axis_x", 0);
    EXPECT_EQ(2, UICompTouchGridTestAccess(*grid).axis_x.selected_step);
    // Added to 2 as plain 32-bit integers this would overflow and could turn negative, selecting
    // the first cell instead of the last.
    env.Set(grid, "touchgrid.offset_selected_step_axis_x", 2147483647);
    EXPECT_EQ(2, UICompTouchGridTestAccess(*grid).axis_x.selected_step)
        << "no overflow past the end";

    // The enabled flags read numbers only: a Lua true is 0.
    env.Set(grid, "touchgrid.axis_x_enabled", true);
    EXPECT_FALSE(UICompTouchGridTestAccess(*grid).axis_x.enabled);
    env.Set(grid, "touchgrid.axis_x_enabled", 1);
    EXPECT_TRUE(UICompTouchGridTestAccess(*grid).axis_x.enabled);
    // The fraction is cut off, not rounded, so 2.9 gives two cells.
    env.Set(grid, "touchgrid.num_steps_axis_y", 2.9);
    EXPECT_EQ(2, UICompTouchGridTestAccess(*grid).axis_y.num_steps);

    // The offset can be read but not set, and the enabled flag can be set but not read. Each wrong
    // use returns 0 and raises one popup, in the order of the calls.
    EXPECT_EQ(0, env.Set(grid, "touchgrid.current_offset_x", 3));
    EXPECT_EQ(0, env.Get(grid, "touchgrid.axis_x_enabled"));
    EXPECT_EQ(std::vector<std::string>(
                  {"UICompTouchGrid::SetProperty: Unknown Property 'touchgrid.current_offset_x'\n",
                   "UICompTouchGrid::GetProperty: Unknown Property 'touchgrid.axis_x_enabled'\n"}),
              env.Popups());
}

// Writing whole numbers loses the fractions once: 300.75 becomes 300 and 64.5 becomes 64. After
// that nothing more is lost, so exporting the grid that was read back gives the same text.
TEST_F(UICompTouchGridTest, ExportWritesWholeNumbersAndReadsBackToTheSameBytes) {
    ASSERT_TRUE(env.Run("SetProperty ('touchgrid.axis_y_enabled', 0)\n"
                        "SetProperty ('touchgrid.step_size_axis_x', 300.75)\n"
                        "SetProperty ('touchgrid.step_size_axis_y', 64.5)\n"
                        "SetProperty ('touchgrid.selected_step_axis_x', 3)\n"));
    std::string first = Export();
    EXPECT_EQ("SetProperty (\"touchgrid.axis_y_enabled\", 0);\n"
              "SetProperty (\"touchgrid.num_steps_axis_x\", 8);\n"
              "SetProperty (\"touchgrid.num_steps_axis_y\", 3);\n"
              "SetProperty (\"touchgrid.step_size_axis_x\", 300);\n",
              first.substr(first.find("SetProperty (\"touchgrid.")))
        << "64.5 is written as the default 64, so not at all";
    ASSERT_TRUE(env.Run(first));
    auto *again = static_cast<UICompTouchGrid *>(env.set.active);
    // Running the text must create a second grid; otherwise the checks below would only look at
    // the first one again.
    ASSERT_NE(grid, again);
    EXPECT_EQ(300.0f, UICompTouchGridTestAccess(*again).axis_x.step_size);
    EXPECT_EQ(0, UICompTouchGridTestAccess(*again).axis_x.selected_step)
        << "the selection is not written";
    // Export() writes whatever `grid` points to, so it is moved to the new grid before the
    // comparison.
    grid = again;
    EXPECT_EQ(first, Export());
}

TEST_F(UICompTouchGridTest, TemplatesClonesAndTheEditDragCarryTheAxes) {
    // The template gets its values before `made` is created, because a new grid takes them over at
    // creation. The extent is worked out as well: 4 x 100 = 400.
    auto *base = static_cast<UICompTouchGrid *>(env.AddTemplate("TOUCHGRID", "DefaultTouchGrid"));
    env.Set(base, "touchgrid.num_steps_axis_x", 4);
    env.Set(base, "touchgrid.step_size_axis_x", 100);
    env.Set(base, "touchgrid.axis_y_enabled", 0);
    auto *made = env.Create<UICompTouchGrid>("TOUCHGRID", "Made");
    EXPECT_EQ(4, UICompTouchGridTestAccess(*made).axis_x.num_steps);
    EXPECT_FALSE(UICompTouchGridTestAccess(*made).axis_y.enabled);
    EXPECT_EQ(400.0f, UICompTouchGridTestAccess(*made).grid_width);
    EXPECT_EQ(100.0f, made->GetWidth());
    UIExportWriter out;
    made->Export(out);
    // Only what differs from the template is written, so a grid that matches it exports nothing
    // but its creation line.
    EXPECT_EQ("CreateComp (\"TouchGrid\", \"Made\");\n", std::string(out.Text()));

    // The selection is not part of an export, so finding it in the clone shows that cloning copies
    // the axes directly rather than through exported properties.
    UICompTouchGridTestAccess(*made).axis_x.selected_step = 2;
    auto *clone = static_cast<UICompTouchGrid *>(env.set.Add(made->Clone("Copy")));
    EXPECT_EQ(UICOMP_TOUCHGRID, clone->GetType());
    EXPECT_EQ(2, UICompTouchGridTestAccess(*clone).axis_x.selected_step)
        << "the axes are copied whole";
    EXPECT_EQ(base, clone->GetTemplate());

    // Dragged in the edit mode, the cells span to the cursor (doubled about a centre).
    grid->SetAlign(KV_ALIGN_HCENTER);
    // The cursor is 50 right of and 30 below the position. Centred across, the cell reaches 50 to
    // both sides and becomes 100 wide; downwards it is not centred and becomes 30 high. Eight
    // columns then make 800.
    env.host.cursor = grid->GetStaticPosition() + Vector2(50, 30);
    grid->OnEditDrag(0.02f);
    EXPECT_EQ(100.0f, UICompTouchGridTestAccess(*grid).axis_x.step_size);
    EXPECT_EQ(30.0f, UICompTouchGridTestAccess(*grid).axis_y.step_size);
    EXPECT_EQ(800.0f, UICompTouchGridTestAccess(*grid).grid_width);
}

TEST_F(UICompTouchGridTest, TheOverlayShowsOnlyToTheDeveloperWhoAsks) {
    auto draw = [&]() {
        // The recorder is emptied first, so the returned calls come from this one draw.
        env.recorder.Clear();
        grid->Draw();
        return env.recorder.Calls();
    };
    EXPECT_TRUE(draw().empty());
    ProgramRecord()->parms.developer_mode = true;
    EXPECT_TRUE(draw().empty()) << "neither edit mode nor SHIFT";
    env.host.edit_mode = true;
    UICompTouchGridTestAccess(*grid).axis_x.offset = 10.0f;
    // Leaves a press held with 5 units dragged, too few for a step, so the overlay has a press
    // line from 300 to 295 and an accumulator of 5 to show.
    Drag({-5});
    auto calls = draw();
    int box = FindCall(calls, "DrawRect");
    ASSERT_GE(box, 0);
    EXPECT_EQ((std::vector<double>{256, 192, 64, 64}), calls[box].numbers);
    // The search starts after the first box. That one is the component's own cell and ignores the
    // offset; this one is the whole grid, moved left by 10 from 256 to 246.
    int cells = FindCall(calls, "DrawRect", "", box + 1);
    ASSERT_GE(cells, 0);
    EXPECT_EQ((std::vector<double>{246, 192, 512, 192}), calls[cells].numbers);
    std::vector<std::vector<double>> lines;
    for (const KvRecorder::Call &call : calls)
        if (call.row == "DrawLine")
            lines.push_back(call.numbers);
    // Eight columns have seven borders between them and three rows have two. The columns come
    // first, then the rows, then the press line, which the indexes below depend on.
    ASSERT_EQ(7u + 2u + 1u, lines.size()) << "the borders between cells and the press";
    EXPECT_EQ((std::vector<double>{246 + 64, 192, 246 + 64, 384}), lines[0]);
    EXPECT_EQ((std::vector<double>{246 + 448, 192, 246 + 448, 384}), lines[6]);
    EXPECT_EQ((std::vector<double>{246, 256, 758, 256}), lines[7]);
    EXPECT_EQ((std::vector<double>{300, 220, 295, 220}), lines[9]);
    EXPECT_GE(FindCall(calls, "DrawText", "acc 5.00 0.00"), 0);

    env.host.edit_mode = false;
    // The engine's function table is shared beyond this test, so the real key function is kept and
    // put back after the draw.
    auto key_state = kv->GetKeyState;
    kv->GetKeyState = [](int key_code) -> int32_t { return key_code == KV_KEY_SHIFT ? 1 : 0; };
    EXPECT_FALSE(draw().empty()) << "SHIFT shows it too";
    kv->GetKeyState = key_state;
}

} // namespace
