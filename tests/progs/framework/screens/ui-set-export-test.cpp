// Writing a UI set back as a UI file: its exact lines, the event-script and screen-property
// lines, the choice of the target along the search paths, and saving whole or not at all.
#include "screens/ui-set.h"

#include <gtest/gtest.h>

#include <string>

#include "atomic-file.h"
#include "screen-test-env.h"
#include "temp-tree.h"

#ifndef KV_TEST_DATA_DIR
#define KV_TEST_DATA_DIR "tests/data"
#endif

namespace {

const char kMenuUI[] = "UIEvents (\"ui/shared-events.lua\");\n"
                       "CreateComp (\"Button\", \"Play\");\n"
                       "SetProperty (\"position\", 0.5, 0.25);\n"
                       "SetProperty (\"visible\", false);\n"
                       "CreateComp (\"Textbox\", \"Caption\");\n"
                       "SetProperty (\"parent\", \"Play\");\n"
                       "SetProperty (\"align\", \"CENTER\");\n"
                       "CreateComp (\"Image\", \"Logo\");\n"
                       "SetActiveScreenProperty (\"selector_on_enter\", \"Play\");\n";

class UISetExportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        env.LoadTemplates("CreateComp (\"Button\", \"DefaultButton\");\n");
        ASSERT_TRUE(env.Write("ui/shared-events.lua", "function OnEnter () end\n"));
        ASSERT_TRUE(env.Write("ui/menu-events.lua", "\n"));
        ASSERT_TRUE(env.Write("ui/menu.lua", kMenuUI));
    }

    void TearDown() override { KVI_SetSaveFaultHook(nullptr); }

    TestScreen *LoadMenu(const std::string &screen_name, const std::string &file = "ui/menu.lua") {
        TestScreen *screen = env.MakeScreen(screen_name);
        EXPECT_TRUE(screen->LoadUI(file.c_str()));
        return screen;
    }

    std::string Res(const std::string &relative) { return TempTree::Read(env.core.tree.ResPath(relative)); }

    ScreenTestEnv env;
};

TEST_F(UISetExportTest, TheExportEqualsTheGoldenFileAndRebuildsTheSameSet) {
    TestScreen *menu = LoadMenu("Menu");
    ASSERT_TRUE(menu->ui_set->Export("ui/exported.lua"));
    std::string written = Res("data/ui/exported.lua");
    std::string golden = TempTree::Read(KV_TEST_DATA_DIR "/screens/exported-menu.lua");
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(golden, written);
    EXPECT_EQ(1, env.PrintCount("Exporting UISet to 'data/ui/exported.lua'..\n"));

    // Run again in a new set, the file gives the same components, script and focus start.
    ASSERT_TRUE(env.Write("ui/again.lua", written));
    TestScreen *again = LoadMenu("Again", "ui/again.lua");
    UISet *set = again->ui_set;
    ASSERT_EQ(3, set->GetNumComps());
    for (int i = 0; i < 3; i++) {
        EXPECT_STREQ(menu->ui_set->GetCompAt(i)->name, set->GetCompAt(i)->name);
        EXPECT_EQ(menu->ui_set->GetCompAt(i)->type, set->GetCompAt(i)->type);
    }
    EXPECT_STREQ("ui/shared-events.lua", set->event_script.Get());
    EXPECT_EQ(set->GetComp("Play"), again->selector_on_enter);
    EXPECT_EQ(set->GetComp("Play"), set->GetComp("Caption")->parent);
    EXPECT_FALSE(set->GetComp("Play")->visible);
}

TEST_F(UISetExportTest, TheDefaultScriptIsACommentAndNoFocusStartNoScreenBlock) {
    ASSERT_TRUE(env.Write("ui/plain.lua", "CreateComp (\"Image\", \"Logo\");\n"));
    ASSERT_TRUE(env.Write("ui/plain-events.lua", "\n"));
    TestScreen *plain = LoadMenu("Plain", "ui/plain.lua");
    ASSERT_TRUE(plain->ui_set->Export("ui/plain.lua"));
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

        ASSERT_TRUE(menu->ui_set->Export("ui/x.lua"));
        std::string written = Res(c.target);
        EXPECT_EQ(0u, written.find("-- ui/x.lua\n")) << written;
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

bool FailSave(const char *) { return false; }

TEST_F(UISetExportTest, AFailedSaveLeavesTheOldFileAndAnOverlongPathIsRefused) {
    TestScreen *menu = LoadMenu("Menu");
    ASSERT_TRUE(env.Write("data/ui/x.lua", "-- old\n"));
    KVI_SetSaveFaultHook(FailSave);
    EXPECT_FALSE(menu->ui_set->Export("ui/x.lua"));
    EXPECT_EQ(1, env.PopupCount("Unable to save to file 'data/ui/x.lua'.\n"));
    EXPECT_EQ("-- old\n", Res("data/ui/x.lua"));
    KVI_SetSaveFaultHook(nullptr);

    // "data/" and the name must fit 511 characters: one more is refused, not cut.
    std::string longest = "ui/" + std::string(511 - 5 - 3 - 4, 'a') + ".lua";
    std::string one_more = "ui/" + std::string(511 - 5 - 3 - 4 + 1, 'a') + ".lua";
    EXPECT_FALSE(menu->ui_set->Export(one_more.c_str()));
    EXPECT_EQ(1, env.PopupCount("UISet::Export '" + one_more +
                                "': the path is longer than 511 characters; nothing is saved.\n"));
    EXPECT_EQ(0, env.PrintCount("Exporting UISet to 'data/" + one_more + "'..\n"));
    // The longest path that fits goes as far as the file system (whose names are shorter).
    menu->ui_set->Export(longest.c_str());
    EXPECT_EQ(0, env.PopupCount("UISet::Export '" + longest +
                                "': the path is longer than 511 characters; nothing is saved.\n"));
}

} // namespace
