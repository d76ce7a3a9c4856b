// The game played from start-up by its own automatic player, headless, on the assembled tree with
// automatic testing switched on (a developer.xml beside links to the tree's entries) and the
// screens preloaded on the frame thread, so that game time is the test's fixed 16 ms steps and
// one seed gives one run: the player passes the loading screen and the main menu, walks the map to
// the first level, wins it and the map shows that cell conquered; the level without a win, started
// as an isolated level, is lost. The log names no missing file and shows no popup.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "baron-core.h"
#include "game/game-baron-tumble.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-cell.h"
#include "map/world-map.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"

namespace {

const unsigned kSeed = 57;
const double kStepMs = 16.0;
// Five minutes of game time for the first level, from start-up.
const int kFirstLevelFrames = (int)(5 * 60 * 1000 / kStepMs);
// The level without a win runs out of ammunition well within two minutes.
const int kNoWinFrames = (int)(2 * 60 * 1000 / kStepMs);

int Statistic(const char *name) {
    return g_ActiveProfile != nullptr ? g_ActiveProfile->GetStatisticsInt(name) : -1;
}

// What one run did: each change of the top screen with its frame, the level's outcome and the
// throws it took, and the log.
struct PlayRun {
    std::vector<std::string> trace;
    std::string top;
    int frames = 0;
    bool reached_game = false;
    bool first_level_won = false;
    int wins = 0;
    int cell_x = -1, cell_y = -1;
    bool cell_conquered = false;
    bool no_win_lost = false;
    int no_win_loses = 0, no_win_wins = 0; // what the level without a win added
    std::string level_file;                // the level the game last set up
    std::string log;
};

// What a run did, as text: each top screen with its frame, the outcomes and the level last set up.
std::string Summary(const PlayRun &run) {
    std::string text;
    for (const std::string &line : run.trace)
        text += line + "\n";
    text += "frames " + std::to_string(run.frames) + ", cell " + std::to_string(run.cell_x) + "," +
            std::to_string(run.cell_y) + ", wins " + std::to_string(run.wins) + ", no-win loses " +
            std::to_string(run.no_win_loses) + ", level " + run.level_file + "\n";
    return text;
}

class BaronPlayThroughTest : public ::testing::Test {
  protected:
    // Runs frames until the condition holds or the frames are spent, noting each new top screen.
    static bool RunUntil(CoreBoot &core, PlayRun &run, int frames,
                         const std::function<bool()> &done) {
        for (int frame = 0; frame < frames; frame++) {
            core.Frame(kStepMs);
            run.frames++;
            std::string top = TopName();
            if (top != run.top) {
                run.top = top;
                run.trace.push_back(std::to_string(run.frames) + " " + top);
            }
            if (done())
                return true;
        }
        return false;
    }

    static PlayRun Play(unsigned seed, const std::string &tree_dir) {
        PlayRun run;
        CoreBoot core;
        EXPECT_TRUE(BootBaron(core, tree_dir.c_str()));
        // The first frame starts the program, whose profiles seed rand from the clock; the run's
        // own seed comes after.
        RunUntil(core, run, 1, [] { return true; });
        srand(seed);
        // From start-up to the first level: the loading screen and the main menu are passed, the
        // map walked until the game screen comes up.
        run.reached_game =
            RunUntil(core, run, kFirstLevelFrames, [] { return OnTop("GameBaronTumble"); });
        // Levels lost on the way are played again; the first one won is the one the map marks.
        if (run.reached_game)
            run.first_level_won = RunUntil(core, run, kFirstLevelFrames - run.frames,
                                           [] { return OnTop("LevelCompleted"); });
        if (run.first_level_won) {
            run.wins = Statistic("WINS");
            EXPECT_TRUE(g_WorldMap.GetSavedAvatarCell(&run.cell_x, &run.cell_y));
            // The end screen's Continue leads back to the map, which conquers the cell.
            run.cell_conquered = RunUntil(core, run, kFirstLevelFrames - run.frames, [&run] {
                if (!OnTop("WorldMap"))
                    return false;
                const MapCell *cell = g_WorldMap.GetCell(run.cell_x, run.cell_y);
                return cell != nullptr && cell->conquered;
            });
        }
        if (run.cell_conquered) {
            // The level without a win, started as the map's dialogs start an isolated level.
            const int loses = Statistic("LOSES");
            const int wins = Statistic("WINS");
            g_GameBaronTumble.SetCurrentLevel("worlds/no-win.xml", "Main", "", "");
            g_Timeline.SetActiveTimeline("timeline.xml");
            g_Timeline.StartEvent("ISOLATED_LEVEL", false, TIMELINE_TRANSITION_FADE_BLACK, true);
            run.no_win_lost =
                RunUntil(core, run, kNoWinFrames, [] { return OnTop("LevelFailed"); });
            run.no_win_loses = Statistic("LOSES") - loses;
            run.no_win_wins = Statistic("WINS") - wins;
        }
        run.level_file = g_GameBaronTumble.levelFile;
        EmptyScreenStack(core);
        g_GameBaronTumble.Unload();
        g_ShapeCache.DeleteAll();
        ActorMaterial::DeleteAll();
        core.Shutdown();
        run.log = core.LogFileText();
        ShutdownBaron(core);
        return run;
    }
};

TEST_F(BaronPlayThroughTest, TheAutomaticPlayerWinsTheFirstLevelAndLosesTheLevelWithoutAWin) {
    TempTree scratch;
    const std::string dir = scratch.Root() + "/res-auto";
    ASSERT_TRUE(
        LinkAssembledTree(dir, BaronDeveloperXml("AUTO_TESTING_MODE,NO_MULTITHREADED_LOADING")));

    // The same seed, the same run: a child process (whose globals are fresh, as at start-up)
    // plays first and leaves what it saw.
    const std::string seen_file = scratch.Root() + "/child-run.txt";
    pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
        PlayRun first = Play(kSeed, dir);
        TempTree::Write(seen_file, Summary(first));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    PlayRun run = Play(kSeed, dir);
    EXPECT_EQ(TempTree::Read(seen_file), Summary(run));
    SCOPED_TRACE("top screens by frame:\n" + Summary(run));
    // The menu is passed by its Play button: the player's click ends the menu's event.
    size_t menu = run.log.find("PushScreen: 'MainMenu'");
    size_t play = run.log.find("AI clicked Play", menu == std::string::npos ? 0 : menu);
    size_t map =
        run.log.find("Timeline starting event 'WorldMap'", play == std::string::npos ? 0 : play);
    EXPECT_NE(std::string::npos, menu);
    EXPECT_NE(std::string::npos, play);
    EXPECT_NE(std::string::npos, map);
    ASSERT_TRUE(run.reached_game) << "on top after five minutes: " << run.top;
    EXPECT_TRUE(run.first_level_won) << "on top after five minutes: " << run.top;
    EXPECT_EQ(1, run.wins);
    EXPECT_TRUE(run.cell_conquered) << "cell " << run.cell_x << ", " << run.cell_y;
    EXPECT_TRUE(run.no_win_lost) << "on top: " << run.top;
    EXPECT_EQ("worlds/no-win.xml", run.level_file);
    EXPECT_EQ(1, run.no_win_loses);
    EXPECT_EQ(0, run.no_win_wins);
    EXPECT_EQ(std::string::npos, run.log.find("[POPUP]")) << run.log;
    ExpectNoFaultLogged(run.log);
}

} // namespace
