// The UI-file lines components write of themselves: the order and form of the base's lines, what
// is compared with the template (or with a fresh component of the kind), texts inside quotes, long
// lines, and a whole UI file that exports to the same bytes after it is run again.
#include "components/ui-comp-export.h"

#include <gtest/gtest.h>

#include <string>

#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "ui-comp-test-access.h"
#include "ui-comp-test-env.h"

namespace {

// The tests build components with Lua SetProperty calls or by writing fields directly, turn them
// into UI-file text, and either match that text exactly or run it again in an emptied set and
// export once more. Exact matches pin the order and form of the lines, while the second run shows
// that the text carries enough to rebuild the components. Templates are kept apart from the set's
// components, so they outlast a reload and the rebuilt components are compared with the same
// templates as before.
class UICompExportTest : public ::testing::Test {
  protected:
    static std::string Export(UIComp *comp) { return ExportedLines(comp); }

    // One writer takes the components in set order, which is creation order here. A parent made
    // before its child is therefore written before the line that names it, and the text can be run
    // from top to bottom.
    std::string ExportSet() {
        UIExportWriter out;
        for (const auto &comp : env.set.comps)
            comp->Export(out);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. The text is copied into a string before the writer goes out of scope.
        EXPECT_FALSE(out.Failed());
        return std::string(out.Text(), (size_t)out.Length());
    }

    // Runs exported lines in an empty UI set, as loading the saved UI file does.
    void Reload(const std::string &lines) {
        // The active pointer is dropped first, since it may point at a component that the next
        // line destroys. Raw pointers a test got from env.Create dangle after this call, so tests
        // fetch the rebuilt components from env.set again.
        env.set.active = nullptr;
        env.set.comps.clear();
        env.Run(lines);
    }

    // GoogleTest builds a new fixture for each test, so templates and components added to env in
    // one test don't change what another one exports.
    UICompTestEnv env;
};

// Each property in the first part of the script gets a value that differs from a fresh image's,
// because an equal value would leave no line to check. There is no template here, so the
// comparison is with the defaults of the kind.
TEST_F(UICompExportTest, EveryBaseLineComesInItsPlaceAndForm) {
    ASSERT_TRUE(env.WriteBitmap("ui/sel.png", 4, 4));
    UIComp *panel = env.Create("IMAGE", "panel");
    // The panel has to exist before the script names it as parent. The image under test is created
    // last, because the SetProperty calls name no component and act on the latest one.
    UIComp *pic = env.Create("IMAGE", "pic");
    ASSERT_TRUE(env.Run(R"(
        SetProperty ("inherit_scale", false)
        SetProperty ("required_features", "SOUND")
        SetProperty ("localize", 0)
        SetProperty ("cache_mode", "PRELOAD")
        SetProperty ("visible", 0)
        SetProperty ("active", 0)
        SetProperty ("hotkey", "RETURN")
        SetProperty ("interactive", 1) -- an image is not interactive by default
        SetProperty ("expanded_hit_area", 4)
        SetProperty ("scale_type", "FIT_INSIDE_SCREEN")
        SetProperty ("blend_mode", "ADDITIVE")
        SetProperty ("pixel_filter", "POINT")
        SetProperty ("draw_mode", "MIRRORED_VERTICAL")
        SetProperty ("custom_draw", 1)
        SetProperty ("control_mask", "PLAYER_2")
        SetProperty ("tags", "menu")
        SetProperty ("parent", "panel")
        SetProperty ("screen_origin", "ACTUAL")
        SetProperty ("parent_anchor", "BOTTOMRIGHT")
        SetProperty ("position_type", "RELATIVE_TO_SCREEN")
        SetProperty ("position", 0.25, 0.5)
        SetProperty ("position.z", 0.125)
        SetProperty ("color.r", 0.5)
        SetProperty ("color.a", 0.75)
        SetProperty ("angle", 0.5)
        SetProperty ("angle.x", 0.25)
        SetProperty ("scale", 2)
        SetProperty ("OnUpdate", "ui/tick.lua")
        SetProperty ("OnLoad", "ui/load.lua")
        SetProperty ("align", "CENTER")
        SetProperty ("bm_selector", "ui/sel.png")
        -- not exported
        SetProperty ("alpha", 0.5)
        SetProperty ("width", 99)
        SetProperty ("position_offset", 3, 4)
        SetProperty ("angle_offset", 1)
        SetProperty ("scale_multiplier", 3)
        SetProperty ("fading", true)
        SetProperty ("inherit_angle", false)
        SetProperty ("snap_position_to_pixels", true)
        SetProperty ("user_string", "notes")
    )"));
    (void)panel;
    // The order belongs to the exporter, not to the script: OnUpdate is set before OnLoad but
    // written after it. Parts are written singly where only they differ, so color.r and color.a
    // appear without green and blue. The later alpha of 0.5 doesn't disturb the color.a of 0.75.
    // The kind is written as Image although it was created as IMAGE.
    EXPECT_EQ("CreateComp (\"Image\", \"pic\");\n"
              "SetProperty (\"inherit_scale\", false);\n"
              "SetProperty (\"required_features\", \"SOUND\");\n"
              "SetProperty (\"localize\", 0);\n"
              "SetProperty (\"cache_mode\", \"PRELOAD\");\n"
              "SetProperty (\"visible\", 0);\n"
              "SetProperty (\"active\", 0);\n"
              "SetProperty (\"hotkey\", \"RETURN\");\n"
              "SetProperty (\"interactive\", 1);\n"
              "SetProperty (\"expanded_hit_area\", 4);\n"
              "SetProperty (\"scale_type\", \"FIT_INSIDE_SCREEN\");\n"
              "SetProperty (\"blend_mode\", \"ADDITIVE\");\n"
              "SetProperty (\"pixel_filter\", \"POINT\");\n"
              "SetProperty (\"draw_mode\", \"MIRRORED_VERTICAL\");\n"
              "SetProperty (\"custom_draw\", 1);\n"
              "SetProperty (\"control_mask\", \"PLAYER_2\");\n"
              "SetProperty (\"tags\", \"menu\");\n"
              "SetProperty (\"parent\", \"panel\");\n"
              "SetProperty (\"screen_origin\", \"ACTUAL\");\n"
              "SetProperty (\"parent_anchor\", \"BOTTOMRIGHT\");\n"
              "SetProperty (\"position_type\", \"RELATIVE_TO_SCREEN\");\n"
              "SetProperty (\"position\", 0.25, 0.5);\n"
              "SetProperty (\"position.z\", 0.125);\n"
              "SetProperty (\"color.r\", 0.5);\n"
              "SetProperty (\"color.a\", 0.75);\n"
              "SetProperty (\"angle\", 0.5);\n"
              "SetProperty (\"angle.x\", 0.25);\n"
              "SetProperty (\"scale\", 2);\n"
              "SetProperty (\"OnLoad\", \"ui/load.lua\");\n"
              "SetProperty (\"OnUpdate\", \"ui/tick.lua\");\n"
              "SetProperty (\"align\", \"CENTER\");\n"
              "SetProperty (\"bm_selector\", \"ui/sel.png\");\n",
              Export(pic));
}

// The template named DefaultImage is used without being asked for, and it gets no inherit line.
// Tags and handlers are written even when they equal the template's. The position type, which also
// equals the template's but not the kind's default, is left out.
TEST_F(UICompExportTest, AFreshComponentWritesOnlyWhatIsNeverCompared) {
    UIComp *round = env.AddTemplate("IMAGE", "Round");
    UIComp *defaults = env.AddTemplate("IMAGE", "DefaultImage");
    UICompTestAccess(defaults).tags = KV_StrDup("menu");
    defaults->SetHandler("OnClick", "ui/logo.lua");
    UICompTestAccess(defaults).position_type = UICOMP_POSITION_RELATIVE_TO_SCREEN;
    defaults->SetAlpha(0.5f);
    UIComp *logo = env.Create("IMAGE", "logo");
    EXPECT_EQ("CreateComp (\"Image\", \"logo\");\n"
              "SetProperty (\"tags\", \"menu\");\n"
              "SetProperty (\"OnClick\", \"ui/logo.lua\");\n",
              Export(logo));

    // Another template is named, and compared with.
    logo->CopyFrom(round);
    // Round has neither tags nor a handler, so copying from it takes both lines away. It isn't the
    // default template of the kind, so the inherit line is needed for a reload to find it.
    EXPECT_EQ("CreateComp (\"Image\", \"logo\");\n"
              "SetProperty (\"inherit\", \"Round\");\n",
              Export(logo));
}

// The kind is written in the exporter's own spelling whatever word created it, and a word that
// names no kind comes out as Unknown. A bare CreateComp line is enough for a component that was
// not changed.
TEST_F(UICompExportTest, WithoutATemplateOnlyWhatDiffersFromTheKindsDefaultsIsWritten) {
    struct Case {
        const char *word;
        const char *expected;
    } cases[] = {
        {"BUTTON", "CreateComp (\"Button\", \"c\");\n"},
        {"TEXTBOX", "CreateComp (\"Textbox\", \"c\");\n"},
        {"TOUCHFIELD", "CreateComp (\"TouchField\", \"c\");\n"},
        {"nonsense", "CreateComp (\"Unknown\", \"c\");\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        // The components of earlier rounds stay in the set under the same name. That does no harm,
        // because the export works on the pointer and not on a lookup by name.
        UIComp *comp = env.Create(c.word, "c");
        // With a template present the comparison would be with that template, and the expected
        // lines would no longer test the defaults of the kind.
        ASSERT_EQ(nullptr, comp->GetTemplate());
        EXPECT_EQ(c.expected, Export(comp));
    }
    // A textbox is not interactive when fresh, so switching it on is a difference and gets a line.
    UIComp *label = env.Create("TEXTBOX", "label");
    label->SetInteractive(true);
    EXPECT_EQ("CreateComp (\"Textbox\", \"label\");\nSetProperty (\"interactive\", 1);\n",
              Export(label));
}

// Two checks are at work: the difference from the template decides whether there is a line, and
// the size of the angle itself decides whether it is written as 0. With a template angle of 5e-6
// and an own angle of 5e-7, the difference of 4.5e-6 calls for a line, but the value is small
// enough to be written as 0. Without that line a reload would bring back the template's 5e-6. The
// cases put the tolerance between 5e-7 and 2e-6.
TEST_F(UICompExportTest, AnglesBelowTheToleranceAreNeitherWrittenNorWrittenSmall) {
    struct Case {
        float template_angle, angle;
        const char *line; // "" when none
    } cases[] = {
        {0, 2e-6f, "SetProperty (\"angle\", 2e-06);\n"}, {0, 1e-7f, ""},
        {5e-6f, 5e-7f, "SetProperty (\"angle\", 0);\n"}, {0.5f, 0.5f, ""},
        {0, -1.5f, "SetProperty (\"angle\", -1.5);\n"},
    };
    UIComp *base = env.AddTemplate("IMAGE", "DefaultImage");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        // The cases share one template, so its angle is set again in each round before the
        // component is created and compared with it.
        base->SetOwnAngle(c.template_angle);
        UIComp *comp = env.Create("IMAGE", "a");
        comp->SetOwnAngle(c.angle);
        EXPECT_EQ(std::string("CreateComp (\"Image\", \"a\");\n") + c.line, Export(comp));
    }
}

TEST_F(UICompExportTest, QuotedTextsAreEscapedSoTheyCannotBreakOutOfTheirString) {
    // Written unescaped, the first quote would end the tags string, the text after it would run as
    // a call that hides the component, and the two dashes would turn the rest of the line into a
    // Lua comment.
    const std::string sneaky = "x\"); SetProperty (\"visible\", false); --";
    // This name holds a quote and ends in a backslash. Unescaped, that backslash would swallow the
    // closing quote of the string, both in CreateComp and in the child's parent line.
    UIComp *parent = env.Create("IMAGE", std::string("pa\"rent\\").c_str());
    UIComp *comp = env.Create("IMAGE", "c\"1");
    UICompTestAccess(comp).tags = KV_StrDup(sneaky.c_str());
    UICompTestAccess(comp).required_features = KV_StrDup("A\nB");
    comp->SetHandler("OnClick", "ui/\"click\".lua");
    UICompTestAccess(comp).parent = parent;
    // The whole set is exported and not just the child, because the child's parent line can only
    // be resolved if the parent is created by the same text.
    std::string lines = ExportSet();
    EXPECT_NE(std::string::npos, lines.find("SetProperty (\"tags\", \"x\\\"); SetProperty "
                                            "(\\\"visible\\\", false); --\");\n"));
    // A raw line break inside a quoted Lua string is a syntax error, so it must be written as a
    // backslash and an n.
    EXPECT_NE(std::string::npos, lines.find("SetProperty (\"required_features\", \"A\\nB\");\n"));

    Reload(lines);
    ASSERT_EQ(2u, env.set.comps.size());
    UIComp *again = env.set.comps[1].get();
    EXPECT_STREQ("c\"1", again->GetName());
    EXPECT_EQ(sneaky, UICompTestAccess(again).tags);
    // Still being visible shows that the call inside the tags text was read as text and not run.
    EXPECT_FALSE(again->IsHidden());
    EXPECT_STREQ("A\nB", again->GetRequiredFeatures());
    EXPECT_STREQ("ui/\"click\".lua", again->GetHandler(UICOMP_HANDLER_ON_CLICK));
    EXPECT_EQ(env.set.comps[0].get(), again->GetParent());
}

// The text of each kind that has one, as the component holds it.
struct TextKind {
    // The word given to env.Create. It must match the class the two functions cast to, since
    // static_cast doesn't check the kind at run time.
    const char *word;
    const char *(*text)(UIComp *);
    // SetText takes a format, so the setters pass the text as an argument of "%s". Given as the
    // format itself, a percent sign in it would be read as a conversion.
    void (*set)(UIComp *, const char *);
};
const TextKind kTextKinds[] = {
    {"BUTTON", [](UIComp *c) -> const char * { return static_cast<UICompButton *>(c)->GetText(); },
     [](UIComp *c, const char *t) { static_cast<UICompButton *>(c)->SetText("%s", t); }},
    {"CHECKBOX",
     [](UIComp *c) -> const char * { return static_cast<UICompCheckbox *>(c)->GetText(); },
     [](UIComp *c, const char *t) { static_cast<UICompCheckbox *>(c)->SetText("%s", t); }},
    {"TEXTBOX",
     [](UIComp *c) -> const char * { return static_cast<UICompTextbox *>(c)->GetText(); },
     [](UIComp *c, const char *t) { static_cast<UICompTextbox *>(c)->SetText("%s", t); }},
};

TEST_F(UICompExportTest, TextsWithBackslashesComeBackUnchanged) {
    // These texts change if they are unescaped once too often. The \b and \n in the path would
    // become a backspace and a line break, and Lua reads \50 as character 50, which is the digit
    // 2. The third has a real tab, a doubled backslash and a backslash at the very end; the last
    // has bytes outside ASCII.
    const char *const texts[] = {"C:\\baron\\new", "50\\50", "tab\tand \\\\ two\\", "caf\xc3\xa9"};
    for (const TextKind &kind : kTextKinds) {
        for (const char *text : texts) {
            SCOPED_TRACE(testing::Message() << kind.word << " " << text);
            // Empties the set, so the component of the round before is neither exported again nor
            // counted below.
            Reload("");
            // The text goes in through the setter, which takes it as it stands. Only the way out
            // and back through a UI file may add or remove backslashes.
            kind.set(env.Create(kind.word, "t"), text);
            std::string first = ExportSet();
            Reload(first);
            ASSERT_EQ(1u, env.set.comps.size());
            EXPECT_STREQ(text, kind.text(env.set.comps[0].get()));
            EXPECT_EQ(first, ExportSet());
        }
    }
}

// A text in a UI file passes two levels of escapes: Lua's own for the string, then one more when
// the text property is set. Copying a text from a template must not add a third.
TEST_F(UICompExportTest, ATextIsUnescapedOnceWhereTheUIFileGivesIt) {
    // The Lua string C:\\baron\\new of a UI file is the text C:\baron\new.
    UIComp *caption = env.AddTemplate("TEXTBOX", "Caption");
    // This call skips the Lua level, so the C++ literal stands for what Lua would hand over:
    // C:\\baron\\new, with doubled backslashes. Setting the property halves them.
    env.Set(caption, "textbox.text", "C:\\\\baron\\\\new");
    EXPECT_STREQ("C:\\baron\\new", static_cast<UICompTextbox *>(caption)->GetText());
    // In a raw string the backslashes reach Lua unchanged. The four in Path become two in Lua and
    // one in the property. In Line, Lua turns the two before the n into one, and the property
    // reads that pair as a line break.
    ASSERT_TRUE(env.Run(R"(
        CreateComp ("TEXTBOX", "Path")
        SetProperty ("textbox.text", "50\\\\50")
        SetProperty ("textbox.textbox_width", 120)
        CreateComp ("TEXTBOX", "Copy")
        SetProperty ("inherit", "Caption")
        CreateComp ("BUTTON", "Line")
        SetProperty ("button.text", "a\\nb")
    )"));
    EXPECT_STREQ("50\\50", static_cast<UICompTextbox *>(env.set.FindComp("Path"))->GetText());
    // Copy takes the text Caption already holds. Unescaped again on the way, \b and \n would turn
    // into a backspace and a line break.
    EXPECT_STREQ("C:\\baron\\new",
                 static_cast<UICompTextbox *>(env.set.FindComp("Copy"))->GetText());
    EXPECT_STREQ("a\nb", static_cast<UICompButton *>(env.set.FindComp("Line"))->GetText())
        << "what a UI file's escapes have always meant";
    // The export has to put back both levels of escapes, or the texts would lose backslashes with
    // each save and load.
    std::string first = ExportSet();
    Reload(first);
    EXPECT_STREQ("50\\50", static_cast<UICompTextbox *>(env.set.FindComp("Path"))->GetText());
    EXPECT_STREQ("C:\\baron\\new",
                 static_cast<UICompTextbox *>(env.set.FindComp("Copy"))->GetText());
    EXPECT_STREQ("a\nb", static_cast<UICompButton *>(env.set.FindComp("Line"))->GetText());
    EXPECT_EQ(first, ExportSet());
}

TEST_F(UICompExportTest, LongTextsAreWrittenWhole) {
    // Longer than a small fixed line buffer would hold. The END at the tail and the closing quote
    // in the search below make a cut-off text fail.
    std::string long_tags(3000, 't');
    long_tags += "END";
    UIComp *comp = env.Create("IMAGE", "c");
    UICompTestAccess(comp).tags = KV_StrDup(long_tags.c_str());
    std::string lines = Export(comp);
    EXPECT_NE(std::string::npos, lines.find("SetProperty (\"tags\", \"" + long_tags + "\");\n"));
    Reload(lines);
    ASSERT_EQ(1u, env.set.comps.size());
    EXPECT_EQ(long_tags, UICompTestAccess(*env.set.comps[0]).tags);

    // The writer is also tried alone with a 5000 character argument. The number after it shows
    // that what follows a long argument is kept as well.
    UIExportWriter out;
    std::string piece(5000, 'x');
    out.Printf("%s|%d\n", piece.c_str(), 7);
    EXPECT_EQ(piece + "|7\n", std::string(out.Text(), (size_t)out.Length()));
}

// The four components cover an image without a template, a button and a textbox beside default
// templates of their kinds, and a textbox with a named template.
TEST_F(UICompExportTest, ARunExportedFileExportsToTheSameBytes) {
    // Bitmaps, font and localized text are set up before the script that names them, and they stay
    // in place for the second run.
    ASSERT_TRUE(env.WriteBitmap("ui/idle.png", 20, 10));
    ASSERT_TRUE(env.WriteBitmap("ui/over.png", 20, 10));
    ASSERT_TRUE(env.WriteBitmap("ui/icon.png", 8, 8));
    ASSERT_TRUE(env.core.tree.WriteRes("fonts/ui.mft", testfont::MonospacedFont(10)));
    FrameworkStubs::SetLocalizedText("HELLO", "Hello there");
    UIComp *defaults = env.AddTemplate("BUTTON", "DefaultButton");
    UICompTestAccess(defaults).tags = KV_StrDup("ui");
    env.AddTemplate("TEXTBOX", "DefaultTextbox");
    env.AddTemplate("TEXTBOX", "Caption")->SetAlpha(0.5f);
    ASSERT_TRUE(env.Run(R"(
        CreateComp ("IMAGE", "Panel")
        SetProperty ("position", 0.5, 0.5)
        SetProperty ("align", "CENTER")
        SetProperty ("color", 0.2, 0.4, 0.6, 0.8)
        CreateComp ("BUTTON", "Play")
        SetProperty ("parent", "Panel")
        SetProperty ("position", 0.1, 0.333333)
        SetProperty ("button.bm_idle", "ui/idle.png")
        SetProperty ("button.bm_over", "ui/over.png")
        SetProperty ("button.bm_icon", "ui/icon.png")
        SetProperty ("button.font", "fonts/ui.mft")
        SetProperty ("button.text", "Play\\nnow \"quoted\"")
        SetProperty ("button.text_offset", 1.5, -2)
        SetProperty ("button.text_align", "RIGHT")
        SetProperty ("button.textbox_size", 120, 30)
        SetProperty ("button.text_scale_over", 1.25)
        SetProperty ("button.max_text_width_percentage", 80)
        SetProperty ("button.draw_content_first", 1)
        SetProperty ("OnClick", "ui/play.lua")
        CreateComp ("TEXTBOX", "Title")
        SetProperty ("inherit", "Caption")
        SetProperty ("textbox.font", "fonts/ui.mft")
        SetProperty ("textbox.text", "A title")
        SetProperty ("textbox.textbox_width", 200)
        SetProperty ("textbox.text_align", "HCENTER")
        SetProperty ("textbox.shadow_offset", 2)
        SetProperty ("textbox.fit_inside_textbox", true)
        CreateComp ("TEXTBOX", "Greeting")
        SetProperty ("textbox.mapped_text", "HELLO")
        SetProperty ("angle", 0.1)
    )"));
    // Text is compared with text, not with the script: a float such as 0.333333 only has to be
    // written in a form that reads back to a value written the same way.
    std::string first = ExportSet();
    Reload(first);
    ASSERT_EQ(4u, env.set.comps.size());
    std::string second = ExportSet();
    EXPECT_EQ(first, second);
    // Two exports that both dropped a line would still be equal, so the lines most easily lost are
    // looked for by themselves.
    EXPECT_NE(std::string::npos, first.find("SetProperty (\"inherit\", \"Caption\");\n"));
    EXPECT_NE(std::string::npos, first.find("SetProperty (\"textbox.mapped_text\", \"HELLO\");"));
    // For a mapped text the key is written and not the words it stands for now; otherwise the
    // saved file would be tied to one language.
    EXPECT_EQ(std::string::npos, first.find("Hello there"));
}

} // namespace
