// Screens made by scripts: CreateScreen and its refusal of a taken name, the UI file loaded at
// preloading (none, missing, present), and screens that ui/autoexec.lua makes, preloaded by the
// walk and pushed from Lua.
#include "screens/screen-template.h"

#include <gtest/gtest.h>
#include <lua.h>

#include <string>
#include <vector>

#include "screen-manager-test-access.h"
#include "screen-test-env.h"

namespace {

// Takes script-made screens through creation, preloading, drawing and pushing. The fixture writes
// one dialog UI file with an event script, whose handlers leave their traces in Lua globals that
// the tests read back. The screen manager and the registry are global and outlive a test, so each
// test makes its screens under names of its own; a name used twice would be refused. UI sets, in
// contrast, have to go before the test's environment does, which is why screens are collected in a
// list for TearDown.
class ScreenTemplateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The stack belongs to the global manager, so entries pushed by an earlier test would
        // still be in it.
        ScreenManagerTestAccess(g_ScreenManager).stack.Clear();
        env.LoadTemplates("");
        ASSERT_TRUE(env.Write("ui/dialog.lua", "CreateComp (\"Button\", \"Ok\")\n"
                                               "SetProperty (\"custom_draw\", true)\n"));
        ASSERT_TRUE(env.Write("ui/dialog-events.lua",
                              "function OnEnter () entered = 1 end\n"
                              "function OnDrawComp (name) drawn = name end\n"));
        // Drops what the setup itself logged, so that a test can compare the complete list of
        // printed lines.
        env.core.log->Clear();
    }

    void TearDown() override {
        ScreenManagerTestAccess(g_ScreenManager).stack.Clear();
        // The screens stay registered for the run; their sets go with the test's core.
        for (Screen *screen : made) {
            // Detaching hands the set to the caller and leaves the screen without a pointer to it.
            // TearDown runs before the fixture's members are destroyed, so env still exists here.
            delete screen->DetachUISet();
        }
    }

    // Null when the manager refuses the name; such a call records nothing for TearDown.
    ScreenTemplate *Create(const std::string &name, const char *file) {
        Screen *screen = g_ScreenManager.CreateScreen(name.c_str(), file);
        if (screen)
            made.push_back(screen);
        return static_cast<ScreenTemplate *>(screen);
    }

    static int RegistrySize() {
        DynArray<Screen *> all;
        Screen::GetAllScreens(&all);
        return all.Count();
    }

    ScreenTestEnv env;
    // Screens whose UI sets TearDown deletes. One made from Lua bypasses Create and must be added
    // by hand.
    std::vector<Screen *> made;
};

TEST_F(ScreenTemplateTest, ScriptsMakeRegisteredScreensThatWaitForPreloading) {
    ScreenTemplate *dialog = Create("TplDialog", "ui/dialog.lua");
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(env.Texts(RecordingLog::PRINT),
              std::vector<std::string>{"Creating Screen 'TplDialog' ('ui/dialog.lua').\n"});
    EXPECT_EQ(dialog, Screen::FindScreen("TplDialog"));
    EXPECT_STREQ("ui/dialog.lua", dialog->GetUIFile());
    EXPECT_FALSE(dialog->IsPreloaded());
    EXPECT_EQ(nullptr, dialog->GetUISet());
    EXPECT_FALSE(g_ScreenManager.IsInStack(dialog));

    // From Lua, with no UI file: an empty name.
    env.Run(g_ScreenManager.GetTemplates(), "CreateScreen (\"TplBare\")");
    auto *bare = static_cast<ScreenTemplate *>(Screen::FindScreen("TplBare"));
    ASSERT_NE(nullptr, bare);
    made.push_back(bare);
    EXPECT_STREQ("", bare->GetUIFile());
}

TEST_F(ScreenTemplateTest, ATakenNameMakesNothing) {
    env.MakeScreen("TplTakenByProgram");
    ASSERT_NE(nullptr, Create("TplTakenByScript", "ui/dialog.lua"));
    // Counted after both names are taken, so any growth below comes from a call that should have
    // been refused.
    int registered = RegistrySize();
    for (const char *name : {"TplTakenByProgram", "TplTakenByScript"}) {
        env.core.log->Clear();
        env.Run(g_ScreenManager.GetTemplates(),
                std::string("CreateScreen (\"") + name + "\", \"ui/other.lua\")");
        EXPECT_EQ(1, env.core.log->Count(RecordingLog::LOG, std::string("Screen with name '") +
                                                                name + "' already exists.\n"))
            << name;
    }
    EXPECT_EQ(registered, RegistrySize());
    // The refused call named ui/other.lua; the first screen must keep its own file.
    EXPECT_STREQ(
        "ui/dialog.lua",
        static_cast<ScreenTemplate *>(Screen::FindScreen("TplTakenByScript"))->GetUIFile());
}

TEST_F(ScreenTemplateTest, PreloadingLoadsTheUIFileWhenThereIsOne) {
    ScreenTemplate *full = Create("TplFull", "ui/dialog.lua");
    ScreenTemplate *none = Create("TplNone", "");
    ScreenTemplate *missing = Create("TplMissing", "ui/not-there.lua");

    EXPECT_TRUE(full->Preload());
    ASSERT_NE(nullptr, full->GetUISet());
    EXPECT_NE(nullptr, full->GetUISet()->GetComp("Ok"));
    EXPECT_EQ(1, full->GetNumPlayers()); // any player

    EXPECT_TRUE(none->Preload());
    EXPECT_TRUE(none->IsPreloaded());
    EXPECT_EQ(nullptr, none->GetUISet());
    EXPECT_EQ(0, none->GetNumPlayers());

    env.core.log->Clear();
    // A missing file does not fail the preload: it gives an empty set and one popup, whereas an
    // empty file name gives no set at all.
    EXPECT_TRUE(missing->Preload());
    EXPECT_TRUE(missing->IsPreloaded());
    ASSERT_NE(nullptr, missing->GetUISet());
    EXPECT_EQ(0, missing->GetUISet()->GetNumComps());
    EXPECT_EQ(1, env.core.log->CountContaining(RecordingLog::POPUP, "ui/not-there.lua"));

    // Clicks stop at the screen; drawing draws its components.
    EXPECT_TRUE(full->OnCompClicked(full->GetUISet()->GetComp("Ok"), 0));
    full->Draw(0.0f);
    // Drawing has to cope with a screen that has no UI set.
    none->Draw(0.0f);
    lua_getglobal(full->GetUISet()->GetLua(), "drawn");
    EXPECT_STREQ("Ok", lua_tostring(full->GetUISet()->GetLua(), -1));
    lua_pop(full->GetUISet()->GetLua(), 1);
}

TEST_F(ScreenTemplateTest, AutoexecScreensArePreloadedByTheWalkAndPushedFromLua) {
    // Init is to start without templates; the pointer is cleared too, as it would dangle after the
    // delete.
    delete g_ScreenManager.GetTemplates();
    ScreenManagerTestAccess(g_ScreenManager).templates = nullptr;
    ASSERT_TRUE(env.Write("ui/templates.lua", "\n"));
    ASSERT_TRUE(
        env.Write("ui/autoexec.lua", "CreateScreen (\"TplAutoDialog\", \"ui/dialog.lua\")\n"));
    // Both files must be written by now, because Init runs the autoexec script that creates the
    // screen.
    g_ScreenManager.Init(1024, 768);
    auto *dialog = static_cast<ScreenTemplate *>(Screen::FindScreen("TplAutoDialog"));
    ASSERT_NE(nullptr, dialog);
    made.push_back(dialog);
    EXPECT_FALSE(dialog->IsPreloaded());

    Screen::PreloadAllScreens(false);
    EXPECT_TRUE(dialog->IsPreloaded());
    ASSERT_NE(nullptr, dialog->GetUISet());
    UIComp *ok = dialog->GetUISet()->GetComp("Ok");
    ASSERT_NE(nullptr, ok);
    EXPECT_EQ(dialog, ok->GetScreen());

    // A fresh state, separate from the dialog's own, shows that PushScreen is not tied to the
    // state of a screen.
    lua_State *lua = g_LuaManager.CreateLuaState();
    g_LuaManager.ExecLuaString(lua, "PushScreen (\"TplAutoDialog\")");
    g_LuaManager.CloseLuaState(lua);
    EXPECT_EQ(dialog, g_ScreenManager.PeekScreen(0));
    EXPECT_TRUE(dialog->IsEntered());
    // Only OnEnter in the dialog's event script sets this global, so 1 proves that the push ran
    // the handler.
    EXPECT_EQ(1.0f, g_LuaManager.GetLuaGlobalNumber(dialog->GetUISet()->GetLua(), "entered"));
}

} // namespace
