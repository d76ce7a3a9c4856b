// The player's progress as it is kept from one start of the game to the next, over the assembled
// tree and the game's own screens, levels and scripts: a start resumes where the player was (on
// the map, on a level set's screen, in a level quit while it ran), and a level left on its end
// screen, quit or killed there, where that screen's Continue leads (a won level of the map a
// conquered cell there); a level resumed at the next start and won conquers its own cell; a won
// level of a level set breaks its crate on the set's screen, and the set's progress is saved as it
// breaks; "Reset progress" gives the map back as a new profile has it; the wardrobe's default item
// is worked out, not stored; and the map's picture lies under its cells at every zoom. Levels are
// played as the player would: the rock let go when it would come down on a target (or, to lose,
// when it would not).
// test-labels: threads
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-drawn.h"
#include "baron-play.h"
#include "bitmap.h"
#include "components/ui-comp-button.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "kv-recorder.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-cell.h"
#include "map/screen-world-map.h"
#include "map/world-map.h"
#include "meta/screen-level-set.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screen-level-set-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"
#include "world-map-test-access.h"

namespace {

// Two minutes of game time: a screen comes up or a level ends well within it.
const int kMostFrames = (int)(2 * 60 * 1000 / kStepMs);

bool RunUntil(CoreBoot &core, const std::function<bool()> &done, int frames = kMostFrames) {
    return StepUntil([&core] { core.Frame(kStepMs); }, done, frames);
}

std::string Cell(int x, int y) { return std::to_string(x) + "-" + std::to_string(y); }

// How a start of the game begins.
struct BaronStart {
    bool at_title = false;
    // The day the machine's calendar shows (in 2014); 0: the test clock's own, in January.
    int month = 0, day = 0;
};

// One start of the game: booted over the tree with the player's data in data_home and the first
// frame run; the loading screen is then taken away, as if the player had clicked it, or it stays
// for PassTheTitle.
class BaronRun {
  public:
    BaronRun(const std::string &tree, const std::string &data_home,
             BaronStart start = BaronStart()) {
        if (start.month != 0)
            core.clock.SetLocalDate(2014, start.month, start.day, 12, 0, 0);
        booted = BootBaron(core, tree.c_str(), data_home.c_str());
        if (booted) {
            core.Frame(kStepMs);
            booted = g_ActiveProfile != nullptr && (start.at_title || EmptyScreenStack(core));
        }
        // As the loading screen lets the profile in when the player has clicked it.
        if (booted && !start.at_title)
            g_ProfileManager.SetReadyToLogInProfiles();
    }
    // Quitting: the screens leave (the map saves), the game lets its level go, and the core shuts
    // down, which waits for the profiles' saving.
    ~BaronRun() {
        EmptyScreenStack(core);
        // The map's picture and its level preview are this core's: the next start loads its own.
        g_WorldMap.FreeCells();
        g_WorldMap.FreePreview();
        g_GameBaronTumble.Unload();
        ShutdownBaron(core);
        // The game object outlives the core in this process; in the next process of a new start
        // it has set no level up.
        g_GameBaronTumble.SetCurrentLevel(nullptr, nullptr, nullptr, nullptr);
    }

    // The loading screen's prompt clicked as the player starts the game; the name of the screen
    // the start leads to ("" when none came up).
    std::string PassTheTitle() {
        return ::PassTheTitle([this] { core.Frame(kStepMs); }, kMostFrames) ? TopName() : "";
    }

    // The campaign map shown and ready for a move.
    bool ShowMap() {
        g_Timeline.SetActiveTimeline("timeline.xml");
        g_Timeline.StartEvent("WorldMap", false, TIMELINE_TRANSITION_FADE_BLACK, true);
        return RunUntil(core, [] { return OnTop("WorldMap") && g_WorldMap.CanMove(); });
    }

    // The level set's screen shown, as the map's level-set location opens it.
    bool ShowLevelSet(const char *screen) {
        g_ActiveProfile->SetValue("world_map", "level_set_screen", "value", screen);
        g_Timeline.SetActiveTimeline("timeline-level-set.xml");
        g_Timeline.StartEvent("LevelSet", false, TIMELINE_TRANSITION_FADE_BLACK, true);
        return RunUntil(core, [screen] { return OnTop(screen); });
    }

    // The map's screen on top, ready for a move.
    bool BackOnTheMap() {
        return RunUntil(core, [] { return OnTop("WorldMap") && g_WorldMap.CanMove(); });
    }

    // The screen of a level set opened over the map, as its location on the map opens it.
    bool OpenLevelSet(const char *screen) {
        g_ScreenManager.PushScreenByName(screen, 0);
        return RunUntil(core, [screen] { return OnTop(screen); });
    }

    // The map switched to another, as the map's switching location does, until that one is shown.
    bool SwitchMap(const char *map) {
        g_ScreenManager.SendScreenMessage(nullptr, Screen::FindScreen("MapSwitch"), "next_map_id",
                                          map);
        g_ScreenManager.SwitchScreens("MapSwitch");
        return RunUntil(core, [map] { return g_WorldMap.Name().Equals(map); }) && BackOnTheMap();
    }

    // Moves the avatar onto the cell and waits for its level to come up.
    bool PlayCell(int x, int y) {
        g_ScreenWorldMap.MoveAvatarTo(x, y);
        return RunUntil(core, [] { return OnTop("GameBaronTumble"); });
    }

    // Plays the level on the game screen to its end: the rock let go whenever it would come down
    // on a target, or, to lose, whenever it would not. The end screen's name; "" when the level
    // did not end.
    std::string PlayLevel(bool to_win) {
        // Hits spin and damage at random: a level goes the same way whatever ran before it.
        srand(1);
        bool ended = ::PlayLevel(
            [this] { core.Frame(kStepMs); },
            [to_win](int) { return AimedAtATarget() == to_win; },
            [] { return OnTop("LevelCompleted") || OnTop("LevelFailed"); }, kMostFrames);
        return ended ? g_ScreenManager.PeekScreen(0)->GetName() : "";
    }

    // A level played until it is won, once more after each loss.
    bool WinLevel() {
        for (int attempt = 0; attempt < 3; attempt++) {
            if (PlayLevel(true) == "LevelCompleted")
                return true;
            Click("Retry");
            if (!RunUntil(core, [] { return OnTop("GameBaronTumble"); }))
                return false;
        }
        return false;
    }

    // The first cell of the map shown that the Baron may enter and whose level is still to win,
    // row by row, played and won: left on its "Well Done". The cell ("x-y"); "" when any step
    // failed.
    std::string WinAnOpenCellToItsEnd() {
        const WorldMap &map = g_WorldMap;
        for (int y = 0; y < map.Height(); y++) {
            for (int x = 0; x < map.Width(); x++) {
                const MapCell *cell = map.GetCell(x, y);
                if (!cell->has_level || cell->conquered || !map.IsCellEnterable(x, y))
                    continue;
                return PlayCell(x, y) && WinLevel() ? Cell(x, y) : "";
            }
        }
        return "";
    }

    // The same, left for the map with Continue.
    std::string WinAnOpenCell() {
        std::string cell = WinAnOpenCellToItsEnd();
        return !cell.empty() && Click("Continue") && BackOnTheMap() ? cell : "";
    }

    // The selected level of the set's screen on top played from its Play and won: left on its
    // "Well Done".
    bool WinALevelOfTheSetToItsEnd() {
        return Click("Play") && RunUntil(core, [] { return OnTop("GameBaronTumble"); }) &&
               WinLevel();
    }

    // The same, left with Continue, back on the set's screen with its crates broken.
    bool WinALevelOfTheSet(const char *screen) {
        auto *set = static_cast<ScreenLevelSetTemplate *>(Screen::FindScreen(screen));
        return set != nullptr && WinALevelOfTheSetToItsEnd() && Click("Continue") &&
               RunUntil(core, [set, screen] {
                   return OnTop(screen) && ScreenLevelSetTemplateTestAccess(*set).revealed;
               });
    }

    // The hall of diamonds opened over the map and its selected level replayed and won: left on
    // its "Well Done".
    bool ReplayALevelToItsEnd() {
        g_ScreenManager.PushScreenByName("HallOfDiamonds", 0);
        return RunUntil(core, [] { return OnTop("HallOfDiamonds"); }) && Click("Play") &&
               RunUntil(core, [] { return OnTop("GameBaronTumble"); }) && WinLevel();
    }

    // The screen manager's click of a component of the top screen, as the player's press ends.
    static bool Click(const char *name) {
        return ClickThroughManager(g_ScreenManager.PeekScreen(0), name);
    }

    CoreBoot core;
    bool booted = false;
};

class BaronMapProgressTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree = scratch.Root() + "/res";
        data_home = scratch.Root() + "/home";
        // Screens load on the frame thread, so that a run of frames is a run of the game.
        ASSERT_TRUE(LinkAssembledTree(tree, BaronDeveloperXml("NO_MULTITHREADED_LOADING")));
        ASSERT_TRUE(TempTree::Write(data_home + "/.keep", ""));
    }

    TempTree scratch;
    std::string tree, data_home;
};

// The body run in a game of its own, in a child process that is killed (SIGKILL) once the body
// has returned and the profiles' saving it started is written: a player's game killed at that
// moment, with no quit. The body's one-line report ("" when the child said nothing); the child's
// own temporary folder goes with it.
std::string RunThenKill(const std::string &tree, const std::string &data_home,
                        const std::function<std::string(BaronRun &)> &body) {
    const std::string line = InForkedProcess(
        [&] {
            // Never quit: the game is killed as it stands.
            BaronRun *run = new BaronRun(tree, data_home);
            std::string said = run->booted ? body(*run) : "";
            g_ProfileManager.WaitForSaving();
            return said + "\t" + run->core.tree.Root();
        },
        true);
    size_t tab = line.find('\t');
    if (tab == std::string::npos)
        return "";
    std::filesystem::remove_all(line.substr(tab + 1));
    return line.substr(0, tab);
}

// A campaign level won from the map, then what follows; the campaign level's cell, "" when
// either failed.
std::string AfterACampaignLevel(BaronRun &run, const std::function<bool()> &then) {
    std::string cell = run.WinAnOpenCell();
    return !cell.empty() && then() ? cell : "";
}

// A level lost: the level beside the entry played and lost, left on "Level Lost". Its cell, "" on
// failure.
std::string LoseTheLevelBesideTheEntry(BaronRun &run) {
    return run.PlayCell(1, 2) && run.PlayLevel(false) == "LevelFailed" ? Cell(1, 2) : "";
}

// Each row is a player's first start on a fresh profile, from the map, and the game quit where it
// leaves them, or killed there (SIGKILL, once the saves it started are written); the next start,
// over the same data folder, goes on from the loading screen as the player does, through "Click to
// Start". It resumes where the player was, on the map, the set's screen or in the hall, never
// inside a level already won or lost and left: a level left on its end screen resumes where that
// screen's Continue leads, with the map showing the played cell as the level left it (a win
// conquered, the Baron on it) and every win counted.
TEST_F(BaronMapProgressTest, AStartResumesWhereThePlayerWasNotInALevelLeft) {
    struct Case {
        const char *name;
        // The first start, from the map shown; the played cell of the map ("x-y"), "" on failure.
        std::function<std::string(BaronRun &)> play;
        const char *top; // the screen the next start leads to
        const char *map; // the map shown there
        bool won;        // the played cell is conquered, and the Baron stands on it
        int wins;        // the wins counted
        bool killed;     // the first start is killed where it leaves the player, not quit
    } cases[] = {
        {"a campaign level won", [](BaronRun &run) { return run.WinAnOpenCell(); }, "WorldMap",
         "map-1", true, 1, false},
        {"a campaign level won, quit on Well Done",
         [](BaronRun &run) { return run.WinAnOpenCellToItsEnd(); }, "WorldMap", "map-1", true, 1,
         false},
        {"a campaign level won, killed on Well Done",
         [](BaronRun &run) { return run.WinAnOpenCellToItsEnd(); }, "WorldMap", "map-1", true, 1,
         true},
        {"a campaign level lost, quit on Level Lost", LoseTheLevelBesideTheEntry, "WorldMap",
         "map-1", false, 0, false},
        {"a campaign level lost, killed on Level Lost", LoseTheLevelBesideTheEntry, "WorldMap",
         "map-1", false, 0, true},
        // A campaign level first: the map's own timeline then holds a level as well. The monocle
        // set: its first level is one this player wins on any start of a process.
        {"a level of a set won after a campaign level",
         [](BaronRun &run) {
             return AfterACampaignLevel(run, [&run] {
                 return run.OpenLevelSet("LevelSetMonocle") &&
                        run.WinALevelOfTheSet("LevelSetMonocle");
             });
         },
         "LevelSetMonocle", "map-1", true, 2, false},
        {"a level of a set won, quit on its Well Done",
         [](BaronRun &run) {
             return AfterACampaignLevel(run, [&run] {
                 return run.OpenLevelSet("LevelSetMonocle") && run.WinALevelOfTheSetToItsEnd();
             });
         },
         "LevelSetMonocle", "map-1", true, 2, false},
        {"a level of a set won, killed on its Well Done",
         [](BaronRun &run) {
             return AfterACampaignLevel(run, [&run] {
                 return run.OpenLevelSet("LevelSetMonocle") && run.WinALevelOfTheSetToItsEnd();
             });
         },
         "LevelSetMonocle", "map-1", true, 2, true},
        {"a set's screen left for the map after a level of it",
         [](BaronRun &run) {
             return AfterACampaignLevel(run, [&run] {
                 return run.OpenLevelSet("LevelSetMonocle") &&
                        run.WinALevelOfTheSet("LevelSetMonocle") && BaronRun::Click("Exit") &&
                        run.BackOnTheMap();
             });
         },
         "WorldMap", "map-1", true, 2, false},
        {"a level replayed from the hall of diamonds",
         [](BaronRun &run) {
             return AfterACampaignLevel(run, [&run] {
                 return run.ReplayALevelToItsEnd() && BaronRun::Click("Continue") &&
                        RunUntil(run.core, [] { return OnTop("HallOfDiamonds"); });
             });
         },
         "HallOfDiamonds", "map-1", true, 2, false},
        {"a level replayed from the hall of diamonds, quit on its Well Done",
         [](BaronRun &run) {
             return AfterACampaignLevel(run, [&run] { return run.ReplayALevelToItsEnd(); });
         },
         "HallOfDiamonds", "map-1", true, 2, false},
        {"a level replayed from the hall of diamonds, killed on its Well Done",
         [](BaronRun &run) {
             return AfterACampaignLevel(run, [&run] { return run.ReplayALevelToItsEnd(); });
         },
         "HallOfDiamonds", "map-1", true, 2, true},
        {"a level of map-2 won",
         [](BaronRun &run) { return run.SwitchMap("map-2") ? run.WinAnOpenCell() : ""; },
         "WorldMap", "map-2", true, 1, false},
        {"a level lost",
         [](BaronRun &run) {
             std::string cell = LoseTheLevelBesideTheEntry(run);
             return !cell.empty() && BaronRun::Click("Continue") && run.BackOnTheMap() ? cell : "";
         },
         "WorldMap", "map-1", false, 0, false},
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string home = data_home + "/" + std::to_string(row++);
        ASSERT_TRUE(TempTree::Write(home + "/.keep", ""));
        std::string cell;
        if (c.killed) {
            cell = RunThenKill(tree, home, [&c](BaronRun &run) -> std::string {
                return run.ShowMap() ? c.play(run) : "";
            });
            ASSERT_FALSE(cell.empty()) << "the child did not get there";
        } else {
            BaronRun first(tree, home);
            ASSERT_TRUE(first.booted);
            ASSERT_TRUE(first.ShowMap());
            cell = c.play(first);
            ASSERT_FALSE(cell.empty()) << "on top: " << TopName();
        }
        BaronRun next(tree, home, {true});
        ASSERT_TRUE(next.booted);
        EXPECT_EQ(c.top, next.PassTheTitle());
        EXPECT_EQ(c.wins, g_ActiveProfile->GetStatisticsInt("WINS"));
        EXPECT_TRUE(g_ScreenManager.IsScreenInStack("WorldMap"));
        EXPECT_STREQ(c.map, g_WorldMap.Name().Get());
        int x = -1, y = -1;
        ASSERT_EQ(2, sscanf(cell.c_str(), "%d-%d", &x, &y)) << cell;
        const MapCell *played = g_WorldMap.GetCell(x, y);
        EXPECT_NE(nullptr, played) << cell << ": no map shown";
        if (played == nullptr)
            continue;
        EXPECT_EQ(c.won, played->conquered) << cell;
        EXPECT_EQ(c.won, cell == Cell(g_WorldMap.AvatarX(), g_WorldMap.AvatarY()))
            << cell << ", the Baron on " << Cell(g_WorldMap.AvatarX(), g_WorldMap.AvatarY());
    }
}

// The level of (1, 2), beside the entry (0, 2), is lost and the map sends the Baron back to the
// entry; the level is started again and the game quit while it runs. The next start resumes that
// level with its district's effects; won there, it conquers (1, 2), and its win and its throws left
// are that cell's, beside the loss.
TEST_F(BaronMapProgressTest, ALevelQuitWhileItRunsIsResumedAndWonForItsOwnCell) {
    {
        BaronRun first(tree, data_home);
        ASSERT_TRUE(first.booted);
        ASSERT_TRUE(first.ShowMap());
        ASSERT_EQ("0-2", Cell(g_WorldMap.AvatarX(), g_WorldMap.AvatarY())) << "the first visit";
        ASSERT_TRUE(first.PlayCell(1, 2));
        ASSERT_EQ("LevelFailed", first.PlayLevel(false));
        ASSERT_TRUE(BaronRun::Click("Continue"));
        ASSERT_TRUE(first.BackOnTheMap());
        EXPECT_EQ("0-2", Cell(g_WorldMap.AvatarX(), g_WorldMap.AvatarY())) << "stepped back";
        ASSERT_TRUE(first.PlayCell(1, 2));
    }
    BaronRun next(tree, data_home, {true});
    ASSERT_TRUE(next.booted);
    ASSERT_EQ("GameBaronTumble", next.PassTheTitle());
    ASSERT_STREQ("map-1/cell-1-2.xml", g_GameBaronTumble.GetLevelFile());
    EXPECT_TRUE(g_Wardrobe.HasEffect("SHOW_AIM")) << "the effect of the cell's district, the meadow";
    ASSERT_TRUE(next.WinLevel());
    const int throws_left = g_GameBaronTumble.Ammo().Left();
    ASSERT_GT(throws_left, 0) << "a win with throws to spare shows where they went";
    ASSERT_TRUE(BaronRun::Click("Continue"));
    ASSERT_TRUE(next.BackOnTheMap());
    EXPECT_TRUE(g_WorldMap.GetCell(1, 2)->conquered);
    EXPECT_FALSE(g_WorldMap.GetCell(1, 2)->enemy);
    EXPECT_EQ("1-2", Cell(g_WorldMap.AvatarX(), g_WorldMap.AvatarY()));
    EXPECT_EQ(1, g_WorldMap.GetCellStat(1, 2, "WINS"));
    EXPECT_EQ(1, g_WorldMap.GetCellStat(1, 2, "LOSES"));
    EXPECT_EQ(0, g_WorldMap.GetCellStat(0, 2, "WINS"));
    // The throws left of the win are the cell's too.
    EXPECT_EQ(throws_left, g_WorldMap.GetCellStat(1, 2, "THROWS_LEFT"));
}

// Where the pieces of the tongue drawn in a frame land on the screen: every vertex of the tongue's
// quads, through the transforms in force when it was drawn.
std::vector<Vector2> TongueOnTheScreen(const std::vector<KvRecorder::Call> &calls) {
    std::vector<Vector2> points;
    WalkDrawn(calls, [&points](const KvRecorder::Call &call, const Matrix4 &in_force) {
        // x, y, z, colour, u and v of each of the four vertices.
        if (call.row == "DrawQuad" && call.text == "game/tongue.png" && call.numbers.size() >= 24)
            for (size_t k = 0; k < 4; k++)
                points.push_back(Transformed(
                    in_force, Vector2((float)call.numbers[6 * k], (float)call.numbers[6 * k + 1])));
        return true;
    });
    return points;
}

// A level quit while it runs is resumed at the next start, through the title. In its first frames
// the Baron swings down, reaches up for his first rock in the row at the top of the screen and
// brings it down to swing it: every piece of the tongue drawn meanwhile lies on the screen (a
// tongue bent out past the edge by the Baron's side shows a piece in the sky cut off from him).
TEST_F(BaronMapProgressTest, AResumedLevelsFirstFramesDrawTheTongueOnTheScreen) {
    {
        BaronRun first(tree, data_home);
        ASSERT_TRUE(first.booted);
        ASSERT_TRUE(first.ShowMap());
        // Wooden Stand: the Baron hangs near the screen's left edge.
        ASSERT_TRUE(first.PlayCell(1, 2));
    }
    BaronRun next(tree, data_home, {true});
    ASSERT_TRUE(next.booted);
    ASSERT_EQ("GameBaronTumble", next.PassTheTitle());
    ASSERT_NE(BARON_SWING, g_GameBaronTumble.GetState()) << "the first rock not yet fetched";
    // The tongue's half width, beyond the screen's edge, is the most a drawn piece may reach.
    const float margin = 16.0f;
    const Vector2 low = GetScreenSize().origin - Vector2(margin, margin);
    const Vector2 high = GetScreenSize().origin + Vector2((float)GetScreenSize().width + margin,
                                                          (float)GetScreenSize().height + margin);
    int frames_with_tongue = 0, swinging = 0;
    for (int frame = 0; frame < kMostFrames && swinging < 60; frame++) {
        std::unique_ptr<KvRecorder> recorder(new KvRecorder());
        next.core.Frame(kStepMs);
        std::vector<Vector2> tongue = TongueOnTheScreen(recorder->Calls());
        recorder.reset();
        if (g_GameBaronTumble.GetState() == BARON_SWING)
            swinging++;
        if (!tongue.empty())
            frames_with_tongue++;
        for (const Vector2 &p : tongue)
            ASSERT_TRUE(p.x >= low.x && p.y >= low.y && p.x <= high.x && p.y <= high.y)
                << "a piece of the tongue at (" << p.x << ", " << p.y
                << ") off the screen at frame " << frame << ", the Baron's state "
                << g_GameBaronTumble.GetState();
    }
    EXPECT_EQ(60, swinging);
    EXPECT_LT(30, frames_with_tongue);
}

// On a fresh profile the bomb set's first level is played from its screen and won; back on the
// screen its crate breaks, the set's progress counts it and the next level is selected.
TEST_F(BaronMapProgressTest, AWonLevelOfALevelSetBreaksItsCrateOnReturn) {
    BaronRun run(tree, data_home);
    ASSERT_TRUE(run.booted);
    ASSERT_TRUE(run.ShowLevelSet("LevelSetBomb"));
    auto *set = static_cast<ScreenLevelSetTemplate *>(Screen::FindScreen("LevelSetBomb"));
    ASSERT_EQ(1, ScreenLevelSetTemplateTestAccess(*set).selected);
    auto *first = set->GetComp<UICompButton>("Level_1");
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, first->GetIcon()) << "a crate on a level not won";

    ASSERT_TRUE(BaronRun::Click("Play"));
    ASSERT_TRUE(RunUntil(run.core, [] { return OnTop("GameBaronTumble"); }));
    ASSERT_TRUE(run.WinLevel());
    ASSERT_TRUE(BaronRun::Click("Continue"));
    ASSERT_TRUE(RunUntil(run.core, [set] {
        return OnTop("LevelSetBomb") && ScreenLevelSetTemplateTestAccess(*set).revealed;
    }));

    const char *file = "level-sets/bomb/level-001.xml";
    EXPECT_STREQ("1", g_ActiveProfile->GetValue("bomb", file, "completed"));
    EXPECT_STREQ("1", g_ActiveProfile->GetValue("bomb", file, "ack")) << "the crate broke";
    EXPECT_EQ(nullptr, first->GetIcon());
    EXPECT_EQ(2, ScreenLevelSetTemplateTestAccess(*set).selected);
    int levels = 0;
    while (set->GetComp(("Level_" + std::to_string(levels + 1)).c_str()) != nullptr)
        levels++;
    ASSERT_GT(levels, 1);
    EXPECT_EQ(100 / levels, g_ActiveProfile->GetStatisticsInt("Progress_bomb"));
}

// The monocle set's first level is won from its screen, opened over the map, and the process is
// killed once the crate has broken on the set's screen: the broken crate and the set's progress
// are in the profile at the next start.
TEST_F(BaronMapProgressTest, ALevelSetsProgressIsSavedAsItsCrateBreaks) {
    const char *file = "level-sets/monocle/level-001.xml";
    const std::string levels = RunThenKill(tree, data_home, [](BaronRun &run) -> std::string {
        if (!run.ShowMap() || !run.OpenLevelSet("LevelSetMonocle") ||
            !run.WinALevelOfTheSet("LevelSetMonocle"))
            return "";
        int count = 0;
        while (g_ScreenManager.PeekScreen(0)->GetComp(
                   ("Level_" + std::to_string(count + 1)).c_str()) != nullptr)
            count++;
        return std::to_string(count);
    });
    ASSERT_GT(atoi(levels.c_str()), 1) << "the child says: " << levels;

    BaronRun next(tree, data_home);
    ASSERT_TRUE(next.booted);
    EXPECT_STREQ("1", g_ActiveProfile->GetValue("monocle", file, "completed"));
    EXPECT_STREQ("1", g_ActiveProfile->GetValue("monocle", file, "ack")) << "the broken crate";
    EXPECT_EQ(100 / atoi(levels.c_str()), g_ActiveProfile->GetStatisticsInt("Progress_monocle"));
}

// The monocle set's first level is started from its screen and the game is quit while it runs. The
// next start resumes that level (the timeline's saved event); won there, it is the set's: its
// "completed" entry and its throws left are the set's, the crate breaks on the set's screen and the
// set's progress counts it.
TEST_F(BaronMapProgressTest, ALevelOfASetResumedAtTheNextStartIsWonForItsSet) {
    const char *file = "level-sets/monocle/level-001.xml";
    {
        BaronRun first(tree, data_home);
        ASSERT_TRUE(first.booted);
        ASSERT_TRUE(first.ShowLevelSet("LevelSetMonocle"));
        ASSERT_TRUE(BaronRun::Click("Play"));
        ASSERT_TRUE(RunUntil(first.core, [] { return OnTop("GameBaronTumble"); }));
        ASSERT_STREQ(file, g_GameBaronTumble.GetLevelFile());
    }
    BaronRun next(tree, data_home);
    ASSERT_TRUE(next.booted);
    g_Timeline.ResumeSavedEvent();
    ASSERT_TRUE(RunUntil(next.core, [] { return OnTop("GameBaronTumble"); }))
        << "on top: " << g_ScreenManager.PeekScreen(0)->GetName();
    ASSERT_STREQ(file, g_GameBaronTumble.GetLevelFile());
    ASSERT_TRUE(next.WinLevel());
    const int throws_left = g_GameBaronTumble.Ammo().Left();
    ASSERT_GT(throws_left, 0) << "a win with throws to spare shows where they went";
    EXPECT_STREQ("1", g_ActiveProfile->GetValue("monocle", file, "completed"));
    EXPECT_EQ(throws_left,
              KV_StrToInt(g_ActiveProfile->GetValue("monocle", file, "THROWS_LEFT"), -1));
    // Nothing of the win went to a set of no name.
    EXPECT_EQ(nullptr, g_ActiveProfile->GetValue("", file, "THROWS_LEFT"));

    ASSERT_TRUE(BaronRun::Click("Continue"));
    auto *set = static_cast<ScreenLevelSetTemplate *>(Screen::FindScreen("LevelSetMonocle"));
    ASSERT_TRUE(RunUntil(next.core, [set] {
        return OnTop("LevelSetMonocle") && ScreenLevelSetTemplateTestAccess(*set).revealed;
    }));
    EXPECT_STREQ("1", g_ActiveProfile->GetValue("monocle", file, "ack")) << "the crate broke";
    EXPECT_EQ(2, ScreenLevelSetTemplateTestAccess(*set).selected);
    EXPECT_GT(g_ActiveProfile->GetStatisticsInt("Progress_monocle"), 0);
}

// What the map shows of the player's progress: the cells revealed or conquered, and the Baron's.
std::vector<std::string> MapProgressShown() {
    std::vector<std::string> shown;
    const WorldMap &map = g_WorldMap;
    for (int y = 0; y < map.Height(); y++) {
        for (int x = 0; x < map.Width(); x++) {
            const MapCell *cell = map.GetCell(x, y);
            if (cell->revealed || cell->conquered)
                shown.push_back(Cell(x, y) + (cell->revealed ? " revealed" : "") +
                                (cell->conquered ? " conquered" : ""));
        }
    }
    shown.push_back("the Baron on " + Cell(map.AvatarX(), map.AvatarY()));
    return shown;
}

// Two cells won, the map's menu, "Reset progress", Reset: the map is as a new profile has it, no
// far district opens, and so it is at the next start.
TEST_F(BaronMapProgressTest, ResetProgressGivesTheMapBackAsANewProfileHasIt) {
    std::vector<std::string> fresh;
    {
        BaronRun first(tree, data_home);
        ASSERT_TRUE(first.booted);
        ASSERT_TRUE(first.ShowMap());
        fresh = MapProgressShown();
        for (int won = 0; won < 2; won++)
            ASSERT_FALSE(first.WinAnOpenCell().empty()) << "on top: " << TopName();
        ASSERT_NE(fresh, MapProgressShown());

        ASSERT_TRUE(BaronRun::Click("Menu"));
        ASSERT_TRUE(RunUntil(first.core, [] { return OnTop("GamePopMenu"); }));
        ASSERT_TRUE(BaronRun::Click("ResetProgress"));
        ASSERT_TRUE(RunUntil(first.core, [] { return OnTop("ResetProgress"); }));
        ASSERT_TRUE(BaronRun::Click("Reset"));
        ASSERT_TRUE(first.BackOnTheMap());
        EXPECT_EQ(fresh, MapProgressShown());
        // Storm Peaks' first cell, beyond four districts.
        EXPECT_FALSE(g_WorldMap.IsCellEnterable(8, 1));
    }
    BaronRun next(tree, data_home);
    ASSERT_TRUE(next.booted);
    ASSERT_TRUE(next.ShowMap());
    EXPECT_EQ(fresh, MapProgressShown());
}

const char *Worn() {
    const char *id = g_Wardrobe.GetActiveItemId();
    return id != nullptr ? id : "(none)";
}

// The wardrobe's slot of the item on the wardrobe screen, shown.
UIComp *WardrobeSlot(const char *item) {
    Screen *wardrobe = Screen::FindScreen("Wardrobe");
    return wardrobe->GetComp(("ITEM_" + std::to_string(g_Wardrobe.GetItemIndex(item))).c_str());
}

// A profile made on 30 October wears the season's pumpkin stem; started again on 1 December it
// wears the crown, in the wardrobe and in the levels (no candy thrown). The crown, worn by default
// and never found, can be put back on after the bare head was chosen.
TEST_F(BaronMapProgressTest, TheSeasonsItemIsWornInItsSeasonOnlyAndTheDefaultStaysChoosable) {
    {
        BaronRun first(tree, data_home, {true, 10, 30});
        ASSERT_TRUE(first.booted);
        ASSERT_EQ("MainMenu", first.PassTheTitle());
        EXPECT_STREQ("PUMPKIN_STEM", Worn()) << "in the Halloween season";
    }
    BaronRun next(tree, data_home, {true, 12, 1});
    ASSERT_TRUE(next.booted);
    ASSERT_EQ("MainMenu", next.PassTheTitle());
    EXPECT_STREQ("CROWN", Worn()) << "after the season";
    for (const char *chosen : {"NONE", "CROWN"}) {
        SCOPED_TRACE(chosen);
        ASSERT_TRUE(BaronRun::Click("Wardrobe"));
        ASSERT_TRUE(RunUntil(next.core, [] { return OnTop("Wardrobe"); }));
        UIComp *slot = WardrobeSlot(chosen);
        ASSERT_NE(nullptr, slot);
        EXPECT_TRUE(slot->IsActive()) << "a slot the player can choose";
        ASSERT_TRUE(BaronRun::Click(slot->GetName()));
        EXPECT_STREQ(chosen, Worn());
        ASSERT_TRUE(BaronRun::Click("Back"));
        ASSERT_TRUE(RunUntil(next.core, [] { return OnTop("MainMenu"); }));
    }
    ASSERT_TRUE(BaronRun::Click("Play"));
    ASSERT_TRUE(next.BackOnTheMap());
    ASSERT_TRUE(next.PlayCell(1, 2));
    EXPECT_STREQ("CROWN", Worn());
    EXPECT_FALSE(g_Wardrobe.HasEffect("CANDY_INSTEAD_ROCKS"));
}

// The place of the first drawing of the bitmap of that name in the recorded calls, with its scale
// and the transform in force; false when it was not drawn.
bool FindDrawnBitmap(const std::vector<KvRecorder::Call> &calls, const std::string &bitmap,
                     Vector2 *at, float *scale, Matrix4 *transform) {
    bool found = false;
    WalkDrawn(calls, [&](const KvRecorder::Call &call, const Matrix4 &in_force) {
        if (call.row != "DrawBitmapRS" || call.text != bitmap)
            return true;
        *transform = in_force;
        *at = Transformed(in_force, Vector2((float)call.numbers[0], (float)call.numbers[1]));
        *scale = (float)call.numbers[3];
        found = true;
        return false;
    });
    return found;
}

// The map's picture (a cell of sea round the grid) is drawn centred on the grid and one cell
// larger each way, at rest, halfway through the zoom-out and zoomed out, on the game's own map
// screen.
TEST_F(BaronMapProgressTest, TheMapsPictureLiesUnderItsCellsAtEveryZoom) {
    BaronRun run(tree, data_home);
    ASSERT_TRUE(run.booted);
    ASSERT_TRUE(run.ShowMap());
    WorldMap &map = g_WorldMap;
    ASSERT_NE(nullptr, map.MapImage());
    const std::string picture = map.MapImage()->name;
    const struct {
        const char *moment;
        float zoom_progress; // how far the zoom-out has run
    } moments[] = {{"at rest", 0.0f}, {"zooming out", 0.4f}, {"zoomed out", 1.0f}};
    for (const auto &m : moments) {
        SCOPED_TRACE(m.moment);
        if (m.zoom_progress > 0.0f) {
            map.ZoomOut();
            float until = m.zoom_progress;
            ASSERT_TRUE(RunUntil(run.core, [until] {
                return WorldMapTestAccess(g_WorldMap).zoom_progress >= until;
            }));
        }
        std::unique_ptr<KvRecorder> recorder(new KvRecorder());
        run.core.Frame(kStepMs);
        std::vector<KvRecorder::Call> calls = recorder->Calls();
        recorder.reset();
        Vector2 at;
        float scale = 0.0f;
        Matrix4 transform;
        ASSERT_TRUE(FindDrawnBitmap(calls, picture, &at, &scale, &transform));
        // The grid's centre and its first cell's centre, where the same transform puts them.
        Vector2 first = Transformed(transform, map.GetCellCenter(0, 0));
        Vector2 last =
            Transformed(transform, map.GetCellCenter(map.Width() - 1, map.Height() - 1));
        Vector2 centre = (first + last) * 0.5f;
        EXPECT_NEAR(centre.x, at.x, 1.0f);
        EXPECT_NEAR(centre.y, at.y, 1.0f);
        // On screen the picture spans the grid and a cell on each side.
        float zoom_scale = transform.m[0];
        float cell = (last.x - first.x) / (float)(map.Width() - 1);
        EXPECT_NEAR((float)(map.Width() + 2) * cell,
                    (float)map.MapImage()->width * scale * zoom_scale, 1.0f);
        EXPECT_NEAR((float)(map.Height() + 2) * cell,
                    (float)map.MapImage()->height * scale * zoom_scale, 1.0f);
        // And the grid is on the screen.
        EXPECT_GT(centre.x, 0.0f);
        EXPECT_LT(centre.x, (float)GetScreenSize().width);
        EXPECT_GT(centre.y, 0.0f);
        EXPECT_LT(centre.y, (float)GetScreenSize().height);
    }
}

} // namespace
