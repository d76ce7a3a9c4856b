// The game's services as baron installs them for the physics side: a bumper's bounce in a test
// world is played by the audio manager, awards pass the achievement gate unless the physics asks
// for a direct one, and the screen, developer and automatic-player answers come from the
// framework's own managers.
#include "startup/physics-adapters.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../game/game-test-env.h"
#include "../physics/game-behavior-env.h"
#include "ai-player-manager-test-access.h"
#include "game/wardrobe.h"
#include "input.h"
#include "managers/audio-manager.h"
#include "managers/game-hooks.h"
#include "managers/program-record.h"
#include "physics/physics-services.h"
#include "screen-manager-test-access.h"
#include "screens/achievement-manager.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"
#include "startup/game-startup.h"

namespace {

// Without gravity the boxes move only through their contact, so the single bounce comes from the
// overlap the test sets up. The sound volume belongs to the global audio manager and outlives the
// fixture, hence its reset to full.
class BouncingWorldTest : public ::testing::Test, public GameBehaviorEnv {
  protected:
    void SetUp() override { manager.SetGravity(0.0f, 0.0f); }
    void TearDown() override { g_AudioManager.SetSoundVolume(1.0f); }
};

TEST_F(BouncingWorldTest, ABumperBounceInAGameIsPlayedByTheAudioManager) {
    InstallGameHooks();
    physics.StartGame(&manager);
    g_AudioManager.SetSoundVolume(0.5f);
    // Two boxes a world unit wide, overlapping: they touch in the first step.
    Actor *bumper = Place(Behaving("BUMPER"), 0.0f, 0.0f);
    // With the centres 0.9 apart and each box one unit wide, they overlap by 0.1.
    Place(Shape("ball", ""), 0.9f, 0.0f);
    ASSERT_NE(nullptr, bumper);
    physics.recorder.Clear();
    manager.Update(0.02f);
    std::vector<KvRecorder::Call> plays = physics.recorder.Calls("PlaySound");
    // One contact gives one sound, although two bodies take part in it.
    ASSERT_EQ(1u, plays.size());
    EXPECT_EQ("sfx/bumper-bounce", plays[0].text);
    // Its volume of 0.9 to 1, at the player's sound volume.
    EXPECT_GE(plays[0].numbers.at(0), 0.45 - 1e-6);
    EXPECT_LE(plays[0].numbers.at(0), 0.5 + 1e-6);
    EXPECT_TRUE(physics.audio.plays.empty()) << "the recording double was replaced";
    EXPECT_EQ(1, bumper->GetBehaviorState()) << "it squashes";
}

// Installs the real services over a booted framework. They and the flags the tests switch are
// global, so TearDown puts them back by hand; otherwise a later test would get answers from
// managers whose environment is gone.
class InstalledServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A failed boot ends SetUp here, before anything is installed. The test body is then
        // skipped, but TearDown still runs, so it must cope with services that were never set.
        ASSERT_TRUE(env.booted);
        InstallPhysicsServices();
    }
    void TearDown() override {
        PhysicsServices::SetAudio(nullptr);
        PhysicsServices::SetScreen(nullptr);
        PhysicsServices::SetDeveloper(nullptr);
        PhysicsServices::SetAutoPlayer(nullptr);
        PhysicsServices::SetAchievements(nullptr);
        PhysicsServices::SetPreviewHead(nullptr);
        ProgramRecord()->parms.developer_mode = false;
        AIPlayerManagerTestAccess().enabled = false;
        // Releases the key that one of the tests holds down.
        KV_SetKeyState(65, 0);
    }

    GameTestEnv env;
};

TEST_F(InstalledServicesTest, AwardsPassTheGateUnlessThePhysicsAsksForADirectOne) {
    ASSERT_TRUE(env.WriteDatabase("achievements/achievements.xml",
                                  "<array id=\"ACHIEVEMENTS\">\n"
                                  " <node id=\"HEAD_SHOT\" name=\"Head shot\" />\n"
                                  " <node id=\"THREE_HEAD_SHOTS\" name=\"Three\" />\n"
                                  " <node id=\"SELF_DESTRUCT\" name=\"Oops\" />\n"
                                  "</array>\n"));
    ASSERT_TRUE(g_AchievementManager.Initialize());
    // No achievement location has been discovered yet, so the gate refuses this award, while the
    // direct one on the next line goes through.
    PhysicsServices::UnlockAchievementThroughGate("HEAD_SHOT");
    PhysicsServices::UnlockAchievement("SELF_DESTRUCT");
    EXPECT_FALSE(g_AchievementManager.IsAchievementUnlocked("HEAD_SHOT"));
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("SELF_DESTRUCT"));

    // This profile entry is what opens the gate; it is read when an award is made, so no new
    // Initialize is needed.
    env.profile.SetValue("LOCATIONS", "Achievements", "discovered", "1");
    PhysicsServices::UnlockAchievementThroughGate("THREE_HEAD_SHOTS");
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("THREE_HEAD_SHOTS"));
    // A refused award is dropped rather than kept for later: opening the gate does not grant it.
    EXPECT_FALSE(g_AchievementManager.IsAchievementUnlocked("HEAD_SHOT"));
    g_AchievementManager.Shutdown();
}

// A screen that notes the clicks it is handed.
class ClickedScreen : public Screen {
  public:
    // ClickComponent finds the screen by this name. Creating and naming it is enough, as the test
    // neither registers it nor puts it on the stack.
    ClickedScreen() { SetName("ClickedByPhysics"); }
    bool OnCompClicked(UIComp *comp, int code) override {
        clicks.push_back(std::string(comp->GetName()) + " " + std::to_string(code));
        return true;
    }
    std::vector<std::string> clicks;
};

TEST_F(InstalledServicesTest, TheScreenDeveloperAndAutomaticPlayerAnswersAreTheFrameworks) {
    g_ScreenManager.SetScreenSize(800, 600);
    EXPECT_EQ(800.0f, PhysicsServices::GetScreenWidth());
    EXPECT_EQ(600.0f, PhysicsServices::GetScreenHeight());
    // Set after the services were installed, so the adapter has to ask the manager at each call
    // rather than keep a copy. The developer flag, key state and automatic player below are
    // changed late for the same reason.
    ScreenManagerTestAccess(g_ScreenManager).draw_count = 42;
    EXPECT_EQ(42, PhysicsServices::GetDrawCount());
    EXPECT_FALSE(PhysicsServices::IsScreenInStack("ClickedByPhysics"));

    EXPECT_FALSE(PhysicsServices::IsDeveloperMode());
    ProgramRecord()->parms.developer_mode = true;
    EXPECT_TRUE(PhysicsServices::IsDeveloperMode());
    EXPECT_FALSE(PhysicsServices::IsKeyDown(65));
    KV_SetKeyState(65, 1);
    EXPECT_TRUE(PhysicsServices::IsKeyDown(65));
    EXPECT_FALSE(PhysicsServices::IsAutoPlayerActive());
    AIPlayerManagerTestAccess().enabled = true;
    EXPECT_TRUE(PhysicsServices::IsAutoPlayerActive());
    EXPECT_NE(nullptr, PhysicsServices::GetPreviewHead());

    // Created once and kept until the program ends. A repeated run of the test meets the same
    // object, so its old clicks are cleared first.
    static ClickedScreen *screen = new ClickedScreen();
    screen->clicks.clear();
    screen->AttachUISet(new UISet("ui/clicked.lua"));
    UIComp *restart = new UIComp();
    restart->SetName("Restart");
    screen->GetUISet()->AddComp(restart);
    // Drops earlier log lines, so that the warnings compared below come from the three clicks
    // alone.
    env.recorder->Clear();
    PhysicsServices::ClickComponent("ClickedByPhysics", "Restart", 510);
    PhysicsServices::ClickComponent("ClickedByPhysics", "Missing", 510);
    // An unknown screen is not reported as such: the warning has the same form as for an unknown
    // component, naming both.
    PhysicsServices::ClickComponent("NoSuchScreen", "Restart", 510);
    // Only the first call reaches the screen, with its code 510 passed on unchanged.
    EXPECT_EQ(std::vector<std::string>{"Restart 510"}, screen->clicks);
    EXPECT_EQ(
        (std::vector<std::string>{
            "PhysicsScreen::ClickComponent no component 'Missing' in screen 'ClickedByPhysics'",
            "PhysicsScreen::ClickComponent no component 'Restart' in screen 'NoSuchScreen'"}),
        env.Logs(KV_LOG_WARNING));
    // The set is taken off the surviving screen before it is deleted, leaving no dangling pointer
    // there and room for a new set in a repeated run.
    delete screen->DetachUISet();
}

TEST_F(InstalledServicesTest, TheFrameworksStartUpReadsTheWardrobe) {
    ASSERT_TRUE(env.WriteDatabase("items/items.xml", "<array id=\"items\">\n"
                                                     " <node id=\"CROWN\" bitmap=\"crown.png\" />\n"
                                                     "</array>\n"));
    InstallGameHooks();
    // The hook is a plain pointer that is called next, so a null one has to stop the test here.
    ASSERT_NE(nullptr, GetGameHooks().InitializeWardrobe);
    GetGameHooks().InitializeWardrobe();
    // The database holds the single item CROWN, so a count of 1 shows that the hook read this
    // file.
    EXPECT_EQ(1, g_Wardrobe.GetItemCount());
}

} // namespace
