// On-screen buttons: hit tests on the placed virtual screen, pointer and key presses, and drawing.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "framework-boot.h"
#include "kv-recorder.h"
#include "managers/program-record.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"
#include "screens/virtual-buttons.h"

namespace {

using Names = std::vector<std::string>;

// The event is zeroed first, so a field the test does not set reads as 0 instead of stack
// leftovers. The index is narrowed to eight bits, so a test can pass -128 to 127 and have it
// arrive unchanged.
KvEvent PointerEvent(int type, int index, int x, int y) {
    KvEvent event;
    memset(&event, 0, sizeof(event));
    event.type = type;
    event.pointer.index = (int8_t)index;
    event.pointer.x = x;
    event.pointer.y = y;
    event.pointer.button = 510;
    return event;
}

// Takes the type freely, so a test can also put a key code into an event that is not a key event
// and check that the type decides, not the code.
KvEvent KeyEvent(int type, int key) {
    KvEvent event;
    memset(&event, 0, sizeof(event));
    event.type = type;
    event.key_code = key;
    return event;
}

// OnEvent wants an address, and a temporary has none to give. Taking the event by value lets a
// test build it inside the call. The result is OnEvent's own answer.
bool Send(VirtualButtons *buttons, KvEvent event) { return buttons->OnEvent(&event); }

// Writes straight into the global screen manager, so a placement lasts until the next call. The
// uniform scale must be set along with the other two: it is the smaller of them, which circles use
// for their radius and bitmaps for their size.
void PlaceScreen(float origin_x, float origin_y, float scale_x, float scale_y) {
    ScreenManagerTestAccess(g_ScreenManager).size.origin = Vector2(origin_x, origin_y);
    ScreenManagerTestAccess(g_ScreenManager).size.reference_scale_x = scale_x;
    ScreenManagerTestAccess(g_ScreenManager).size.reference_scale_y = scale_y;
    ScreenManagerTestAccess(g_ScreenManager).size.reference_scale =
        scale_x < scale_y ? scale_x : scale_y;
}

// A fresh set of buttons on a screen placed at (10, 20).
class VirtualButtonsTest : public ::testing::Test {
  protected:
    // With scale 1 a button at (100, 50) has its centre at (110, 70) on the screen, the point most
    // of the pointer events below aim at.
    void SetUp() override { PlaceScreen(10.0f, 20.0f, 1.0f, 1.0f); }
    // The placement is global and would otherwise carry over into whatever test runs next in this
    // process.
    void TearDown() override { PlaceScreen(0.0f, 0.0f, 1.0f, 1.0f); }
    VirtualButtons buttons;
};

// A circle tests the distance against radius times the smaller scale, a rectangle tests each axis
// against its half size times that axis' own scale. A point exactly on the edge is a miss. For the
// diagonals with radius 20: 14 and 14 give 392, under 400, while 14.2 and 14.2 give 403.28.
TEST_F(VirtualButtonsTest, HitsAreStrictlyInsideTheScaledShape) {
    struct Case {
        const char *name;
        int32_t kind;
        float scale_x, scale_y;
        float dx, dy; // from the button's screen centre
        bool hit;
    } cases[] = {
        {"circle, just inside", VIRTUAL_BUTTON_CIRCLE, 1, 1, 19.9f, 0, true},
        {"circle, on the edge", VIRTUAL_BUTTON_CIRCLE, 1, 1, 20.0f, 0, false},
        {"circle, diagonal inside", VIRTUAL_BUTTON_CIRCLE, 1, 1, 14.0f, 14.0f, true},
        {"circle, diagonal outside", VIRTUAL_BUTTON_CIRCLE, 1, 1, 14.2f, 14.2f, false},
        // The radius follows the smaller of the two scales.
        {"circle at 2 x 3, inside", VIRTUAL_BUTTON_CIRCLE, 2, 3, 0, 39.9f, true},
        {"circle at 2 x 3, outside", VIRTUAL_BUTTON_CIRCLE, 2, 3, 0, 40.0f, false},
        {"rectangle at x 2, inside", VIRTUAL_BUTTON_RECTANGLE, 2, 1, 19.9f, 0, true},
        {"rectangle at x 2, on the edge", VIRTUAL_BUTTON_RECTANGLE, 2, 1, -20.0f, 0, false},
        {"rectangle, inside in y", VIRTUAL_BUTTON_RECTANGLE, 2, 1, 0, -4.9f, true},
        {"rectangle, on the edge in y", VIRTUAL_BUTTON_RECTANGLE, 2, 1, 0, 5.0f, false},
        {"another kind, on the centre", 2, 1, 1, 0, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PlaceScreen(10.0f, 20.0f, c.scale_x, c.scale_y);
        // One button serves every case: radius 20 for the circles, half sizes 10 and 5 for the
        // rectangles. At x scale 2 the half width becomes 20, so -20 is on the edge, while the
        // half height stays 5.
        VirtualButton button(c.kind, "button", 100.0f, 50.0f, 20.0f, 10.0f, 5.0f, 0, nullptr);
        // Position is scaled per axis before the origin is added, also for circles: at 2 x 3 the
        // centre is (210, 170). Small whole numbers are exact in a float, so the checks below can
        // compare with plain equality.
        Vector2 centre(10.0f + 100.0f * c.scale_x, 20.0f + 50.0f * c.scale_y);
        EXPECT_EQ(centre.x, button.GetScreenPosition().x);
        EXPECT_EQ(centre.y, button.GetScreenPosition().y);
        EXPECT_EQ(c.hit, button.ContainsPoint(centre + Vector2(c.dx, c.dy)));
    }
}

TEST_F(VirtualButtonsTest, FindsButtonsByExactName) {
    VirtualButton *fire = buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "fire", 0, 0, 10, 0, 0, 32,
                                            nullptr);
    // A second button of the same name is accepted. The lookup below still answers the one added
    // first, so this one cannot be reached by its name.
    buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "fire", 50, 0, 10, 0, 0, 33, nullptr);
    EXPECT_EQ(fire, buttons.FindButton("fire"));
    EXPECT_EQ(nullptr, buttons.FindButton("FIRE"));
    EXPECT_EQ(nullptr, buttons.FindButton("fir"));
    EXPECT_EQ(nullptr, buttons.FindButton(nullptr));
    // Asking for the state of a name that no button has, or of a null name, answers false, so a
    // caller need not look the button up first.
    EXPECT_FALSE(buttons.IsButtonPressed("jump"));
    EXPECT_FALSE(buttons.IsButtonPressed(nullptr));
}

TEST_F(VirtualButtonsTest, PointersPressAndEachPointerEventDecidesEveryButton) {
    // Screen centres (110, 70) and (210, 70); origin (10, 20).
    VirtualButton *left = buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "left", 100, 50, 20, 0, 0, 0,
                                            nullptr);
    // Half sizes 20 x 20 cover x from 190 to 230, while the left circle ends at 130. No point hits
    // both, so whichever is pressed tells which pointer was looked at last.
    VirtualButton *right = buttons.AddButton(VIRTUAL_BUTTON_RECTANGLE, "right", 200, 50, 0, 20,
                                             20, 0, nullptr);
    // It shares the centre of the left circle, so each press there would press this one too if its
    // kind had a shape.
    VirtualButton *other = buttons.AddButton(2, "other", 100, 50, 20, 20, 20, 0, nullptr);

    // A pointer event is answered with true even when no button changes.
    EXPECT_TRUE(Send(&buttons, PointerEvent(KV_EVENT_POINTER_MOVE, 0, 110, 70)));
    EXPECT_FALSE(left->IsPressed()); // hovering is not pressing
    EXPECT_TRUE(Send(&buttons, PointerEvent(KV_EVENT_BUTTON_DOWN, 0, 110, 70)));
    EXPECT_TRUE(buttons.IsButtonPressed("left"));
    EXPECT_FALSE(right->IsPressed());
    EXPECT_FALSE(other->IsPressed()); // a kind that is never hit

    // A second finger on the other button takes over: the first is released.
    Send(&buttons, PointerEvent(KV_EVENT_BUTTON_DOWN, 1, 210, 70));
    EXPECT_FALSE(left->IsPressed());
    EXPECT_TRUE(right->IsPressed());
    // The left button was released because a newer event missed it, not because its finger went
    // up: both pointers still count as down. That is what lets the first finger press again by
    // moving, without a new button down.
    EXPECT_TRUE(buttons.GetPointer(0).down);
    EXPECT_TRUE(buttons.GetPointer(1).down);
    // The first finger moves a little: its button is pressed again, the other released.
    Send(&buttons, PointerEvent(KV_EVENT_POINTER_MOVE, 0, 112, 70));
    // The point (112, 70) is 2 from the left centre. The second finger still rests on the right
    // button, but only the pointer of the current event is tested, so the right one is released.
    EXPECT_TRUE(left->IsPressed());
    EXPECT_FALSE(right->IsPressed());
    // The second finger moves off its button: both are released.
    Send(&buttons, PointerEvent(KV_EVENT_BUTTON_DOWN, 1, 210, 70));
    Send(&buttons, PointerEvent(KV_EVENT_POINTER_MOVE, 1, 400, 300));
    // The first finger is still down at (112, 70), inside the left circle. The event belonged to
    // pointer 1 at (400, 300), which hits nothing, so both buttons go up.
    EXPECT_FALSE(left->IsPressed());
    EXPECT_FALSE(right->IsPressed());
    EXPECT_EQ(400.0f, buttons.GetPointer(1).position.x);

    // Lifting a finger over a button releases everything.
    Send(&buttons, PointerEvent(KV_EVENT_BUTTON_DOWN, 0, 110, 70));
    ASSERT_TRUE(left->IsPressed());
    // The lift happens on the centre of the button, so the release comes from the event being an
    // up and not from a missed hit test.
    Send(&buttons, PointerEvent(KV_EVENT_BUTTON_UP, 0, 110, 70));
    EXPECT_FALSE(left->IsPressed());
    EXPECT_FALSE(buttons.GetPointer(0).down);
}

TEST_F(VirtualButtonsTest, PointersOutsideTheEightSlotsAnswerTrueAndChangeNothing) {
    VirtualButton *left = buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "left", 100, 50, 20, 0, 0, 0,
                                            nullptr);
    // Index 7 is the last of the eight slots. Its press is the state that the events below must
    // leave alone.
    Send(&buttons, PointerEvent(KV_EVENT_BUTTON_DOWN, 7, 110, 70));
    ASSERT_TRUE(left->IsPressed());
    // One past the end, one before the start, and the two extremes an eight-bit index can hold.
    for (int index : {8, -1, 127, -128}) {
        for (int type : {KV_EVENT_BUTTON_DOWN, KV_EVENT_POINTER_MOVE, KV_EVENT_BUTTON_UP}) {
            SCOPED_TRACE(testing::Message() << index << " " << type);
            // The point (500, 500) misses the button. Had the event been handled like one from a
            // valid slot, the button would have been released, and a write to the wrong slot could
            // show up in slot 7's position.
            KvEvent event = PointerEvent(type, index, 500, 500);
            EXPECT_TRUE(buttons.OnEvent(&event));
            EXPECT_TRUE(left->IsPressed());
            EXPECT_EQ(110.0f, buttons.GetPointer(7).position.x);
        }
    }
}

TEST_F(VirtualButtonsTest, KeysPressEveryButtonWithTheirCodeAndOtherEventsAreNotTaken) {
    VirtualButton *a = buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "a", 0, 0, 10, 0, 0, 32, nullptr);
    VirtualButton *b = buttons.AddButton(VIRTUAL_BUTTON_RECTANGLE, "b", 0, 0, 0, 5, 5, 32,
                                         nullptr);
    VirtualButton *c = buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "c", 0, 0, 10, 0, 0, 65, nullptr);
    // The answer is false although two buttons were just pressed, so the result does not tell
    // whether a key was used by a button.
    EXPECT_FALSE(Send(&buttons, KeyEvent(KV_EVENT_KEY_DOWN, 32)));
    EXPECT_TRUE(a->IsPressed());
    // Key presses are kept apart from pointer presses, and IsPressed is true if either holds. This
    // is why the pointer event below, which releases pointer presses, leaves both buttons held.
    EXPECT_TRUE(b->IsPressedByKey());
    EXPECT_FALSE(c->IsPressed());
    // A pointer lifted elsewhere does not release what a key holds.
    Send(&buttons, PointerEvent(KV_EVENT_BUTTON_UP, 0, 900, 900));
    EXPECT_TRUE(a->IsPressed());
    EXPECT_FALSE(Send(&buttons, KeyEvent(KV_EVENT_KEY_UP, 32)));
    EXPECT_FALSE(a->IsPressed());
    EXPECT_FALSE(b->IsPressed());

    Send(&buttons, KeyEvent(KV_EVENT_KEY_DOWN, 65));
    for (int type : {KV_EVENT_WHEEL, KV_EVENT_ACTIVATION, KV_EVENT_EXIT, KV_EVENT_CHAR}) {
        SCOPED_TRACE(type);
        // These events carry the code of the key that holds c. The button must stay pressed, so a
        // matching code has no effect under another event type.
        KvEvent event = KeyEvent(type, 65);
        EXPECT_FALSE(buttons.OnEvent(&event));
        EXPECT_TRUE(c->IsPressed());
    }
}

TEST_F(VirtualButtonsTest, ResetReleasesEveryButtonBothWaysAndLiftsThePointers) {
    VirtualButton *a = buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "a", 100, 50, 20, 0, 0, 32,
                                         nullptr);
    VirtualButton *b = buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "b", 0, 0, 10, 0, 0, 65, nullptr);
    // One button is held by a pointer and the other by a key, so Reset has to clear both kinds of
    // press. The pointer's slot must go up as well, or the next move would press the button again.
    Send(&buttons, PointerEvent(KV_EVENT_BUTTON_DOWN, 3, 110, 70));
    Send(&buttons, KeyEvent(KV_EVENT_KEY_DOWN, 65));
    ASSERT_TRUE(a->IsPressed());
    ASSERT_TRUE(b->IsPressed());
    buttons.Reset();
    EXPECT_FALSE(a->IsPressed());
    EXPECT_FALSE(b->IsPressed());
    EXPECT_FALSE(buttons.GetPointer(3).down);
    // The lifted pointer no longer presses by moving.
    Send(&buttons, PointerEvent(KV_EVENT_POINTER_MOVE, 3, 110, 70));
    EXPECT_FALSE(a->IsPressed());
}

// Drawing goes through the engine, so this fixture boots the framework. Members are destroyed in
// reverse order, so the buttons go before the boot object they draw through.
class VirtualButtonsDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed assertion here makes the test body be skipped, so the bodies can rely on the
        // engine and on the three buttons.
        ASSERT_TRUE(boot.BootAndStart());
        PlaceScreen(10.0f, 20.0f, 2.0f, 3.0f); // s = 2
        bitmap = kv->LoadBitmap("!button", KV_CACHE_HW_DATA);
        circle = buttons.AddButton(VIRTUAL_BUTTON_CIRCLE, "circle", 100, 50, 20, 0, 0, 32, bitmap);
        // No bitmap, so outside developer mode this button draws nothing. The third button is the
        // opposite: it has a bitmap but a kind without an outline.
        rectangle =
            buttons.AddButton(VIRTUAL_BUTTON_RECTANGLE, "rect", 200, 100, 0, 10, 5, 33, nullptr);
        buttons.AddButton(2, "other", 300, 100, 20, 10, 5, 34, bitmap);
    }
    void TearDown() override { PlaceScreen(0.0f, 0.0f, 1.0f, 1.0f); }
    FrameworkBoot boot;
    VirtualButtons buttons;
    KvBitmap *bitmap = nullptr;
    VirtualButton *circle = nullptr;
    VirtualButton *rectangle = nullptr;
};

TEST_F(VirtualButtonsDrawTest, BitmapsAtTheScaledPositionAndNoOutlinesOutsideDeveloperMode) {
    ProgramRecord()->parms.developer_mode = false;
    // Created after the set-up, so the counts hold what Draw does and nothing from booting or
    // loading the bitmap.
    KvRecorder recorder;
    buttons.Draw();
    std::vector<KvRecorder::Call> drawn = recorder.Calls("DrawBitmapRS");
    ASSERT_EQ(2u, drawn.size());
    EXPECT_EQ((std::vector<double>{10 + 100 * 2, 20 + 50 * 3, 0, 2}), drawn[0].numbers);
    // The second bitmap belongs to the third button, since the rectangle has none: 10 + 300 x 2 =
    // 610 and 20 + 100 x 3 = 320. Positions use both scales, but the last number is the smaller
    // scale, 2, so the picture is not stretched.
    EXPECT_EQ((std::vector<double>{10 + 300 * 2, 20 + 100 * 3, 0, 2}), drawn[1].numbers);
    EXPECT_EQ(bitmap, drawn[0].pointer);
    EXPECT_EQ(0, recorder.Count("DrawLine"));
    EXPECT_EQ(0, recorder.Count("DrawRect"));
}

TEST_F(VirtualButtonsDrawTest, DeveloperModeOutlinesCirclesAndRectanglesByTheirState) {
    ProgramRecord()->parms.developer_mode = true;
    Send(&buttons, KeyEvent(KV_EVENT_KEY_DOWN, 33)); // the rectangle is pressed
    KvRecorder recorder;
    buttons.Draw();
    // Each button starts from the reset drawing state; only the circle and the rectangle are
    // outlined, the circle released (white at 0.4), the rectangle pressed (green at 0.8).
    std::vector<KvRecorder::Call> colours = recorder.Calls("SetColor");
    std::vector<KvRecorder::Call> alphas = recorder.Calls("SetAlpha");
    // Three buttons give three resets, and two outlines add a colour each. The order is reset,
    // circle, reset, rectangle, reset, so the outline colours are at 1 and 3.
    ASSERT_EQ(5u, colours.size());
    ASSERT_EQ(5u, alphas.size());
    EXPECT_EQ((std::vector<double>{1, 1, 1}), colours[1].numbers);
    EXPECT_FLOAT_EQ(0.4f, (float)alphas[1].numbers.at(0));
    // The recorded float was widened to double, and 0.8f widened is not the double 0.8, so the
    // expected value takes the same path.
    EXPECT_EQ((std::vector<double>{0, (double)0.8f, 0}), colours[3].numbers);
    EXPECT_FLOAT_EQ(0.8f, (float)alphas[3].numbers.at(0));
    EXPECT_EQ((std::vector<double>{1, 1, 1}), colours[4].numbers); // the third only reset
    // The circle: radius s x 20 around (210, 170); its first segment starts on the right.
    std::vector<KvRecorder::Call> lines = recorder.Calls("DrawLine");
    ASSERT_FALSE(lines.empty());
    EXPECT_FLOAT_EQ(210.0f + 40.0f, (float)lines[0].numbers.at(0));
    EXPECT_FLOAT_EQ(170.0f, (float)lines[0].numbers.at(1));
    // The rectangle: half sizes 10 x 2 and 5 x 3 around (410, 320).
    std::vector<KvRecorder::Call> rects = recorder.Calls("DrawRect");
    ASSERT_EQ(1u, rects.size());
    // The rectangle is passed as its top left corner and full size: 410 - 20 = 390, 320 - 15 =
    // 305, then 40 x 30. Unlike the circle it follows both scales.
    EXPECT_EQ((std::vector<double>{410 - 20, 320 - 15, 40, 30}), rects[0].numbers);
}

} // namespace
