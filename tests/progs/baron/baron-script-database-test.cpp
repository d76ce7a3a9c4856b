// The game as baron runs it, on the headless core, with a script that saves a database the game
// holds: the profile manager's settings stay whole and keep going to their file.
// test-labels: threads
#include <gtest/gtest.h>

#include <string>

#include "baron-core.h"
#include "data-man.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"

namespace {

TEST(BaronScriptDatabaseTest, AScriptSavingTheProfileIndexLeavesTheProfileManagersSettingsWhole) {
    CoreBoot core;
    ASSERT_TRUE(BootBaron(core));
    core.Frame(16.0);
    ProgramRecord()->parms.developer_mode = true; // DM_SaveDatabase writes only then
    g_ProfileManager.SetGlobalValue("REVIEW_KEY", "kept");
    int databases = g_DataMan.GetDatabaseCount();
    EXPECT_TRUE(g_LuaManager.ExecLuaString(nullptr,
                                           "DM_SaveDatabase('user://profiles/index.xml')"));
    core.Frame(16.0);
    EXPECT_EQ(databases, g_DataMan.GetDatabaseCount());
    EXPECT_STREQ("kept", g_ProfileManager.GetGlobalValue("REVIEW_KEY"));
    ProgramRecord()->parms.developer_mode = false;
    ShutdownBaron(core);
}

} // namespace
