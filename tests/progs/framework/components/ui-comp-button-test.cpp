// The button: its size from bitmaps, icon and text, the dynamic text scale, how it draws its
// idle, hover, press and disabled looks, its texts and their warnings, templates, resources and
// properties.
#include "components/ui-comp-button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitmap.h"
#include "ui-comp-button-test-access.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// Draws one button into a recorder and compares the recorded calls, and the button's own fields,
// with numbers worked out by hand. SetUp writes the bitmap files before a test names them in Lua,
// WithBitmaps names and loads them, and Draw hands back the calls of a single frame. A test looks
// up the index of a drawing call and then the last state call before it, which gives the colour,
// alpha or transform in force at that moment. The test access wrappers reach fields directly, for
// example to set a hover time without running a clock.
class UICompButtonTest : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running, so a body can count on the files and
    // the font being there.
    void SetUp() override {
        ASSERT_TRUE(env.WriteBitmap("ui/idle.png", 200, 80));
        ASSERT_TRUE(env.WriteBitmap("ui/over.png", 200, 80));
        ASSERT_TRUE(env.WriteBitmap("ui/pressed.png", 200, 80));
        ASSERT_TRUE(env.WriteBitmap("ui/disabled.png", 200, 80));
        // Narrower but taller than the button bitmaps, 30 by 100 against 200 by 80, so a test can
        // tell which bitmap gave the width and which the height.
        ASSERT_TRUE(env.WriteBitmap("ui/icon.png", 30, 100));
        ASSERT_TRUE(env.WriteBitmap("ui/icon-off.png", 30, 30));
        // Each letter of this font is 10 wide, the unit behind the text widths below: 4 letters
        // make 40 and 20 letters make 200.
        font = env.Font(10);
        ASSERT_NE(nullptr, font);
        button = env.Create<UICompButton>("BUTTON", "b");
        // At actual size a bitmap pixel is one unit of the button, so 200 by 80 can be expected as
        // it stands.
        UICompTestAccess(button).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    }

    // The button's bitmaps as a UI file sets them, loaded as on entering its screen.
    void WithBitmaps() {
        // SetProperty names no component: it acts on the active one, here the button SetUp has
        // just created. The literals join into one Lua chunk, and Lua needs no separator between
        // the calls.
        ASSERT_TRUE(env.Run("SetProperty ('button.bm_idle', 'ui/idle.png')"
                            "SetProperty ('button.bm_over', 'ui/over.png')"
                            "SetProperty ('button.bm_pressed', 'ui/pressed.png')"
                            "SetProperty ('button.bm_disabled', 'ui/disabled.png')"));
        // A property names the bitmap, but its size counts only once it is loaded, so this has to
        // follow the Run before a test expects a width.
        button->ManageResources(UICOMP_RESOURCES_LOAD);
    }

    // The calls of one Draw.
    std::vector<KvRecorder::Call> Draw() {
        // Without this, calls from the setup or an earlier Draw would be found too, and the
        // indices and counts would no longer describe one frame.
        env.recorder.Clear();
        button->Draw();
        return env.recorder.Calls();
    }

    UICompTestEnv env;
    KvFont *font = nullptr;
    UICompButton *button = nullptr;
};

TEST_F(UICompButtonTest, TheIdleBitmapSetsTheSizeAndTheScaleMultipliesIt) {
    WithBitmaps();
    ASSERT_TRUE(env.Run("SetProperty ('scale', 2)"));
    // The base size leaves the scale out: 200 by 80 stays while scale 2 makes the outer size 400
    // by 160.
    EXPECT_FLOAT_EQ(200.0f, button->GetBaseWidth());
    EXPECT_FLOAT_EQ(80.0f, button->GetBaseHeight());
    EXPECT_FLOAT_EQ(400.0f, button->GetWidth());
    EXPECT_FLOAT_EQ(160.0f, button->GetHeight());
    // A taller icon stretches the box; a placeholder bitmap gives no size.
    ASSERT_TRUE(env.Run("SetProperty ('button.bm_icon', 'ui/icon.png') SetProperty ('scale', 1)"));
    // The icon was named after WithBitmaps had loaded the others, so it needs a load of its own.
    // The box then takes the larger value on each side: max(200, 30) by max(80, 100) is 200 by
    // 100.
    button->ManageResources(UICOMP_RESOURCES_LOAD);
    EXPECT_FLOAT_EQ(200.0f, button->GetWidth());
    EXPECT_FLOAT_EQ(100.0f, button->GetHeight());
    // Null does not leave a null pointer behind: a bitmap named !NONE takes its place, so the name
    // can be read on the next line. The icon's 30 is then the only width left.
    button->SetIdleBitmap(nullptr);
    EXPECT_STREQ("!NONE", button->GetIdleBitmap()->name);
    EXPECT_FLOAT_EQ(30.0f, button->GetWidth());
}

TEST_F(UICompButtonTest, ATextOnlyButtonIsAsBigAsItsTextAtTheIdleTextScale) {
    button->SetFont(font);
    ASSERT_TRUE(
        env.Run("SetProperty ('button.text_scale_idle', 2) SetProperty ('button.text', 'ABCD')"));
    // Four letters of 10 make 40, and the idle text scale of 2 makes that 80.
    EXPECT_FLOAT_EQ(80.0f, button->GetWidth());
    EXPECT_FLOAT_EQ(28.0f, button->GetHeight());
    // With a bitmap the text no longer sizes the button.
    WithBitmaps();
    EXPECT_FLOAT_EQ(200.0f, button->GetWidth());
}

// The scale is the box width divided by the text width, held between the two limits. With a 200
// wide text, a box of 100 gives 0.5, which a lower limit of 0.8 raises to 0.8; a box of 400 gives
// 2, which an upper limit of 1 cuts to 1 and one of 3 lets through.
TEST_F(UICompButtonTest, TheDynamicTextScaleFitsTheTextToItsBoxWithinTheLimits) {
    button->SetFont(font);
    // The last two rows sit on either side of the smallest box that counts. A width of 1.9 leaves
    // the scale at 1, although 1.9 / 200 clamped to the lower limit would be 0.1; a width of 2 is
    // used and gives 2 / 200 = 0.01.
    struct Case {
        float box_width;
        float low, high;
        float scale;
    } cases[] = {
        {100, 0.5f, 1, 0.5f}, {100, 0.8f, 1, 0.8f}, {400, 0.5f, 1, 1},
        {400, 0.5f, 3, 2},    {1.9f, 0.1f, 1, 1},   {2, 0.001f, 1, 0.01f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.box_width << " " << c.low << ".." << c.high);
        // Writing the fields directly computes nothing. SetText works the scale out from them, so
        // it has to come after both.
        UICompButtonTestAccess(button).textbox_size = Vector2(c.box_width, 20);
        UICompButtonTestAccess(button).dynamic_text_scale_limits = Vector2(c.low, c.high);
        button->SetText("%s", std::string(20, 'W').c_str()); // 200 wide
        EXPECT_FLOAT_EQ(c.scale, UICompButtonTestAccess(button).dynamic_text_scale);
    }
}

TEST_F(UICompButtonTest, ATextWiderThanTheButtonIsShrunkToFitExactly) {
    WithBitmaps();
    button->SetFont(font);
    button->SetText("%s", std::string(20, 'W').c_str()); // 200 wide on a 200-wide button
    auto calls = Draw();
    int text = FindCall(calls, "DrawText");
    ASSERT_GE(text, 0);
    // The state the text was drawn with. Its length is checked fatally because the lines after it
    // index into the vector.
    std::vector<double> transform = LastCallBefore(calls, "SetTextTransform", text);
    ASSERT_EQ(3u, transform.size());
    // The text may take 95 percent of the button's width: 190 of 200 units, so a 200 wide text is
    // scaled by 190 / 200 = 0.95, the same in both directions to keep its shape.
    EXPECT_NEAR(0.95, transform[0], 1e-5);
    EXPECT_NEAR(0.95, transform[1], 1e-5);
    EXPECT_NEAR(100.0, calls[text].numbers[0], 1e-3) << "drawn at the button's centre";
    EXPECT_NEAR(40.0, calls[text].numbers[1], 1e-3);
    // Text and align state are put back.
    EXPECT_EQ((std::vector<double>{1, 1, 0}),
              LastCallBefore(calls, "SetTextTransform", (int)calls.size()));
    EXPECT_EQ((std::vector<double>{0}), LastCallBefore(calls, "SetTextAlign", (int)calls.size()));

    // A short text keeps its scale.
    button->SetText("WW");
    calls = Draw();
    EXPECT_EQ((std::vector<double>{1, 1, 0}),
              LastCallBefore(calls, "SetTextTransform", FindCall(calls, "DrawText")));
}

TEST_F(UICompButtonTest, HoveringHalfwayBlendsTheOverLook) {
    WithBitmaps();
    button->SetFont(font);
    button->SetText("Go");
    ASSERT_TRUE(env.Run("SetProperty ('button.text_color_idle', 1, 1, 1, 1)"
                        "SetProperty ('button.text_color_over', 0, 0, 1, 0.5)"
                        "SetProperty ('button.scale_over', 2)"));
    // Half of the hover ramp, so each value should lie midway between its idle and its over
    // setting.
    UICompTestAccess(button).time_cursor_over = 0.5f;
    auto calls = Draw();
    int idle = FindCall(calls, "DrawBitmapRS", "ui/idle.png");
    int over = FindCall(calls, "DrawBitmapRS", "ui/over.png");
    ASSERT_GE(idle, 0);
    // The idle bitmap stays underneath at full alpha and the over bitmap is laid on top at the
    // ramp's 0.5. Since idle is already known to be 0 or more, this also fails when the over
    // bitmap is not drawn at all.
    ASSERT_GT(over, idle);
    EXPECT_EQ((std::vector<double>{1}), LastCallBefore(calls, "SetAlpha", idle));
    EXPECT_EQ((std::vector<double>{0.5}), LastCallBefore(calls, "SetAlpha", over));
    EXPECT_DOUBLE_EQ(1.5, calls[over].numbers[3]) << "bitmap scale halfway to 2";
    EXPECT_EQ(-1, FindCall(calls, "DrawBitmapRS", "ui/pressed.png"));
    int text = FindCall(calls, "DrawText");
    ASSERT_GT(text, over) << "content after the bitmaps";
    // Midway from (1, 1, 1) to (0, 0, 1) is (0.5, 0.5, 1), and the alpha goes from 1 towards 0.5
    // and so stands at 0.75.
    EXPECT_EQ((std::vector<double>{0.5, 0.5, 1}), LastCallBefore(calls, "SetColor", text));
    EXPECT_EQ((std::vector<double>{0.75}), LastCallBefore(calls, "SetAlpha", text));

    // Pressing on top of it blends on towards the pressed look.
    UICompTestAccess(button).time_cursor_locked = 1.0f;
    calls = Draw();
    int pressed = FindCall(calls, "DrawBitmapRS", "ui/pressed.png");
    ASSERT_GE(pressed, 0);
    EXPECT_EQ((std::vector<double>{1}), LastCallBefore(calls, "SetAlpha", pressed));
    // Content first draws the text before every bitmap.
    UICompButtonTestAccess(button).draw_content_first = true;
    calls = Draw();
    EXPECT_LT(FindCall(calls, "DrawText"), FindCall(calls, "DrawBitmapRS", "ui/idle.png"));
}

TEST_F(UICompButtonTest, AnInactiveButtonDrawsItsDisabledLook) {
    WithBitmaps();
    ASSERT_TRUE(env.Run("SetProperty ('button.bm_icon', 'ui/icon.png')"
                        "SetProperty ('button.bm_icon_disabled', 'ui/icon-off.png')"
                        "SetProperty ('button.scale_disabled', 0.5)"
                        "SetProperty ('button.text_color_disabled', 0.5, 0.5, 0.5, 1)"));
    // WithBitmaps loaded before the two icons were named, so they have to be loaded here.
    button->ManageResources(UICOMP_RESOURCES_LOAD);
    button->SetFont(font);
    button->SetText("Off");
    // No time passes between this and Draw: the disabled look replaces the idle one at once, with
    // no ramp between them.
    button->SetActive(false);
    auto calls = Draw();
    EXPECT_EQ(-1, FindCall(calls, "DrawBitmapRS", "ui/idle.png"));
    int disabled = FindCall(calls, "DrawBitmapRS", "ui/disabled.png");
    ASSERT_GE(disabled, 0);
    EXPECT_DOUBLE_EQ(0.5, calls[disabled].numbers[3]);
    // The disabled icon is drawn in place of the normal one, not on top of it.
    EXPECT_GE(FindCall(calls, "DrawBitmapRS", "ui/icon-off.png"), 0);
    EXPECT_EQ(-1, FindCall(calls, "DrawBitmapRS", "ui/icon.png"));
    EXPECT_EQ((std::vector<double>{0.5, 0.5, 0.5}),
              LastCallBefore(calls, "SetColor", FindCall(calls, "DrawText")));
}

// The fourth number is the alpha, and leaving it out gives 0, not 1. A UI file has to write 1, 0,
// 0, 1 for a visible red. The shared property reaches the over colour as well, and the text is
// still drawn, at alpha 0.
TEST_F(UICompButtonTest, ThreeNumbersForTheTextColourMakeTheTextInvisible) {
    WithBitmaps();
    button->SetFont(font);
    button->SetText("Go");
    ASSERT_TRUE(env.Run("SetProperty ('button.text_color', 1, 0, 0)"));
    EXPECT_FLOAT_EQ(0.0f, UICompButtonTestAccess(button).text_color_over.a);
    auto calls = Draw();
    EXPECT_EQ((std::vector<double>{0}),
              LastCallBefore(calls, "SetAlpha", FindCall(calls, "DrawText")));
}

TEST_F(UICompButtonTest, ATurnedButtonTurnsAboutItsPosition) {
    WithBitmaps();
    // Positions are fractions of a 1024 by 768 screen here, so (0.25, 0.5) is the point (256, 384)
    // used below.
    button->MoveTo(Vector3(0.25f, 0.5f, 0.0f));
    button->SetOwnAngle(0.5f);
    auto calls = Draw();
    int push = FindCall(calls, "PushTransform");
    ASSERT_GE(push, 0);
    Matrix4 pushed;
    for (int i = 0; i < 16; i++)
        pushed.m[i] = (float)calls[push].numbers[i];
    // The point a rotation leaves where it is must be its centre, so mapping the position onto
    // itself proves the pivot without spelling out the matrix.
    Vector2 pivot = pushed.TransformPoint(Vector2(256, 384));
    EXPECT_NEAR(256, pivot.x, 1e-3);
    EXPECT_NEAR(384, pivot.y, 1e-3);
    // The bitmap has to be drawn before the transform is popped, or it would not be turned. A
    // missing pop gives -1 and fails here too.
    EXPECT_GT(FindCall(calls, "PopTransform"), FindCall(calls, "DrawBitmapRS"));
}

TEST_F(UICompButtonTest, TextsAreUnescapedTranslatedAndReadBack) {
    FrameworkStubs::SetTranslation("Play", "Spielen");
    button->SetFont(font);
    ASSERT_TRUE(env.Run("SetProperty ('button.text', 'Play')"));
    EXPECT_STREQ("Play", button->GetText());
    // Two strings are kept: the text as it was set, which GetText and Lua read back, and the one
    // to draw, which holds the translation.
    EXPECT_STREQ("Spielen", UICompButtonTestAccess(button).display_text);
    ASSERT_TRUE(env.Run("assert (GetProperty ('button.text') == 'Play')"));
    button->SetLocalized(false);
    // Three layers of escapes: C++ hands Lua a\\nb\\\\c, Lua makes that a\nb\\c with real
    // backslashes, and the button turns it into a, a line break, b, one backslash and c.
    ASSERT_TRUE(env.Run("SetProperty ('button.text', 'a\\\\nb\\\\\\\\c')"));
    EXPECT_STREQ("a\nb\\c", button->GetText());
    EXPECT_STREQ(button->GetText(), UICompButtonTestAccess(button).display_text);
    // From Lua, nil gives an empty string, while a null format in C++ removes both strings, so a
    // caller of GetText has to expect null.
    ASSERT_TRUE(env.Run("SetProperty ('button.text', nil)"));
    EXPECT_STREQ("", button->GetText());
    button->SetText(nullptr);
    EXPECT_EQ(nullptr, button->GetText());
    EXPECT_EQ(nullptr, UICompButtonTestAccess(button).display_text);

    // A new language comes in through the localisation update; a marker text is not drawn.
    button->SetLocalized(true);
    button->SetText("Play");
    FrameworkStubs::SetTranslation("Play", "Jouer");
    // The stored text is still the untranslated 'Play', so the update can look it up again and
    // rebuild the string to draw.
    button->OnUpdateLocalizations();
    EXPECT_STREQ("Jouer", UICompButtonTestAccess(button).display_text);
    button->SetText("@section");
    EXPECT_EQ(nullptr, UICompButtonTestAccess(button).display_text);
    EXPECT_EQ(-1, FindCall(Draw(), "DrawText"));
}

TEST_F(UICompButtonTest, LateTextsOfLocalizedButtonsWarnTheDeveloper) {
    // The path in the message is the screen's name, a slash and the component's name. The first
    // part is empty while the button is on no named screen.
    const std::string warning = "Setting dynamic text 'Score 7' for localizable component '/b'\n";
    // The first row meets every condition: loaded, developer mode, localised and not in edit mode.
    // Each later row changes one of them, and that alone must silence the warning.
    struct Case {
        bool loaded, developer, localize, edit_mode;
        bool warns;
    } cases[] = {
        {true, true, true, false, true},   {false, true, true, false, false},
        {true, false, true, false, false}, {true, true, false, false, false},
        {true, true, true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.loaded << c.developer << c.localize << c.edit_mode);
        UICompTestAccess(button).loaded = c.loaded;
        ProgramRecord()->parms.developer_mode = c.developer;
        button->SetLocalized(c.localize);
        env.host.edit_mode = c.edit_mode;
        // Drops the popup of the row before, so the count belongs to this SetText.
        env.recorder.Clear();
        button->SetText("Score %d", 7);
        EXPECT_EQ(c.warns ? 1 : 0, env.PopupCount(warning));
    }
    env.OnScreen(button, false);
    UICompTestEnv::SetScreen()->SetName("Results");
    // The last row left edit mode on, which would silence the warning expected here. The text is
    // the same as before, so the warning does not depend on a change of text.
    env.host.edit_mode = false;
    ProgramRecord()->parms.developer_mode = true;
    button->SetLocalized(true);
    button->SetText("Score %d", 7);
    EXPECT_EQ(1, env.PopupCount("Setting dynamic text 'Score 7' for localizable component "
                                "'Results/b'\n"));
}

TEST_F(UICompButtonTest, PropertiesAreSetAndUnknownOnesReported) {
    // The shared text_scale comes before text_scale_pressed, so the later, narrower property
    // stands at 3 while idle and disabled keep 1.5. The unknown property does not stop the script:
    // Run still succeeds and the name is reported in a popup.
    ASSERT_TRUE(env.Run(R"(
        SetProperty ('button.text_scale', 1.5)
        SetProperty ('button.text_scale_pressed', 3)
        SetProperty ('button.icon_offset', 4, -5)
        SetProperty ('button.dynamic_text_scale_limits', 0.25, 2)
        SetProperty ('button.icon_color', 1, 0, 0, 0.5)
        SetProperty ('button.dynamic_icon', true)
        SetProperty ('button.draw_content_first', 0)
        SetProperty ('button.text_align', 'BOTTOMRIGHT')
        SetProperty ('button.font', 'fonts/mono10.mft')
        SetProperty ('button.max_text_width_percentage', 50)
        SetProperty ('button.wobble', 1)
    )"));
    EXPECT_FLOAT_EQ(1.5f, UICompButtonTestAccess(button).text_scale_idle);
    EXPECT_FLOAT_EQ(1.5f, UICompButtonTestAccess(button).text_scale_disabled);
    EXPECT_FLOAT_EQ(3.0f, UICompButtonTestAccess(button).text_scale_pressed);
    EXPECT_FLOAT_EQ(-5.0f, UICompButtonTestAccess(button).icon_offset.y);
    EXPECT_FLOAT_EQ(0.25f, UICompButtonTestAccess(button).dynamic_text_scale_limits.x);
    EXPECT_FLOAT_EQ(0.5f, button->GetIconColor().a);
    EXPECT_TRUE(UICompButtonTestAccess(button).dynamic_icon);
    EXPECT_TRUE(UICompButtonTestAccess(button).draw_content_first) << "0 is true in Lua";
    EXPECT_EQ(KV_ALIGN_BOTTOM | KV_ALIGN_RIGHT, UICompButtonTestAccess(button).text_align);
    // Naming the font's file yields the very font SetUp got, not a second copy.
    EXPECT_EQ(font, UICompButtonTestAccess(button).font);
    EXPECT_FLOAT_EQ(50.0f, UICompButtonTestAccess(button).max_text_width_percentage);
    // Comparing the whole list also shows that none of the other properties raised a popup.
    EXPECT_EQ(std::vector<std::string>{"UICompButton::SetProperty: Unknown Property "
                                       "'button.wobble'\n"},
              env.Popups());
    // A button without an idle bitmap reads as an empty string. The shared text_scale can be set
    // but not read: it gives nil and a popup.
    ASSERT_TRUE(env.Run("assert (GetProperty ('button.font') == 'fonts/mono10.mft')"
                        "assert (GetProperty ('button.bm_idle') == '')"
                        "assert (GetProperty ('button.text_scale') == nil)"));
    EXPECT_EQ(1, env.PopupCount("UICompButton::GetProperty: Unknown Property "
                                "'button.text_scale'\n"));
}

TEST_F(UICompButtonTest, ATemplateGivesItsLookWithoutNewReferences) {
    UICompButton *look = static_cast<UICompButton *>(env.AddTemplate("BUTTON", "Look"));
    UICompTestAccess(look).scale_type = UICOMP_SCALE_ACTUAL_SIZE;
    UICompButtonTestAccess(look).bm_idle = kv->LoadBitmap("ui/idle.png", KV_CACHE_HW_DATA);
    UICompButtonTestAccess(look).font = font;
    UICompTestAccess(look).control_mask = 3;
    look->SetText("Start");
    UICompButtonTestAccess(look).text_color_over = ColorRGBA(0, 1, 0, 1);
    // Taken before the copy, so the check holds whatever the count was at the start.
    int references = look->GetIdleBitmap()->ref_count;
    ASSERT_TRUE(button->CopyFrom(look));
    EXPECT_EQ(look->GetIdleBitmap(), button->GetIdleBitmap());
    EXPECT_EQ(references, button->GetIdleBitmap()->ref_count);
    EXPECT_STREQ("Start", button->GetText());
    // The bitmap is shared by pointer but the text is duplicated, so changing one button's text
    // cannot touch the other's.
    EXPECT_NE(look->GetText(), button->GetText());
    EXPECT_EQ(3, button->GetControlMask());
    EXPECT_FLOAT_EQ(1.0f, UICompButtonTestAccess(button).text_color_over.g);
    EXPECT_FLOAT_EQ(200.0f, button->GetWidth());

    std::unique_ptr<UIComp> copy(button->Clone("b2"));
    ASSERT_EQ(UICOMP_BUTTON, copy->GetType());
    EXPECT_STREQ("Start", static_cast<UICompButton *>(copy.get())->GetText());
    // CopyFrom made the look the button's template, and Clone passes that on: the copy points at
    // the look, not at the button it was cloned from.
    EXPECT_EQ(look, copy->GetTemplate());
}

TEST_F(UICompButtonTest, ResourcesAreLoadedAndReleasedTogether) {
    ASSERT_TRUE(env.Run("SetProperty ('button.bm_idle', 'ui/idle.png')"
                        "SetProperty ('button.bm_icon', 'ui/icon.png')"));
    EXPECT_FLOAT_EQ(0.0f, button->GetWidth()) << "not loaded before the screen is entered";
    env.recorder.Clear();
    button->ManageResources(UICOMP_RESOURCES_LOAD);
    // One reference for each bitmap the button holds; naming them in a property took none.
    EXPECT_EQ(1, button->GetIdleBitmap()->ref_count);
    EXPECT_EQ(1, button->GetIcon()->ref_count);
    EXPECT_FLOAT_EQ(200.0f, button->GetWidth());
    button->ManageResources(UICOMP_RESOURCES_RELEASE);
    // Release gives the references back but keeps the pointers, so the same button can be loaded
    // again below.
    EXPECT_EQ(0, button->GetIdleBitmap()->ref_count);
    EXPECT_EQ(2, env.recorder.Count("ReleaseBitmap"));

    // On an entered screen the icon is swapped at once.
    env.OnScreen(button, true);
    button->ManageResources(UICOMP_RESOURCES_LOAD);
    // This flag takes no reference, so the count of 1 after SetIcon is the button's own.
    KvBitmap *off = kv->LoadBitmap("ui/icon-off.png", KV_CACHE_NOTHING);
    button->SetIcon(off);
    EXPECT_EQ(off, button->GetIcon());
    EXPECT_EQ(1, off->ref_count);
    // Looks the earlier icon up without taking a reference: 0 shows that SetIcon released it when
    // the new one moved in.
    KvBitmap *old_icon = kv->LoadBitmap("ui/icon.png", KV_CACHE_NOTHING);
    EXPECT_EQ(0, old_icon->ref_count);
    button->SetIcon(nullptr);
    EXPECT_EQ(nullptr, button->GetIcon());
    EXPECT_EQ(0, off->ref_count);
}

TEST_F(UICompButtonTest, TheEditModeMarksTheTextBox) {
    WithBitmaps();
    UICompButtonTestAccess(button).textbox_size = Vector2(40, 20);
    env.host.edit_mode = true;
    auto calls = Draw();
    EXPECT_EQ(4, env.recorder.Count("DrawLine"));
    int rect = FindCall(calls, "DrawRect");
    ASSERT_GE(rect, 0);
    EXPECT_EQ((std::vector<double>{1, 1, 0}), LastCallBefore(calls, "SetColor", rect));
    // The colour goes back to white after the yellow marks, or whatever is drawn next would be
    // tinted.
    EXPECT_EQ((std::vector<double>{1, 1, 1}), LastCallBefore(calls, "SetColor", (int)calls.size()));
    env.host.edit_mode = false;
    // Draw clears the recorder first, so the count on the next line covers this frame without the
    // four lines of the one before.
    Draw();
    EXPECT_EQ(0, env.recorder.Count("DrawLine"));
}

} // namespace
