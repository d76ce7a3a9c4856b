// The text box: setting and measuring its text, wrapping and fitting, mapped texts, the edit-mode
// gestures, drawing with and without wrapping, templates and properties.
#include "components/ui-comp-textbox.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "components/ui-comp-export.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"
#include "ui-comp-textbox-test-access.h"

namespace {

class UICompTextboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so the tests can use font and
        // box without checking them.
        font = env.Font(10);
        ASSERT_NE(nullptr, font);
        box = env.Create<UICompTextbox>("TEXTBOX", "t");
        // Actual size keeps the expected numbers plain: a size is the measured text times the own
        // scale. This setting and the next differ from the defaults, so both show up as lines in
        // the exported text.
        UICompTestAccess(box).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
        // Without localization the shown text is the text itself. The test of translations turns
        // it back on.
        box->SetLocalized(false);
    }

    // Draws once and returns just the calls of that drawing. The recorder is cleared first because
    // measuring sets text state too, and those earlier calls would mix with the ones looked for.
    std::vector<KvRecorder::Call> Draw() {
        env.recorder.Clear();
        box->Draw();
        return env.recorder.Calls();
    }
    // Returns the lines the box writes into a fresh writer, taking the length from the writer.
    std::string Export() {
        UIExportWriter out;
        box->Export(out);
        return std::string(out.Text(), (size_t)out.Length());
    }

    // The environment keeps the components it creates, so box is a plain pointer that the test
    // must not delete.
    UICompTestEnv env;
    KvFont *font = nullptr;
    UICompTextbox *box = nullptr;
};

// The box is 16 x 16 before it is first measured and also when measured without font or text.
// SetFont and SetText measure by themselves, while a new own scale or a directly written field
// needs UpdateSize.
TEST_F(UICompTextboxTest, TheSizeComesFromTheTextOrIs16Square) {
    EXPECT_FLOAT_EQ(16.0f, box->GetWidth());
    box->UpdateSize();
    EXPECT_FLOAT_EQ(16.0f, box->GetWidth());
    EXPECT_FLOAT_EQ(16.0f, box->GetHeight());
    box->SetFont(font);
    box->SetText("Hello");
    EXPECT_FLOAT_EQ(50.0f, box->GetWidth());
    EXPECT_FLOAT_EQ(14.0f, box->GetHeight());
    box->SetOwnScale(2.0f);
    box->UpdateSize();
    // The base width leaves the own scale out: 50 as measured, 50 * 2 = 100 as shown.
    EXPECT_FLOAT_EQ(50.0f, box->GetBaseWidth());
    EXPECT_FLOAT_EQ(100.0f, box->GetWidth());
    box->SetOwnScale(1.0f);

    struct Case {
        // A wrap width of 0 means the text is not wrapped.
        int wrap_width;
        bool fit;
        float width, height;
    } cases[] = {
        {0, false, 110, 14},                      // "Hello there" on one line
        {60, false, 60, 28},                      // two lines in a 60-wide box
        {200, false, 200, 14}, {0, true, 16, 14}, // fitted into no box: the least size
        {60, true, 60, 14},                       // fitted: one line, the box's width
    };
    // Eleven characters make 110. Wrapped at 60, "Hello" and "there" take 50 each and get a line
    // of their own, so the height is 2 * 14 = 28.
    box->SetText("Hello there");
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.wrap_width << (c.fit ? " fit" : ""));
        // Writing the fields through the test access measures nothing, hence the UpdateSize below.
        UICompTextboxTestAccess(box).textbox_width = c.wrap_width;
        UICompTextboxTestAccess(box).fit_inside_textbox = c.fit;
        box->UpdateSize();
        EXPECT_FLOAT_EQ(c.width, box->GetWidth());
        EXPECT_FLOAT_EQ(c.height, box->GetHeight());
    }
    // Measuring leaves the text state neutral.
    auto transforms = env.recorder.Calls("SetTextTransform");
    ASSERT_FALSE(transforms.empty());
    // The transform goes back to scale 1, 1 and angle-free 0, and the wrapping width to 0, so the
    // next text drawn by anyone does not inherit this box's settings.
    EXPECT_EQ((std::vector<double>{1, 1, 0}), transforms.back().numbers);
    EXPECT_EQ((std::vector<double>{0}), env.recorder.Calls("SetTextboxWidth").back().numbers);
}

TEST_F(UICompTextboxTest, SetTextKeepsAtMost2047CharactersAndANullFormatChangesNothing) {
    box->SetFont(font);
    // SetText takes a printf format, so a text from a variable goes in as the argument of "%s".
    box->SetText("%s", std::string(3000, 'x').c_str());
    EXPECT_EQ(2047, (int)strlen(box->GetText()));
    box->SetText("Hi");
    float width = box->GetWidth();
    // The address is kept, not just the characters: the comparison below fails if a null format
    // makes the box build its shown text anew.
    const char *display = UICompTextboxTestAccess(box).display_text;
    box->SetText(nullptr);
    EXPECT_STREQ("Hi", box->GetText());
    EXPECT_EQ(display, UICompTextboxTestAccess(box).display_text);
    EXPECT_FLOAT_EQ(width, box->GetWidth());
    // The program's texts are taken as they are; only a UI file's text has its escapes read.
    box->SetText("Tab\\there");
    EXPECT_STREQ("Tab\\there", box->GetText());
    // The four backslashes shrink in steps: C++ leaves two, the Lua string holds one, and the
    // property setter reads that one and the "t" after it as a tab.
    ASSERT_TRUE(env.Run("SetProperty ('textbox.text', 'Tab\\\\there')"));
    EXPECT_STREQ("Tab\there", box->GetText());
}

// With the "!NONE" font the box keeps the least size of 16 although it has a text. The text is not
// lost: setting a real font measures it at once, giving 50.
TEST_F(UICompTextboxTest, APlaceholderFontMeasuresNothing) {
    box->SetFont(kv->GetFont("!NONE"));
    box->SetText("Hello");
    EXPECT_FLOAT_EQ(16.0f, box->GetWidth());
    box->SetFont(font);
    EXPECT_FLOAT_EQ(50.0f, box->GetWidth());
}

// There are two lookups here: a translation is found by the text itself ("Play"), a localized text
// by an id ("PLAY_ID").
TEST_F(UICompTextboxTest, TheDisplayTextIsTheTranslationUnlessTheTextIsMapped) {
    FrameworkStubs::SetTranslation("Play", "Spielen");
    FrameworkStubs::SetLocalizedText("PLAY_ID", "Los");
    box->SetLocalized(true);
    box->SetText("Play");
    EXPECT_STREQ("Spielen", UICompTextboxTestAccess(box).display_text);
    FrameworkStubs::SetTranslation("Play", "Jouer");
    // The new translation is not picked up until this call; the box keeps showing its own copy of
    // the old one.
    box->OnUpdateLocalizations();
    EXPECT_STREQ("Jouer", UICompTextboxTestAccess(box).display_text);

    ASSERT_TRUE(env.Run("SetProperty ('textbox.mapped_text', 'PLAY_ID')"));
    EXPECT_STREQ("PLAY_ID", UICompTextboxTestAccess(box).mapped_text);
    // Setting the id also marks the text as dynamic, without the script asking for it.
    EXPECT_TRUE(UICompTextboxTestAccess(box).dynamic_text);
    // The looked-up text becomes the text proper as well as the shown one, while the property read
    // below still gives the id.
    EXPECT_STREQ("Los", box->GetText());
    EXPECT_STREQ("Los", UICompTextboxTestAccess(box).display_text);
    ASSERT_TRUE(env.Run("assert (GetProperty ('textbox.mapped_text') == 'PLAY_ID')"));
    // Not an id: the text empties, the id stays.
    ASSERT_TRUE(env.Run("SetProperty ('textbox.mapped_text', 12)"));
    EXPECT_STREQ("", box->GetText());
    EXPECT_STREQ("PLAY_ID", UICompTextboxTestAccess(box).mapped_text);
}

TEST_F(UICompTextboxTest, AMappedTextExportsItsIdAndNoText) {
    box->SetFont(font);
    UICompTextboxTestAccess(box).font = nullptr; // the font line is not what this is about
    ASSERT_TRUE(env.Run("SetProperty ('textbox.text', 'Plain')"));
    // The whole output is compared, so a newly exported field that is written at its default value
    // breaks this test. The localize and scale_type lines come from SetUp.
    EXPECT_EQ("CreateComp (\"Textbox\", \"t\");\n"
              "SetProperty (\"localize\", 0);\n"
              "SetProperty (\"scale_type\", \"ACTUAL_SIZE\");\n"
              "SetProperty (\"textbox.text\", \"Plain\");\n",
              Export());
    FrameworkStubs::SetLocalizedText("ID", "Mapped");
    ASSERT_TRUE(env.Run("SetProperty ('textbox.mapped_text', 'ID')"));
    std::string lines = Export();
    EXPECT_NE(std::string::npos, lines.find("SetProperty (\"textbox.dynamic_text\", \"1\");\n"
                                            "SetProperty (\"textbox.mapped_text\", \"ID\");\n"));
    // This search also matches longer names such as "textbox.textbox_width", so the width and the
    // alignment must stay at their defaults here.
    EXPECT_EQ(std::string::npos, lines.find("textbox.text"));
    // A dynamic text without an id writes no text at all.
    UICompTextbox *other = env.Create<UICompTextbox>("TEXTBOX", "u");
    // This box keeps the defaults that SetUp changes on the other one, which is why its export has
    // no localize or scale_type line.
    other->SetText("Run time");
    UICompTextboxTestAccess(other).dynamic_text = true;
    UIExportWriter out;
    other->Export(out);
    EXPECT_EQ("CreateComp (\"Textbox\", \"u\");\nSetProperty (\"textbox.dynamic_text\", \"1\");\n",
              std::string(out.Text(), (size_t)out.Length()));
}

// The width is the distance from the box's x to the cursor on either side, divided by the own
// scale, and doubled when the box is centred. With the box at 512, a cursor at 412 gives 100, 562
// centred gives 50 * 2 = 100, and 712 at scale 2 gives 200 / 2 = 100. Below 10 it becomes 0, which
// turns wrapping off: 521.9 gives 0, 522 gives 10.
TEST_F(UICompTextboxTest, AnEditDragSetsTheWrappingWidth) {
    box->SetFont(font);
    box->SetText("Hello there");
    box->MoveTo(Vector3(0.5f, 0.5f, 0.0f)); // at x 512
    struct Case {
        float cursor_x;
        int align;
        float dynamic_scale;
        int width;
    } cases[] = {
        {612, 0, 1, 100},  {412, 0, 1, 100}, {517, 0, 1, 0},
        {521.9f, 0, 1, 0}, {522, 0, 1, 10},  {562, KV_ALIGN_HCENTER, 1, 100},
        {712, 0, 2, 100},
    };
    // The cases share one box, so each drag starts from the width the one before it left. The
    // result must depend on the cursor, alignment and scale alone.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cursor_x);
        env.host.cursor = Vector2(c.cursor_x, 0);
        box->SetAlign(c.align);
        box->SetOwnScale(c.dynamic_scale);
        box->UpdateSize();
        box->OnEditDrag(0.016f);
        EXPECT_EQ(c.width, UICompTextboxTestAccess(box).textbox_width);
        EXPECT_STREQ("Hello there", box->GetText());
    }
    // Without a usable font nothing is dragged.
    UICompTextboxTestAccess(box).textbox_width = 7;
    // The cursor and scale of the last case still stand and would give 100, so a 7 that survives
    // shows the drag did nothing.
    box->SetFont(nullptr);
    box->OnEditDrag(0.016f);
    EXPECT_EQ(7, UICompTextboxTestAccess(box).textbox_width);
}

// The return value tells whether the event was taken, which is separate from whether it changed
// anything: another key is taken but leaves the fitting alone, and a key release is neither taken
// nor acted on.
TEST_F(UICompTextboxTest, TheFitKeyTogglesFittingInEditMode) {
    KvEvent event = {};
    event.type = KV_EVENT_KEY_DOWN;
    event.key_code = UICompTextbox::KEY_TOGGLE_FIT;
    EXPECT_TRUE(box->OnEditInput(&event));
    EXPECT_TRUE(UICompTextboxTestAccess(box).fit_inside_textbox);
    EXPECT_TRUE(box->OnEditInput(&event));
    EXPECT_FALSE(UICompTextboxTestAccess(box).fit_inside_textbox);
    event.key_code = 'N';
    EXPECT_TRUE(box->OnEditInput(&event)) << "every key down is taken";
    EXPECT_FALSE(UICompTextboxTestAccess(box).fit_inside_textbox);
    event.type = KV_EVENT_KEY_UP;
    event.key_code = UICompTextbox::KEY_TOGGLE_FIT;
    EXPECT_FALSE(box->OnEditInput(&event));
    EXPECT_FALSE(UICompTextboxTestAccess(box).fit_inside_textbox);
}

// The box covers 512 to 612 across. A right-aligned text is placed at the right edge, 512 + 100 =
// 612, and the text alignment makes it run leftwards from there. The shadow offset grows with the
// own scale: 3 * 2 = 6.
TEST_F(UICompTextboxTest, AnUnwrappedTextIsDrawnScaledFromItsAlignedCornerWithItsShadow) {
    box->SetFont(font);
    box->SetText("Hello");
    box->MoveTo(Vector3(0.5f, 0.5f, 0.0f));
    box->SetOwnScale(2.0f);
    UICompTextboxTestAccess(box).text_align = KV_ALIGN_RIGHT;
    UICompTextboxTestAccess(box).shadow_offset = 3.0f;
    box->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 0.5f));
    box->UpdateSize(); // 100 x 28 at 512, 384
    auto calls = Draw();
    auto texts = env.recorder.Calls("DrawText");
    ASSERT_EQ(2u, texts.size());
    EXPECT_EQ((std::vector<double>{612 + 6, 384 + 6}), texts[0].numbers);
    EXPECT_EQ((std::vector<double>{612, 384}), texts[1].numbers);
    int shadow = FindCall(calls, "DrawText");
    // The search starts after the first DrawText, the shadow, and so finds the text itself. Each
    // call's state is then what was last set before it.
    int text = FindCall(calls, "DrawText", "", shadow + 1);
    EXPECT_EQ((std::vector<double>{0, 0, 0}), LastCallBefore(calls, "SetColor", shadow));
    EXPECT_EQ((std::vector<double>{1, 0.5, 0.25}), LastCallBefore(calls, "SetColor", text));
    EXPECT_EQ((std::vector<double>{0.5}), LastCallBefore(calls, "SetAlpha", text));
    EXPECT_EQ((std::vector<double>{2, 2, 0}), LastCallBefore(calls, "SetTextTransform", text));
    EXPECT_EQ((std::vector<double>{KV_ALIGN_RIGHT}), LastCallBefore(calls, "SetTextAlign", text));
    // Unwrapped, the scale goes through the text transform and no matrix is pushed.
    EXPECT_EQ(-1, FindCall(calls, "PushTransform"));
    // The text state and the depth are put back.
    int end = (int)calls.size();
    EXPECT_EQ((std::vector<double>{1, 1, 0}), LastCallBefore(calls, "SetTextTransform", end));
    EXPECT_EQ((std::vector<double>{0}), LastCallBefore(calls, "SetTextAlign", end));
    EXPECT_EQ((std::vector<double>{0}), LastCallBefore(calls, "SetTextboxWidth", end));
    ASSERT_EQ(1u, LastCallBefore(calls, "SetDepth", end).size());
    EXPECT_NEAR(768 * 0.3, LastCallBefore(calls, "SetDepth", end)[0], 1e-3);
}

// The factor is the box's width over the text's, capped at 1: 55 / 110 = 0.5, while 100 / 20 stays
// 1. A box of width 0 counts as the least size, giving 16 / 110.
TEST_F(UICompTextboxTest, AFittedTextIsShrunkButNeverEnlarged) {
    box->SetFont(font);
    struct Case {
        const char *text;
        int box_width;
        double factor;
    } cases[] = {
        {"Hello there", 55, 0.5}, // 110 wide into 55
        {"Hi", 100, 1.0},         // 20 wide stays
        {"Hello there", 0, 16.0 / 110},
    };
    UICompTextboxTestAccess(box).fit_inside_textbox = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The width is written before SetText, because SetText is what measures the box with it.
        UICompTextboxTestAccess(box).textbox_width = c.box_width;
        box->SetText("%s", c.text);
        auto calls = Draw();
        std::vector<double> transform =
            LastCallBefore(calls, "SetTextTransform", FindCall(calls, "DrawText"));
        ASSERT_EQ(3u, transform.size());
        EXPECT_NEAR(c.factor, transform[0], 1e-5);
    }
}

// Wrapped, the scale sits in a pushed matrix and the text is laid out in unscaled units. Two lines
// in a 60-wide box are 60 x 28, shown as 120 x 56.
TEST_F(UICompTextboxTest, AWrappedTextIsDrawnInTheComponentsOwnFrame) {
    box->SetFont(font);
    box->SetText("Hello there");
    box->MoveTo(Vector3(0.5f, 0.5f, 0.0f));
    UICompTextboxTestAccess(box).textbox_width = 60;
    UICompTextboxTestAccess(box).text_align = KV_ALIGN_HCENTER;
    box->SetAlign(KV_ALIGN_CENTER);
    box->SetOwnScale(2.0f);
    box->UpdateSize(); // 120 x 56
    auto calls = Draw();
    int push = FindCall(calls, "PushTransform");
    // The index is checked before it is used, since FindCall gives -1 when there is no such call.
    ASSERT_GE(push, 0);
    Matrix4 frame;
    for (int i = 0; i < 16; i++)
        frame.m[i] = (float)calls[push].numbers[i];
    // The frame's own zero point must land on the box's position, 0.5 of the screen each way,
    // whatever the alignment. The alignment is in the text's coordinates instead.
    Vector2 origin = frame.TransformPoint(Vector2(0, 0));
    EXPECT_NEAR(512, origin.x, 1e-3);
    EXPECT_NEAR(384, origin.y, 1e-3);
    EXPECT_NEAR(2.0, frame.m[0], 1e-6);
    int text = FindCall(calls, "DrawText");
    // From the static position (the box's centre): +60 across for the text's own centring, -60
    // and -28 for the component's, halved back into unscaled units.
    EXPECT_EQ((std::vector<double>{0, -14}), calls[text].numbers);
    // Width and transform stay unscaled here because the matrix already doubles them; scaling them
    // too would apply the scale twice.
    EXPECT_EQ((std::vector<double>{60}), LastCallBefore(calls, "SetTextboxWidth", text));
    EXPECT_EQ((std::vector<double>{1, 1, 0}), LastCallBefore(calls, "SetTextTransform", text));
    EXPECT_GT(FindCall(calls, "PopTransform"), text);
}

// The outline: the text eight times in near black, moved by the width (scaled as the text is)
// in every direction, each at the text's alpha, and then the text itself in its own colour on
// top; with a shadow too, the shadow goes first. Wrapped, the width is in the component's own
// frame, unscaled.
TEST_F(UICompTextboxTest, AnOutlinedTextIsDrawnOverItsOutlineInEveryDirection) {
    box->SetFont(font);
    box->SetText("Hello");
    box->MoveTo(Vector3(0.5f, 0.5f, 0.0f));
    box->SetOwnScale(2.0f);
    box->SetColor(ColorRGBA(1.0f, 0.5f, 0.25f, 0.5f));
    UICompTextboxTestAccess(box).outline_width = 3.0f;
    struct Case {
        const char *what;
        int wrap;
        float shadow;
        // Unwrapped, the width is multiplied by the own scale, 3 * 2 = 6. Wrapped, it stays 3, as
        // the pushed frame does the doubling.
        double step; // the outline's step as drawn
    } cases[] = {
        {"unwrapped", 0, 0.0f, 6.0},
        {"unwrapped with a shadow", 0, 1.0f, 6.0},
        {"wrapped", 200, 0.0f, 3.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        UICompTextboxTestAccess(box).textbox_width = c.wrap;
        UICompTextboxTestAccess(box).shadow_offset = c.shadow;
        box->UpdateSize();
        auto calls = Draw();
        std::vector<int> texts;
        // Collects the positions of the DrawText calls in drawing order, until FindCall returns
        // -1.
        for (int i = FindCall(calls, "DrawText"); i >= 0; i = FindCall(calls, "DrawText", "", i + 1))
            texts.push_back(i);
        const size_t shadows = c.shadow > 0.0f ? 1 : 0;
        // Eight outline texts and the text itself make nine, after the shadow if there is one.
        ASSERT_EQ(shadows + 9, texts.size());
        // The text comes last, and the outline's steps are measured from its place.
        const std::vector<double> &at = calls[(size_t)texts.back()].numbers;
        ASSERT_EQ(2u, at.size());
        // A set drops repeats, so eight draws that give these eight different steps must each go
        // in a direction of their own.
        std::set<std::pair<double, double>> steps;
        // Starts past the shadow and stops before the last call, leaving just the outline.
        for (size_t i = shadows; i + 1 < texts.size(); i++) {
            const std::vector<double> &moved = calls[(size_t)texts[i]].numbers;
            steps.insert({moved[0] - at[0], moved[1] - at[1]});
            std::vector<double> colour = LastCallBefore(calls, "SetColor", texts[i]);
            ASSERT_EQ(3u, colour.size());
            // The text's own colour adds up to 1.75, so an outline drawn in it would fail here.
            EXPECT_LT(colour[0] + colour[1] + colour[2], 0.5) << "near black";
            EXPECT_EQ((std::vector<double>{0.5}), LastCallBefore(calls, "SetAlpha", texts[i]));
        }
        const double d = c.step;
        EXPECT_EQ((std::set<std::pair<double, double>>{{-d, -d}, {0, -d}, {d, -d}, {-d, 0},
                                                       {d, 0}, {-d, d}, {0, d}, {d, d}}),
                  steps);
        EXPECT_EQ((std::vector<double>{1, 0.5, 0.25}),
                  LastCallBefore(calls, "SetColor", texts.back()));
        EXPECT_EQ((std::vector<double>{0.5}), LastCallBefore(calls, "SetAlpha", texts.back()));
    }
    // Without a width, the text alone.
    UICompTextboxTestAccess(box).outline_width = 0.0f;
    UICompTextboxTestAccess(box).shadow_offset = 0.0f;
    Draw();
    EXPECT_EQ(1u, env.recorder.Calls("DrawText").size());
}

// One obstacle is lifted at a time: no font and no text, then a font but an empty text, then a
// text at alpha 0. The last drawing, with all three in place, shows that the earlier ones were not
// empty for some other reason.
TEST_F(UICompTextboxTest, NothingIsDrawnWithoutFontTextOrAlpha) {
    EXPECT_EQ(-1, FindCall(Draw(), "DrawText"));
    box->SetFont(font);
    EXPECT_EQ(-1, FindCall(Draw(), "DrawText"));
    box->SetText("Hi");
    box->SetAlpha(0.0f);
    EXPECT_EQ(-1, FindCall(Draw(), "DrawText"));
    box->SetAlpha(1.0f);
    EXPECT_GE(FindCall(Draw(), "DrawText"), 0);
}

TEST_F(UICompTextboxTest, TheResizeModeMeasuresAgainWhenDrawing) {
    box->SetFont(font);
    box->SetText("Hi");
    // A width no measuring of "Hi" would give. An ordinary drawing must leave it, and the resize
    // mode must replace it with 2 * 10 = 20.
    UICompTestAccess(box).width = 999.0f;
    Draw();
    EXPECT_FLOAT_EQ(999.0f, box->GetWidth());
    env.host.resize_mode = true;
    Draw();
    EXPECT_FLOAT_EQ(20.0f, box->GetWidth());
}

TEST_F(UICompTextboxTest, UpdateFollowsTheScaleOnlyWhileTheAngleIsInherited) {
    box->SetLoopTimer(0.25f);
    box->SetOwnScale(3.0f);
    UICompTestAccess(box).inherit_angle = false;
    box->Update(0.5f);
    EXPECT_FLOAT_EQ(1.0f, box->GetDynamicScale());
    UICompTestAccess(box).inherit_angle = true;
    box->Update(0.5f);
    EXPECT_FLOAT_EQ(3.0f, box->GetDynamicScale());
    EXPECT_FLOAT_EQ(0.25f, box->GetLoopTimer());
}

TEST_F(UICompTextboxTest, ATemplateGivesFontTextAndLayoutButNotTheMappedId) {
    UICompTextbox *caption = static_cast<UICompTextbox *>(env.AddTemplate("TEXTBOX", "Caption"));
    caption->SetLocalized(false);
    caption->SetFont(font);
    caption->SetText("Caption");
    UICompTextboxTestAccess(caption).textbox_width = 300;
    UICompTextboxTestAccess(caption).text_align = KV_ALIGN_CENTER;
    UICompTextboxTestAccess(caption).shadow_offset = 2.0f;
    UICompTextboxTestAccess(caption).outline_width = 3.0f;
    UICompTextboxTestAccess(caption).fit_inside_textbox = true;
    UICompTextboxTestAccess(caption).dynamic_text = true;
    // The component owns its mapped text on the heap, so it is given a copy there and not a
    // literal.
    UICompTextboxTestAccess(caption).mapped_text = KV_StrDup("ID");
    ASSERT_TRUE(box->CopyFrom(caption));
    EXPECT_EQ(font, box->GetFont());
    EXPECT_STREQ("Caption", box->GetText());
    EXPECT_EQ(300, UICompTextboxTestAccess(box).textbox_width);
    EXPECT_EQ(KV_ALIGN_CENTER, UICompTextboxTestAccess(box).text_align);
    EXPECT_FLOAT_EQ(2.0f, UICompTextboxTestAccess(box).shadow_offset);
    EXPECT_FLOAT_EQ(3.0f, UICompTextboxTestAccess(box).outline_width);
    EXPECT_TRUE(UICompTextboxTestAccess(box).fit_inside_textbox &&
                UICompTextboxTestAccess(box).dynamic_text);
    // The id stays behind even though the dynamic flag comes along, so the box has a dynamic text
    // without an id.
    EXPECT_EQ(nullptr, UICompTextboxTestAccess(box).mapped_text);
    // Copying measures the box again, and a wrapping box takes its wrapping width, not the 70 of
    // "Caption".
    EXPECT_FLOAT_EQ(300.0f, box->GetWidth());
    UIComp *image = env.Create("IMAGE", "i");
    // A component of another type is refused as a source.
    EXPECT_FALSE(box->CopyFrom(image));

    // The clone is handed to the caller, who must delete it.
    std::unique_ptr<UIComp> copy(box->Clone("t2"));
    EXPECT_EQ(UICOMP_TEXTBOX, copy->GetType());
    // The clone names the template its source was copied from, not the source itself.
    EXPECT_EQ(caption, copy->GetTemplate());
    EXPECT_STREQ("Caption", static_cast<UICompTextbox *>(copy.get())->GetText());
}

// Values are converted on the way in: the number 42 becomes the text "42", 150.9 is cut to 150,
// and the string '1' counts as true. An unknown property reports itself in a popup and does not
// stop the script, so Run still succeeds.
TEST_F(UICompTextboxTest, PropertiesAreSetAndUnknownOnesReported) {
    ASSERT_TRUE(env.Run(R"(
        SetProperty ('textbox.font', 'fonts/mono10.mft')
        SetProperty ('textbox.text', 42)
        SetProperty ('textbox.textbox_width', 150.9)
        SetProperty ('textbox.textbox_align', 'BOTTOMRIGHT')
        SetProperty ('textbox.shadow_offset', 1.5)
        SetProperty ('textbox.outline_width', 3)
        SetProperty ('textbox.fit_inside_textbox', '1')
        SetProperty ('textbox.dynamic_text', false)
        SetProperty ('textbox.size', 3)
    )"));
    EXPECT_EQ(font, box->GetFont());
    EXPECT_STREQ("42", box->GetText());
    EXPECT_EQ(150, UICompTextboxTestAccess(box).textbox_width);
    EXPECT_FLOAT_EQ(150.0f, box->GetWidth());
    EXPECT_EQ(KV_ALIGN_BOTTOM | KV_ALIGN_RIGHT, UICompTextboxTestAccess(box).text_align);
    EXPECT_FLOAT_EQ(1.5f, UICompTextboxTestAccess(box).shadow_offset);
    EXPECT_FLOAT_EQ(3.0f, UICompTextboxTestAccess(box).outline_width);
    EXPECT_TRUE(UICompTextboxTestAccess(box).fit_inside_textbox);
    EXPECT_FALSE(UICompTextboxTestAccess(box).dynamic_text);
    // Comparing the whole list also shows that none of the other properties above was reported.
    EXPECT_EQ(std::vector<std::string>{"UICompTextbox::SetProperty: Unknown Property "
                                       "'textbox.size'\n"},
              env.Popups());
    // The alignment answers to "textbox.text_align" as well as "textbox.textbox_align", and a
    // table given as the text empties it. Not everything that can be set can be read:
    // "textbox.shadow_offset" reads as nil and is reported.
    ASSERT_TRUE(env.Run("SetProperty ('textbox.text_align', 'CENTER')"
                        "SetProperty ('textbox.text', {})"
                        "assert (GetProperty ('textbox.text') == '')"
                        "assert (GetProperty ('textbox.font') == 'fonts/mono10.mft')"
                        "assert (GetProperty ('textbox.shadow_offset') == nil)"));
    EXPECT_EQ(KV_ALIGN_CENTER, UICompTextboxTestAccess(box).text_align);
    EXPECT_EQ(1, env.PopupCount("UICompTextbox::GetProperty: Unknown Property "
                                "'textbox.shadow_offset'\n"));
}

} // namespace
