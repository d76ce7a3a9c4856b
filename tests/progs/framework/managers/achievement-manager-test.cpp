// The achievement manager over the real profiles in a temporary user folder, with a fake Game
// Center ("GameCenter" answers every request and records it), the kv table recorded, and the
// AM_ functions as scripts call them.
// test-labels: threads
#include "screens/achievement-manager.h"

#include <lauxlib.h>
#include <lua.h>

#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "korva-string.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/analyst.h"
#include "managers/localization-manager.h"
#include "managers/translation-table.h"
#include "profile-test-env.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "test-bitmap.h"
#include "test-font.h"

namespace {

// Path of the achievement database inside the resource tree. The same string writes the file,
// unloads it and names it to the data manager, so a copy loaded by one test has to be dropped
// before another writes its own.
const char kFile[] = "achievements/achievements.xml";

class AchievementManagerTest : public ProfileTest {
  protected:
    // Boots nothing: features, developer mode and the database differ from test to test, so the
    // real setup waits for Start, which a test has to call before it uses L or the recorder.
    void SetUp() override { g_ProfileManager.SetProfileChangeListener(nullptr); }
    void TearDown() override {
        // L is null in a test that boots by hand instead of through Start, so there may be no
        // state to close.
        if (L)
            g_LuaManager.CloseLuaState(L);
        // The manager, the analyst and the data manager are globals that outlive the fixture. They
        // are put back here, before the base class takes down the profiles, so that no unlock,
        // event or database reaches the next test.
        g_AchievementManager.Shutdown();
        g_Analyst.Disable();
        recorder.reset();
        g_DataMan.UnloadDatabase(kFile);
        ProfileTest::TearDown();
    }

    // Achievements A1 ("First", Game Center tag "gc.a1") and A2 ("Second", no icon); one
    // profile active. False when the manager would not start.
    bool Start(const std::string &features, bool game_center, bool developer = false,
               bool with_file = true) {
        // Without this, Initialize could be served the database an earlier test left loaded under
        // the same path, and with_file = false would not mean a missing file.
        g_DataMan.UnloadDatabase(kFile);
        // Builds one comma-separated list: game_center with features "X" gives
        // "NO_MULTITHREADED_SAVING,GAME_CENTER,X". Saving without threads lets a test read the
        // profile file right after an unlock.
        boot.Configure(std::string("NO_MULTITHREADED_SAVING") + (game_center ? ",GAME_CENTER" : "") +
                           (features.empty() ? "" : "," + features),
                       "", developer);
        // The gamecenter_tag names the database attribute that holds the Game Center id. With
        // "gc", A1 is reported as "gc.a1", the value of its "gc" row below.
        boot.config.variants = "<node id=\"LINUX\" resolutions=\"1024x768\" gamecenter_tag=\"gc\" />";
        if (with_file) {
            // A2 has no icon row on purpose: its icon reads as null and its banner falls back to
            // the empty picture.
            EXPECT_TRUE(boot.core.tree.WriteRes(
                kFile, DatabaseText({{"ACHIEVEMENTS", "A1", "name", "First"},
                                     {"ACHIEVEMENTS", "A1", "desc_pre", "Do it"},
                                     {"ACHIEVEMENTS", "A1", "icon", "icons/a1"},
                                     {"ACHIEVEMENTS", "A1", "gc", "gc.a1"},
                                     {"ACHIEVEMENTS", "A2", "name", "Second"},
                                     {"ACHIEVEMENTS", "A2", "desc_pre", "Again"},
                                     {"ACHIEVEMENTS", "A2", "gc", "gc.a2"}})));
            // A1's icon is a picture: a name of no file would take no record.
            EXPECT_TRUE(WriteImageFile(boot.core.tree.ResPath("icons/a1.png"), 4, 4,
                                       Rgba{255, 255, 255, 255}));
        }
        EXPECT_TRUE(boot.Boot());
        FakeGameCenter(game_center);
        log.reset(new RecordingLog());
        Restart();
        EXPECT_NE(nullptr, g_ActiveProfile);
        // Has to be in place before Initialize, which loads the unlock sound; a later recorder
        // would miss that call.
        recorder.reset(new KvRecorder());
        g_Analyst.Enable(); // unlocks are analytics events
        bool started = g_AchievementManager.Initialize();
        // Made whether or not the manager started, so that even the failing start leaves TearDown
        // a state to close.
        L = g_LuaManager.CreateLuaState();
        // A started manager asks the platform to sign the player in.
        EXPECT_EQ(started && game_center ? std::vector<std::string>{"Authenticate"}
                                         : std::vector<std::string>{},
                  game_center_commands);
        // The sign-in request is checked above and dropped, so a test sees only the commands it
        // causes itself.
        game_center_commands.clear();
        return started;
    }

    // Reads from the active profile, which must not be null. A missing attribute becomes
    // "(missing)", so it can be compared as a string and stays distinct from an empty value.
    static std::string Value(const std::string &id, const char *attribute) {
        const char *value = g_ActiveProfile->GetValue("ACHIEVEMENTS", id.c_str(), attribute);
        return value ? value : "(missing)";
    }
    // Filters the recorded console registrations by the prefix "AM_" and keeps their order, so
    // commands registered by other parts do not disturb the comparison.
    static std::vector<std::string> AmNames() {
        std::vector<std::string> names;
        for (const StubCall &call : FrameworkStubs::Calls("Console_AddCommand"))
            if (call.text.compare(0, 3, "AM_") == 0)
                names.push_back(call.text);
        return names;
    }
    // The result tells whether the manager took the event, not whether the event changed anything.
    static bool Event(KvEvent event) { return g_AchievementManager.OnPlatformEvent(&event); }
    // The id is not copied: the event points at the caller's text, which has to outlive it. The
    // cast only fits the non-const field, so such an event must not go where the id gets freed.
    static KvEvent AchievementEvent(const char *id, bool completed) {
        KvEvent event{};
        event.type = KV_EVENT_GC_ACHIEVEMENT;
        event.gc_achievement.id = const_cast<char *>(id);
        event.gc_achievement.completed = completed;
        return event;
    }
    // The braces fill the fields in their declared order: success, id, alias. Both texts are
    // borrowed and may be null.
    static KvEvent PlayerEvent(bool success, const char *id, const char *alias) {
        KvEvent event{};
        event.type = KV_EVENT_GC_PLAYER;
        event.gc_player = {(uint8_t)success, const_cast<char *>(id), const_cast<char *>(alias)};
        return event;
    }
    // A chunk that fails to compile or run fails the test with Lua's message. The ASSERT leaves
    // only this helper, so the calling test goes on after it.
    void Lua(const std::string &chunk) {
        ASSERT_EQ(0, luaL_dostring(L, chunk.c_str())) << lua_tostring(L, -1);
    }

    lua_State *L = nullptr;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(AchievementManagerTest, WithoutTheFileOrItsArrayTheManagerStaysInert) {
    // Game Center is on here, so Start also checks that a manager that fails to start sends no
    // "Authenticate".
    EXPECT_FALSE(Start("", true, false, false));
    EXPECT_TRUE(AmNames().empty());
    g_AchievementManager.UnlockAchievement("A1");
    EXPECT_FALSE(g_AchievementManager.IsAchievementUnlocked("A1"));
    EXPECT_EQ(0, g_AchievementManager.GetNumberOfAchievements());
    // Refused, whereas a started manager takes this kind of event even with Game Center off.
    EXPECT_FALSE(Event(AchievementEvent("A1", true)));
    EXPECT_TRUE(game_center_commands.empty());
}

TEST_F(AchievementManagerTest, StartRegistersTheFunctionsAndTheTextsForTranslation) {
    FrameworkStubs::SetLanguage("");
    ASSERT_TRUE(Start("", false));
    EXPECT_EQ((std::vector<std::string>{"AM_UnlockAchievement", "AM_IsAchievementUnlocked",
                                        "AM_ShowAchievements"}),
              AmNames());
    EXPECT_EQ(1, recorder->Count("LoadSound", "sfx/achievement-unlock"));
    EXPECT_EQ(2, g_AchievementManager.GetNumberOfAchievements());
    // Indexes count from 0 in file order: A1 is 0, A2 is 1, and 2 is the first past the end, which
    // gives null.
    EXPECT_STREQ("A2", g_AchievementManager.GetAchievementIdByIndex(1));
    EXPECT_EQ(nullptr, g_AchievementManager.GetAchievementIdByIndex(2));
    EXPECT_STREQ("Again", g_AchievementManager.GetAchievementValue("A2", "desc_pre"));
    EXPECT_EQ(nullptr, g_AchievementManager.GetAchievementValue("A2", "icon"));
}

// Does Start's work by hand, because the language has to be set after Boot and before Initialize,
// which hands the texts over. L stays null here.
TEST_F(AchievementManagerTest, TheTextsReachTheLocalisationInOrder) {
    boot.Configure("NO_MULTITHREADED_SAVING");
    ASSERT_TRUE(boot.Boot());
    FrameworkStubs::SetLanguage("test");
    ASSERT_TRUE(g_LocalizationManager.IsActive());
    ASSERT_TRUE(boot.core.tree.WriteRes(kFile, DatabaseText({{"ACHIEVEMENTS", "A1", "name", "First"},
                                                            {"ACHIEVEMENTS", "A1", "desc_pre", "Do it"},
                                                            {"ACHIEVEMENTS", "A2", "name", "Second"},
                                                            {"ACHIEVEMENTS", "A2", "desc_pre", "Again"}})));
    g_DataMan.UnloadDatabase(kFile);
    // The table may already hold entries of others, so only those from this index on are the
    // manager's.
    const int before = g_LocalizationManager.GetNumberOfEntries();
    ASSERT_TRUE(g_AchievementManager.Initialize());
    std::vector<std::string> entries;
    for (int i = before; i < g_LocalizationManager.GetNumberOfEntries(); i++) {
        TranslationEntry *e = g_LocalizationManager.GetEntry(i);
        // An entry with a section is a heading and is written with "#" in front; the others give
        // their source text. The manager's texts thus show as a block between two "@" sections.
        entries.push_back(e->section ? std::string("#") + e->section : std::string(e->from));
    }
    EXPECT_EQ((std::vector<std::string>{"#@", "#Achievement texts", "First", "Do it", "Second",
                                        "Again", "#@"}),
              entries);
    FrameworkStubs::SetLanguage("");
}

TEST_F(AchievementManagerTest, AFirstUnlockIsAnnouncedRecordedAndSaved) {
    ASSERT_TRUE(Start("", true));
    // The unlock time is the profile's active time in milliseconds, not the clock: 1.5 s is stored
    // as "1500" below.
    g_ActiveProfile->AddActiveTime(1.5f);
    Lua("AM_UnlockAchievement('A1')");

    std::vector<KvRecorder::Call> sounds = recorder->Calls("PlaySound");
    ASSERT_EQ(1u, sounds.size());
    const std::vector<double> &n = sounds[0].numbers;
    ASSERT_GE(n.size(), 3u);
    // Only the last three numbers are compared; whatever the recorder puts before them is left
    // open.
    EXPECT_EQ((std::vector<double>{0.75, 0, 1}), std::vector<double>(n.end() - 3, n.end()));
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("A1"));
    EXPECT_NE("(missing)", Value("A1", "tag"));
    EXPECT_EQ("1500", Value("A1", "time_unlocked"));
    // Stays "0" until Game Center itself reports the achievement as completed; sending the report
    // does not count as confirmation.
    EXPECT_EQ("0", Value("A1", "game_center_ack"));
    // An unlock is a progress report of 100 percent, sent under the Game Center tag rather than
    // the id A1.
    EXPECT_EQ((std::vector<std::string>{"UnlockAchievement,gc.a1,100"}), game_center_commands);
    std::vector<StubCall> analytics = FrameworkStubs::Calls("LogEvent");
    ASSERT_EQ(1u, analytics.size());
    EXPECT_EQ("ACHIEVEMENT,id,A1", analytics[0].text);
    EXPECT_EQ(1, g_AchievementManager.GetNumberOfQueuedNotifications());
    EXPECT_EQ(1, recorder->Count("LoadBitmap", "icons/a1"));
    // Saved at once: the profile file already knows.
    EXPECT_EQ("1500", DiskValue(g_ActiveProfile->GetFileName(), "ACHIEVEMENTS", "A1", "time_unlocked"));

    // Again: no sound, banner or report, but the report counts as unconfirmed once more.
    g_ActiveProfile->SetValue("ACHIEVEMENTS", "A1", "game_center_ack", "1");
    // Both records start empty again, so the counts below belong to the second unlock alone.
    recorder->Clear();
    game_center_commands.clear();
    g_AchievementManager.UnlockAchievement("A1");
    EXPECT_EQ(0, recorder->Count("PlaySound"));
    // Still the banner of the first unlock: no Update has run, so it has not left the queue.
    EXPECT_EQ(1, g_AchievementManager.GetNumberOfQueuedNotifications());
    EXPECT_TRUE(game_center_commands.empty());
    EXPECT_EQ("0", Value("A1", "game_center_ack"));
    EXPECT_EQ(1, g_AchievementManager.GetNumberOfUnlockedAchievements());
    EXPECT_STREQ("A1", g_AchievementManager.GetUnlockedAchievementIdByIndex(0));
    // The chunk leaves both results on the stack, the one for A1 at -2 and the one for A2 at -1.
    EXPECT_EQ(0, luaL_dostring(L, "return AM_IsAchievementUnlocked('A1'), AM_IsAchievementUnlocked('A2')"));
    EXPECT_TRUE(lua_toboolean(L, -2));
    EXPECT_FALSE(lua_toboolean(L, -1));
}

// The parameter is the developer flag that the test passes on to Start.
class AchievementUnknownIdTest : public AchievementManagerTest,
                                 public ::testing::WithParamInterface<bool> {};

// An unknown id warns in developer mode only; neither it nor a missing id changes anything.
TEST_P(AchievementUnknownIdTest, ChangesNothing) {
    const bool developer = GetParam();
    ASSERT_TRUE(Start("", true, developer));
    g_AchievementManager.UnlockAchievement("NOPE");
    g_AchievementManager.UnlockAchievement(nullptr);
    // A script that leaves out the argument must not raise an error either, or Lua would fail the
    // test.
    Lua("AM_UnlockAchievement()");
    EXPECT_EQ(developer ? 1 : 0,
              log->Count(RecordingLog::LOG,
                         "AchievementManager::UnlockAchievement: Unknown Achievement id 'NOPE'\n"));
    EXPECT_EQ(0, g_AchievementManager.GetNumberOfUnlockedAchievements());
    EXPECT_EQ(0, recorder->Count("PlaySound"));
    EXPECT_TRUE(game_center_commands.empty());
}

INSTANTIATE_TEST_SUITE_P(DeveloperMode, AchievementUnknownIdTest, ::testing::Bool());

TEST_F(AchievementManagerTest, HiddenBannersAndNoProfile) {
    ASSERT_TRUE(Start("HIDE_ACHIEVEMENT_NOTIFICATIONS", false));
    // The feature hides only the banner: the unlock is stored and the sound plays, but nothing is
    // queued.
    g_AchievementManager.UnlockAchievement("A2");
    EXPECT_TRUE(g_AchievementManager.IsAchievementUnlocked("A2"));
    EXPECT_EQ(0, g_AchievementManager.GetNumberOfQueuedNotifications());
    EXPECT_EQ(1, recorder->Count("PlaySound"));

    Profile *active = g_ActiveProfile;
    g_ActiveProfile = nullptr;
    g_AchievementManager.UnlockAchievement("A1");
    // The one sound is still A2's, so the unlock without a profile played none.
    EXPECT_EQ(1, recorder->Count("PlaySound"));
    // Put back before the query, which shows that the unlock was dropped rather than kept for a
    // later profile.
    g_ActiveProfile = active;
    EXPECT_FALSE(g_AchievementManager.IsAchievementUnlocked("A1"));
}

TEST_F(AchievementManagerTest, WithoutGameCenterEventsAreTakenAndIgnored) {
    ASSERT_TRUE(Start("", false));
    // True means taken, so the event counts as handled although nothing is written to the profile.
    EXPECT_TRUE(Event(AchievementEvent("gc.a1", true)));
    EXPECT_TRUE(Event(PlayerEvent(true, "G:1", "Al")));
    EXPECT_EQ(0, g_AchievementManager.GetNumberOfUnlockedAchievements());
    EXPECT_EQ(nullptr, g_ActiveProfile->GetValue("GAME_CENTER", "profile", "uid"));
}

TEST_F(AchievementManagerTest, ACompletedStateMarksTheAchievementByIdOrGameCenterTag) {
    ASSERT_TRUE(Start("", true));
    struct Case {
        const char *reported;
        bool completed;
        const char *unlocked; // the id that gets marked, or null
    } cases[] = {
        {"gc.a2", false, nullptr}, {nullptr, true, nullptr}, {"gc.a2", true, "A2"},
        {"A1", true, "A1"},        {"OTHER", true, "OTHER"},
    };
    // The cases share one profile and build on each other, so the count is read anew each time.
    // "gc.a2" comes first as not completed and leaves A2 locked, then as completed and marks it.
    // "OTHER" matches no id or tag and is marked under its own text.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reported ? c.reported : "(null)");
        const int before = g_AchievementManager.GetNumberOfUnlockedAchievements();
        EXPECT_TRUE(Event(AchievementEvent(c.reported, c.completed)));
        EXPECT_EQ(before + (c.unlocked ? 1 : 0), g_AchievementManager.GetNumberOfUnlockedAchievements());
        if (c.unlocked) {
            // Confirmed at once, since the news came from Game Center itself.
            EXPECT_EQ("1", Value(c.unlocked, "game_center_ack"));
        }
    }
    KvEvent other{};
    other.type = KV_EVENT_GC_SCORE;
    // A score event is not the manager's kind, so it is handed back as not taken.
    EXPECT_FALSE(Event(other));
}

TEST_F(AchievementManagerTest, AStateQueuedInTheCoreReachesTheManagerThroughTheScreenManager) {
    ASSERT_TRUE(Start("", true));
    // Built with a null id because the core frees the text: a literal, as the other tests pass,
    // could not be freed.
    KvEvent event = AchievementEvent(nullptr, true);
    event.gc_achievement.id = KV_StrDup("gc.a1"); // the core frees it after the dispatch
    KVI_QueueEvent(&event);
    // Queuing alone changes nothing; the unlock comes only with the dispatch below.
    EXPECT_EQ(0, g_AchievementManager.GetNumberOfUnlockedAchievements());
    KVI_DispatchQueuedEvents();
    EXPECT_EQ(1, g_AchievementManager.GetNumberOfUnlockedAchievements());
    EXPECT_EQ("1", Value("A1", "game_center_ack"));
}

// The parameter tells whether the feature that turns off syncing at sign-in is on.
class AchievementSignInTest : public AchievementManagerTest,
                              public ::testing::WithParamInterface<bool> {};

// Unlocks whose report is not confirmed go again, unless the program syncs none at sign-in.
TEST_P(AchievementSignInTest, ResendsTheUnconfirmedUnlocks) {
    const bool no_sync = GetParam();
    ASSERT_TRUE(Start(no_sync ? "NO_ACHIEVEMENT_SYNCING_ON_AUTHENTICATION" : "", true));
    g_AchievementManager.UnlockAchievement("A1");
    g_AchievementManager.UnlockAchievement("A2");
    // Marks A2 as confirmed by hand, which leaves A1 as the only unlock to send again.
    g_ActiveProfile->SetValue("ACHIEVEMENTS", "A2", "game_center_ack", "1");
    game_center_commands.clear();

    // A successful sign-in without id and alias is taken, but it stores no player and sends
    // nothing again.
    EXPECT_TRUE(Event(PlayerEvent(true, nullptr, nullptr))); // no texts: nothing
    EXPECT_EQ(nullptr, g_ActiveProfile->GetValue("GAME_CENTER", "profile", "uid"));
    EXPECT_TRUE(game_center_commands.empty());

    EXPECT_TRUE(Event(PlayerEvent(true, "G:1", "Al")));
    EXPECT_STREQ("G:1", g_ActiveProfile->GetValue("GAME_CENTER", "profile", "uid"));
    EXPECT_STREQ("Al", g_ActiveProfile->GetValue("GAME_CENTER", "profile", "alias"));
    EXPECT_EQ(no_sync ? std::vector<std::string>{}
                      : std::vector<std::string>{"UnlockAchievement,gc.a1,100"},
              game_center_commands);
}

INSTANTIATE_TEST_SUITE_P(Syncing, AchievementSignInTest, ::testing::Bool());

TEST_F(AchievementManagerTest, BannersShowOneAfterTheOtherForTheirTime) {
    ASSERT_TRUE(Start("", false));
    g_AchievementManager.UnlockAchievement("A1");
    g_AchievementManager.UnlockAchievement("A2");
    // Only A2 asks for the empty picture; A1 has an icon of its own.
    EXPECT_EQ(1, recorder->Count("GetBitmap", "!NONE"));
    ASSERT_EQ(2, g_AchievementManager.GetNumberOfQueuedNotifications());
    for (int i = 0; i < 11; i++) // 2.75 s: still shown
        g_AchievementManager.Update(0.25f);
    EXPECT_EQ(2, g_AchievementManager.GetNumberOfQueuedNotifications());
    // Brings the first banner to 2.76 s, so its time ends somewhere after 2.75 s. Only the front
    // banner leaves.
    g_AchievementManager.Update(0.01f);
    EXPECT_EQ(1, g_AchievementManager.GetNumberOfQueuedNotifications());
    EXPECT_EQ(1, recorder->Count("ReleaseBitmap"));
    // The second banner is still there after 2.75 s of its own: the time it waited behind the
    // first does not count.
    g_AchievementManager.Update(2.75f);
    EXPECT_EQ(1, g_AchievementManager.GetNumberOfQueuedNotifications());
    g_AchievementManager.Update(0.01f);
    EXPECT_EQ(0, g_AchievementManager.GetNumberOfQueuedNotifications());
}

} // namespace

namespace {

// The banner drawn with the empty icon "!NONE" and a monospaced font, at a time of its showing.
class AchievementBannerTest : public AchievementManagerTest {
  protected:
    // Shows one banner, moves it to t seconds in a single Update and draws it once. The recorder
    // is cleared just before Draw, so the rows hold only that one drawing.
    void StartBanner(float t) {
        ASSERT_TRUE(Start("", false));
        ASSERT_TRUE(boot.core.tree.WriteRes("fonts/mono.mft", testfont::MonospacedFont(6)));
        font = kv->GetFont("fonts/mono.mft");
        ASSERT_NE(nullptr, font);
        // Kept before the default font is replaced, because TearDown has to give the global screen
        // manager its own font back.
        saved_font = g_ScreenManager.GetDefaultFont();
        ScreenManagerTestAccess(g_ScreenManager).default_font = font;
        g_AchievementManager.ShowNotification("Hi", nullptr);
        g_AchievementManager.Update(t);
        recorder->Clear();
        g_AchievementManager.Draw();
    }
    void TearDown() override {
        ScreenManagerTestAccess(g_ScreenManager).default_font = saved_font;
        AchievementManagerTest::TearDown();
    }
    // Gives the numbers of the index-th call of that row, or an empty list when there were fewer
    // calls. Callers check the size or use at(), so a missing call fails instead of reading past
    // the end.
    std::vector<double> Numbers(const char *row, size_t index = 0) const {
        std::vector<KvRecorder::Call> calls = recorder->Calls(row);
        return index < calls.size() ? calls[index].numbers : std::vector<double>{};
    }

    KvFont *font = nullptr;
    KvFont *saved_font = nullptr;
};

TEST_F(AchievementBannerTest, SlidesInFromOneScreenWidthLeftAtAlphaZero) {
    StartBanner(0.0f);
    const float s = GetScreenSize().reference_scale;
    const float width = (float)GetScreenSize().width;
    // The banner's centre starts one full screen width left of the middle: with origin 0 and width
    // 1024 that is 512 - 1024 = -512.
    const float x = GetScreenSize().origin.x + (float)(GetScreenSize().width / 2) - width;
    const float text = kv->GetTextWidth(font, "Hi");
    std::vector<double> icon = Numbers("DrawBitmapRS");
    ASSERT_GE(icon.size(), 2u);
    // Icon and text are centred as one row, the text's width plus 10 units, scaled; the icon
    // stands at its left end, half that row from the centre.
    EXPECT_NEAR(x - (text + 10.0f) * s / 2.0f, icon[0], 0.01);
    // Both alphas of the drawing start at 0; at one second the first reaches 0.6 and the second 1.
    EXPECT_EQ((std::vector<double>{0.0, 0.0}), std::vector<double>({Numbers("SetAlpha", 0).at(0),
                                                                     Numbers("SetAlpha", 1).at(0)}));
}

TEST_F(AchievementBannerTest, IsCentredAndOpaqueAtOneSecondWithABandOfTwoTextHeights) {
    StartBanner(1.0f);
    const float s = GetScreenSize().reference_scale;
    const float x = GetScreenSize().origin.x + (float)(GetScreenSize().width / 2);
    // The banner sits at nine tenths of the screen height, for example at 691.2 on a screen 768
    // high with origin 0.
    const float y = GetScreenSize().origin.y + 0.9f * (float)GetScreenSize().height;
    const float text = kv->GetTextWidth(font, "Hi");
    std::vector<double> icon = Numbers("DrawBitmapRS");
    ASSERT_GE(icon.size(), 2u);
    EXPECT_NEAR(x - (text + 10.0f) * s / 2.0f, icon[0], 0.01);
    EXPECT_NEAR(y, icon[1], 0.01);
    EXPECT_NEAR(0.6, Numbers("SetAlpha", 0).at(0), 1e-6);
    EXPECT_NEAR(1.0, Numbers("SetAlpha", 1).at(0), 1e-6);

    // The height is measured on the fixed text "TEST", not on the banner's own, so the band does
    // not change with the message.
    const float band = 2.0f * s * kv->GetTextHeight(font, "TEST");
    // A font without height would make the band checks below pass with zeros.
    ASSERT_GT(band, 0.0f);
    std::vector<double> rect = Numbers("DrawRect");
    ASSERT_EQ(4u, rect.size());
    EXPECT_NEAR(GetScreenSize().origin.x, rect[0], 0.01);
    // The rectangle is given by its top left corner, so half the band lies above the banner's
    // centre line and half below.
    EXPECT_NEAR(y - band / 2.0f, rect[1], 0.01);
    EXPECT_NEAR(GetScreenSize().width, rect[2], 0.01);
    EXPECT_NEAR(band, rect[3], 0.01);
    EXPECT_EQ(1, recorder->Count("DrawText", "Hi"));
}

} // namespace

namespace {

// Made at first use and never deleted, so a pointer to it stays valid to the end of the program.
// The manager finds the screen by name, so a test shows or hides it with SetName.
Screen &AchievementsScreen() {
    static Screen *screen = new Screen();
    return *screen;
}

TEST_F(AchievementManagerTest, ShowAchievementsAndProgressReports) {
    ASSERT_TRUE(Start("", true));
    // Progress goes out as the same command as an unlock, with 40 in place of 100.
    g_AchievementManager.ReportAchievementProgress("A2", 40);
    Lua("AM_ShowAchievements()");
    EXPECT_EQ((std::vector<std::string>{"UnlockAchievement,gc.a2,40", "ShowAchievements"}),
              game_center_commands);
    // With Game Center on, the request goes to its own display and no screen of the game is
    // pushed.
    EXPECT_EQ(0, g_ScreenManager.GetNumScreensInStack());
}

TEST_F(AchievementManagerTest, WithoutGameCenterTheAchievementsScreenIsPushedOnce) {
    ASSERT_TRUE(Start("", false));
    g_AchievementManager.ShowAchievements(); // no such screen yet
    // With Game Center off, a progress report sends no command and pushes no screen.
    g_AchievementManager.ReportAchievementProgress("A2", 40);
    EXPECT_EQ(0, g_ScreenManager.GetNumScreensInStack());
    // From here on the lookup by name finds the screen, so the next call pushes it.
    AchievementsScreen().SetName("Achievements");
    g_AchievementManager.ShowAchievements();
    g_AchievementManager.ShowAchievements(); // already in the stack
    ASSERT_EQ(1, g_ScreenManager.GetNumScreensInStack());
    EXPECT_EQ(&AchievementsScreen(), g_ScreenManager.PeekScreen(0));
    EXPECT_TRUE(game_center_commands.empty());
    // The screen outlives this test, so it gives up the name; otherwise a later lookup of
    // "Achievements" would still find it.
    AchievementsScreen().SetName("no-achievements");
}

} // namespace
