// Writing a UI set back as a UI file: its exact lines, the event-script and screen-property
// lines, parents written before the lines that name them, a file of every kind that comes back
// to the same bytes, the choice of the target along the search paths, and saving whole or not at
// all.
#include "screens/ui-set.h"

#include <gtest/gtest.h>

#include <string>

#include "atomic-file.h"
#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-textbox.h"
#include "screen-test-env.h"
#include "temp-tree.h"
#include "ui-comp-test-access.h"

#ifndef KV_TEST_DATA_DIR
// Used when the build passes no path. It is relative, so the golden file is found only if the test
// runs from the directory that holds "tests/data".
#define KV_TEST_DATA_DIR "tests/data"
#endif

namespace {

// A property name without a component applies to the component created last: "visible" hides Play,
// and "parent" hangs Caption under Play. Caption is listed after its parent, so its link can be
// written in place on export.
const char kMenuUI[] = "UIEvents (\"ui/shared-events.lua\");\n"
                       "CreateComp (\"Button\", \"Play\");\n"
                       "SetProperty (\"position\", 0.5, 0.25);\n"
                       "SetProperty (\"visible\", false);\n"
                       "CreateComp (\"Textbox\", \"Caption\");\n"
                       "SetProperty (\"parent\", \"Play\");\n"
                       "SetProperty (\"align\", \"CENTER\");\n"
                       "CreateComp (\"Image\", \"Logo\");\n"
                       "SetActiveScreenProperty (\"selector_on_enter\", \"Play\");\n";

// Gives each test its own resource tree with a small menu in it. A test loads the menu through
// LoadMenu, exports the screen's set and reads the result back through Res.
class UISetExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.LoadTemplates("CreateComp (\"Button\", \"DefaultButton\");\n");
        ASSERT_TRUE(env.Write("ui/shared-events.lua", "function OnEnter () end\n"));
        ASSERT_TRUE(env.Write("ui/menu-events.lua", "\n"));
        ASSERT_TRUE(env.Write("ui/menu.lua", kMenuUI));
    }

    // The hook is set by a free function and not through env, so it is cleared here. Otherwise a
    // fault installed by one test could make the saves of the next one fail.
    void TearDown() override { KVI_SetSaveFaultHook(nullptr); }

    // EXPECT_TRUE is used because the ASSERT macros need a function that returns void. A failed
    // load is therefore recorded, and the screen is still returned to the caller.
    TestScreen *LoadMenu(const std::string &screen_name, const std::string &file = "ui/menu.lua") {
        TestScreen *screen = env.MakeScreen(screen_name);
        EXPECT_TRUE(screen->LoadUI(file.c_str()));
        return screen;
    }

    // The path is taken from the resource root, so a file exported into the data folder has to be
    // asked for as "data/ui/..." and not by the name given to Export.
    std::string Res(const std::string &relative) { return TempTree::Read(env.core.tree.ResPath(relative)); }

    ScreenTestEnv env;
};

TEST_F(UISetExportTest, TheExportEqualsTheGoldenFileAndRebuildsTheSameSet) {
    TestScreen *menu = LoadMenu("Menu");
    // Nothing called ui/exported.lua exists yet, so the export goes to the data folder and leaves
    // the loaded ui/menu.lua alone.
    ASSERT_TRUE(menu->GetUISet()->Export("ui/exported.lua"));
    std::string written = Res("data/ui/exported.lua");
    std::string golden = TempTree::Read(KV_TEST_DATA_DIR "/screens/exported-menu.lua");
    // Without this check a golden file that reads as empty would match an empty export, and the
    // comparison below would pass without having compared anything.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, written);
    EXPECT_EQ(1, env.PrintCount("Exporting UISet to 'data/ui/exported.lua'..\n"));

    // Run again in a new set, the file gives the same components, script and focus start.
    ASSERT_TRUE(env.Write("ui/again.lua", written));
    // The copy gets another name on purpose: its default script would be "ui/again-events.lua", so
    // finding the shared script below proves that the UIEvents line was written and run.
    TestScreen *again = LoadMenu("Again", "ui/again.lua");
    UISet *set = again->GetUISet();
    // Fatal, because the loop reads three components from both sets and dereferences each result;
    // a shorter list would give null there.
    ASSERT_EQ(3, set->GetNumComps());
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(menu->GetUISet()->GetCompAt(i)->GetName(), set->GetCompAt(i)->GetName());
        EXPECT_EQ(menu->GetUISet()->GetCompAt(i)->GetType(), set->GetCompAt(i)->GetType());
    }
    EXPECT_STREQ("ui/shared-events.lua", set->GetEventScript().Get());
    // Compared with the new set's own Play. The exported names must resolve to components of the
    // set being built, not to those of the set they were written from.
    EXPECT_EQ(set->GetComp("Play"), again->GetSelectorOnEnter());
    EXPECT_EQ(set->GetComp("Play"), set->GetComp("Caption")->GetParent());
    EXPECT_TRUE(set->GetComp("Play")->IsHidden());
}

// One component of every kind, texts with backslashes and UTF-8, and parents declared after
// their children ("Label" and "Note" are listed before the parents they get).
const char kEveryKindUI[] = R"(
CreateComp ("Textbox", "Note")
SetProperty ("textbox.text", "50\\\\50")
CreateComp ("Textbox", "Label")
SetProperty ("textbox.text", "C:\\\\baron\\\\new caf\195\169")
SetProperty ("textbox.textbox_width", 120)
SetProperty ("position", 0.1, 0.2)
CreateComp ("Image", "Panel")
SetProperty ("position", 0.5, 0.5)
SetProperty ("Label:parent", "Panel")
SetProperty ("Note:parent", "Label")
CreateComp ("Button", "Save")
SetProperty ("button.text", "Speichern \\\\ \195\188berall\\nnow")
CreateComp ("Checkbox", "Sound")
SetProperty ("checkbox.text", "On\\Off")
CreateComp ("Aligner", "Row")
CreateComp ("Editbox", "Name")
SetProperty ("editbox.max_chars", 12)
CreateComp ("Emitter", "Sparks")
CreateComp ("Listbox", "List")
SetProperty ("listbox.content_size", 120, 80)
CreateComp ("Marker", "Spot")
CreateComp ("Model", "Globe")
CreateComp ("NinePatch", "Frame")
CreateComp ("Path", "Track")
SetProperty ("path.point", 0, 0)
SetProperty ("path.point", 10, 5)
CreateComp ("Rectangle", "Box")
CreateComp ("Ruler", "Bar")
SetProperty ("ruler.client_width", 300)
CreateComp ("Scriptable", "Widget")
SetProperty ("scriptable.area_width", 40)
CreateComp ("Slider", "Volume")
CreateComp ("TouchField", "Map")
SetProperty ("touchfield.content_width", 500)
CreateComp ("TouchGrid", "Grid")
CreateComp ("WarpGrid", "Wave")
CreateComp ("Unknown", "Thing")
SetProperty ("Thing:parent", "Map")
)";

// Loads the mixed file, exports it over itself, loads that export into a second screen and exports
// again. The first export may differ from the handwritten text; from then on the bytes must stay
// the same.
TEST_F(UISetExportTest, AFileOfEveryKindWithLateParentsComesBackToTheSameBytes) {
    ASSERT_TRUE(env.Write("ui/round.lua", kEveryKindUI));
    ASSERT_TRUE(env.Write("ui/round-events.lua", "\n"));
    TestScreen *first = LoadMenu("RoundOne", "ui/round.lua");
    ASSERT_TRUE(first->GetUISet()->Export("ui/round.lua")); // where it was found: it replaces it
    std::string exported = Res("ui/round.lua");
    // Starts at 1, so type 0 is not looked for. A component type added below UICOMP_TYPE_COUNT
    // fails here until kEveryKindUI creates one of it.
    for (int kind = 1; kind < UICOMP_TYPE_COUNT; kind++)
        EXPECT_NE(std::string::npos, exported.find(std::string("CreateComp (\"") +
                                                   UIComp::GetTypeAsString(kind) + "\""))
            << UIComp::GetTypeAsString(kind);
    // Each parent is created before the line that names it.
    size_t panel = exported.find("CreateComp (\"Image\", \"Panel\");");
    // Label is created before Panel, so its link has to wait. By then a bare "parent" would apply
    // to a component created later, hence the form that names the child before the colon.
    size_t link = exported.find("SetProperty (\"Label:parent\", \"Panel\");\n");
    // npos is the largest size_t, so a missing link line would pass the "less than" check that
    // follows. This has to stop the test first.
    ASSERT_NE(std::string::npos, link) << exported;
    EXPECT_LT(panel, link);
    // Note is the second late case: it is listed before Label, which is itself a child of Panel,
    // so a chain of late parents is covered too.
    EXPECT_NE(std::string::npos, exported.find("SetProperty (\"Note:parent\", \"Label\");\n"));
    EXPECT_NE(std::string::npos, exported.find("CreateComp (\"Unknown\", \"Thing\");\n"
                                               "SetProperty (\"parent\", \"Map\");\n"))
        << "a parent listed earlier keeps its line in place";

    // Both loads use the same file name and popups add up over the test, so the count is taken
    // before the second load and compared after it.
    int missing_before = env.PopupCount("Missing parent 'Panel' for ui/round.lua/Label.\n");
    TestScreen *second = LoadMenu("RoundTwo", "ui/round.lua");
    EXPECT_EQ(missing_before, env.PopupCount("Missing parent 'Panel' for ui/round.lua/Label.\n"));
    UISet *set = second->GetUISet();
    ASSERT_EQ(first->GetUISet()->GetNumComps(), set->GetNumComps());
    for (int i = 0; i < set->GetNumComps(); i++)
        EXPECT_STREQ(first->GetUISet()->GetCompAt(i)->GetName(), set->GetCompAt(i)->GetName())
            << "same order";
    EXPECT_EQ(set->GetComp("Panel"), set->GetComp("Label")->GetParent());
    EXPECT_EQ(set->GetComp("Label"), set->GetComp("Note")->GetParent());
    EXPECT_EQ(set->GetComp("Map"), set->GetComp("Thing")->GetParent());
    // Texts are unescaped twice, by Lua and then by the property. Four backslashes in the file
    // become two in Lua and one in the component. An export that escaped too little would turn
    // "\b" and "\n" of this path into control characters. The decimal bytes 195 and 169 are the
    // hex C3 and A9 expected here.
    EXPECT_STREQ("C:\\baron\\new caf\xc3\xa9",
                 static_cast<UICompTextbox *>(set->GetComp("Label"))->GetText());
    // Digits after a backslash are a decimal escape in Lua: a file holding "50\50" would read as
    // "502", since 50 is the code of '2'.
    EXPECT_STREQ("50\\50", static_cast<UICompTextbox *>(set->GetComp("Note"))->GetText());
    // The literal is split because a hex escape in C++ takes in every hex digit that follows, and
    // the "be" of "berall" would count as such. The "\\n" of the file reaches the property as a
    // backslash and an n, and becomes a line break.
    EXPECT_STREQ("Speichern \\ \xc3\xbc"
                 "berall\nnow",
                 static_cast<UICompButton *>(set->GetComp("Save"))->GetText());
    // A lone backslash before a letter that forms no escape stays as it is: Lua hands over
    // "On\Off" and the text keeps it.
    EXPECT_STREQ("On\\Off", static_cast<UICompCheckbox *>(set->GetComp("Sound"))->GetText());

    // The second export is compared with the first and not with kEveryKindUI, which lacks the
    // header and the semicolons an export writes.
    ASSERT_TRUE(second->GetUISet()->Export("ui/round.lua"));
    EXPECT_EQ(exported, Res("ui/round.lua"));
}

TEST_F(UISetExportTest, ALateParentOfAChildNoPathCanNameIsWrittenInPlaceWithAWarning) {
    ASSERT_TRUE(env.Write("ui/odd.lua", "CreateComp (\"Image\", \"a:b\")\n"
                                        "CreateComp (\"Image\", \"Panel\")\n"));
    TestScreen *odd = LoadMenu("Odd", "ui/odd.lua");
    // Set in the field itself, because no line of the file could make this link: after Panel is
    // created a path is needed, and the colon in "a:b" already separates component and property
    // there.
    UICompTestAccess(odd->GetUISet()->GetComp("a:b")).parent = odd->GetUISet()->GetComp("Panel");
    ASSERT_TRUE(odd->GetUISet()->Export("ui/odd.lua"));
    EXPECT_NE(std::string::npos, Res("ui/odd.lua")
                                     .find("CreateComp (\"Image\", \"a:b\");\n"
                                           "SetProperty (\"parent\", \"Panel\");\n"));
    EXPECT_EQ(1, env.PopupCount("UIExportWriter::WriteComps: 'a:b' comes before its parent "
                                "'Panel' and no property path can name it; the link is written in "
                                "its place, before the parent.\n"));
}

TEST_F(UISetExportTest, TheDefaultScriptIsACommentAndNoFocusStartNoScreenBlock) {
    ASSERT_TRUE(env.Write("ui/plain.lua", "CreateComp (\"Image\", \"Logo\");\n"));
    ASSERT_TRUE(env.Write("ui/plain-events.lua", "\n"));
    TestScreen *plain = LoadMenu("Plain", "ui/plain.lua");
    ASSERT_TRUE(plain->GetUISet()->Export("ui/plain.lua"));
    // The whole text is compared, so a stray UIEvents, SetProperty or SetActiveScreenProperty line
    // would fail as well as a missing one.
    EXPECT_EQ("-- ui/plain.lua\n\n"
              "-- using default named events script 'ui/plain-events.lua'\n\n"
              "CreateComp (\"Image\", \"Logo\");\n\n",
              Res("ui/plain.lua"));
}

TEST_F(UISetExportTest, TheTargetIsWhereTheFileWasFoundElseTheUIFolderElseTheData) {
    struct Case {
        const char *name;
        const char *language;
        std::vector<std::string> search_paths_first; // added before "res://"
        std::vector<std::string> search_paths_last;  // added after it
        std::vector<std::string> existing;
        const char *target;
    } cases[] = {
        {"data folder", "", {}, {}, {}, "data/ui/x.lua"},
        {"language folder", "fr", {}, {}, {}, "data-fr/ui/x.lua"},
        {"ui folder", "fr", {}, {"res://game-ui/", "res://data/"}, {}, "game-ui/ui/x.lua"},
        {"first holding it",
         "",
         {"res://mod/"},
         {"res://game-ui/"},
         {"mod/ui/x.lua", "ui/x.lua"},
         "mod/ui/x.lua"},
    };
    TestScreen *menu = LoadMenu("Menu");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameworkStubs::SetLanguage(c.language);
        for (const std::string &path : c.search_paths_first)
            kv->AddSearchPath(path.c_str(), true);
        for (const std::string &path : c.search_paths_last)
            kv->AddSearchPath(path.c_str(), false);
        for (const std::string &file : c.existing)
            ASSERT_TRUE(env.Write(file, "-- old\n"));

        ASSERT_TRUE(menu->GetUISet()->Export("ui/x.lua"));
        std::string written = Res(c.target);
        // Position 0 means the file starts with the header, which carries the name passed to
        // Export and not the target path. A file still holding "-- old" would give npos.
        EXPECT_EQ(0u, written.find("-- ui/x.lua\n")) << written;
        // Prints add up over the rows, but the four targets differ, so each message is expected
        // once.
        EXPECT_EQ(1, env.PrintCount(std::string("Exporting UISet to '") + c.target + "'..\n"));

        for (const std::string &path : c.search_paths_first)
            kv->RemoveSearchPath(path.c_str());
        for (const std::string &path : c.search_paths_last)
            kv->RemoveSearchPath(path.c_str());
        for (const std::string &file : c.existing)
            std::remove(env.core.tree.ResPath(file).c_str());
        std::remove(env.core.tree.ResPath(c.target).c_str());
    }
}

// Ignores the path it is given, so while it is installed each save that asks the hook is told to
// fail.
bool FailSave(const char *) { return false; }

TEST_F(UISetExportTest, AFailedSaveLeavesTheOldFileAndAnOverlongPathIsRefused) {
    TestScreen *menu = LoadMenu("Menu");
    ASSERT_TRUE(env.Write("data/ui/x.lua", "-- old\n"));
    KVI_SetSaveFaultHook(FailSave);
    EXPECT_FALSE(menu->GetUISet()->Export("ui/x.lua"));
    EXPECT_EQ(1, env.PopupCount("Unable to save to file 'data/ui/x.lua'.\n"));
    // The old content must survive complete: a failed save may neither empty the file nor leave
    // part of the new text in it.
    EXPECT_EQ("-- old\n", Res("data/ui/x.lua"));
    KVI_SetSaveFaultHook(nullptr);

    // "data/" and the name must fit 511 characters: one more is refused, not cut.
    std::string longest = "ui/" + std::string(511 - 5 - 3 - 4, 'a') + ".lua";
    // The base name has 511 - 5 - 3 - 4 = 499 letters. With "ui/" and ".lua" that makes 506
    // characters, and "data/" brings it to exactly 511; one letter more gives 512.
    std::string one_more = "ui/" + std::string(511 - 5 - 3 - 4 + 1, 'a') + ".lua";
    EXPECT_FALSE(menu->GetUISet()->Export(one_more.c_str()));
    EXPECT_EQ(1, env.PopupCount("UISet::Export '" + one_more +
                                "': the path is longer than 511 characters; nothing is saved.\n"));
    // The refusal comes before the message that announces the export, so the log never names a
    // file that was not attempted.
    EXPECT_EQ(0, env.PrintCount("Exporting UISet to 'data/" + one_more + "'..\n"));
    // The longest path that fits goes as far as the file system (whose names are shorter).
    menu->GetUISet()->Export(longest.c_str());
    // Only the absence of the refusal is checked. Export's own result is ignored, because whether
    // a file name of 503 characters can be created depends on the file system.
    EXPECT_EQ(0, env.PopupCount("UISet::Export '" + longest +
                                "': the path is longer than 511 characters; nothing is saved.\n"));
}

} // namespace
