// The list box: lines and their operations, keys, wheel, half-page scrolls and the clamping,
// the scroll animation, picking and drag scrolling, drawing, line properties and export.
#include "components/ui-comp-listbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "font.h"
#include "ui-comp-listbox-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Drives one list box directly and through scripts, and checks it by its return values, by the
// draw calls the recorder caught and by its internal fields, which Access opens so that a test can
// start from a given state. Scrolling has two parts: keys, wheel and drags put a distance in lines
// into pending_scroll, and Update moves it over into top_line. Draw then places the lines from
// top_line, inside the padding and to the right of the icon column.
class UICompListboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/frame.png", 200, 140));
        ASSERT_TRUE(env.WriteBitmap("ui/icon.png", 64, 64));
        list = env.Create<UICompListbox>("LISTBOX", "objects");
        // At actual size one unit of the list is one unit on the screen, so the expected positions
        // are plain sums of paddings, columns and lines.
        UICompTestAccess(list).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
        font = env.Font(10); // line spacing 14
        ASSERT_NE(nullptr, font);
    }

    void Lines(int count) {
        for (int i = 0; i < count; i++)
            list->AddLine(nullptr, "line %d", i);
    }

    std::vector<KvRecorder::Call> Draw() {
        env.recorder.Clear();
        list->Draw();
        return env.recorder.Calls();
    }

    KvEvent Pointer(KvEventType type, int x, int y) {
        KvEvent event = {};
        event.type = type;
        event.pointer.x = x;
        event.pointer.y = y;
        event.pointer.button = 510;
        return event;
    }

    // Wraps the current list at each call, so it follows when a test points list at another
    // component.
    UICompListboxTestAccess Access() { return UICompListboxTestAccess(list); }

    std::string Export() {
        UIExportWriter out;
        list->Export(out);
        return out.Text() ? out.Text() : "";
    }

    UICompTestEnv env;
    KvFont *font = nullptr;
    UICompListbox *list = nullptr;
};

// The arguments point into the strings being replaced, so freeing the old text before formatting
// would leave %s reading released memory.
TEST_F(UICompListboxTest, ALineTextMadeOfTheLineItselfIsBuiltBeforeTheOldGoes) {
    list->AddLine(nullptr, "Rock");
    ASSERT_TRUE(list->SetLineText(0, "%s (edited)", list->GetLine(0)->text));
    EXPECT_STREQ("Rock (edited)", list->GetLine(0)->text);
    ASSERT_TRUE(list->SetLineTextRight(0, "%s", list->GetLine(0)->text));
    ASSERT_TRUE(list->SetLineTextRight(0, "%s!", list->GetLine(0)->text_right));
    EXPECT_STREQ("Rock (edited)!", list->GetLine(0)->text_right);
    // AddLine made the id from the text, and later text changes leave it alone, so it is still
    // "Rock" while the text reads "Rock (edited)".
    ASSERT_TRUE(list->SetLineId(0, list->GetLine(0)->id));
    EXPECT_STREQ("Rock", list->GetLine(0)->id);
}

TEST_F(UICompListboxTest, LineOperationsRefuseIndicesOutOfRangeAndClearKeepsTheSelection) {
    EXPECT_EQ(0, list->AddLine(nullptr, "first %d", 1));
    // A null format gives an empty text, while AddEmptyLine leaves the text null, so code that
    // uses a line's text has to expect both.
    EXPECT_EQ(1, list->AddLine(nullptr, nullptr));
    EXPECT_EQ(2, list->AddEmptyLine());
    EXPECT_STREQ("first 1", list->GetLine(0)->id);
    EXPECT_STREQ("", list->GetLine(1)->text);
    EXPECT_EQ(nullptr, list->GetLine(2)->text);
    EXPECT_EQ(nullptr, list->GetLine(3));
    EXPECT_EQ(nullptr, list->GetLine(-1));
    EXPECT_FALSE(list->SetLineText(3, "x"));
    EXPECT_FALSE(list->SetLineTextRight(-1, "x"));
    EXPECT_FALSE(list->SetLineId(5, "x"));
    EXPECT_TRUE(list->SetLineTextRight(0, "%d pts", 7));
    EXPECT_TRUE(list->SetLineId(0, "key"));

    // An index out of range reads as an empty string, a right text that was not set reads as nil,
    // and an unknown field after the index falls back to the line's text.
    struct Case {
        const char *property;
        const char *reads; // "nil" for nil
    } cases[] = {
        {"listbox.line[0].text", "first 1"}, {"listbox.line[0].text_right", "7 pts"},
        {"listbox.line[0].id", "key"},       {"listbox.line[1].text_right", "nil"},
        {"listbox.line[9].text", ""},        {"listbox.line[0].other", "first 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.property);
        ASSERT_EQ(1, env.Get(list, c.property));
        EXPECT_EQ(c.reads, lua_isnil(env.L, 2) ? std::string("nil") : env.Value());
    }

    // After Clear the selection still says 2 with no lines left, so GetSelected alone does not
    // prove that the line exists.
    list->Select(2);
    Access().top_line = 1.0f;
    list->Clear();
    EXPECT_EQ(0, list->GetNumLines());
    EXPECT_EQ(2, list->GetSelected());
    EXPECT_FLOAT_EQ(1.0f, Access().top_line);
}

// Two units of the line's height stay free: the square icon of 64 is scaled by 18 / 64 to 18
// across, and 2 more make the column 20.
TEST_F(UICompListboxTest, AnIconWidensTheIconColumnToItsScaledWidth) {
    Access().line_height = 20;
    KvBitmap *icon = kv->GetBitmap("ui/icon.png");
    ASSERT_NE(nullptr, icon);
    list->AddLine(icon, "with icon");
    EXPECT_EQ(20, Access().icon_column);
    list->SetLineBitmap(0, nullptr);
    // Taking the icon away does not narrow the column again.
    EXPECT_EQ(20, Access().icon_column);
}

// An icon fits its line's height and a quarter of the text area's width (160 of the 200-wide
// frame, less the paddings of 20): a picture far wider than the list stays inside it and the
// texts stay in the frame beside it.
TEST_F(UICompListboxTest, IconsStayInsideTheirCellAndTheTextsInsideTheFrame) {
    list->SetFont(font);
    Access().line_height = 20;
    // The scale is the smaller of 40 / width and 18 / height, and the column is the scaled width
    // plus 2, without its fraction. The terrain is limited by its width, 40 + 2 = 42; the post by
    // its height, 16 * 18 / 90 = 3.2, which gives 5.
    const struct {
        const char *file;
        int width, height;
        double scale; // of the icon, drawn at the list's scale 1
        int column;
    } icons[] = {
        {"ui/terrain.png", 1560, 60, 40.0 / 1560, 42},
        {"ui/post.png", 16, 90, 18.0 / 90, 5},
        {"ui/icon.png", 64, 64, 18.0 / 64, 20},
    };
    Vector2 p = list->GetAlignedPosition();
    for (const auto &icon : icons) {
        SCOPED_TRACE(icon.file);
        ASSERT_TRUE(env.WriteBitmap(icon.file, icon.width, icon.height));
        list->Clear();
        // The column can keep the width of an icon that is gone, so without this the 42 of the
        // first row could hide the 5 of the second.
        Access().icon_column = 0;
        list->AddLine(kv->GetBitmap(icon.file), "%s", icon.file);
        EXPECT_EQ(icon.column, Access().icon_column);
        auto calls = Draw();
        int drawn = FindCall(calls, "DrawBitmapRS", icon.file);
        ASSERT_GE(drawn, 0);
        double scale = calls[drawn].numbers[3];
        EXPECT_NEAR(icon.scale, scale, 1e-6);
        EXPECT_LE(scale * icon.width, 40.0 + 1e-4);
        EXPECT_LE(scale * icon.height, 18.0 + 1e-4);
        int text = FindCall(calls, "DrawText", icon.file);
        ASSERT_GE(text, 0);
        EXPECT_LT(calls[text].numbers[0], p.x + 200 - 20) << "the text starts inside the frame";
    }
}

// A list filled while the game is still loading gets icons that have no size yet: once they have
// one, the texts move right of them instead of lying under them.
TEST_F(UICompListboxTest, AnIconThatGetsItsSizeAfterItsLineWasAddedStillPushesTheTextAside) {
    list->SetFont(font);
    Access().line_height = 20;
    KvBitmap *icon = kv->GetBitmap("ui/icon.png");
    ASSERT_NE(nullptr, icon);
    // The bitmap is changed in place, so when its size is put back the list has to notice by
    // itself: no call tells it.
    int loaded_width = icon->width, loaded_height = icon->height;
    icon->width = icon->height = 0; // still loading
    list->AddLine(icon, "zero");
    EXPECT_EQ(-1, FindCall(Draw(), "DrawBitmapRS", "ui/icon.png")) << "nothing to draw yet";

    icon->width = loaded_width, icon->height = loaded_height;
    Vector2 p = list->GetAlignedPosition();
    auto calls = Draw();
    int drawn_icon = FindCall(calls, "DrawBitmapRS", "ui/icon.png");
    ASSERT_GE(drawn_icon, 0);
    EXPECT_NEAR(p.x + 20 + 10, calls[drawn_icon].numbers[0], 1e-3) << "centred in its column";
    int text = FindCall(calls, "DrawText", "zero");
    ASSERT_GE(text, 0);
    EXPECT_NEAR(p.x + 20 + 22, calls[text].numbers[0], 1e-3) << "right of the icon";
    EXPECT_EQ(20, list->IconColumn());
}

// The column is measured once and kept between draws: every change that makes an icon wider
// after that still moves the texts aside.
TEST_F(UICompListboxTest, EveryChangeThatWidensAnIconWidensTheColumnAfterItWasMeasured) {
    ASSERT_TRUE(env.WriteBitmap("ui/wide.png", 128, 32));
    KvBitmap *wide = kv->GetBitmap("ui/wide.png");
    KvFont *tall = env.Font(20);
    ASSERT_NE(nullptr, wide);
    ASSERT_NE(nullptr, tall);
    tall->line_spacing = 28; // the test fonts all have lines of 14
    const int loaded_width = wide->width, loaded_height = wide->height;
    const struct Case {
        const char *change;
        bool loading; // the second line has the wide icon, still without a size
        void (*apply)(UICompListbox *list, KvBitmap *wide, KvFont *tall, int width, int height);
        int column; // before it, 20: the square icon at a line of 20
    } cases[] = {
        // 128 x 32 fits the quarter of 160 across: 40 wide.
        {"a line's icon changed", false,
         [](UICompListbox *list, KvBitmap *wide, KvFont *, int, int) {
             list->SetLineBitmap(1, wide);
         },
         42},
        {"an icon got its size", true,
         [](UICompListbox *, KvBitmap *wide, KvFont *, int width, int height) {
             wide->width = width, wide->height = height;
         },
         42},
        // Lines of 28: the square icon 26 across.
        {"a taller font", false,
         [](UICompListbox *list, KvBitmap *, KvFont *tall, int, int) { list->SetFont(tall); }, 28},
        // A quarter of 360 across: the wide icon only fits the line's height, 18 / 32 of it.
        {"a wider list", false,
         [](UICompListbox *list, KvBitmap *wide, KvFont *, int, int) {
             list->SetLineBitmap(1, wide);
             // 400 less 40 of padding leaves 360, and a quarter of it is 90, more than 128 * 18 /
             // 32 = 72, so the column is 72 + 2 = 74.
             UICompListboxTestAccess(list).content_width = 400;
         },
         74},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        list->Clear();
        // SetFont brings the font's line height with it, so the 20 has to be written afterwards,
        // or the icons would be measured at lines of 14.
        list->SetFont(font);
        Access().line_height = 20;
        Access().content_width = 200;
        Access().icon_column = 0;
        if (c.loading)
            wide->width = wide->height = 0;
        list->AddLine(kv->GetBitmap("ui/icon.png"), "square");
        // An icon without a size adds nothing, so the loading case starts from the square icon's
        // 20 like the others.
        list->AddLine(c.loading ? wide : nullptr, "second");
        ASSERT_EQ(20, list->IconColumn());
        Draw();

        c.apply(list, wide, tall, loaded_width, loaded_height);
        Vector2 p = list->GetAlignedPosition();
        auto calls = Draw();
        int text = FindCall(calls, "DrawText", "square");
        ASSERT_GE(text, 0);
        EXPECT_NEAR(p.x + 20 + c.column + 2, calls[text].numbers[0], 1e-3) << "right of the icons";
        EXPECT_EQ(c.column, list->IconColumn());
        wide->width = loaded_width, wide->height = loaded_height;
    }
}

TEST_F(UICompListboxTest, KeysMoveTheSelectionWithinTheListAndKeepItInView) {
    EXPECT_TRUE(list->OnKeyDown(40));
    EXPECT_EQ(-1, list->GetSelected()) << "an empty list has nothing to select";
    EXPECT_FALSE(list->OnKeyDown(37));
    Access().pending_scroll = 0;
    // Content 400 - 40 of padding over lines of 10: 36 a page.
    Lines(100);
    // Each key starts from the selection the one before it left. Key 34 goes half a page of 36
    // down, from 1 to 19, and 33 goes the same 18 back; 38 at the first line stays there.
    struct Case {
        int key;
        int selected;
    } cases[] = {{36, 0}, {38, 0}, {40, 1}, {34, 19}, {33, 1}, {35, 99}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_TRUE(list->OnKeyDown(c.key));
        EXPECT_EQ(c.selected, list->GetSelected());
    }
    EXPECT_FLOAT_EQ(99.0f - 34.0f, Access().top_line + Access().pending_scroll)
        << "the end in view";
}

TEST_F(UICompListboxTest, WheelAndHalfPagesSetTheTargetAndUpdateGlidesThere) {
    Lines(30);
    EXPECT_TRUE(list->OnMouseWheel(120));
    EXPECT_FLOAT_EQ(1.0f, Access().pending_scroll);
    Access().pending_scroll = 0;
    // With 40 of padding and lines of 10, a height of 90 shows 5 lines, and half of that is cut to
    // 2. A height of 50 shows one line, so half a page is 0, and the call still returns true.
    struct Case {
        int content_height;
        float step;
    } cases[] = {{40 + 50, 2}, {40 + 10, 0}};
    for (const Case &c : cases) {
        Access().content_height = c.content_height;
        Access().pending_scroll = 0;
        EXPECT_TRUE(list->Scroll(true));
        EXPECT_FLOAT_EQ(c.step, Access().pending_scroll);
    }
    Access().pending_scroll = 2;
    for (int i = 0; i < 100; i++)
        list->Update(0.05f);
    EXPECT_FLOAT_EQ(2.0f, Access().top_line);
    EXPECT_FLOAT_EQ(0.0f, Access().pending_scroll);

    Access().top_line = -0.5f;
    list->Update(0.05f);
    EXPECT_GT(Access().top_line, -0.5f) << "springs back towards the top";
}

TEST_F(UICompListboxTest, ATapPicksTheLineAndADragScrollsAndGlidesOn) {
    list->SetFont(font); // lines of 14
    Lines(40);
    Vector2 p = list->GetAlignedPosition();
    env.host.button_held = true;
    // The point is 43 below the padding, 3 whole lines of 14 and 1 more, so the tap lands on index
    // 3.
    EXPECT_TRUE(list->OnCursorDrag(nullptr, Vector2(p.x + 50, p.y + 20 + 14 * 3 + 1), 0.016f));
    EXPECT_EQ(3, list->GetSelected());

    env.host.locked = list;
    KvEvent down = Pointer(KV_EVENT_BUTTON_DOWN, 100, 200);
    EXPECT_TRUE(list->OnInputEvent(&down));
    // The left button held.
    auto key_state = kv->GetKeyState;
    kv->GetKeyState = [](int key_code) -> int32_t { return key_code == 510 ? 1 : 0; };
    KvEvent small = Pointer(KV_EVENT_POINTER_MOVE, 100, 203);
    EXPECT_FALSE(list->OnInputEvent(&small));
    EXPECT_FALSE(Access().dragging) << "3 units are still a tap";
    // Ten units from the press start the drag, and the pull to 176 is then counted from here: 190
    // - 176 = 14, one line. Counted from the press it would be 24.
    KvEvent start = Pointer(KV_EVENT_POINTER_MOVE, 100, 190);
    EXPECT_TRUE(list->OnInputEvent(&start));
    EXPECT_TRUE(Access().dragging);
    KvEvent pull = Pointer(KV_EVENT_POINTER_MOVE, 100, 176);
    EXPECT_TRUE(list->OnInputEvent(&pull));
    EXPECT_FLOAT_EQ(1.0f, Access().pending_scroll) << "up by one line of 14";
    // This height is over the first line, so a pick would change the selection from 3 to 0.
    EXPECT_TRUE(list->OnCursorDrag(nullptr, Vector2(p.x, p.y + 25), 0.016f));
    EXPECT_EQ(3, list->GetSelected()) << "no picking while dragging";
    KvEvent up = Pointer(KV_EVENT_BUTTON_UP, 100, 176);
    EXPECT_TRUE(list->OnInputEvent(&up));
    EXPECT_FALSE(Access().dragging);
    // Letting go adds a glide of 3 lines to the 1 still pending.
    EXPECT_FLOAT_EQ(4.0f, Access().pending_scroll);
    kv->GetKeyState = key_state;
}

TEST_F(UICompListboxTest, DrawsTheVisibleLinesInsideTheScissorAndIconsScaledToTheLine) {
    EXPECT_EQ(-1, FindCall(Draw(), "PushScissorRectangle")) << "no font: frames only";
    list->SetFont(font);
    Access().line_height = 20;
    KvBitmap *icon = kv->GetBitmap("ui/icon.png");
    list->AddLine(icon, "zero");
    Lines(2);
    list->SetLineTextRight(2, "right");
    list->Select(1);
    Vector2 p = list->GetAlignedPosition();
    auto calls = Draw();
    ASSERT_GE(FindCall(calls, "PushScissorRectangle"), 0);
    int zero = FindCall(calls, "DrawText", "zero");
    ASSERT_GE(zero, 0);
    EXPECT_NEAR(p.x + 20 + 22, calls[zero].numbers[0], 1e-3);
    EXPECT_NEAR(p.y + 20, calls[zero].numbers[1], 1e-3);
    int drawn_icon = FindCall(calls, "DrawBitmapRS", "ui/icon.png");
    ASSERT_GE(drawn_icon, 0);
    EXPECT_NEAR(18.0 / 64, calls[drawn_icon].numbers[3], 1e-5);
    EXPECT_GE(FindCall(calls, "DrawRect"), 0) << "the selected line without a bitmap";
    int right = FindCall(calls, "DrawText", "right");
    ASSERT_GE(right, 0);
    EXPECT_NEAR(p.x + 200 - 20, calls[right].numbers[0], 1e-3);

    // Half a line of 20 above the start moves the texts down by 10.
    Access().top_line = -0.5f;
    calls = Draw();
    zero = FindCall(calls, "DrawText", "zero");
    ASSERT_GE(zero, 0);
    EXPECT_NEAR(p.y + 20 + 10, calls[zero].numbers[1], 1e-3) << "half a line lower";
}

TEST_F(UICompListboxTest, ExportWritesTheContentSizeOnlyWithoutARealFrame) {
    ASSERT_TRUE(env.Run("SetProperty ('listbox.content_size', 300, 250)"
                        "SetProperty ('listbox.padding_top', 5)"));
    std::string first = Export();
    EXPECT_NE(std::string::npos, first.find("SetProperty (\"listbox.content_size\", 300, 250);\n"));
    EXPECT_NE(std::string::npos, first.find("SetProperty (\"listbox.padding_top\", \"5\");\n"));
    // Running the text creates a second component and makes it active. The list pointer has to
    // follow, or the comparison would export the first one again.
    ASSERT_TRUE(env.Run(first));
    list = static_cast<UICompListbox *>(env.set.active);
    EXPECT_EQ(first, Export());

    // A placeholder frame gives no size: the content size is still written.
    ASSERT_TRUE(env.Run("SetProperty ('listbox.bm_frame', '!NONE')"
                        "SetProperty ('listbox.content_size', 300, 250)"));
    EXPECT_NE(std::string::npos,
              Export().find("SetProperty (\"listbox.content_size\", 300, 250);\n"));
    ASSERT_TRUE(env.Run("SetProperty ('listbox.bm_frame', 'ui/frame.png')"));
    // After loading, the width is the 200 of ui/frame.png and no longer the 300 set before, so the
    // export can leave the size to the frame.
    list->ManageResources(UICOMP_RESOURCES_LOAD);
    EXPECT_EQ(200, Access().content_width);
    EXPECT_EQ(std::string::npos, Export().find("content_size"));
    EXPECT_EQ(0, env.Set(list, "listbox.nope", 1));
    EXPECT_EQ(1, env.PopupCount("UICompListbox::SetProperty: Unknown Property 'listbox.nope'\n"));
}

} // namespace
