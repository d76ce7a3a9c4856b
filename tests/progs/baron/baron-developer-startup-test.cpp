// The game's start-up in developer mode, with its screens loaded on the loader threads: the
// bindings those threads register under the main-loop lock bring no warning to the console.
// test-labels: threads
#include <gtest/gtest.h>

#include <string>

#include "baron-core.h"
#include "baron-run.h"
#include "lua/lua-manager.h"
#include "screens/screen-manager.h"
#include "temp-tree.h"

namespace {

// Every screen the player can reach is loaded by a loader thread (the game's, the world map's,
// the wardrobe's and the heads' bindings among them) before the title can be passed.
TEST(BaronDeveloperStartupTest, LoaderThreadsRegisterTheirBindingsWithoutAWarning) {
    InFreshProcess([] {
        TempTree scratch;
        const std::string tree = scratch.Root() + "/res-developer";
        ASSERT_TRUE(LinkAssembledTree(tree, BaronDeveloperXml("", true)));
        BaronRun run(tree);
        ASSERT_TRUE(run.Boot());
        // The screens load on threads of their own: the frames wait on them.
        const char *const bindings[] = {"Wardrobe_IsActiveItem", "BT_DrawHeadSmall"};
        auto registered = [&] {
            for (const char *binding : bindings)
                if (!g_LuaManager.IsLuaFunction(g_LuaManager.GetMainState(), binding))
                    return false;
            return true;
        };
        EXPECT_TRUE(run.RunUntil([&] {
            return g_ScreenManager.AreAllScreensPreloaded() && registered();
        })) << "on top: "
            << TopName();
        run.End();
        EXPECT_EQ(0, Count(run.log, "from non-main thread")) << run.log;
    });
}

} // namespace
