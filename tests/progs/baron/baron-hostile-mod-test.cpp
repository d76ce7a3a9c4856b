// experimental
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "baron-core.h"
#include "data-man.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "temp-tree.h"
#include "../framework/lua/lua-eval.h"

namespace {

const char kDeveloperXml[] = R"(<?xml version="1.0" encoding="iso-8859-1"?>
<root>
	<array id="PARAMETERS">
		<node id="DEVELOPER" developer_mode="1" logging="1" logging_verbose_level="INFO"
		 console="1" />
	</array>
</root>
)";

bool MakeTree(const std::string &dir) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(dir, error);
    for (const fs::directory_entry &entry : fs::directory_iterator(KV_BARON_RES_DIR)) {
        if (entry.path().filename() == "developer.xml")
            continue;
        fs::create_symlink(entry.path(), fs::path(dir) / entry.path().filename(), error);
        if (error)
            return false;
    }
    return TempTree::Write(dir + "/developer.xml", kDeveloperXml);
}

TEST(BaronHostileModTest, Repro) {
    CoreBoot core;
    std::string dir = core.tree.DataHome() + "/../restree";
    ASSERT_TRUE(MakeTree(dir));
    ASSERT_TRUE(BootBaron(core, dir.c_str()));
    for (int i = 0; i < 200; i++)
        core.Frame(16.0);
    lua_State *L = g_LuaManager.GetMainState();
    g_LuaManager.ExecLuaString(L, "SetGlobalValue('MOD_NOTE', 'hello there')");
    EXPECT_EQ("string hello there", LuaEval(L, "GetGlobalValue('MOD_NOTE')"));
    g_LuaManager.ExecLuaString(L, "DM_SaveDatabase('user://profiles/index.xml')");
    EXPECT_EQ("string hello there", LuaEval(L, "GetGlobalValue('MOD_NOTE')"));
    for (int i = 0; i < 20; i++)
        core.Frame(16.0);
    EXPECT_EQ("string hello there", LuaEval(L, "GetGlobalValue('MOD_NOTE')"));
    ShutdownBaron(core);
}

} // namespace
