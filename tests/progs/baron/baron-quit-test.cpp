// A player's quit as the program makes it, after a start and a level: the orderly shutdown lets
// go of what the game (its shared pictures and sounds, the heads, the tongue, the actor shapes),
// the achievements and the screen filter hold, so the core's exit check does not name them as
// lost.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "baron-run.h"

namespace {

class BaronQuitTest : public BaronPlayerTreeTest {};

std::vector<std::string> ExitWarnings(const std::string &log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find("at exit, releasing") != std::string::npos)
            lines.push_back(line);
    return lines;
}

TEST_F(BaronQuitTest, TheExitCheckNamesNothingTheGameHeldAfterALevel) {
    InFreshProcess([this] {
        BaronRun run(tree);
        ASSERT_TRUE(run.Boot());
        ASSERT_TRUE(run.PassTheTitle());
        ASSERT_TRUE(run.StartLevel("map-1/cell-0-1.xml"));
        run.RunFrames(60);
        run.Quit();
        ASSERT_NE(std::string::npos, run.log.find("Manager::Shutdown")) << run.log;
        const char *const held[] = {"'head/",
                                    "'game/",
                                    "'actors/gfx/",
                                    "'filters/",
                                    "'ui/gfx/",
                                    "'fxs/ink-small.png'",
                                    "'sfx/achievement-unlock'",
                                    "'sfx/combo'",
                                    "'fonts/",
                                    "'loader/windmill.png'",
                                    "'music/main-theme'"};
        for (const std::string &line : ExitWarnings(run.log))
            for (const char *name : held)
                EXPECT_EQ(std::string::npos, line.find(name)) << line;
    });
}

} // namespace
