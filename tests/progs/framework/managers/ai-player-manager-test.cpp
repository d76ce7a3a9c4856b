// The automatic player's manager on the booted framework: the registry, the navigation table of
// "ai-player.xml", the developer's toggle and the start on the profile "dev_AIPlayer".
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ai-player-manager-test-access.h"
#include "components/ui-comp.h"
#include "korva-names.h"
#include "profile-test-env.h"
#include "screen-manager-test-access.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

// Drives the one global g_AIPlayerManager and checks what it answers, setting or reading its inner
// state through AIPlayerManagerTestAccess where the public calls do not reach. MenuWith builds
// throwaway screens for the navigation test, and the fixture frees them again before the framework
// goes down. The toggle test sends key events, first to the manager directly and then through the
// screen manager. The start tests write profile files, restart on them, call Start and compare the
// profiles in memory with those on disk.
const char kNavigationFile[] = "ai-player.xml";

// A registry entry that is nothing but a name. The pointer is kept, not the text, so the name must
// outlive the player; the tests pass literals.
class NamedPlayer : public AIPlayer {
  public:
    explicit NamedPlayer(const char *player_name) : name(player_name) {}
    const char *GetName() override { return name; }
    const char *name;
};

class AIPlayerManagerTest : public ProfileTest {
  protected:
    void TearDown() override {
        g_DataMan.UnloadDatabase(kNavigationFile);
        // The screens leave the registry with the test.
        for (std::unique_ptr<Screen> &screen : menus_) {
            // A detached set belongs to the caller, so it is deleted here, before its screen is
            // destroyed below.
            delete screen->DetachUISet();
        }
        // This destroys the screens, so it has to come before the base class takes the framework
        // down.
        menus_.clear();
        ProfileTest::TearDown();
    }

    // A screen of that name, for this test, with components of these names.
    Screen *MenuWith(const char *name, const std::vector<const char *> &comps) {
        Screen *screen = new Screen();
        // The list owns the screen from here on; the caller only borrows the pointer, which is
        // good until TearDown.
        menus_.emplace_back(screen);
        screen->SetName(name);
        UISet *set = new UISet("ui/menu.lua");
        screen->AttachUISet(set);
        for (const char *comp_name : comps) {
            UIComp *comp = new UIComp();
            comp->SetName(comp_name);
            set->AddComp(comp);
        }
        return screen;
    }

  private:
    std::vector<std::unique_ptr<Screen>> menus_;
};

TEST_F(AIPlayerManagerTest, TheRegistryKeepsFivePlayersInOrder) {
    // The game's own player registered first, from its static constructor.
    ASSERT_EQ(1, g_AIPlayerManager.GetCount());
    EXPECT_STREQ("TestGameAI", g_AIPlayerManager.GetByIndex(0)->GetName());
    // Static, because the registry hands back these very addresses, as the checks below show. The
    // name "C" is there twice on purpose.
    static NamedPlayer more[] = {NamedPlayer("B"), NamedPlayer("C"), NamedPlayer("C"),
                                 NamedPlayer("E"), NamedPlayer("Sixth")};
    for (NamedPlayer &player : more)
        g_AIPlayerManager.Register(&player);
    // One player was there and five were offered: the first four fill places 1 to 4, and "Sixth"
    // is dropped without disturbing the rest.
    EXPECT_EQ(5, g_AIPlayerManager.GetCount());
    EXPECT_EQ(&more[3], g_AIPlayerManager.GetByIndex(4));
    EXPECT_EQ(nullptr, g_AIPlayerManager.GetByIndex(5));
    EXPECT_EQ(nullptr, g_AIPlayerManager.GetByIndex(-1));
    EXPECT_EQ(nullptr, g_AIPlayerManager.FindByName("Sixth"));
    // Both players named "C" are registered, at 2 and 3; the search answers the earlier one. The
    // next check shows that case matters.
    EXPECT_EQ(&more[1], g_AIPlayerManager.FindByName("C"));
    EXPECT_EQ(nullptr, g_AIPlayerManager.FindByName("c"));

    // The first update picks player 0 when none runs, and only while enabled.
    g_AIPlayerManager.Update(0.1f);
    EXPECT_EQ(nullptr, g_AIPlayerManager.GetCurrent());
    // Set directly rather than by the toggle, so that only Update can have picked the current
    // player.
    AIPlayerManagerTestAccess().enabled = true;
    g_AIPlayerManager.Update(0.1f);
    EXPECT_EQ(g_AIPlayerManager.GetByIndex(0), g_AIPlayerManager.GetCurrent());
}

// A screen's own entries come first, each taken when its roll is below its probability; then
// the general list offers the components the screen has.
TEST_F(AIPlayerManagerTest, TheNavigationTableChoosesByScreenThenByComponentWithItsProbability) {
    // The order of the rows matters, as they are tried from the top. A row without the asked
    // direction is passed over, so "forward" on "Title" skips the "Back" row and reaches "Start".
    // The second array carries the name of the direction it serves.
    ASSERT_TRUE(boot.core.tree.WriteRes(
        kNavigationFile,
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
        "<array id=\"navigation\">\n"
        "  <node id=\"Title\" forward=\"Never\" probability=\"0\" />\n"
        "  <node id=\"Title\" back=\"Back\" />\n"
        "  <node id=\"Title\" forward=\"Start\" />\n"
        "  <node id=\"Options\" forward=\"Done\" probability=\"50\" />\n"
        "</array>\n"
        "<array id=\"forward\">\n"
        "  <node id=\"Missing\" />\n"
        "  <node id=\"Skip\" probability=\"30\" />\n"
        "  <node id=\"Ok\" />\n"
        "</array>\n"
        "</root>\n"));
    // Reads the file just written, so it has to follow the write.
    g_AIPlayerManager.Initialize();
    ASSERT_NE(nullptr, AIPlayerManagerTestAccess().navigation);
    ASSERT_NE(nullptr, AIPlayerManagerTestAccess().forward);
    Screen *title = MenuWith("Title", {});
    Screen *options = MenuWith("Options", {"Skip", "Ok"});
    Screen *plain = MenuWith("Plain", {"Ok"});

    // Static, so that the lambda below can read it without a capture; the loop sets it before each
    // choice.
    static int roll;
    AIPlayerManagerTestAccess().random_int = [](int low, int high) {
        EXPECT_EQ(0, low);
        EXPECT_EQ(100, high);
        return roll;
    };
    // Taking a row needs a roll strictly below its probability. For Options at 50: "Done" fails
    // (50 is not below 50), "Missing" is not on the screen, "Skip" fails against 30, and "Ok"
    // passes with the default 100. At 29 "Skip" would pass too, but the screen's own row is asked
    // first. "Start" and "Done" are chosen although no such component is on their screens: only
    // the general list looks at that.
    struct Case {
        Screen *screen;
        int roll;
        const char *chosen;
    } cases[] = {
        {title, 0, "Start"},     // probability 0 is never taken, even on the lowest roll
        {title, 99, "Start"},    // 100 by default
        {title, 100, nullptr},   // ... except on the highest roll
        {options, 49, "Done"},
        {options, 50, "Ok"},     // not the screen's entry, not "Skip" (30): the general "Ok"
        {options, 29, "Done"},
        {plain, 99, "Ok"},
        {plain, 100, nullptr},
        {nullptr, 0, nullptr},
    };
    for (const Case &c : cases) {
        roll = c.roll;
        const char *chosen = g_AIPlayerManager.ChooseComponent(c.screen, "forward");
        // The comparison takes two null pointers as equal, so a null in the table means that
        // nothing may be chosen.
        EXPECT_STREQ(c.chosen, chosen) << (c.screen ? c.screen->GetName() : "no screen") << " "
                                       << c.roll;
    }
    roll = 0;
    EXPECT_STREQ("Back", g_AIPlayerManager.ChooseComponent(title, "back"));
}

TEST(AIPlayerManagerStart, WithoutItsFileThereIsNoNavigationAndTheFeatureEnables) {
    for (bool feature : {false, true}) {
        SCOPED_TRACE(feature);
        // Made anew in each pass, so the second boot starts after the first has been destroyed.
        FrameworkBoot boot;
        boot.Configure(feature ? "AUTO_TESTING_MODE" : "NEWS");
        ASSERT_TRUE(boot.Boot());
        g_AIPlayerManager.Initialize();
        EXPECT_EQ(feature, g_AIPlayerManager.IsActive());
        EXPECT_EQ(nullptr, AIPlayerManagerTestAccess().navigation);
        EXPECT_EQ(nullptr, AIPlayerManagerTestAccess().forward);
    }
}

TEST_F(AIPlayerManagerTest, TheDeveloperTogglesThePlayerWithControlAOrBackWithY) {
    const int pad_back = 821, pad_y = 829;
    // The key arrives in the event, while the held one is only a key state; 0 means that nothing
    // is held. Swapping the two is therefore a different case, as "Y with BACK held" shows.
    struct Case {
        const char *what;
        bool developer;
        int type, key, held;
        bool toggles;
    } cases[] = {
        {"CONTROL+A", true, KV_EVENT_KEY_DOWN, 'A', KV_KEY_CONTROL, true},
        {"BACK with Y", true, KV_EVENT_KEY_DOWN, pad_back, pad_y, true},
        {"A alone", true, KV_EVENT_KEY_DOWN, 'A', 0, false},
        {"BACK alone", true, KV_EVENT_KEY_DOWN, pad_back, 0, false},
        {"Y with BACK held", true, KV_EVENT_KEY_DOWN, pad_y, pad_back, false},
        {"releasing A", true, KV_EVENT_KEY_UP, 'A', KV_KEY_CONTROL, false},
        {"CONTROL+A, not a developer", false, KV_EVENT_KEY_DOWN, 'A', KV_KEY_CONTROL, false},
        {"BACK with Y, not a developer", false, KV_EVENT_KEY_DOWN, pad_back, pad_y, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FrameworkStubs::Reset();
        log->Clear();
        ProgramRecord()->parms.developer_mode = c.developer;
        if (c.held)
            kv->SetKeyState(c.held, 2); // held
        KvEvent event;
        memset(&event, 0, sizeof(event));
        event.type = c.type;
        event.key_code = c.key;
        // The same event is sent twice: a toggling one switches on and then off, so the case ends
        // switched off as it began. The answer tells whether the event was used.
        EXPECT_EQ(c.toggles, g_AIPlayerManager.OnEvent(&event));
        EXPECT_EQ(c.toggles, g_AIPlayerManager.IsActive());
        EXPECT_EQ(c.toggles, g_AIPlayerManager.OnEvent(&event));
        EXPECT_FALSE(g_AIPlayerManager.IsActive());
        std::vector<std::string> said;
        if (c.toggles)
            said = {"AI Player is now ENABLED\n", "AI Player is now DISABLED\n"};
        EXPECT_EQ(said, log->Texts(RecordingLog::PRINT));
        // Switching the player on by key does not call its Start.
        EXPECT_EQ(0, FrameworkStubs::Count("AIPlayer::Start"));
        // Released again, or "A alone" would still see the CONTROL of an earlier case.
        if (c.held)
            kv->SetKeyState(c.held, 0);
    }

    // The screen manager offers it every event, except in the UI edit mode.
    FrameworkStubs::Reset();
    ProgramRecord()->parms.developer_mode = true;
    kv->SetKeyState(KV_KEY_CONTROL, 2);
    KvEvent event;
    memset(&event, 0, sizeof(event));
    event.type = KV_EVENT_KEY_DOWN;
    event.key_code = 'A';
    // The same event goes in twice and only the mode differs, so the mode alone explains why the
    // first one has no effect.
    ScreenManagerTestAccess(g_ScreenManager).edit_mode = true;
    g_ScreenManager.OnEvent(&event);
    EXPECT_FALSE(g_AIPlayerManager.IsActive());
    ScreenManagerTestAccess(g_ScreenManager).edit_mode = false;
    g_ScreenManager.OnEvent(&event);
    EXPECT_TRUE(g_AIPlayerManager.IsActive());
    kv->SetKeyState(KV_KEY_CONTROL, 0);
    ProgramRecord()->parms.developer_mode = false;
}

TEST_F(AIPlayerManagerTest, StartRunsOnTheProfileDevAIPlayerMadeOnlyWhenMissing) {
    // The file number is the place in the names plus one. In the last case "dev_aiplayer" does not
    // match because of its case, so a new profile is added at the end, in 3.xml, as 1 and 2 are
    // taken.
    struct Case {
        const char *what;
        std::vector<std::string> names; // the first is active
        std::string after;
        std::string active_file;
    } cases[] = {
        {"active already", {"dev_AIPlayer", "Anna"}, "dev_AIPlayer,Anna", "1.xml"},
        {"another one", {"Anna", "dev_AIPlayer", "Bert"}, "Anna,dev_AIPlayer,Bert", "2.xml"},
        {"a similar name", {"Anna", "dev_aiplayer"}, "Anna,dev_aiplayer,dev_AIPlayer", "3.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The case before left its profiles on the disk; they must not be loaded along with these.
        std::filesystem::remove_all(boot.core.tree.UserPath("profiles"));
        std::vector<std::string> files;
        for (size_t i = 0; i < c.names.size(); i++) {
            files.push_back(std::to_string(i + 1) + ".xml");
            ASSERT_TRUE(WriteProfile(files.back(), c.names[i]));
        }
        ASSERT_TRUE(WriteIndex(files));
        Restart();
        ASSERT_EQ(c.names[0], NameOf(g_ActiveProfile));
        // Cleared after the restart, so that the count at the end covers Start alone.
        FrameworkStubs::Reset();

        g_AIPlayerManager.Start();
        EXPECT_EQ(c.after, Names());
        EXPECT_EQ("dev_AIPlayer", NameOf(g_ActiveProfile));
        EXPECT_STREQ(c.active_file.c_str(), g_ActiveProfile->GetFileName());
        // Saved: the index names it as active and its file holds the name.
        EXPECT_EQ("dev_AIPlayer", DiskValue(c.active_file, "!INFO", "name", "value"));
        EXPECT_EQ(std::to_string(g_ProfileManager.GetProfileIndex(g_ActiveProfile)),
                  DiskValue("index.xml", "!STATE", "ACTIVE_PROFILE", "index"));
        // The first registered player runs.
        EXPECT_EQ(g_AIPlayerManager.GetByIndex(0), g_AIPlayerManager.GetCurrent());
        EXPECT_EQ(1, FrameworkStubs::Count("AIPlayer::Start"));
    }
}

// With every profile file name taken no profile can be made for the run: the player's own
// profile is not renamed and stays active.
TEST_F(AIPlayerManagerTest, StartRenamesNoProfileWhenNoneCanBeMade) {
    std::vector<std::string> files;
    for (int n = 1; n <= PROFILE_MAX_FILES; n++) {
        files.push_back(std::to_string(n) + ".xml");
        ASSERT_TRUE(WriteProfile(files.back(), "P" + std::to_string(n)));
    }
    // The index counts from 0, so 2 means the third profile, "P3". It is not the first one, so
    // falling back to the first profile would be noticed.
    ASSERT_TRUE(WriteIndex(files, {{"!STATE", "ACTIVE_PROFILE", "index", "2"}}));
    Restart();
    ASSERT_EQ(PROFILE_MAX_FILES, g_ProfileManager.GetNumberOfProfiles());
    Profile *own = g_ActiveProfile;
    ASSERT_EQ("P3", NameOf(own));
    // Taken before the start, to show that no profile was added, removed or renamed.
    std::string names = Names();

    g_AIPlayerManager.Start();
    EXPECT_EQ(names, Names());
    EXPECT_EQ(own, g_ActiveProfile);
    EXPECT_EQ(nullptr, g_ProfileManager.GetProfileByName("dev_AIPlayer"));
    EXPECT_EQ("P3", DiskValue("3.xml", "!INFO", "name", "value"));
    // The player starts all the same, on the profile that was active.
    EXPECT_EQ(1, FrameworkStubs::Count("AIPlayer::Start"));
}

} // namespace
