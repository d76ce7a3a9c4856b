// The game played from start-up by its own automatic player, headless, on the assembled tree with
// automatic testing switched on (a developer.xml beside links to the tree's entries) and the
// screens preloaded on the frame thread, so that game time is the test's fixed 16 ms steps and
// one seed gives one run: the player passes the loading screen and the main menu, walks the map to
// the first level, wins it and the map shows that cell conquered; the level without a win, started
// as an isolated level, is lost. The same walk in developer mode goes on from the level to the
// level editor (T) and the object editor (typed into the console). Every popup the program raises
// is captured, in either mode, and none may come: the log names no missing file either, and no
// text the walk showed was missing from the translation table.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-no-win.h"
#include "editors/editor-screens.h"
#include "game/game-baron-tumble.h"
#include "input.h"
#include "log.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-cell.h"
#include "map/world-map.h"
#include "meta/screen-world-previews.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "popup-capture.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline.h"

namespace {

const unsigned kSeed = 57;
// Five minutes of game time for the first level, from start-up.
const int kFirstLevelFrames = (int)(5 * 60 * 1000 / kStepMs);
// The level without a win runs out of ammunition well within two minutes.
const int kNoWinFrames = (int)(2 * 60 * 1000 / kStepMs);

// The features of every walk: the automatic player, and the screens preloaded on the frame thread.
const char kFeatures[] = "AUTO_TESTING_MODE,NO_MULTITHREADED_LOADING";

int Statistic(const char *name) {
    return g_ActiveProfile != nullptr ? g_ActiveProfile->GetStatisticsInt(name) : -1;
}

// How far a walk goes: through the loading screen to the main menu; the whole play-through; or,
// in developer mode, from the first level on into the level editor and the object editor.
enum class Walk { TO_THE_MENU, PLAY_THROUGH, TO_THE_EDITORS };

// What one run did: each change of the top screen with its frame, the level's outcome and the
// throws it took, the editors reached, every popup raised and the log.
struct PlayRun {
    std::vector<std::string> trace;
    std::string top;
    int frames = 0;
    bool booted = false;
    bool reached_menu = false;
    bool reached_game = false;
    bool first_level_won = false;
    int wins = 0;
    int cell_x = -1, cell_y = -1;
    bool cell_conquered = false;
    bool no_win_lost = false;
    int no_win_loses = 0, no_win_wins = 0; // what the level without a win added
    bool reached_level_editor = false;
    bool reached_object_editor = false;
    std::string level_file; // the level the game last set up
    std::vector<std::string> popups;
    std::string log;
};

// Every field of a run, for the trip from the process that played it to the test's.
template <typename Visit> void EachField(PlayRun &run, Visit &&visit) {
    visit(run.trace), visit(run.top), visit(run.frames), visit(run.booted);
    visit(run.reached_menu), visit(run.reached_game), visit(run.first_level_won);
    visit(run.wins), visit(run.cell_x), visit(run.cell_y), visit(run.cell_conquered);
    visit(run.no_win_lost), visit(run.no_win_loses), visit(run.no_win_wins);
    visit(run.reached_level_editor), visit(run.reached_object_editor);
    visit(run.level_file), visit(run.popups), visit(run.log);
}

// Each field as its length, a colon and its bytes; lists as their count, then their items.
std::string Encode(PlayRun run) {
    std::string out;
    struct Put {
        std::string &out;
        void operator()(const std::string &text) const {
            out += std::to_string(text.size()) + ":" + text;
        }
        void operator()(int number) const { (*this)(std::to_string(number)); }
        void operator()(bool flag) const { (*this)(std::string(flag ? "1" : "0")); }
        void operator()(const std::vector<std::string> &list) const {
            (*this)((int)list.size());
            for (const std::string &text : list)
                (*this)(text);
        }
    };
    EachField(run, Put{out});
    return out;
}

// The run that Encode wrote; false when the bytes end early.
bool Decode(const std::string &in, PlayRun *run) {
    size_t at = 0;
    bool whole = true;
    struct Take {
        const std::string &in;
        size_t &at;
        bool &whole;
        void operator()(std::string &text) const {
            size_t colon = in.find(':', at);
            if (!whole || colon == std::string::npos) {
                whole = false;
                return;
            }
            size_t length = std::stoul(in.substr(at, colon - at));
            whole = colon + 1 + length <= in.size();
            text = whole ? in.substr(colon + 1, length) : "";
            at = colon + 1 + length;
        }
        void operator()(int &number) const {
            std::string text;
            (*this)(text);
            number = whole ? std::stoi(text) : 0;
        }
        void operator()(bool &flag) const {
            std::string text;
            (*this)(text);
            flag = text == "1";
        }
        void operator()(std::vector<std::string> &list) const {
            int count = 0;
            (*this)(count);
            list.assign(whole ? (size_t)count : 0, "");
            for (std::string &text : list)
                (*this)(text);
        }
    };
    EachField(*run, Take{in, at, whole});
    return whole && at == in.size();
}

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

// The check every walk ends with: no popup came, whatever the mode.
void ExpectNoPopup(const PlayRun &run) {
    EXPECT_TRUE(run.popups.empty()) << run.popups.size() << " popups:\n"
                                    << PopupCapture::Joined(run.popups);
}

class BaronPlayThroughTest : public ::testing::Test {
  protected:
    // The assembled tree with developer mode on or off, less the file named in left_out.
    static bool MakeTree(const std::string &dir, bool developer,
                         const std::string &left_out = "") {
        return LinkAssembledTree(dir, BaronDeveloperXml(kFeatures, developer), left_out);
    }

    // Runs frames until the condition holds or the frames are spent, noting each new top screen.
    static bool RunUntil(CoreBoot &core, PlayRun &run, int frames,
                         const std::function<bool()> &done) {
        auto step = [&core, &run] {
            core.Frame(kStepMs);
            run.frames++;
            std::string top = TopName();
            if (top != run.top) {
                run.top = top;
                run.trace.push_back(std::to_string(run.frames) + " " + top);
            }
        };
        return StepUntil(step, done, frames);
    }

    // A line typed into the developer's console as the developer does: the toggle key opens it,
    // return runs the line, the toggle key closes it again.
    static void TypeInConsole(const char *line) {
        KVI_PostCharEvent((char)kv_console.toggle_key);
        for (const char *c = line; *c; c++)
            KVI_PostCharEvent(*c);
        KVI_PostCharEvent('\r');
        KVI_PostCharEvent((char)kv_console.toggle_key);
    }

    // The level being played, on to the editors: T opens the level editor on it, and the object
    // editor is opened from the console.
    static void OpenTheEditors(CoreBoot &core, PlayRun &run) {
        KVI_PostKeyEvent(KV_EVENT_KEY_DOWN, 'T');
        KVI_PostKeyEvent(KV_EVENT_KEY_UP, 'T');
        run.reached_level_editor = RunUntil(core, run, 120, [] { return OnTop("WorldLab"); });
        TypeInConsole("PushScreen (\"ObjectLab\")");
        run.reached_object_editor = RunUntil(core, run, 120, [] { return OnTop("ObjectLab"); });
        // A second's frames of each drawn.
        RunUntil(core, run, 60, [] { return false; });
    }

    // The first level won, the map's cell conquered, then the level without a win lost.
    static void PlayThrough(CoreBoot &core, PlayRun &run) {
        // Levels lost on the way are played again; the first one won is the one the map marks.
        run.first_level_won = RunUntil(core, run, kFirstLevelFrames - run.frames,
                                       [] { return OnTop("LevelCompleted"); });
        if (run.first_level_won) {
            run.wins = Statistic("WINS");
            g_WorldMap.GetSavedAvatarCell(&run.cell_x, &run.cell_y);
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
            WriteNoWinLevel(core.tree);
            g_GameBaronTumble.SetCurrentLevel(kNoWinLevel, "Main", "", "");
            g_Timeline.SetActiveTimeline("timeline.xml");
            g_Timeline.StartEvent("ISOLATED_LEVEL", false, TIMELINE_TRANSITION_FADE_BLACK, true);
            run.no_win_lost =
                RunUntil(core, run, kNoWinFrames, [] { return OnTop("LevelFailed"); });
            run.no_win_loses = Statistic("LOSES") - loses;
            run.no_win_wins = Statistic("WINS") - wins;
        }
    }

    static PlayRun Play(unsigned seed, const std::string &tree_dir, Walk walk) {
        PlayRun run;
        // From before start-up: popups raised while the core and the program start count too.
        PopupCapture popups;
        CoreBoot core;
        run.booted = BootBaron(core, tree_dir.c_str());
        // The first frame starts the program, whose profiles seed rand from the clock; the run's
        // own seed comes after.
        RunUntil(core, run, 1, [] { return true; });
        srand(seed);
        if (walk == Walk::TO_THE_MENU) {
            // The transition may cover the menu until the player has clicked through it.
            run.reached_menu = RunUntil(core, run, kFirstLevelFrames, [] {
                return g_ScreenManager.IsScreenInStack("MainMenu");
            });
        } else {
            // From start-up to the first level: the loading screen and the main menu are passed,
            // the map walked until the game screen comes up.
            run.reached_game =
                RunUntil(core, run, kFirstLevelFrames, [] { return OnTop("GameBaronTumble"); });
            if (run.reached_game && walk == Walk::PLAY_THROUGH)
                PlayThrough(core, run);
            if (run.reached_game && walk == Walk::TO_THE_EDITORS)
                OpenTheEditors(core, run);
        }
        run.level_file = g_GameBaronTumble.GetLevelFile();
        EmptyScreenStack(core);
        g_GameBaronTumble.Unload();
        // The editors' world and the previews' thumbnails go before the shapes do.
        GetEditorScreens().world_lab.GetWorld().DestroyWorld();
        g_ScreenWorldPreviews.Unload();
        core.Shutdown();
        run.log = core.LogFileText();
        ShutdownBaron(core);
        run.popups = popups.Texts();
        return run;
    }

    // A run in a process of its own, forked before this one started the game: its globals are
    // fresh, as at start-up (the program registers its Lua functions and screens once a run),
    // and it tells what it did.
    static PlayRun PlayFresh(unsigned seed, const std::string &tree_dir, Walk walk) {
        PlayRun run;
        EXPECT_TRUE(Decode(
            InForkedProcess([seed, &tree_dir, walk] { return Encode(Play(seed, tree_dir, walk)); }),
            &run));
        return run;
    }
};

TEST_F(BaronPlayThroughTest, TheAutomaticPlayerWinsTheFirstLevelAndLosesTheLevelWithoutAWin) {
    TempTree scratch;
    const std::string dir = scratch.Root() + "/res-auto";
    ASSERT_TRUE(MakeTree(dir, false));

    // The same seed, the same run.
    PlayRun first = PlayFresh(kSeed, dir, Walk::PLAY_THROUGH);
    PlayRun run = PlayFresh(kSeed, dir, Walk::PLAY_THROUGH);
    ASSERT_TRUE(run.booted);
    EXPECT_EQ(Summary(first), Summary(run));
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
    EXPECT_EQ(kNoWinLevel, run.level_file);
    EXPECT_EQ(1, run.no_win_loses);
    EXPECT_EQ(0, run.no_win_wins);
    ExpectNoPopup(run);
    ExpectNoFaultLogged(run.log);
    // Every text the walk showed was in the translation table: none was written down as new.
    const std::string new_strings = dir + "/language-new-strings-en.xml";
    EXPECT_FALSE(TempTree::Exists(new_strings)) << TempTree::Read(new_strings);
}

// In developer mode, where popups are shown: menu, map, the first level, then the level editor on
// that level and the object editor. The shipped data raises no popup on the way.
TEST_F(BaronPlayThroughTest, InDeveloperModeTheWalkToTheEditorsRaisesNoPopup) {
    TempTree scratch;
    const std::string dir = scratch.Root() + "/res-developer";
    ASSERT_TRUE(MakeTree(dir, true));

    PlayRun run = PlayFresh(kSeed, dir, Walk::TO_THE_EDITORS);
    ASSERT_TRUE(run.booted);
    SCOPED_TRACE("top screens by frame:\n" + Summary(run));
    ASSERT_TRUE(run.reached_game) << "on top after five minutes: " << run.top;
    EXPECT_TRUE(run.reached_level_editor) << "on top: " << run.top;
    EXPECT_TRUE(run.reached_object_editor) << "on top: " << run.top;
    ExpectNoPopup(run);
    ExpectNoFaultLogged(run.log);
}

// The popup check fails where it should, in both modes: over a tree without the UI file of the
// first level's terrain, whose screen the loading screen preloads, the walk to the menu captures
// the loader's popups naming it and its events script (with developer mode off they reach neither
// log nor screen).
TEST_F(BaronPlayThroughTest, AUIFileMissingFromTheTreeIsAPopupTheCheckCatches) {
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer ? "developer mode" : "without developer mode");
        TempTree scratch;
        const std::string dir = scratch.Root() + "/res-without";
        ASSERT_TRUE(MakeTree(dir, developer, "ui/terrain-green.lua"));
        ASSERT_FALSE(TempTree::Exists(dir + "/ui/terrain-green.lua"));
        ASSERT_TRUE(TempTree::Exists(dir + "/ui/terrain-blue.lua"));

        PlayRun run = PlayFresh(kSeed, dir, Walk::TO_THE_MENU);
        ASSERT_TRUE(run.booted);
        ASSERT_TRUE(run.reached_menu) << "on top: " << run.top;
        // The file, and the events script named after it that nothing else names.
        for (const char *missing : {"ui/terrain-green.lua", "ui/terrain-green-events.lua"}) {
            EXPECT_NONFATAL_FAILURE(ExpectNoPopup(run),
                                    std::string("File '") + missing + "' not found");
        }
        EXPECT_EQ(developer, run.log.find("[POPUP]") != std::string::npos);
    }
}

} // namespace
