// The checkbox: its value and the toggling click, its size from box and text, how it draws box,
// states, mark and text, its texts, properties and export.
#include "components/ui-comp-checkbox.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "font.h"
#include "ui-comp-checkbox-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Sets up one checkbox on recorded drawing calls and reads its state back through C++, Lua
// properties and the exported script. WithBitmaps has to run before a test expects a box size or a
// drawn bitmap. DrawnBitmaps reduces a frame to bitmap names in drawing order, while Draw keeps
// the full calls for positions and alphas. Both draw a fresh frame, so a change of value or state
// shows in the next call. Export and ValueRead give text that tests compare literally.
class UICompCheckboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/box.png", 32, 32));
        ASSERT_TRUE(env.WriteBitmap("ui/box-off.png", 32, 32));
        ASSERT_TRUE(env.WriteBitmap("ui/mark.png", 32, 32));
        box = env.Create<UICompCheckbox>("CHECKBOX", "cb");
        UICompTestAccess(box).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    }

    void WithBitmaps() {
        ASSERT_TRUE(env.Run("SetProperty ('checkbox.bm_idle', 'ui/box.png')"
                            "SetProperty ('checkbox.bm_disabled', 'ui/box-off.png')"
                            "SetProperty ('checkbox.bm_marker', 'ui/mark.png')"));
        box->ManageResources(UICOMP_RESOURCES_LOAD);
    }

    std::vector<KvRecorder::Call> Draw() {
        env.recorder.Clear();
        box->Draw();
        return env.recorder.Calls();
    }

    // The bitmaps one Draw drew, by name.
    std::vector<std::string> DrawnBitmaps() {
        std::vector<std::string> names;
        for (const KvRecorder::Call &call : Draw())
            if (call.row == "DrawBitmapRS")
                names.push_back(call.text);
        return names;
    }

    std::string Export() {
        UIExportWriter out;
        box->Export(out);
        // A writer without text gives null, which must not reach the std::string constructor.
        return out.Text() ? out.Text() : "";
    }

    std::string ValueRead() {
        // Get leaves its result in the environment and Value returns it as text, so numbers are
        // compared as strings such as "5".
        env.Get(box, "checkbox.value");
        return env.Value();
    }

    UICompTestEnv env;
    UICompCheckbox *box = nullptr;
};

TEST_F(UICompCheckboxTest, ValuesAreStoredAsGivenAndBooleansAsOneOrZero) {
    // The value is a number, not a flag: 5 and -3 survive unchanged, and a Lua string holding
    // digits is converted. The export relies on that, since it writes values in quotes.
    struct Case {
        const char *lua;
        const char *reads;
    } cases[] = {{"true", "1"}, {"false", "0"}, {"5", "5"}, {"-3", "-3"}, {"'7'", "7"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lua);
        ASSERT_TRUE(env.Run(std::string("SetProperty ('checkbox.value', ") + c.lua + ")"));
        EXPECT_EQ(c.reads, ValueRead());
    }
}

// OnClick returns whether it toggled. Any value but 0 counts as checked, so 5 goes to 0 and the
// next click gives 1; the 5 does not come back.
TEST_F(UICompCheckboxTest, AToggleClickTurnsAnyValueToZeroAndZeroToOne) {
    box->SetValue(5);
    EXPECT_FALSE(box->OnClick()) << "not toggling: the value stays";
    EXPECT_EQ(5, box->GetValue());
    ASSERT_TRUE(env.Run("SetProperty ('checkbox.toggle_value_on_click', true)"));
    EXPECT_TRUE(box->OnClick());
    EXPECT_EQ(0, box->GetValue());
    EXPECT_TRUE(box->OnClick());
    EXPECT_EQ(1, box->GetValue());
    // The number 0 switches toggling off here, unlike the button's draw_content_first, where 0
    // counts as true.
    ASSERT_TRUE(env.Run("SetProperty ('checkbox.toggle_value_on_click', 0)"));
    EXPECT_FALSE(box->OnClick());
    EXPECT_EQ(1, box->GetValue());
}

TEST_F(UICompCheckboxTest, TheSizeIsTheBoxThenTheGapAndTheText) {
    KvFont *font = env.Font(25); // "ABCD" is 100 wide, 20 high
    ASSERT_NE(nullptr, font);
    // Nothing has worked the size out yet, so the test asks for it. Later steps get theirs through
    // the load, the text and the scale.
    box->UpdateSize();
    EXPECT_FLOAT_EQ(1.0f, box->GetWidth()) << "without a box it counts as one pixel";
    EXPECT_FLOAT_EQ(1.0f, box->GetHeight());
    WithBitmaps();
    EXPECT_FLOAT_EQ(32.0f, box->GetWidth());
    box->SetFont(font);
    box->SetText("ABCD");
    // 32 for the box, 12 for the gap and 100 for the text make 144. The height is the larger of 32
    // and 20.
    EXPECT_FLOAT_EQ(144.0f, box->GetWidth());
    EXPECT_FLOAT_EQ(32.0f, box->GetHeight());
    ASSERT_TRUE(env.Run("SetProperty ('scale', 2)"));
    // The scale covers the gap too: 2 * 144 = 288, while the base width stays 144.
    EXPECT_FLOAT_EQ(288.0f, box->GetWidth());
    EXPECT_FLOAT_EQ(144.0f, box->GetBaseWidth());
}

TEST_F(UICompCheckboxTest, ANullFormatKeepsTheTextAndNilGivesTheEmptyOne) {
    // The C++ literal holds a backslash and an n, and both stay in the text as two characters.
    box->SetText("%s\\n", "On");
    EXPECT_STREQ("On\\n", box->GetText()) << "taken as it is, no escapes";
    box->SetText(nullptr);
    EXPECT_STREQ("On\\n", box->GetText());
    ASSERT_TRUE(env.Run("SetProperty ('checkbox.text', nil)"));
    EXPECT_STREQ("", box->GetText());
    env.Get(box, "checkbox.text");
    EXPECT_EQ("", env.Value());
}

TEST_F(UICompCheckboxTest, DrawsTheBoxOfItsStateThenTheMarkWhileCheckedAndTheTextBeside) {
    KvFont *font = env.Font(10);
    WithBitmaps();
    box->SetFont(font);
    box->SetText("Hi");
    ASSERT_TRUE(env.Run("SetProperty ('position', 0.25, 0.5)")); // (256, 384)
    EXPECT_EQ((std::vector<std::string>{"ui/box.png"}), DrawnBitmaps());
    // Any value but 0 shows the mark, so 5 does as well as 1.
    box->SetValue(5);
    EXPECT_EQ((std::vector<std::string>{"ui/box.png", "ui/mark.png"}), DrawnBitmaps());
    // The disabled box replaces the normal one, but the mark stays, so a disabled checkbox still
    // shows its value.
    box->SetActive(false);
    EXPECT_EQ((std::vector<std::string>{"ui/box-off.png", "ui/mark.png"}), DrawnBitmaps());

    auto calls = Draw();
    int bitmap = FindCall(calls, "DrawBitmapRS");
    ASSERT_GE(bitmap, 0);
    // DrawBitmapRS takes the bitmap's centre: 256 + 16 = 272 and 384 + 16 = 400 for a 32 by 32 box
    // whose corner is at (256, 384).
    EXPECT_NEAR(272.0, calls[bitmap].numbers[0], 1e-4) << "top-left corner on the position";
    EXPECT_NEAR(400.0, calls[bitmap].numbers[1], 1e-4);
    int text = FindCall(calls, "DrawText");
    ASSERT_GE(text, 0);
    // The text starts after the box and the gap, at 300, and is centred on the middle of the box
    // by taking off half the font's height.
    EXPECT_NEAR(256.0 + 32 + 12, calls[text].numbers[0], 1e-4);
    EXPECT_NEAR(384.0 + 16 - font->height / 2, calls[text].numbers[1], 1e-4);
    EXPECT_EQ((std::vector<double>{1, 1, 0}),
              LastCallBefore(calls, "SetTextTransform", (int)calls.size()));
}

TEST_F(UICompCheckboxTest, HoverAndPressFadeInWithTheirRamps) {
    ASSERT_TRUE(env.WriteBitmap("ui/over.png", 32, 32));
    ASSERT_TRUE(env.WriteBitmap("ui/pressed.png", 32, 32));
    WithBitmaps();
    ASSERT_TRUE(env.Run("SetProperty ('checkbox.bm_over', 'ui/over.png')"
                        "SetProperty ('checkbox.bm_pressed', 'ui/pressed.png')"));
    // WithBitmaps loaded before these two were named, so they need a load of their own.
    box->ManageResources(UICOMP_RESOURCES_LOAD);
    // A full press with no hover, as when the cursor has left a held checkbox, must draw the plain
    // box.
    UICompTestAccess(box).time_cursor_locked = 1.0f;
    EXPECT_EQ((std::vector<std::string>{"ui/box.png"}), DrawnBitmaps()) << "press needs hover";
    UICompTestAccess(box).time_cursor_over = 0.5f;
    UICompTestAccess(box).time_cursor_locked = 0.25f;
    auto calls = Draw();
    int over = FindCall(calls, "DrawBitmapRS", "ui/over.png");
    int pressed = FindCall(calls, "DrawBitmapRS", "ui/pressed.png");
    ASSERT_GE(over, 0);
    ASSERT_GE(pressed, 0);
    // Each overlay uses its own ramp as alpha. The pressed one gets 0.25, not 0.5 * 0.25 = 0.125;
    // hover decides whether it is drawn, not how strongly.
    EXPECT_NEAR(0.5, LastCallBefore(calls, "SetAlpha", over)[0], 1e-5);
    EXPECT_NEAR(0.25, LastCallBefore(calls, "SetAlpha", pressed)[0], 1e-5);
}

TEST_F(UICompCheckboxTest, PropertiesReadBackAndUnknownOnesAreReported) {
    KvFont *font = env.Font(10);
    WithBitmaps();
    ASSERT_TRUE(env.Run(std::string("SetProperty ('checkbox.font', '") + font->name + "')"));
    EXPECT_EQ(font, UICompCheckboxTestAccess(box).font);
    env.Get(box, "checkbox.bm_idle");
    EXPECT_EQ("ui/box.png", env.Value());
    env.Get(box, "checkbox.font");
    EXPECT_EQ(font->name, env.Value());
    ASSERT_TRUE(env.Run("SetProperty ('checkbox.text_color', 0.5, 0.25, 1)"));
    EXPECT_FLOAT_EQ(0.25f, UICompCheckboxTestAccess(box).text_color.g);
    EXPECT_FLOAT_EQ(0.0f, UICompCheckboxTestAccess(box).text_color.a)
        << "a missing alpha reads as 0";

    EXPECT_EQ(0, env.Set(box, "checkbox.nope", 1));
    EXPECT_EQ(1, env.PopupCount("UICompCheckbox::SetProperty: Unknown Property 'checkbox.nope'\n"));
    // The over bitmap can be set but not read back, so reading it is reported like an unknown
    // name.
    EXPECT_EQ(0, env.Get(box, "checkbox.bm_over"));
    EXPECT_EQ(1,
              env.PopupCount("UICompCheckbox::GetProperty: Unknown Property 'checkbox.bm_over'\n"));
}

TEST_F(UICompCheckboxTest, ATemplateGivesItsLookTextAndValue) {
    // A template with this name is applied by Create itself, with no CopyFrom in the test. It has
    // to be complete before the new checkbox is made; the one from SetUp came too early to get it.
    UICompCheckbox *t =
        static_cast<UICompCheckbox *>(env.AddTemplate("CHECKBOX", "DefaultCHECKBOX"));
    env.Set(t, "checkbox.bm_idle", "ui/box.png");
    env.Set(t, "checkbox.text", "Sound");
    env.Set(t, "checkbox.value", 1);
    env.Set(t, "checkbox.toggle_value_on_click", 1);
    t->ManageResources(UICOMP_RESOURCES_LOAD);
    box = env.Create<UICompCheckbox>("CHECKBOX", "cb2");
    EXPECT_EQ(UICompCheckboxTestAccess(t).bm_idle, UICompCheckboxTestAccess(box).bm_idle);
    EXPECT_STREQ("Sound", box->GetText());
    EXPECT_NE(t->GetText(), box->GetText()) << "the text is the checkbox's own copy";
    EXPECT_EQ(1, box->GetValue());
    EXPECT_TRUE(UICompCheckboxTestAccess(box).toggle_value_on_click);
    // The export is measured against the template, so a checkbox that matches it needs nothing but
    // its creation line.
    EXPECT_EQ("CreateComp (\"Checkbox\", \"cb2\");\n", Export()) << "nothing differs";
}

TEST_F(UICompCheckboxTest, ExportWritesWhatDiffersAndReadsBackTheSame) {
    KvFont *font = env.Font(10);
    // The quotes in the marker's name and in the text test the escaping: each must come out as \"
    // or the exported script would not parse.
    ASSERT_TRUE(env.Run("SetProperty ('checkbox.bm_idle', 'ui/box.png')"
                        "SetProperty ('checkbox.bm_marker', '!q\"uote.png')"
                        "SetProperty ('checkbox.text', 'Say \"hi\"')"
                        "SetProperty ('checkbox.value', 5)"
                        "SetProperty ('checkbox.toggle_value_on_click', true)"));
    box->SetFont(font);
    std::string first = Export();
    // The scale type appears because SetUp changed it from its default. The font is written by
    // name and the numbers as quoted strings.
    EXPECT_EQ(std::string("CreateComp (\"Checkbox\", \"cb\");\n"
                          "SetProperty (\"scale_type\", \"ACTUAL_SIZE\");\n"
                          "SetProperty (\"checkbox.bm_idle\", \"ui/box.png\");\n"
                          "SetProperty (\"checkbox.bm_marker\", \"!q\\\"uote.png\");\n"
                          "SetProperty (\"checkbox.font\", \"") +
                  font->name +
                  "\");\n"
                  "SetProperty (\"checkbox.text\", \"Say \\\"hi\\\"\");\n"
                  "SetProperty (\"checkbox.value\", \"5\");\n"
                  "SetProperty (\"checkbox.toggle_value_on_click\", \"1\");\n",
              first);
    ASSERT_TRUE(env.Run(first));
    // The script created a second checkbox and made it active. Moving box to it makes the checks
    // below read the rebuilt one, and exporting that must give the same script again.
    box = static_cast<UICompCheckbox *>(env.set.active);
    EXPECT_EQ(5, box->GetValue());
    EXPECT_STREQ("!q\"uote.png", UICompCheckboxTestAccess(box).bm_marker->name);
    EXPECT_EQ(first, Export());
}

} // namespace
