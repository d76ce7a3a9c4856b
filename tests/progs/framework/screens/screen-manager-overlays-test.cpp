// The screen manager's developer overlays as drawn on a 1024 x 768 display: the frame and size
// name of a smaller virtual screen, the changing background, the resize drag, the labels, the
// help panel, the measuring line and the isolated component.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "components/ui-comp-marker.h"
#include "font.h"
#include "korva-names.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screen-test-env.h"
#include "screen-test-input.h"
#include "test-font.h"
#include "ui-comp-marker-test-access.h"
#include "ui-comp-test-access.h"

namespace {

using Drawn = DrawnCall;

// Draws single frames of the screen manager and compares the recorded rectangles, lines and texts
// to the pixel, along with the colour each was drawn in. OverlayTest supplies developer mode, a
// font of known width and cleared overlay state; DrawFrame records one frame and the static
// helpers search it. Input goes in as key states: drags and measuring need calls to Update, while
// the function keys act on the frame being drawn. EditFrameTest adds a top screen with one
// component at known corners. The manager is shared, so modes and pointers set by a test have to
// be put back.
const int kF1 = 112, kF2 = 113;

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProgramRecord()->parms.developer_mode = true;
        // Each character is 8 pixels wide, so the tests can work out label widths by counting
        // letters. The file has to be in the tree before GetFont asks for it.
        ASSERT_TRUE(env.core.tree.WriteRes("core/console.mft", testfont::MonospacedFont(8)));
        font = kv->GetFont("core/console.mft");
        ASSERT_NE(nullptr, font);
        // Drags and measuring begin with a press, so the button and Shift have to start out up.
        for (int key : {kF1, kF2, (int)KV_KEY_SHIFT, (int)KV_KEY_MOUSE_BUTTON_LEFT})
            kv->SetKeyState(key, 0);
        // The manager is older than this test, so a drag, a measurement or a blink phase from
        // another one is wiped here.
        ScreenManagerTestAccess(m).resize_edges = 0;
        ScreenManagerTestAccess(m).resize_button_was_down = false;
        ScreenManagerTestAccess(m).measuring = false;
        ScreenManagerTestAccess(m).blink_phase = 0.0f;
        ScreenManagerTestAccess(m).overlay_screens.Clear();
    }
    void TearDown() override {
        // The resize test ends some cases with the virtual screen off centre, and the pixel
        // positions in the other tests assume it is centred.
        m.SetScreenCentered(true);
        ScreenManagerTestAccess(m).overlay_screens.Clear();
        ScreenManagerTestAccess(m).measuring = false;
    }

    // The drawing calls of one frame, each with the colour and alpha it was made in.
    std::vector<Drawn> DrawFrame() {
        // Clearing first keeps calls from an earlier frame or from the set-up out of the result.
        // The frame is drawn with a dt of 0, so a phase or clock set by the test is the one the
        // drawing uses.
        env.recorder.Clear();
        m.Draw(0.0f);
        return Recorded();
    }
    std::vector<Drawn> Recorded() const { return DrawnCalls(env.recorder); }
    static std::vector<Drawn> Only(const std::vector<Drawn> &drawn, const std::string &row) {
        std::vector<Drawn> found;
        for (const Drawn &d : drawn)
            if (d.row == row)
                found.push_back(d);
        return found;
    }
    // The whole text has to match, and the first such call wins; an empty result means it was not
    // drawn.
    static std::optional<Drawn> Text(const std::vector<Drawn> &drawn, const std::string &text) {
        for (const Drawn &d : drawn)
            if (d.row == "DrawText" && d.text == text)
                return d;
        return std::nullopt;
    }
    // The numbers are compared exactly. Expected colours that a float cannot hold exactly are
    // therefore written with an f, as in 0.85f, to give the same double as the recorded float.
    static bool HasRect(const std::vector<Drawn> &drawn, std::vector<double> rect,
                        std::vector<double> colour) {
        for (const Drawn &d : drawn)
            if (d.row == "DrawRect" && d.numbers == rect && d.colour == colour)
                return true;
        return false;
    }

    // An empty colour accepts a line of any colour.
    static bool HasLine(const std::vector<Drawn> &drawn, std::vector<double> line,
                        std::vector<double> colour = {}) {
        for (const Drawn &d : drawn)
            if (d.row == "DrawLine" && d.numbers == line && (colour.empty() || d.colour == colour))
                return true;
        return false;
    }
    static int Count(const std::vector<Drawn> &drawn, const std::string &row) {
        return (int)Only(drawn, row).size();
    }

    void SetMouse(float x, float y) {
        kv->SetKeyStateFloat(KV_KEY_MOUSE_X, x);
        kv->SetKeyStateFloat(KV_KEY_MOUSE_Y, y);
    }

    ScreenTestEnv env;
    ScreenManager &m = g_ScreenManager;
    KvFont *font = nullptr;
};

TEST_F(OverlayTest, ASmallerVirtualScreenIsFramedAndNamedWithTheLongerSideFirst) {
    struct Case {
        // The size name is looked up whichever side is longer, so 480 x 640 is VGA too. A size
        // without a name, such as 1000 x 750, keeps the empty brackets.
        int width, height;
        std::string label;
    } cases[] = {
        {640, 480, "640 x 480 (VGA)"},
        {480, 640, "480 x 640 (VGA)"},
        {800, 480, "800 x 480 (WVGA: Samsung bada Wave, Nokia N900, Android 2.x)"},
        {1000, 750, "1000 x 750 ()"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        m.SetScreenSize(c.width, c.height);
        // The origin of the centred virtual screen: 640 x 480 gives (1024 - 640) / 2 = 192 and
        // (768 - 480) / 2 = 144.
        double ox = (1024 - c.width) / 2, oy = (768 - c.height) / 2;
        double w = c.width, h = c.height;
        std::vector<Drawn> drawn = DrawFrame();
        // Four strips, 7 pixels thick, make a closed ring without overlapping: the top one covers
        // the upper right corner, the left one both left corners, and the right one the lower
        // right corner.
        for (std::vector<double> white : std::vector<std::vector<double>>{
                 {ox, oy - 7, w + 7, 7}, {ox - 7, oy - 7, 7, h + 14}, {ox + w, oy, 7, h + 7},
                 {ox, oy + h, w, 7}})
            EXPECT_TRUE(HasRect(drawn, white, {1, 1, 1, 1})) << white[0] << "," << white[1];
        // The black starts where the white ring ends. Some of these rectangles are a full 768 high
        // although they start lower down, so they run past the display's bottom edge.
        for (std::vector<double> black : std::vector<std::vector<double>>{
                 {0, 0, 1024, oy - 7}, {0, oy - 7, ox - 7, 768}, {ox + w + 7, oy - 7, 1024, 768},
                 {ox - 7, oy + h + 7, w + 14, 768}})
            EXPECT_TRUE(HasRect(drawn, black, {0, 0, 0, 1})) << black[0] << "," << black[1];
        std::optional<Drawn> label = Text(drawn, c.label);
        ASSERT_TRUE(label);
        // The white ring ends at oy + h + 7, so the text begins three pixels below it.
        EXPECT_EQ((std::vector<double>{ox + 3, oy + h + 10}), label->numbers);
        EXPECT_EQ(font, label->pointer);
        EXPECT_EQ((std::vector<double>{1, 1, 1, 1}), label->colour);
    }
    // The figures of the brief: 640 x 480 in the middle of 1024 x 768.
    m.SetScreenSize(640, 480);
    std::vector<Drawn> drawn = DrawFrame();
    EXPECT_TRUE(HasRect(drawn, {192, 137, 647, 7}, {1, 1, 1, 1}));
    EXPECT_TRUE(HasRect(drawn, {0, 0, 1024, 137}, {0, 0, 0, 1}));
    std::optional<Drawn> vga = Text(drawn, "640 x 480 (VGA)");
    ASSERT_TRUE(vga);
    EXPECT_EQ((std::vector<double>{195, 634}), vga->numbers);
    // The edit mode lets the screens show through the black.
    ScreenManagerTestAccess(m).edit_mode = true;
    EXPECT_TRUE(HasRect(DrawFrame(), {0, 0, 1024, 137}, {0, 0, 0, 0.75}));
    ScreenManagerTestAccess(m).edit_mode = false;
}

TEST_F(OverlayTest, TheFrameIsDrawnOnlyInDeveloperModeForASmallerScreenOrTheResolutionMenu) {
    struct Case {
        bool developer;
        int width;
        bool menu;
        bool framed;
    } cases[] = {
        {true, 1024, false, false},
        {true, 1024, true, true},
        {true, 640, false, true},
        {false, 640, false, false},
        {false, 1024, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.developer << " " << c.width << " " << c.menu);
        ProgramRecord()->parms.developer_mode = c.developer;
        ScreenManagerTestAccess(m).resolution_menu = c.menu;
        m.SetScreenSize(c.width, c.width * 3 / 4);
        std::vector<Drawn> drawn = DrawFrame();
        // Compared as a prefix, because the size name in brackets follows the figures.
        std::string label = std::to_string(c.width) + " x " + std::to_string(c.width * 3 / 4);
        bool framed = false;
        for (const Drawn &d : Only(drawn, "DrawText"))
            framed = framed || d.text.rfind(label, 0) == 0;
        EXPECT_EQ(c.framed, framed);
    }
    ScreenManagerTestAccess(m).resolution_menu = false;
}

TEST_F(OverlayTest, TheBackgroundTurnsRedGreenBlueEvery750Milliseconds) {
    struct Case {
        // The cases sit on both sides of a change: 749 ms is still red and 750 is green. After 3 x
        // 750 = 2250 ms the cycle begins again with red.
        double ms;
        std::vector<double> colour;
    } cases[] = {
        {0, {1, 0, 0}}, {749, {1, 0, 0}}, {750, {0, 1, 0}}, {1500, {0, 0, 1}}, {2250, {1, 0, 0}},
    };
    for (int width : {1024, 640}) {
        m.SetScreenSize(width, width * 3 / 4);
        // Times are taken from here. The first width ends 2250 ms on, a whole cycle, so the second
        // also begins on red.
        double start = kv->GetTime();
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << width << " at " << c.ms);
            // Advances by what is still missing to the case's time, for example 1 ms from 749 to
            // 750.
            env.core.clock.AdvanceMs(c.ms - (kv->GetTime() - start));
            std::vector<Drawn> drawn = DrawFrame();
            if (width == 1024) {
                // The whole display, first thing.
                ASSERT_FALSE(drawn.empty());
                EXPECT_EQ("ClearScreen", drawn[0].row);
                EXPECT_EQ(c.colour, drawn[0].numbers);
            } else {
                // Only the virtual screen, after the black of the display.
                ASSERT_GE(drawn.size(), 2u);
                EXPECT_EQ((std::vector<double>{0, 0, 0}), drawn[0].numbers);
                std::vector<double> colour = c.colour;
                // ClearScreen takes three colour numbers, but a rectangle is recorded with its
                // alpha as a fourth.
                colour.push_back(1);
                EXPECT_EQ("DrawRect", drawn[1].row);
                EXPECT_EQ((std::vector<double>{192, 144, 640, 480}), drawn[1].numbers);
                EXPECT_EQ(colour, drawn[1].colour);
            }
        }
    }
    // Nothing of it outside developer mode.
    ProgramRecord()->parms.developer_mode = false;
    m.SetScreenSize(1024, 768);
    EXPECT_TRUE(Only(DrawFrame(), "DrawRect").empty());
}

// A 640 x 480 screen in the middle of the display: its origin is (192, 144) and its bands reach
// 20 pixels out from each edge.
TEST_F(OverlayTest, PressingOnABandDragsThoseEdgesAndTheCursorShowsThem) {
    struct Case {
        const char *what;
        bool centred;
        // Display pixels. Centred, the screen grows on both sides, so dragging the right edge from
        // 837 to 847 adds 2 x 10 and gives 660. Off centre its origin is the display's corner, and
        // the same 10 pixels from 645 to 655 give 650. A corner changes both sides: 10 pixels out
        // each way turns 640 x 480 into 660 x 500.
        Vector2 press, release; // where the left button goes down, where the drag ends
        bool press_elsewhere;   // the button goes down away from the bands first
        int width, height;
        const char *shape; // over the band at the press
    } cases[] = {
        {"right edge, centred", true, {837, 300}, {847, 300}, false, 660, 480, "SIZEWE"},
        {"right edge", false, {645, 300}, {655, 300}, false, 650, 480, "SIZEWE"},
        {"left edge", true, {180, 300}, {170, 300}, false, 660, 480, "SIZEWE"},
        {"top left", true, {180, 130}, {170, 120}, false, 660, 500, "SIZENWSE"},
        {"bottom left", true, {180, 630}, {170, 640}, false, 660, 500, "SIZENESW"},
        {"top", true, {400, 130}, {400, 120}, false, 640, 500, "SIZENS"},
        {"bottom right", true, {840, 630}, {850, 640}, false, 660, 500, "SIZENWSE"},
        {"away from the bands", true, {100, 100}, {110, 100}, false, 640, 480, "ARROW"},
        // The band still shows its shape, but nothing is dragged.
        {"onto a band held", true, {837, 300}, {847, 300}, true, 640, 480, "SIZEWE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        m.SetScreenCentered(c.centred);
        // Every case starts from 640 x 480, or the size dragged by the one before would move the
        // bands.
        m.SetScreenSize(640, 480);
        ScreenManagerTestAccess(m).resolution_menu = true;
        kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 0);
        SetMouse(500, 400);
        // An update with the button up and the mouse away from the bands, so that the next button
        // down counts as a new press.
        m.Update(0.0f);
        if (c.press_elsewhere) {
            SetMouse(100, 100);
            kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 2);
            // The manager now knows the button as held, so moving onto the band below is no press
            // and starts no drag.
            m.Update(0.0f);
        }
        SetMouse(c.press.x, c.press.y);
        kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 2);
        // The edges to drag are settled in this update, from where the mouse is when the button
        // goes down.
        m.Update(0.0f);
        EXPECT_STREQ(c.shape, ScreenManagerTestAccess(m).cursor_shape);
        SetMouse(c.release.x, c.release.y);
        // The drag follows the mouse while the button stays down; the next update, with it up,
        // ends the drag before the size is checked.
        m.Update(0.0f);
        kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 0);
        m.Update(0.0f);
        EXPECT_EQ(c.width, GetScreenSize().width);
        EXPECT_EQ(c.height, GetScreenSize().height);
    }
    ScreenManagerTestAccess(m).resolution_menu = false;
}

TEST_F(OverlayTest, ResizeModeBlinksInTheTopRightCorner) {
    ScreenManagerTestAccess(m).resolution_menu = true;
    // The label shows for the first half of the phase: 0.49 is the last value tested with it, and
    // 0.5 is already without.
    for (float phase : {0.0f, 0.49f, 0.5f, 0.9f}) {
        ScreenManagerTestAccess(m).blink_phase = phase;
        std::optional<Drawn> label = Text(DrawFrame(), "Resize Mode");
        EXPECT_EQ(phase < 0.5f, label.has_value()) << phase;
        if (label) { // the label's text sits one pixel in and three down
            // The text is 11 x 8 = 88 pixels wide. Placed 94 from the right edge and one pixel in,
            // it runs from 931 to 1019.
            EXPECT_EQ((std::vector<double>{1024 - 94 + 1, 13}), label->numbers);
        }
    }
    ScreenManagerTestAccess(m).resolution_menu = false;
}

TEST_F(OverlayTest, ALabelIsABoxedTextPlacedByItsAlignFlags) {
    // "Label" is 5 x 8 = 40 pixels wide; the font is 12 high.
    struct Case {
        // With no flags the box starts two pixels up and left of (100, 200) and measures 40 + 4 by
        // 12 + 4. Flag 1 moves it left by the text's 40 and flag 8 by half of that; flag 2 moves
        // it up by 12 and flag 4 by 6. Flags add up: 10 is 8 and 2, giving (78, 186).
        int flags;
        double x, y; // of the box
    } cases[] = {
        {0, 98, 198}, {1, 58, 198}, {2, 98, 186}, {8, 78, 198}, {4, 98, 192}, {10, 78, 186},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        env.recorder.Clear();
        m.DrawLabel(100, 200, "Label", c.flags);
        std::vector<Drawn> drawn = Recorded();
        EXPECT_TRUE(HasRect(drawn, {c.x, c.y, 44, 16}, {0, 0, 0, 0.75}));
        std::vector<Drawn> lines = Only(drawn, "DrawLine");
        ASSERT_EQ(4u, lines.size());
        // The outline is opaque although the box behind it has an alpha of 0.75.
        for (const Drawn &line : lines)
            EXPECT_EQ((std::vector<double>{1, 1, 1, 1}), line.colour);
        std::optional<Drawn> text = Text(drawn, "Label");
        ASSERT_TRUE(text);
        EXPECT_EQ((std::vector<double>{c.x + 3, c.y + 5}), text->numbers);
    }
    // A label's text is never a format.
    env.recorder.Clear();
    m.DrawLabel(0, 0, "100%s done", 0);
    EXPECT_TRUE(Text(Recorded(), "100%s done"));
}

TEST_F(OverlayTest, F1ShowsTheEditModesHelpPanel) {
    ScreenManagerTestAccess(m).edit_mode = true;
    EXPECT_FALSE(Text(DrawFrame(), "Ctrl+LMB"));
    // The key is set without an update in between: the panel shows in the frame drawn while F1 is
    // down, and the key is let go straight after.
    kv->SetKeyState(kF1, 2);
    std::vector<Drawn> drawn = DrawFrame();
    kv->SetKeyState(kF1, 0);
    ScreenManagerTestAccess(m).edit_mode = false;
    EXPECT_TRUE(HasRect(drawn, {40, 40, 760, 500}, {0, 0, 0, 0.85f}));
    std::optional<Drawn> title =
        Text(drawn, "Commands:   (LMB is left mouse button, RMB is the right one)");
    ASSERT_TRUE(title);
    EXPECT_EQ((std::vector<double>{54, 54}), title->numbers);
    // Rows below it: the first 4 pixels further than a line, the others one pixel closer.
    struct Row {
        const char *key, *text;
        // The last row sits 19 steps of 13 below the first, at 54 + 18 + 247 = 319, which makes 20
        // rows in all.
        double y;
    } rows[] = {
        {"Ctrl+LMB", "Hold down to move component under cursor.", 54 + 18},
        {"Alt+Ctrl+LMB", "Hold down to move current selected component.", 54 + 18 + 13},
        {"O", "Open screen browser. When in browser, exit edit mode and use a/z to browse.",
         54 + 18 + 19 * 13},
    };
    for (const Row &row : rows) {
        std::optional<Drawn> key = Text(drawn, row.key);
        std::optional<Drawn> text = Text(drawn, row.text);
        ASSERT_TRUE(key && text) << row.key;
        EXPECT_EQ((std::vector<double>{54, row.y}), key->numbers);
        EXPECT_EQ((std::vector<double>{154, row.y}), text->numbers);
    }
    int texts = 0;
    // Counts texts that start between the key column at 54 and the text column at 154, and no
    // higher than the title, which leaves out labels placed elsewhere. The total is the title plus
    // two texts for each of the 20 rows.
    for (const Drawn &d : Only(drawn, "DrawText"))
        texts += d.numbers[1] >= 54 && d.numbers[0] >= 54 && d.numbers[0] <= 154;
    EXPECT_EQ(1 + 2 * 20, texts);
}

TEST_F(OverlayTest, ShiftWithTheLeftButtonMeasuresFromWhereItWasPressed) {
    ScreenManagerTestAccess(m).edit_mode = true;
    SetMouse(100, 100);
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 2);
    m.Update(0.0f);
    EXPECT_FALSE(ScreenManagerTestAccess(m).measuring); // the button alone
    // The button has to come up first: measuring starts with a press made while Shift is down.
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 0);
    m.Update(0.0f);
    kv->SetKeyState(KV_KEY_SHIFT, 2);
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 2);
    m.Update(0.0f);
    EXPECT_TRUE(ScreenManagerTestAccess(m).measuring);
    // Shift matters just at the press; with it released the measurement goes on for as long as the
    // button is held.
    kv->SetKeyState(KV_KEY_SHIFT, 0);
    SetMouse(130, 140);
    m.Update(0.0f);
    std::vector<Drawn> drawn = DrawFrame();
    // The mouse moved from (100, 100) to (130, 140): 30 across, 40 down, and a length of 50 by
    // Pythagoras.
    EXPECT_TRUE(Text(drawn, "X:130 Y:140 W:30 H:40 Length:50"));
    bool line = false;
    for (const Drawn &d : Only(drawn, "DrawLine"))
        line = line || d.numbers == std::vector<double>{100, 100, 130, 140};
    EXPECT_TRUE(line);

    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 0);
    // Letting go of the button ends the measurement, and its line and figures leave the next
    // frame.
    m.Update(0.0f);
    EXPECT_FALSE(ScreenManagerTestAccess(m).measuring);
    EXPECT_FALSE(Text(DrawFrame(), "X:130 Y:140 W:30 H:40 Length:50"));
    ScreenManagerTestAccess(m).edit_mode = false;
}

// The edit mode's own screens show over the stack, unless a component is isolated: then only
// that component is shown, at half its alpha, over a darkened display.
class IsolatedComp : public UIComp {
  public:
    // Notes the alpha in force during the drawing, which cannot be read afterwards because the
    // manager puts the component's own value back.
    void Draw() override { drawn_alpha.push_back(GetAlpha()); }
    std::vector<float> drawn_alpha;
};

class OverlayScreen : public TestScreen {
  public:
    using TestScreen::TestScreen;
    // Neither override calls its base, so the screen adds no drawing calls of its own to the
    // record.
    void Update(float) override { calls.push_back("Update"); }
    void Draw(float) override { calls.push_back("Draw"); }
    std::vector<std::string> calls;
};

TEST_F(OverlayTest, AnIsolatedComponentIsShownAloneAtHalfItsAlpha) {
    OverlayScreen *picker = new OverlayScreen("OverlayPicker");
    env.Adopt(picker);
    ScreenManagerTestAccess(m).overlay_screens.Add(picker);
    IsolatedComp comp;
    comp.SetName("Logo");
    comp.SetAlpha(0.8f);
    // MoveTo takes fractions of the virtual screen: 100 / 1024 puts the left edge at 100, and 0.25
    // x 768 puts the top edge at 192. With a width of 50, the outline's top line runs from (100,
    // 192) to (150, 192).
    comp.MoveTo(Vector3(100.0f / 1024.0f, 0.25f, 0.0f));
    comp.SetSize(50.0f, 30.0f);
    ScreenManagerTestAccess(m).edit_mode = true;

    DrawFrame();
    EXPECT_EQ((std::vector<std::string>{"Update", "Draw"}), picker->calls);
    EXPECT_TRUE(comp.drawn_alpha.empty());

    ScreenManagerTestAccess(m).isolated_comp = &comp;
    std::vector<Drawn> drawn = DrawFrame();
    // The same list as after the first frame: while a component is isolated, the overlay screen is
    // neither updated nor drawn.
    EXPECT_EQ((std::vector<std::string>{"Update", "Draw"}), picker->calls);
    // Drawn exactly once and at an alpha of 0.5; the component's own 0.8 is back when the frame is
    // done.
    EXPECT_EQ(std::vector<float>{0.5f}, comp.drawn_alpha);
    EXPECT_FLOAT_EQ(0.8f, comp.GetAlpha());
    EXPECT_TRUE(HasRect(drawn, {0, 0, 1024, 768}, {0, 0, 0, 0.75}));
    std::vector<Drawn> lines = Only(drawn, "DrawLine");
    bool outlined = false;
    for (const Drawn &line : lines)
        outlined = outlined || (line.numbers == std::vector<double>{100, 192, 150, 192} &&
                                line.colour == std::vector<double>{0.4f, 0.6f, 0.4f, 1});
    EXPECT_TRUE(outlined);
    // Centred above the top edge of the virtual screen, which is the display here.
    std::optional<Drawn> label = Text(drawn, "Component 'Logo' Edit Isolated");
    ASSERT_TRUE(label);
    // The label has 30 characters, so it is 240 pixels wide and its text starts at 512 - 120 + 1 =
    // 393. Its y of -29 lies above the display, because the virtual screen's top edge is the
    // display's own.
    double width = 30 * 8;
    EXPECT_EQ((std::vector<double>{512 - width / 2 + 1, -20 - 12 + 3}), label->numbers);

    // A clipping marker drawn alone closes its scissor rectangle again.
    UICompMarker marker;
    marker.SetName("Clip");
    UICompMarkerTestAccess(marker).enables_scissor_rectangle = true;
    ScreenManagerTestAccess(m).isolated_comp = &marker;
    DrawFrame();
    EXPECT_EQ(env.recorder.Count("PushScissorRectangle"), env.recorder.Count("PopScissorRectangle"));
    // The equal counts above would also hold if nothing were pushed, so one pair is required here.
    EXPECT_EQ(1, env.recorder.Count("PopScissorRectangle"));
    // The isolated component lives on this test's stack, so the manager must let go of it before
    // the test returns.
    ScreenManagerTestAccess(m).isolated_comp = nullptr;
    ScreenManagerTestAccess(m).edit_mode = false;
}

TEST_F(OverlayTest, TheEditModeCrossesTheMiddleOfTheVirtualScreen) {
    m.SetScreenSize(640, 480);
    for (bool edit : {false, true}) {
        ScreenManagerTestAccess(m).edit_mode = edit;
        // The virtual screen spans 192 to 832 across and 144 to 624 down, so its middle lines lie
        // at x = 512 and y = 384. Both are expected in edit mode and neither outside it.
        int crossing = 0;
        for (const Drawn &line : Only(DrawFrame(), "DrawLine"))
            crossing += (line.numbers == std::vector<double>{512, 144, 512, 624} ||
                         line.numbers == std::vector<double>{192, 384, 832, 384}) &&
                        line.colour == std::vector<double>{1, 1, 1, 0.5};
        EXPECT_EQ(edit ? 2 : 0, crossing);
    }
    ScreenManagerTestAccess(m).edit_mode = false;
}

// The edit mode frames every component of the top screen: the plain ones dim, the selected one
// green with its corner handles, the picker's choice orange and thick.
class EditFrameTest : public OverlayTest {
  protected:
    void SetUp() override {
        OverlayTest::SetUp();
        // The counter outlives the fixture, so screens of different tests do not share a name.
        screen = new TestScreen("EditFrames" + std::to_string(made++));
        env.Adopt(screen);
        UISet *set = new UISet("ui/edit-frames.lua");
        screen->AttachUISet(set);
        // 96 x 48 at (96, 48): corners (96, 48), (192, 48), (192, 96), (96, 96).
        comp = new UIComp();
        comp->SetName("Box");
        comp->MoveTo(Vector3(96.0f / 1024.0f, 48.0f / 768.0f, 0.0f));
        comp->SetSize(96.0f, 48.0f);
        set->AddComp(comp);
        // The set is attached by hand rather than loaded by Preload, so the screen is marked as
        // preloaded before it is pushed.
        ScreenTestAccess(screen).preloaded = true;
        m.PushScreen(screen, 0);
        ScreenManagerTestAccess(m).edit_mode = true;
    }
    void TearDown() override {
        ScreenManagerTestAccess(m).edit_mode = false;
        // Cleared before the rest is torn down, so the manager keeps no pointer to this test's
        // component.
        ScreenManagerTestAccess(m).selected_comp = ScreenManagerTestAccess(m).highlighted_comp =
            nullptr;
        OverlayTest::TearDown();
    }
    // The lines drawn in that colour.
    static int LinesIn(const std::vector<Drawn> &drawn, std::vector<double> colour) {
        int n = 0;
        for (const Drawn &d : Only(drawn, "DrawLine"))
            n += d.colour == colour;
        return n;
    }

    TestScreen *screen = nullptr;
    UIComp *comp = nullptr;
    static inline int made = 0;
};

TEST_F(EditFrameTest, TheFrameShowsWhetherAComponentIsPlainSelectedOrHighlighted) {
    // The five colours all differ, so counting lines by colour tells the frame from the handles.
    const std::vector<double> dim{0.4f, 0.6f, 0.4f, 1}, green{0, 1, 0, 1},
        orange{1, 0.65f, 0, 1}, handle{0.9f, 0.9f, 0.5f, 1}, handle_under{0.5f, 0.9f, 0.5f, 1};
    struct Case {
        const char *what;
        bool selected, highlighted;
        // Used for the frame and for the 3 x 3 mark at (94.5, 46.5), which is centred on the
        // component's position (96, 48).
        std::vector<double> colour;
        // A plain frame is 4 lines. A selected one is drawn again at the screen's depth, making 8,
        // and a highlighted one gets five lines for each edge in that second pass, making 4 + 20 =
        // 24.
        int frame_lines;   // once at the component's depth (thin), then at the screen's
        int depth_changes; // to the component's depth and back
        // A selected component has four corner handles of 4 lines each. The mouse is over one,
        // which takes the other colour, so the counts are 12 and 4. Being highlighted alone brings
        // no handles.
        int handle_lines, handle_under_lines;
    } cases[] = {
        {"plain", false, false, dim, 4, 0, 0, 0},
        {"selected", true, false, green, 4 + 4, 2, 3 * 4, 4},
        {"highlighted", false, true, orange, 4 + 4 * 5, 2, 0, 0},
        {"both", true, true, orange, 4 + 4 * 5, 2, 3 * 4, 4},
    };
    // The corner is (192, 96) and its handle spans (188, 92) to (197, 101), so this point is
    // inside it.
    SetMouse(190, 99); // near the bottom-right corner
    m.Update(0.0f);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScreenManagerTestAccess(m).selected_comp = c.selected ? comp : nullptr;
        ScreenManagerTestAccess(m).highlighted_comp = c.highlighted ? comp : nullptr;
        std::vector<Drawn> drawn = DrawFrame();
        EXPECT_EQ(c.frame_lines, LinesIn(drawn, c.colour));
        EXPECT_EQ(c.handle_lines, LinesIn(drawn, handle));
        EXPECT_EQ(c.handle_under_lines, LinesIn(drawn, handle_under));
        if (c.selected) { // the handle under the mouse: 9 x 9 about the corner
            EXPECT_TRUE(HasLine(drawn, {188, 92, 197, 92}, handle_under));
        }
        // The centre mark in the frame's colour.
        EXPECT_TRUE(HasRect(drawn, {94.5, 46.5, 3, 3}, c.colour));
        // The frame's own two beyond the two of every frame.
        EXPECT_EQ(2 + c.depth_changes, env.recorder.Count("SetDepth"));
    }
}

TEST_F(EditFrameTest, ANotLocalisedComponentFlashesItsIconEvery400Milliseconds) {
    ASSERT_TRUE(env.core.WriteImage("core/icon-not-localized.png", 16, 16,
                                    Rgba{255, 255, 255, 255}));
    // The image is in the tree, but a localised component does not show it.
    EXPECT_EQ(0, Count(DrawFrame(), "DrawBitmap"));
    comp->SetLocalized(false);
    struct Case {
        // The alpha changes with every 400 ms: the first period is dim and the second full. 1250 /
        // 400 is 3 in whole numbers, an odd period, hence full.
        int ms;
        double alpha;
    } cases[] = {{0, 0.15f}, {399, 0.15f}, {400, 1}, {800, 0.15f}, {1250, 1}};
    for (const Case &c : cases) {
        // The manager's own drawing clock is set directly; the frame's dt of 0 does not move it
        // on.
        ScreenManagerTestAccess(m).draw_ms_clock = c.ms;
        env.recorder.Clear();
        m.Draw(0.0f);
        std::vector<double> alpha{1};
        bool drawn = false;
        // Goes through the calls in order, remembering the latest SetAlpha, so the alpha compared
        // is the one in force when the icon is drawn.
        for (const KvRecorder::Call &call : env.recorder.Calls()) {
            if (call.row == "SetAlpha")
                alpha[0] = call.numbers[0];
            if (call.row == "DrawBitmap" && call.text == "core/icon-not-localized.png") {
                drawn = true;
                EXPECT_EQ((std::vector<double>{96, 48}), call.numbers) << c.ms;
                EXPECT_EQ(std::vector<double>{c.alpha}, alpha) << c.ms;
            }
        }
        EXPECT_TRUE(drawn) << c.ms;
    }
}

TEST_F(EditFrameTest, FunctionKeysLabelTheNameAndShowTheParent) {
    UIComp *child = new UIComp();
    child->SetName("Child");
    child->MoveTo(Vector3(0.5f, 0.5f, 0.0f));
    child->SetParent(comp);
    screen->GetUISet()->AddComp(child);
    EXPECT_FALSE(Text(DrawFrame(), "Box"));
    kv->SetKeyState(kF2, 2);
    std::vector<Drawn> drawn = DrawFrame();
    kv->SetKeyState(kF2, 0);
    ASSERT_TRUE(Text(drawn, "Box"));
    // The component's corner (96, 48) moved by the label's offset for its text, one pixel in and
    // three down.
    EXPECT_EQ((std::vector<double>{97, 51}), Text(drawn, "Box")->numbers);
    EXPECT_TRUE(Text(drawn, "Child"));

    const int kF4 = 115;
    kv->SetKeyState(kF4, 2);
    drawn = DrawFrame();
    kv->SetKeyState(kF4, 0);
    // Asked of the child itself, so the test does not have to assume how having a parent affects
    // its position. The line runs from there to the parent's corner at (96, 48).
    Vector2 from = child->GetStaticPosition();
    EXPECT_TRUE(HasLine(drawn, {from.x, from.y, 96, 48}, {0, 1, 0, 0.25f}));
}

} // namespace
