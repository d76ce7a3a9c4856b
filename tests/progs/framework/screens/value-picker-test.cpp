// The developer tools' pop-up list on a 1024 x 768 display with a console font of 8-pixel
// characters and 14-pixel lines: fitting the display, the keys, the mouse, the title-bar drag
// and what it draws.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korva-names.h"
#include "screen-manager-test-access.h"
#include "screen-test-env.h"
#include "screen-test-input.h"
#include "screens/value-picker.h"
#include "test-font.h"
#include "value-picker-test-access.h"

namespace {

KvEvent Key(int code) { return KeyDownEvent(code); }
KvEvent Move(int x, int y, int prev_x = -1, int prev_y = -1) {
    return MouseEvent(KV_EVENT_POINTER_MOVE, x, y, 0, prev_x, prev_y);
}
KvEvent Press(int x, int y, int button = KV_KEY_MOUSE_BUTTON_LEFT) {
    return MouseEvent(KV_EVENT_BUTTON_DOWN, x, y, button);
}

// The environment is declared before the list, so it is built first and destroyed last, and the
// picker never outlives the font and display it is laid out with.
class ValuePickerTest : public ::testing::Test {
  protected:
    // The font has to be in the resource tree before GetFont asks for it by name. A failed ASSERT
    // here keeps the test body from running with other metrics.
    void SetUp() override {
        ASSERT_TRUE(env.core.tree.WriteRes("core/console.mft", testfont::MonospacedFont(8)));
        ASSERT_NE(nullptr, kv->GetFont("core/console.mft"));
    }

    // At (100, 100): the title "Pick" and three rows, 72 wide (the widest, "gamma-ray") and
    // 4 x 14 + 4 = 60 high. The box spans x 97..175 and y 97..163, the title bar y 97..117;
    // the rows start at y 118, 132 and 146.
    void FillThree() {
        list.SetTitle("Pick");
        list.AddItem("alpha", &users[0], false);
        // The true flag marks "beta" as the current value, which only changes its colour. It does
        // not select the row: the selected index is still -1 after this call.
        list.AddItem("beta", &users[1], true);
        list.AddItem("gamma-ray", &users[2], false);
        list.MoveTo(Vector2(100.0f, 100.0f));
        // Layout comes last because it works out the size from the title and rows, then corrects
        // the position MoveTo gave. "gamma-ray" is 9 characters of 8 pixels, hence 72.
        list.Layout();
    }

    ScreenTestEnv env;
    ValuePicker list;
    // Only the addresses are used, as a distinct user pointer for each row. The tests never read
    // the values.
    int users[3] = {0, 0, 0};
};

TEST_F(ValuePickerTest, AShortListKeepsItsSizeAndATallOneShrinksTextRowsAndHitAreasByOneFactor) {
    FillThree();
    EXPECT_FLOAT_EQ(1.0f, list.GetScale());
    EXPECT_FLOAT_EQ(72.0f, list.GetWidth());
    EXPECT_FLOAT_EQ(60.0f, list.GetHeight());
    // GetRowAt counts rows from 1 and gives 0 for no row, while the selected index counts from 0
    // and uses -1. Here y 118 is the first pixel of row 1, and 159 the last of row 3, which starts
    // at 146 and is 14 high.
    EXPECT_EQ(1, list.GetRowAt(Vector2(120.0f, 118.0f)));
    EXPECT_EQ(3, list.GetRowAt(Vector2(120.0f, 159.0f)));

    // 107 rows: 108 x 14 + 4 = 1516 pixels against 768 - 12 of room.
    ValuePicker tall;
    tall.SetTitle("Tall");
    for (int i = 0; i < 107; i++)
        tall.AddItem(("row" + std::to_string(i)).c_str(), nullptr, false);
    tall.MoveTo(Vector2(10.0f, 10.0f));
    tall.Layout();
    // About 0.4987, so a 14-pixel line shrinks to about 6.98 and the 48-pixel width to about 23.9.
    const float scale = 756.0f / 1516.0f;
    EXPECT_FLOAT_EQ(scale, tall.GetScale());
    EXPECT_FLOAT_EQ(756.0f, tall.GetHeight());
    EXPECT_FLOAT_EQ(48.0f * scale, tall.GetWidth()); // "row100"
    EXPECT_FLOAT_EQ(14.0f * scale, tall.GetLineHeight());
    // Raised to fit: the box ends a margin above the display's bottom edge.
    EXPECT_FLOAT_EQ(768.0f - 756.0f - 6.0f, tall.GetPosition().y);
    // The last row is hit where it is drawn, near the bottom, not 1500 pixels down.
    float last_row_y = tall.GetPosition().y + 4.0f + 107.0f * 14.0f * scale;
    // The position is y 6 and the 4-pixel gap is not scaled, so row 107 starts near 6 + 4 + 747 =
    // 757. One pixel further in hits it, and a whole line lower, near 765, is past the last row
    // and gives 0.
    EXPECT_EQ(107, tall.GetRowAt(Vector2(20.0f, last_row_y + 1.0f)));
    EXPECT_EQ(0, tall.GetRowAt(Vector2(20.0f, last_row_y + 14.0f * scale + 1.0f)));

    env.recorder.Clear();
    tall.Draw();
    std::vector<KvRecorder::Call> transforms = env.recorder.Calls("SetTextTransform");
    ASSERT_FALSE(transforms.empty());
    EXPECT_EQ((std::vector<double>{scale, scale, 0}), transforms[0].numbers);
    // Index 106 is row 107. The tolerance allows for float rounding adding up over the rows.
    EXPECT_NEAR(last_row_y, tall.GetItem(106).position.y, 0.01f);
}

TEST_F(ValuePickerTest, LayoutPushesTheListBackOntoTheDisplay) {
    struct Case {
        Vector2 from, to;
    } cases[] = {
        {{100.0f, 100.0f}, {100.0f, 100.0f}},
        {{-40.0f, 2.0f}, {6.0f, 6.0f}},
        // The title bar then ends on the display's right and bottom edges.
        {{1000.0f, 900.0f}, {1024.0f - 78.0f, 768.0f - 66.0f}},
        {{-5.0f, 740.0f}, {6.0f, 768.0f - 66.0f}},
    };
    // Each axis is corrected by itself: (-5, 740) has x raised to 6 and y lowered to 702. The
    // limits are a margin of 6 at the left and top, and the list's 72 x 60 plus 6 at the right and
    // bottom.
    for (const Case &c : cases) {
        FillThree();
        list.MoveTo(c.from);
        list.Layout();
        EXPECT_FLOAT_EQ(c.to.x, list.GetPosition().x) << c.from.x << "," << c.from.y;
        EXPECT_FLOAT_EQ(c.to.y, list.GetPosition().y) << c.from.x << "," << c.from.y;
        // FillThree appends, so without this the next case would have six rows, a height of 7 x 14
        // + 4 = 102 and a different lower limit.
        list.ClearItems();
    }
}

TEST_F(ValuePickerTest, KeysMoveTheSelectionRoundTheListChooseOrCancel) {
    const int kOther = 'Q';
    // The expected steps wrap modulo the item count, with -1 for no selection: up from -1 in three
    // items gives (-1 - 1 + 3) % 3 = 1, and up from 0 gives 2. An empty list stays at -1 but still
    // consumes the arrow keys.
    struct Case {
        const char *what;
        int items, selected, key;
        int want_selected, want_state;
        bool consumed;
    } cases[] = {
        {"down from nothing", 3, -1, KV_KEY_DOWN, 0, ValuePicker::OPEN, true},
        {"up from nothing", 3, -1, KV_KEY_UP, 1, ValuePicker::OPEN, true},
        {"down from the last", 3, 2, KV_KEY_DOWN, 0, ValuePicker::OPEN, true},
        {"up from the first", 3, 0, KV_KEY_UP, 2, ValuePicker::OPEN, true},
        {"down on an empty list", 0, -1, KV_KEY_DOWN, -1, ValuePicker::OPEN, true},
        {"up on an empty list", 0, -1, KV_KEY_UP, -1, ValuePicker::OPEN, true},
        {"return", 3, 1, KV_KEY_RETURN, 1, ValuePicker::CHOSEN, true},
        {"escape", 3, 1, KV_KEY_ESCAPE, 1, ValuePicker::CANCELLED, true},
        {"another key", 3, 1, kOther, 1, ValuePicker::OPEN, false},
    };
    for (const Case &c : cases) {
        // A fresh picker for each case, because return and escape close it to further input. Keys
        // work on the index alone, so no Layout is needed.
        ValuePicker picker;
        for (int i = 0; i < c.items; i++)
            picker.AddItem("item", nullptr, false);
        picker.SelectIndex(c.selected);
        KvEvent event = Key(c.key);
        EXPECT_EQ(c.consumed, picker.OnInputEvent(&event)) << c.what;
        EXPECT_EQ(c.want_selected, picker.GetSelectedIndex()) << c.what;
        EXPECT_EQ(c.want_state, picker.GetState()) << c.what;
    }
}

TEST_F(ValuePickerTest, OnceChosenOrCancelledItTakesNothingUntilItIsCleared) {
    FillThree();
    KvEvent escape = Key(KV_KEY_ESCAPE), down = Key(KV_KEY_DOWN);
    ASSERT_TRUE(list.OnInputEvent(&escape));
    // False tells the caller that the event was not consumed, and the selection stays at -1 where
    // an open list would have gone to 0.
    EXPECT_FALSE(list.OnInputEvent(&down));
    EXPECT_EQ(-1, list.GetSelectedIndex());

    list.SelectIndex(2);
    list.ClearItems();
    EXPECT_EQ(ValuePicker::OPEN, list.GetState());
    EXPECT_EQ(0, list.GetItemCount());
    // Clearing reopens the list and drops its rows but keeps the title and the index, so 2 now
    // refers to no row. Code that refills the list has to set the selection again if it wants
    // another one.
    EXPECT_EQ(2, list.GetSelectedIndex());
    EXPECT_STREQ("Pick", list.GetTitle());
}

TEST_F(ValuePickerTest, TheMouseHighlightsChoosesAndCancels) {
    // At y 161 the mouse is inside the box, which ends at 163, but below the last row, which ends
    // at 160. Hovering there keeps the selection, while leaving the box clears it. A left click
    // outside cancels unconsumed, whereas a right click cancels and is consumed wherever it lands.
    struct Case {
        const char *what;
        KvEvent event;
        bool consumed;
        int want_selected, want_state;
    } cases[] = {
        {"hover on the second row", Move(120, 135), true, 1, ValuePicker::OPEN},
        {"hover below the rows", Move(120, 161), true, 0, ValuePicker::OPEN},
        {"moving off the list clears the highlight", Move(300, 135), false, -1, ValuePicker::OPEN},
        {"a click on the third row chooses it", Press(120, 150), true, 2, ValuePicker::CHOSEN},
        {"a click below the rows cancels", Press(120, 161), true, 0, ValuePicker::CANCELLED},
        {"a click off the list cancels", Press(300, 135), false, -1, ValuePicker::CANCELLED},
        {"a right click on a row cancels", Press(120, 135, KV_KEY_MOUSE_BUTTON_RIGHT), true, 0,
         ValuePicker::CANCELLED},
        {"a right click on the title bar cancels", Press(120, 105, KV_KEY_MOUSE_BUTTON_RIGHT),
         true, 0, ValuePicker::CANCELLED},
        {"a right click off the list cancels", Press(600, 600, KV_KEY_MOUSE_BUTTON_RIGHT), true,
         0, ValuePicker::CANCELLED},
    };
    for (Case &c : cases) {
        FillThree();
        // Starting from row 0 tells an event that leaves the selection alone (0) from one that
        // clears it (-1).
        list.SelectIndex(0);
        EXPECT_EQ(c.consumed, list.OnInputEvent(&c.event)) << c.what;
        EXPECT_EQ(c.want_selected, list.GetSelectedIndex()) << c.what;
        EXPECT_EQ(c.want_state, list.GetState()) << c.what;
        // This also sets the state back to OPEN. After a case that chose or cancelled, the list
        // would otherwise ignore the next event.
        list.ClearItems();
    }
}

TEST_F(ValuePickerTest, TheTitleBarDragsTheListUntilAButtonIsReleased) {
    FillThree();
    // The mouse over the title bar lights it up.
    for (bool over : {true, false}) {
        // Update takes the hover from the screen manager's mouse position, not from an event, so
        // the test sets it directly. y 105 is on the title bar and 125 is in the first row.
        ScreenManagerTestAccess(g_ScreenManager).mouse_position =
            over ? Vector2(110.0f, 105.0f) : Vector2(110.0f, 125.0f);
        list.Update(0.0f);
        EXPECT_EQ(over, list.IsTitleBarHovered());
    }
    KvEvent press = Press(110, 105);
    ASSERT_TRUE(list.OnInputEvent(&press));
    EXPECT_TRUE(list.IsDragging());
    // A left press on the title bar starts a drag and leaves the list open, unlike one below the
    // rows, which cancels it.
    EXPECT_EQ(ValuePicker::OPEN, list.GetState());

    // The list moves by the difference between the event's two positions: (140 - 110, 125 - 105) =
    // (30, 20), taking it from (100, 100) to (130, 120).
    KvEvent drag = Move(140, 125, 110, 105);
    EXPECT_TRUE(list.OnInputEvent(&drag));
    EXPECT_FLOAT_EQ(130.0f, list.GetPosition().x);
    EXPECT_FLOAT_EQ(120.0f, list.GetPosition().y);

    KvEvent release = MouseEvent(KV_EVENT_BUTTON_UP, 140, 125);
    // The release ends the drag yet is reported as not consumed.
    EXPECT_FALSE(list.OnInputEvent(&release));
    EXPECT_FALSE(list.IsDragging());
    // Now the move only hovers: the list stays, and the title bar still takes it.
    KvEvent hover = Move(150, 130, 140, 125);
    // The title bar moved with the list and now spans y 117 to 137, so (150, 130) is on it. Were
    // the drag still on, x would become 140.
    EXPECT_TRUE(list.OnInputEvent(&hover));
    EXPECT_FLOAT_EQ(130.0f, list.GetPosition().x);
}

// A console font without line spacing (as one that did not load gives none): nothing divides by
// the line height.
TEST(ValuePickerFlatFontTest, ThereAreNoRowsToHit) {
    // This test builds its own environment because the fixture's SetUp puts a font with 14-pixel
    // lines under the same name.
    ScreenTestEnv env;
    std::vector<testfont::FileGlyph> glyphs(256);
    for (int i = 0; i < 256; i++)
        glyphs[i] = {(uint32_t)i, 0, 0, 8, 0, 0, {}, {}, 0};
    ASSERT_TRUE(env.core.tree.WriteRes("core/console.mft", testfont::BuildV6("LATIN-1", 10, 12, 0, glyphs)));
    ValuePicker picker;
    picker.AddItem("alpha", nullptr, false);
    picker.MoveTo(Vector2(100.0f, 100.0f));
    picker.Layout();
    // Checks that a font really was found, so the zero line height below comes from the font
    // itself.
    ASSERT_NE(nullptr, ValuePickerTestAccess(picker).font);
    ASSERT_FLOAT_EQ(0.0f, picker.GetLineHeight());
    for (float y : {100.0f, 104.0f, 150.0f, 1000.0f})
        EXPECT_EQ(0, picker.GetRowAt(Vector2(100.0f, y))) << y;
    // With no row to hit, a click inside the list counts as one beside the rows: it cancels and
    // selects nothing.
    KvEvent click = Press(100, 104);
    picker.OnInputEvent(&click);
    EXPECT_EQ(-1, picker.GetSelectedIndex());
    EXPECT_EQ(ValuePicker::CANCELLED, picker.GetState());
}

TEST_F(ValuePickerTest, DrawingShowsTheRowsInTheirColoursAndMarksTheSelectedOne) {
    FillThree();
    // The selected row (2) differs from the current value (1), so the bar behind a row and the
    // highlight colour are checked apart.
    list.SelectIndex(2);
    env.recorder.Clear();
    list.Draw();

    std::vector<DrawnCall> drawn = DrawnCalls(env.recorder);
    // The comparison is exact and in doubles, and 0.7f widened to double is not 0.7, so the
    // literals stay floats.
    const std::vector<double> item{0.7f, 0.7f, 0.7f, 1}, highlight{1, 0.7f, 0.1f, 1};
    // Each is x, y, width, height, from the list at (100, 100) and 72 x 60. The background adds 3
    // on every side, the title bar adds 6 around one 14-pixel line, and the row's bar starts 2
    // above its text at y 146.
    std::vector<std::vector<double>> want_rects = {
        {97, 97, 78, 66},   // background
        {94, 94, 84, 20},   // title bar
        {100, 144, 72, 14}, // the selected third row
    };
    std::vector<DrawnCall> rects, texts;
    for (const DrawnCall &d : drawn)
        if (d.row == "DrawRect" || d.row == "DrawText")
            (d.row == "DrawRect" ? rects : texts).push_back(d);
    ASSERT_EQ(3u, rects.size());
    for (size_t i = 0; i < rects.size(); i++)
        EXPECT_EQ(want_rects[i], rects[i].numbers) << i;
    EXPECT_EQ((std::vector<double>{0.7f, 0.7f, 0.7f, 0.25f}), rects[2].colour);

    ASSERT_EQ(4u, texts.size());
    EXPECT_EQ("Pick", texts[0].text);
    EXPECT_EQ((std::vector<double>{1, 1, 1, 0.9f}), texts[0].colour);
    // Only the first two numbers, the text's start, are compared: 3 pixels in from the list's left
    // edge, at the first row's y.
    EXPECT_EQ((std::vector<double>{103, 118}), std::vector<double>(texts[1].numbers.begin(),
                                                                   texts[1].numbers.begin() + 2));
    EXPECT_EQ(item, texts[1].colour);
    EXPECT_EQ(highlight, texts[2].colour); // "beta" is the current value
    EXPECT_EQ(item, texts[3].colour);
    EXPECT_FLOAT_EQ(146.0f, list.GetItem(2).position.y);

    // Hovering the title bar draws it again at full alpha.
    env.recorder.Clear();
    ValuePickerTestAccess(list).hovered = true;
    list.Draw();
    // Background, title bar, the title bar again, and the selected row.
    EXPECT_EQ(4, env.recorder.Count("DrawRect"));
}

} // namespace
