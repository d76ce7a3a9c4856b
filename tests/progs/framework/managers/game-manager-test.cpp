// The game manager over the headless framework: selection, loading once, and the saved states
// recorded in the active profile. The registry is global and games never leave it, so each test
// registers what it needs when the registry is still empty.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework-boot.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screens/game-manager.h"
#include "screens/timeline.h"
#include "screens/virtual-buttons.h"
#include "temp-tree.h"
#include "virtual-button-test-access.h"

namespace {

struct TestGame : GameImplementation {
    // The name is kept as a pointer, not copied, so it must outlive the game. The tests pass
    // string literals.
    explicit TestGame(const char *name, bool saves = false) : name(name), saves(saves) {}
    const char *GetName() override { return name; }
    void Load() override { loads++; }
    int InitLevel(const char *level) override {
        // A null level becomes an empty string, because assigning a null pointer to a std::string
        // is undefined.
        last_level = level ? level : "";
        return 0;
    }
    bool SupportsSaveState() override { return saves; }
    bool HasStateToSave() override { return saves; }
    // It writes a real file, so the checks on which saves exist look at the disk and not just at
    // the profile.
    bool SaveState(const char *path) override {
        saved_to = path;
        return TempTree::Write(KV_Path(path), "state");
    }
    static std::string KV_Path(const char *path);
    const char *name;
    bool saves;
    int loads = 0;
    std::string last_level, saved_to;
};

// Set anew by each SetUp, as the games are static and have no access to the fixture's directory.
std::string user_dir;
std::string TestGame::KV_Path(const char *path) {
    return user_dir + "/" + (path + strlen("user://"));
}

// Static, because the registry keeps pointers to them after a test ends. One game saves and the
// other does not.
TestGame baron("Baron"), saver("Saver", true);

class GameManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The timeline must be in place before the boot. Its file name is the key under which the
        // profile records the saves.
        ASSERT_TRUE(boot.core.tree.WriteRes(
            "timeline.xml", "<?xml version=\"1.0\"?>\n<root>\n<array id=\"timeline\">\n"
                            "<node id=\"e1\" screens=\"Loading\"/>\n</array>\n</root>\n"));
        // The save test checks files and profile right after SaveGameState, without waiting for
        // another thread.
        boot.Configure("NO_MULTITHREADED_SAVING");
        ASSERT_TRUE(boot.BootAndStart());
        user_dir = boot.core.tree.UserDir();
        // Created after the boot, so the prints and popups of the start are not in the counts.
        recorder.reset(new KvRecorder());
        L = g_LuaManager.GetMainState();
    }
    void TearDown() override { recorder.reset(); }
    std::string LuaText(const char *expression) {
        g_LuaManager.ExecLuaString(L, (std::string("r = ") + expression).c_str());
        lua_getglobal(L, "r");
        // Lua owns the text and may free it once the value is off the stack, so it is copied
        // before the pop. Numbers come back as text too, hence "2" for a count.
        std::string out = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(nil)";
        lua_pop(L, 1);
        return out;
    }
    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
    lua_State *L = nullptr;
};

TEST_F(GameManagerTest, WithoutAnyGameNothingIsCalledAndTheAnswersAreFalse) {
    // This holds only while the registry is empty: the default has no game to stand for. The null
    // load below must simply return.
    EXPECT_FALSE(g_GameManager.SetActiveGame("!DEFAULT"));
    EXPECT_FALSE(g_GameManager.InitGameLevel("one"));
    EXPECT_FALSE(g_GameManager.SaveGameExists());
    g_GameManager.LoadGameImplementation(nullptr);
    EXPECT_EQ("NULL", LuaText("GetActiveGame()"));
    EXPECT_EQ("NULL", LuaText("GetGameNameByIndex(0)"));
}

TEST_F(GameManagerTest, SelectionAndLoadingOnce) {
    // The indices and the default below depend on these two being the only games, registered in
    // this order.
    ASSERT_EQ(0, GameManager::GetGameCount());
    GameManager::RegisterGame(&baron);
    GameManager::RegisterGame(&saver);
    EXPECT_EQ("2", LuaText("GetNumberOfGames()"));
    // This is no game's name but a request for the default, which is the game registered first.
    ASSERT_TRUE(g_GameManager.SetActiveGame("!default"));
    EXPECT_EQ(&baron, g_GameManager.GetActiveGame());
    g_LuaManager.ExecLuaString(L, "SetActiveGame('Baron') InitGameLevel('level-3')");
    // By now the game has been selected twice and a level started, yet it was loaded, and the
    // message printed, once.
    EXPECT_EQ(1, baron.loads);
    EXPECT_EQ(1, recorder->Count("Print", "Loading Game 'Baron'..\n"));
    EXPECT_EQ("level-3", baron.last_level);
    // With two games the valid indices are 0 and 1; one step outside on either side gives the text
    // "NULL".
    EXPECT_EQ("NULL", LuaText("GetGameNameByIndex(-1)"));
    EXPECT_EQ("NULL", LuaText("GetGameNameByIndex(2)"));
    EXPECT_EQ("Saver", LuaText("GetGameNameByIndex(1)"));
    // An unknown name does not keep the previous choice: Baron was active before, and afterwards
    // no game is.
    EXPECT_FALSE(g_GameManager.SetActiveGame("Nobody"));
    EXPECT_EQ(1, recorder->Count("Popup", "GameManager::SetActiveGame - Unknown game imp name "
                                          "'Nobody'\n"));
    EXPECT_EQ("NULL", LuaText("GetActiveGame()"));
}

TEST_F(GameManagerTest, SavesGoToTheFirstFreeSlotAndReplaceTheRecordedOne) {
    if (GameManager::GetGameCount() == 0) { // ctest runs each test alone
        GameManager::RegisterGame(&baron);
        GameManager::RegisterGame(&saver);
    }
    ASSERT_NE(nullptr, g_ActiveProfile);
    ASSERT_STREQ("timeline.xml", g_Timeline.GetActiveTimeline());
    // Both slots are taken, but the profile records only 001 for this timeline. That makes 003 the
    // first free slot, 001 the file to be replaced and 002 a file the save has no claim to.
    for (const char *slot : {"001", "002"})
        ASSERT_TRUE(boot.core.tree.WriteUser(
            std::string("profiles/saves/save-game-") + slot + ".dat", "old"));
    g_ActiveProfile->SetValue("!TIMELINES", "timeline.xml", "savefile",
                              "profiles/saves/save-game-001.dat");
    ASSERT_TRUE(g_GameManager.SetActiveGame("Saver"));
    g_GameManager.SaveGameState("e1");
    EXPECT_STREQ("profiles/saves/save-game-003.dat",
                 g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "savefile"));
    EXPECT_STREQ("e1", g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "event"));
    EXPECT_STREQ("Saver", g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "game"));
    EXPECT_FALSE(TempTree::Exists(boot.core.tree.UserPath("profiles/saves/save-game-001.dat")));
    EXPECT_TRUE(TempTree::Exists(boot.core.tree.UserPath("profiles/saves/save-game-002.dat")));
    EXPECT_TRUE(g_GameManager.SaveGameExists());

    // A game without saving records the event and the game and drops the saved file.
    ASSERT_TRUE(g_GameManager.SetActiveGame("Baron"));
    // A different value is put in first, so the check below proves that saving writes the active
    // timeline here.
    g_ActiveProfile->SetValue("!SAVE_STATE", "timeline", "value", "other.xml");
    g_GameManager.SaveGameState("e2");
    EXPECT_STREQ("timeline.xml", g_ActiveProfile->GetValue("!SAVE_STATE", "timeline", "value"));
    EXPECT_STREQ("e2", g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "event"));
    EXPECT_STREQ("Baron", g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "game"));
    // Both the record and the file must go. Otherwise the profile would pair Baron with a state
    // that Saver wrote.
    EXPECT_EQ(nullptr, g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "savefile"));
    EXPECT_FALSE(TempTree::Exists(boot.core.tree.UserPath("profiles/saves/save-game-003.dat")));

    // The recorded name comes from the profile's file: one the game never gives a saved game
    // is forgotten, its file left alone.
    ASSERT_TRUE(boot.core.tree.WriteUser("leaderboards-db.xml", "scores"));
    // Baron is still active, so this save takes the path that just deleted slot 003. The name does
    // not have the form of a save slot, and that must stop the deletion.
    g_ActiveProfile->SetValue("!TIMELINES", "timeline.xml", "savefile", "leaderboards-db.xml");
    g_GameManager.SaveGameState("e3");
    EXPECT_EQ(nullptr, g_ActiveProfile->GetValue("!TIMELINES", "timeline.xml", "savefile"));
    EXPECT_EQ("scores", TempTree::Read(boot.core.tree.UserPath("leaderboards-db.xml")));
}

TEST_F(GameManagerTest, AThirtyThirdRegistrationIsIgnored) {
    // Static, since the registry still points at these games after the test has ended.
    static TestGame extra[40] = {
#define G TestGame("extra")
        G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G,
        G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G, G};
#undef G
    for (TestGame &game : extra)
        GameManager::RegisterGame(&game);
    // The registry ends up full either way: run alone it takes the first 32 of the 40, and after
    // the earlier tests it takes 30 beside Baron and Saver. The last one is left out in both
    // cases.
    EXPECT_EQ(GameManager::MAX_GAMES, GameManager::GetGameCount());
    EXPECT_EQ(-1, GameManager::GetGameIndex(&extra[39]));
}

TEST_F(GameManagerTest, StartingTheGameManagerReleasesEveryVirtualButton) {
    VirtualButton *key = g_VirtualButtons.AddButton(VIRTUAL_BUTTON_CIRCLE, "jump", 0.5f, 0.5f,
                                                    0.1f, 0.0f, 0.0f, 32, nullptr);
    VirtualButton *touch = g_VirtualButtons.AddButton(VIRTUAL_BUTTON_RECTANGLE, "fire", 0.2f,
                                                      0.2f, 0.0f, 0.1f, 0.1f, 0, nullptr);
    // A fourth finger held down somewhere; the presses are set after it, as its event decides
    // every button's pointer press.
    KvEvent finger;
    // Fields the test does not set reach the handler as zero instead of leftover stack contents.
    memset(&finger, 0, sizeof(finger));
    finger.type = KV_EVENT_BUTTON_DOWN;
    finger.pointer.index = 3;
    g_VirtualButtons.OnEvent(&finger);
    // Checks that the finger really is down, as the released state expected later would otherwise
    // prove nothing.
    ASSERT_TRUE(g_VirtualButtons.GetPointer(3).down);
    // Key and pointer presses are separate flags. Each button gets a different one, so a reset
    // that clears just one kind leaves a button pressed.
    VirtualButtonTestAccess(*key).pressed_by_key = true;
    VirtualButtonTestAccess(*touch).pressed_by_pointer = true;
    g_GameManager.Initialize();
    EXPECT_FALSE(key->IsPressed());
    EXPECT_FALSE(touch->IsPressed());
    EXPECT_FALSE(g_VirtualButtons.GetPointer(3).down);
    // The buttons themselves stay.
    EXPECT_EQ(key, g_VirtualButtons.FindButton("jump"));
}

} // namespace
