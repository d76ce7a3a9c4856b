// The game screen and the level's end screens: the tutorial hint for the player's controls, the
// buttons on a gamepad-only device, their fades and their mirrored places, the mirrored drawing,
// the pause menu's location and the restart; a UI without the buttons; and the video recorder
// requests of the end screens.
#include "game/screen-game-baron-tumble.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "boot-tree.h"
#include "components/ui-comp-textbox.h"
#include "framework-boot.h"
#include "game-baron-tumble-test-access.h"
#include "game/game-baron-tumble.h"
#include "game/map-progress.h"
#include "game/screen-level-end.h"
#include "kv-recorder.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "map/world-map.h"
#include "screen-driver.h"
#include "screen-game-baron-tumble-test-access.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"
#include "ui-comp-test-access.h"

namespace {

// Script the game screen builds its components from, with positions given as fractions of the
// screen. The x values 0.95 of Pause and 0.85 of Restart are the basis of the offsets expected in
// the mirrored-level test, so changing one here means recalculating it there.
const char kGameUI[] = "CreateComp (\"Button\", \"Pause\");\n"
                       "SetProperty (\"position\", 0.95, 0.05);\n"
                       "CreateComp (\"Button\", \"Restart\");\n"
                       "SetProperty (\"position\", 0.85, 0.05);\n"
                       "CreateComp (\"Button\", \"EditLevel\");\n"
                       "SetProperty (\"position\", 0.75, 0.05);\n"
                       "CreateComp (\"Textbox\", \"Tutorial\");\n"
                       "SetProperty (\"position\", 0.5, 0.2);\n";

// Stands in for the pause menu: it carries the name that both the timeline event of the fixture
// and the pause test rely on, and keeps each message as "message=value" for comparison as plain
// text.
class MenuScreen : public Screen {
  public:
    MenuScreen() { SetName("GamePopMenu"); }
    bool OnScreenMessage(Screen *, const char *message, const char *value) override {
        // A null value leaves nothing after the equals sign, since building a std::string from
        // null is undefined.
        messages.push_back(std::string(message) + "=" + (value ? value : ""));
        return true;
    }
    std::vector<std::string> messages;
};

// Built on first use and kept until the program ends, so all environments share this one screen.
// Whatever a test leaves in it has to be cleared by the next environment's constructor.
MenuScreen &Menu() {
    static MenuScreen screen;
    return screen;
}

// The framework booted with those control interfaces over a tree holding the game screen's UI,
// the level's end screens' UIs and a timeline of one event; a profile of its own is active and
// the world map is the game's map progress.
class GameScreenEnv {
  public:
    // The order matters: the scripts and the timeline are in the tree before the boot, the test's
    // profile is active before the screens load, and the game screen is preloaded last, which
    // creates the components that Comp looks up.
    explicit GameScreenEnv(const std::string &interfaces, const std::string &ui = kGameUI) {
        const TempTree &tree = boot.core.tree;
        EXPECT_TRUE(boottree::WriteTemplates(tree));
        EXPECT_TRUE(boottree::WriteTransitionUI(tree));
        EXPECT_TRUE(boottree::WriteTimeline(tree, {R"(id="level" screens="GamePopMenu")"}));
        for (const char *file : {"game-baron-tumble", "level-completed", "level-failed"}) {
            // Only the game screen gets the caller's script; both end screens get an empty one.
            // The name is wrapped in std::string because comparing two char pointers would compare
            // addresses, not text.
            EXPECT_TRUE(tree.WriteRes(std::string("ui/") + file + ".lua",
                                      std::string(file) == "game-baron-tumble" ? ui : ""));
            EXPECT_TRUE(tree.WriteRes(std::string("ui/") + file + "-events.lua", "-- none\n"));
        }
        boot.Configure("NO_MULTITHREADED_SAVING", interfaces);
        EXPECT_TRUE(boot.BootAndStart());
        saved_profile_ = g_ActiveProfile;
        profile.Create("63.xml");
        g_ActiveProfile = &profile;
        EXPECT_TRUE(g_Timeline.SetActiveTimeline("timeline.xml"));
        // The menu outlives each environment, so messages from an earlier test or an earlier loop
        // pass would otherwise show up in this one.
        Menu().messages.clear();
        Menu().Preload();
        EXPECT_TRUE(g_ScreenManager.PreloadScreen(&g_ScreenGameBaronTumble));
        // The world map keeps the statistics of the avatar's cell, as in the program.
        SetMapProgress(&g_WorldMap);
        // Created last, so the calls made by the boot and the preloading are not among those a
        // test counts.
        recorder.reset(new KvRecorder());
    }
    // Undoes the constructor's changes to the globals: the recorder goes first so the teardown is
    // not recorded, and the stack is emptied before the screens on it are forgotten.
    ~GameScreenEnv() {
        recorder.reset();
        SetMapProgress(nullptr);
        while (g_ScreenManager.GetStack().Count() > 0) {
            Screen *top = g_ScreenManager.GetStack()[g_ScreenManager.GetStack().Count() - 1];
            g_ScreenManager.PopScreen(top, false);
            // PopScreen alone leaves the entry in the stack until a later update step. No update
            // runs here, so without this removal the count would never fall and the loop would not
            // end.
            ScreenManagerTestAccess(g_ScreenManager).stack.RemoveValue(top);
        }
        g_GameBaronTumble.Unload();
        // The game object is global, and several tests set this flag directly; left on, it would
        // mirror the level of the next test.
        GameBaronTumbleTestAccess(g_GameBaronTumble).level.mirrored = false;
        for (Screen *screen : {(Screen *)&g_ScreenGameBaronTumble, (Screen *)&g_ScreenLevelCompleted,
                               (Screen *)&g_ScreenLevelFailed, (Screen *)&Menu()})
            boottree::ForgetScreen(screen);
        g_Timeline.Reset();
        // The active profile is a member of this object and is destroyed right after this body, so
        // the global must stop pointing at it here.
        g_ActiveProfile = saved_profile_;
    }

    UIComp *Comp(const char *name) { return g_ScreenGameBaronTumble.GetComp(name); }
    // A failed ASSERT returns only from this helper, not from the test that called it, so the test
    // carries on with its next line.
    void Click(const char *name) {
        ASSERT_NE(nullptr, Comp(name));
        ClickOnScreen(g_ScreenGameBaronTumble, name);
    }

    // Declared first and therefore destroyed last: the framework is still there while the profile
    // and the recorder are destroyed.
    FrameworkBoot boot;
    Profile profile;
    std::unique_ptr<KvRecorder> recorder;

  private:
    Profile *saved_profile_ = nullptr;
};

TEST(ScreenGameBaronTumbleTest, TheTutorialHintFollowsThePlayersControls) {
    // The gamepad hint is expected only when the gamepad is the sole interface; with a mouse
    // beside it the mouse hint wins. Each case needs an environment of its own because the
    // interfaces are fixed at boot.
    struct Case {
        const char *interfaces;
        const char *hint;
    } cases[] = {
        {"MOUSE", "Click anywhere to release the rock. Try hit the tank."},
        {"MOUSE,GAMEPAD", "Click anywhere to release the rock. Try hit the tank."},
        {"TOUCH", "Tap the touchscreen to release the rock. Try hit the tank."},
        {"GAMEPAD", "Press |img scale=0.6 color=#ffffff src='gamepad/button-action.png' "
                    "offset=1| to release the rock. Try hit the tank."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.interfaces);
        GameScreenEnv env(c.interfaces);
        UICompTextbox *tutorial = static_cast<UICompTextbox *>(env.Comp("Tutorial"));
        ASSERT_NE(nullptr, tutorial);
        EXPECT_STREQ(c.hint, tutorial->GetText());
    }
}

TEST(ScreenGameBaronTumbleTest, OnAGamepadOnlyDeviceTheButtonsAreInvisibleAndBothFadeIn) {
    for (const char *interfaces : {"GAMEPAD", "MOUSE,GAMEPAD"}) {
        SCOPED_TRACE(interfaces);
        GameScreenEnv env(interfaces);
        bool gamepad_only = std::string(interfaces) == "GAMEPAD";
        for (const char *name : {"Pause", "Restart"}) {
            // Starts both buttons fully keyed and fading, the opposite of what is checked below,
            // so the test fails if OnEnter does not reset them.
            UICompTestAccess(env.Comp(name)).fading_akey = 1.0f;
            env.Comp(name)->SetFading(true);
        }
        g_ScreenGameBaronTumble.OnEnter();
        for (const char *name : {"Pause", "Restart"}) {
            SCOPED_TRACE(name);
            EXPECT_FLOAT_EQ(gamepad_only ? 0.0f : 1.0f, env.Comp(name)->GetColor().a);
            EXPECT_FLOAT_EQ(0.0f, env.Comp(name)->GetFadeKey());
            EXPECT_FALSE(env.Comp(name)->IsFading());
        }
        // OnEnter hides Pause and Restart only; this button keeps its full alpha even with a
        // gamepad alone.
        EXPECT_FLOAT_EQ(1.0f, env.Comp("EditLevel")->GetColor().a);
    }
}

// Before the first throw there is nothing to restart (after it the button shows: the real game
// plays one in BaronGameplayTest); behind another screen neither button shows.
TEST(ScreenGameBaronTumbleTest, TheButtonsFadeBehindOtherScreensAndMoveOnAMirroredLevel) {
    GameScreenEnv env("MOUSE");
    GameBaronTumble &game = g_GameBaronTumble;
    GameBaronTumbleTestAccess access{game};
    // The Restart button is expected to fade in all three cases, which holds only while nothing
    // has been thrown in the global game.
    ASSERT_FALSE(game.HasThrown());
    g_ScreenManager.PushScreen(&g_ScreenGameBaronTumble, 0);
    struct Case {
        bool on_top, mirrored;
        bool pause_fading;
        float pause_offset, restart_offset;
    } cases[] = {
        {true, false, false, 0.0f, 0.0f},
        {false, false, true, 0.0f, 0.0f},
        // At 0.95 and 0.85 of the width, mirrored to 0.05 and 0.15.
        {true, true, false, -0.9f, -0.7f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.on_top << c.mirrored);
        access.level.mirrored = c.mirrored;
        if (!c.on_top)
            g_ScreenManager.PushScreen(&Menu(), 0);
        // A step of zero seconds is enough: the fading flags and the offsets are set by the call
        // itself, not by time passing.
        g_ScreenGameBaronTumble.Update(0.0f);
        EXPECT_EQ(c.pause_fading, env.Comp("Pause")->IsFading());
        EXPECT_TRUE(env.Comp("Restart")->IsFading());
        // The offset is the mirrored place minus the scripted one: 0.05 - 0.95 = -0.9 for Pause
        // and 0.15 - 0.85 = -0.7 for Restart. Unmirrored cases must give 0.
        EXPECT_FLOAT_EQ(c.pause_offset, env.Comp("Pause")->GetOffset().x);
        EXPECT_FLOAT_EQ(c.restart_offset, env.Comp("Restart")->GetOffset().x);
        // Puts the game screen back on top for the next case, removing the menu's entry at once
        // because no update of the screen manager runs in between.
        if (!c.on_top) {
            g_ScreenManager.PopScreen(&Menu(), false);
            ScreenManagerTestAccess(g_ScreenManager).stack.RemoveValue(&Menu());
        }
    }
}

// The world and the HUD are drawn in the mirror about the middle of the display; the components
// between them are not.
TEST(ScreenGameBaronTumbleTest, AMirroredLevelMirrorsTheWorldAndTheHudButNotTheComponents) {
    GameScreenEnv env("MOUSE");
    for (bool mirrored : {false, true}) {
        SCOPED_TRACE(mirrored);
        GameBaronTumbleTestAccess(g_GameBaronTumble).level.mirrored = mirrored;
        env.recorder->Clear();
        g_ScreenGameBaronTumble.Draw(0.016f);
        std::vector<std::string> order;
        for (const KvRecorder::Call &call : env.recorder->Calls()) {
            // A mirror is recognised by its 16-number matrix with -1 as the x scale. Its fourth
            // number is the shift in x, so x becomes shift - x; with a width of 1024 the shift is
            // 1024 and the middle, 512, stays in place. The integer division makes the shift even:
            // 1025 gives 1024.
            if (call.row == "PushTransform" && call.numbers.size() == 16 &&
                call.numbers[0] == -1.0) {
                EXPECT_DOUBLE_EQ((double)(ProgramRecord()->parms.width / 2 * 2), call.numbers[3]);
                order.push_back("mirror");
            } else if (call.row == "PopTransform" && !order.empty() && order.back() == "mirror") {
                order.push_back("back");
            }
        }
        std::vector<std::string> expected;
        // One pair is for the world and one for the HUD. A single pair would mean the components
        // in between were mirrored as well.
        if (mirrored)
            expected = {"mirror", "back", "mirror", "back"};
        EXPECT_EQ(expected, order);
    }
}

TEST(ScreenGameBaronTumbleTest, PauseSendsTheAvatarsLocationAndRestartCountsAndRestarts) {
    GameScreenEnv env("MOUSE");
    env.profile.SetValue("worldmap", "current_map", "value", "map-1");
    env.profile.SetValue("map-1", "avatar", "x", "5");
    env.profile.SetValue("map-1", "avatar", "y", "2");
    env.profile.SetValue("map-1", "avatar", "district", "0");
    g_ScreenManager.PushScreen(&g_ScreenGameBaronTumble, 0);
    env.Click("Pause");
    EXPECT_EQ(std::vector<std::string>{"location=1b3"}, Menu().messages);
    EXPECT_TRUE(g_ScreenManager.IsInStack(&Menu()));

    env.recorder->Clear();
    env.Click("Restart");
    // The restart is counted twice, as a total of the profile and for the avatar's cell. The
    // cell's key "5-2" is the x and y set above, and it is written only because the environment
    // made the world map the map progress.
    EXPECT_EQ(1, env.profile.GetStatisticsInt("RESTARTS"));
    EXPECT_STREQ("1", env.profile.GetValue("map-1", "5-2", "RESTARTS"));
    EXPECT_EQ(1, env.recorder->Count("Print", "Timeline starting event 'level' after transition\n"));
}

TEST(ScreenGameBaronTumbleTest, AUIWithoutItsButtonsAndHintStillRuns) {
    // With a gamepad alone, OnEnter also takes the path that hides the buttons, and the mirrored
    // flag below adds the one that moves them, so each has to cope with the null pointers.
    GameScreenEnv env("GAMEPAD", "CreateComp (\"Button\", \"Other\");\n");
    ScreenGameBaronTumbleTestAccess screen{g_ScreenGameBaronTumble};
    EXPECT_EQ(nullptr, screen.pause_button);
    EXPECT_EQ(nullptr, screen.restart_button);
    EXPECT_EQ(nullptr, screen.tutorial_text);
    g_ScreenManager.PushScreen(&g_ScreenGameBaronTumble, 0);
    g_ScreenGameBaronTumble.OnEnter();
    GameBaronTumbleTestAccess(g_GameBaronTumble).level.mirrored = true;
    g_ScreenGameBaronTumble.Update(0.0f);
    g_ScreenGameBaronTumble.Draw(0.016f);
    env.Click("Other");
    EXPECT_TRUE(g_ScreenManager.IsInStack(&g_ScreenGameBaronTumble));
}

TEST(ScreenLevelEndTest, TheEndScreensStopTheRecorderAndKeepOnlyAWin) {
    GameScreenEnv env("MOUSE");
    std::vector<std::string> requests;
    // The hook holds a reference to the local list, which is destroyed before the environment is.
    // It is therefore taken off again below, before the teardown could call it.
    env.boot.core.platform.extension_hook = [&requests](const char *key, const char *parameter) {
        if (KV_StrEqual(key, "VideoRecorder"))
            requests.push_back(parameter != nullptr ? parameter : "");
    };
    g_ScreenLevelCompleted.OnEnter();
    EXPECT_EQ((std::vector<std::string>{"Stop", "Save"}), requests);
    requests.clear();
    g_ScreenLevelFailed.OnEnter();
    EXPECT_EQ((std::vector<std::string>{"Stop", "Discard"}), requests);
    env.boot.core.platform.extension_hook = nullptr;

    EXPECT_STREQ("LevelCompleted", g_ScreenLevelCompleted.GetName());
    EXPECT_STREQ("LevelFailed", g_ScreenLevelFailed.GetName());
    KvEvent key = {};
    key.type = KV_EVENT_KEY_DOWN;
    EXPECT_TRUE(g_ScreenLevelFailed.OnInputEvent(&key)) << "the script has the keys";
}

} // namespace
