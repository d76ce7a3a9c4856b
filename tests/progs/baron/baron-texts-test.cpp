// The texts baron shows, through its translation table for the shipped language: the game starts
// in that language, and a walk over what a player meets (every screen, the game's phrases, both
// maps and their notes, every level's name, a won and a lost level's end screens, the pause menu,
// the wardrobe's finds and its items, the achievements) looks up no text the table lacks, and
// looks up every text the table holds: nothing shown misses it, and it holds nothing the game no
// longer shows.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "baron-core.h"
#include "baron-no-win.h"
#include "baron-play.h"
#include "game/game-baron-tumble.h"
#include "game/wardrobe.h"
#include "managers/localization-manager.h"
#include "map/world-map.h"
#include "meta/screen-wardrobe.h"
#include "physics/actor-material.h"
#include "physics/shape-cache.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// Texts the table holds for what the walk does not meet: the hint of the other control
// interfaces, and the level editor's Play button when a level is tried out from the game.
const char *const kNotMetByTheWalk[] = {
    ("Press |img scale=0.6 color=#ffffff src='gamepad/button-action.png' offset=1| to release the "
     "rock. Try hit the tank."),
    "Tap the touchscreen to release the rock. Try hit the tank.", "Save & Play"};

class BaronTextsTest : public ::testing::Test {
  protected:
    // The assembled tree through links to its entries, so that whatever the game records as new
    // texts is written to a folder of the test's own.
    void SetUp() override {
        res_dir = core.tree.Root() + "/res-texts";
        ASSERT_TRUE(LinkAssembledTree(res_dir, BaronDeveloperXml("")));
        ASSERT_TRUE(BootBaron(core, res_dir.c_str()));
        core.Frame(16.0);
    }
    void TearDown() override {
        EmptyScreenStack(core);
        g_GameBaronTumble.Unload();
        g_WorldMap.FreeCells();
        ShutdownBaron(core);
    }

    // Every level a player can reach: the maps' cells, the level sets and the previews' worlds.
    static std::vector<std::string> Levels() {
        std::vector<std::string> levels;
        for (const char *map : {"map-1", "map-2"}) {
            EXPECT_TRUE(g_WorldMap.LoadMap(map)) << map;
            for (int y = 0; g_WorldMap.GetCell(0, y) != nullptr; y++)
                for (int x = 0; g_WorldMap.GetCell(x, y) != nullptr; x++)
                    if (g_WorldMap.GetCell(x, y)->has_level)
                        levels.push_back(g_WorldMap.GetCellLevelFile(x, y).CStr());
        }
        std::vector<std::string> folders(std::begin(kLevelSetFolders), std::end(kLevelSetFolders));
        folders.push_back("worlds/");
        for (const std::string &folder : folders) {
            KvFileList list = {};
            if (kv->FindFiles(&list, folder.c_str(), "*.xml", false)) {
                for (int i = 0; i < list.count; i++)
                    levels.push_back(list.names[i]);
                kv->FreeFileList(&list);
            }
        }
        return levels;
    }

    // Sets the level up on the game screen and plays it to its end (two minutes at most) with
    // the levels' test player; the name of the end screen, or "" when there is none.
    std::string Play(const std::string &level, Screen *game_screen) {
        if (!EmptyScreenStack(core))
            return "";
        g_ScreenManager.PushScreen(game_screen, 0);
        g_GameBaronTumble.SetCurrentLevel(level.c_str(), "Extra", "", "");
        if (!g_GameManager.InitGameLevel(level.c_str()))
            return "";
        srand(1);
        if (g_GameBaronTumble.IsLevelRunning())
            PlayLevel([] { PlayFrame(1.0f / 60.0f); }, ThrowWhenAimed,
                      [] { return !g_GameBaronTumble.IsLevelRunning(); }, 120 * 60);
        for (const char *end : {"LevelCompleted", "LevelFailed"})
            if (g_ScreenManager.IsScreenInStack(end))
                return end;
        return "";
    }

    // Shows a screen with a message, as the map shows its notes and finds.
    void Show(const char *name, const char *message, const char *value) {
        Screen *screen = Screen::FindScreen(name);
        ASSERT_NE(nullptr, screen) << name;
        ASSERT_TRUE(EmptyScreenStack(core));
        g_ScreenManager.PushScreen(screen, 0);
        g_ScreenManager.SendScreenMessage(nullptr, screen, message, value);
        core.Frame(16.0);
    }

    CoreBoot core;
    std::string res_dir;
};

TEST_F(BaronTextsTest, EveryTextAPlayerMeetsIsInTheTranslationTableAndTheTableHoldsNoOther) {
    ASSERT_STREQ("en", g_LocalizationManager.GetLanguage().CStr());
    DynArray<Screen *> screens;
    Screen::GetAllScreens(&screens);
    for (int i = 0; i < screens.Count(); i++)
        g_ScreenManager.PreloadScreen(screens[i]);
    Screen *game_screen = Screen::FindScreen("GameBaronTumble");
    ASSERT_NE(nullptr, game_screen);
    ASSERT_TRUE(g_GameManager.SetActiveGame("BaronTumble"));

    // Each level's name shows as it starts.
    std::vector<std::string> levels = Levels();
    ASSERT_GE(levels.size(), 50u);
    for (const std::string &level : levels) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(EmptyScreenStack(core));
        g_ScreenManager.PushScreen(game_screen, 0);
        g_GameBaronTumble.SetCurrentLevel(level.c_str(), "Extra", "", "");
        ASSERT_TRUE(g_GameManager.InitGameLevel(level.c_str()));
        PlayFrame(1.0f / 60.0f);
    }
    // The editor's new level, when the developer plays it.
    ASSERT_TRUE(g_GameManager.InitGameLevel("terrains/white/level-template.xml"));
    PlayFrame(1.0f / 60.0f);
    // A won level and a lost one, with their end screens and what the game says there.
    EXPECT_EQ("LevelCompleted", Play("worlds/first.xml", game_screen));
    core.Frame(16.0);
    ASSERT_TRUE(WriteNoWinLevel(core.tree));
    EXPECT_EQ("LevelFailed", Play(kNoWinLevel, game_screen));
    core.Frame(16.0);
    // The pause menu over a level, with the Baron's square.
    Show("GamePopMenu", "location", "2b3");
    // The map's notes, and every item of the wardrobe as a square of a map gives it.
    ASSERT_TRUE(g_WorldMap.LoadMap("map-1"));
    Show("Note", "text", g_WorldMap.ZoomOutNote().CStr());
    Show("Note", "text", g_WorldMap.SecretNote().CStr());
    ASSERT_GT(g_Wardrobe.GetItemCount(), 1);
    for (int i = 0; i < g_Wardrobe.GetItemCount(); i++) {
        const WardrobeItem *item = g_Wardrobe.GetItemByIndex(i);
        if (!item->id.IsEmpty() && !item->id.Equals("NONE"))
            Show("ItemFound", "item_id", item->id.CStr());
    }
    // The wardrobe, each item looked at in turn.
    ASSERT_TRUE(EmptyScreenStack(core));
    g_ScreenManager.PushScreen(&g_ScreenWardrobe, 0);
    core.Frame(16.0);
    for (int i = 0; i < g_Wardrobe.GetItemCount(); i++)
        EXPECT_NE(nullptr, g_ScreenWardrobe.ShowItem(i));

    EXPECT_EQ(std::vector<std::string>(), TranslationTexts(true)) << "missing from the table";
    std::vector<std::string> unused = TranslationTexts(false);
    for (const char *text : kNotMetByTheWalk)
        unused.erase(std::remove(unused.begin(), unused.end(), text), unused.end());
    EXPECT_EQ(std::vector<std::string>(), unused) << "in the table, never shown";
    // Nothing recorded, nothing written for the translators.
    const std::string new_strings = res_dir + "/language-new-strings-en.xml";
    EXPECT_FALSE(TempTree::Exists(new_strings)) << TempTree::Read(new_strings);
}

} // namespace
