// The leaderboards manager over the real profiles and the local score table in a temporary user
// folder, with a fake Game Center ("GameCenter" answers every request and records it) and the
// LM_ functions as scripts call them.
#include "screens/leaderboards-manager.h"

#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "korva-string.h"
#include "lua/lua-manager.h"
#include "managers/leaderboards-client.h"
#include "profile-test-env.h"
#include "screens/screen.h"
#include "screens/screen-manager.h"

namespace {

// Sends scores through the leaderboards manager, directly or by LM_ calls in Lua, and checks where
// they end up: the active profile's best scores, history and Game Center queue, the category's
// client with its local table, and the commands recorded in game_center_commands. Replies from
// Game Center are played back as KvEvent values handed to OnPlatformEvent. Each test calls Start
// first, which writes the category file, boots and initializes the manager. Manager, profiles,
// databases and the message screen are global, so Start and TearDown reset what one test could
// pass on to the next.
const char kScores[] = "user://leaderboards-db.xml";

// A script-made "Leaderboards" screen; screens live for the whole run.
class MessageScreen : public Screen {
  public:
    // A message with a sender gets the prefix "screen:", so an expected text such as
    // "SetCategory=LEVEL" also shows that the manager sends without one.
    bool OnScreenMessage(Screen *sender, const char *message, const char *value) override {
        messages.push_back(std::string(sender ? "screen:" : "") + message + "=" + (value ? value : ""));
        return true;
    }
    std::vector<std::string> messages;
};

// One object is shared by the tests, so its name and messages carry over: TearDown changes the
// name, and a test that reads the messages clears them first.
MessageScreen &LeaderboardsScreen() {
    static MessageScreen *screen = new MessageScreen();
    return *screen;
}

class LeaderboardsManagerTest : public ProfileTest {
  protected:
    // Leaves out the base class's SetUp: Start does the booting, since the configuration differs
    // from test to test.
    void SetUp() override { g_ProfileManager.SetProfileChangeListener(nullptr); }
    void TearDown() override {
        // L is null if Start never got that far or if the test let the framework close the state.
        if (L)
            g_LuaManager.CloseLuaState(L);
        g_LeaderboardsManager.Shutdown();
        // Both databases sit in the global g_DataMan; left there, the next test would see this
        // one's scores and categories.
        g_DataMan.UnloadDatabase(kScores);
        g_DataMan.UnloadDatabase("leaderboards/leaderboards.xml");
        // The manager finds the screen by its name, so any other name hides it from tests that
        // expect no such screen.
        LeaderboardsScreen().SetName("not-shown");
        ProfileTest::TearDown();
    }

    // Boots with the categories LEVEL (service name "svc.level"), SOLO (ONE_SCORE_PER_PLAYER)
    // and LONG (a service name too long for a Game Center command); one profile "Ann" active.
    void Start(bool game_center, bool developer = false, const std::string &variant_values = "") {
        // Drops what an earlier run left in the globals, so that Initialize below reads the files
        // written here.
        g_LeaderboardsManager.Shutdown();
        g_DataMan.UnloadDatabase(kScores);
        g_DataMan.UnloadDatabase("leaderboards/leaderboards.xml");
        // OPEN_FEINT makes the service attribute one that differs from the id.
        boot.Configure(std::string("NO_MULTITHREADED_SAVING,OPEN_FEINT") +
                           (game_center ? ",GAME_CENTER" : ""),
                       "", developer);
        // variant_values adds attributes to the variant's node; one test passes game_center_id
        // this way.
        boot.config.variants = "<node id=\"LINUX\" resolutions=\"1024x768\" " + variant_values + " />";
        // Has to be in place before the manager initializes, as it takes its categories from this
        // file. LEVEL comes first, which makes it the category used when a script names none.
        ASSERT_TRUE(boot.core.tree.WriteRes(
            "leaderboards/leaderboards.xml",
            DatabaseText({{"CATEGORIES", "LEVEL", "id", "LEVEL"},
                          {"CATEGORIES", "LEVEL", "ofid", "svc.level"},
                          {"CATEGORIES", "SOLO", "tags", "HARD ONE_SCORE_PER_PLAYER"},
                          {"CATEGORIES", "LONG", "ofid", std::string(600, 'n')}})));
        ASSERT_TRUE(boot.Boot());
        FakeGameCenter(game_center);
        // A fresh log leaves out the messages of the boot, so tests can count exact numbers of
        // lines.
        log.reset(new RecordingLog());
        Restart();
        ASSERT_NE(nullptr, g_ActiveProfile);
        g_ActiveProfile->SetName("Ann");
        ASSERT_TRUE(g_LeaderboardsManager.Initialize());
        L = g_LuaManager.CreateLuaState();
        ASSERT_NE(nullptr, L);
        // Cleared last, so a test sees only the commands it causes itself.
        game_center_commands.clear();
    }

    // Results come back as "type:value" joined by commas, for example "number:90,string:Cy"; a
    // chunk that returns nothing gives an empty string.
    std::string Run(const std::string &chunk) { return RunLua(L, chunk); }

    // Looks at the profile in memory, whereas DiskValue looks at the saved file; tests use both to
    // tell a change from a saved change.
    static std::string Value(const char *category, const std::string &node, const char *attribute) {
        const char *value = g_ActiveProfile->GetValue(category, node.c_str(), attribute);
        return value ? value : "(missing)";
    }
    static bool Event(KvEvent event) { return g_LeaderboardsManager.OnPlatformEvent(&event); }
    // The event holds only the pointers, so the texts must live until it has been handled. The
    // casts are there because its fields are not const.
    static KvEvent PlayerEvent(bool success, const char *id, const char *alias) {
        KvEvent event{};
        event.type = KV_EVENT_GC_PLAYER;
        event.gc_player = {(uint8_t)success, const_cast<char *>(id), const_cast<char *>(alias)};
        return event;
    }
    static KvEvent ScoreEvent(const char *category, int score, bool success) {
        KvEvent event{};
        event.type = KV_EVENT_GC_SCORE;
        event.gc_score = {const_cast<char *>(category), score, (uint8_t)success};
        return event;
    }

    lua_State *L = nullptr;
};

// A client's lock is the core's: it goes back once, in the framework's shutdown while the core
// still runs, and nothing frees it again afterwards (at exit the manager is destroyed too).
std::vector<KvMutex *> made_mutexes, destroyed_mutexes;
// The core's own functions, kept at namespace scope because the replacements are plain function
// pointers and can't capture locals.
KvMutex *(*core_get_mutex)(const char *);
void (*core_destroy_mutex)(KvMutex *);

TEST_F(LeaderboardsManagerTest, AClientsLockGoesBackOnceInTheShutdownOrder) {
    Start(false);
    boot.Frame(); // the program's start, so the core's shutdown runs the program's
    made_mutexes.clear();
    destroyed_mutexes.clear();
    core_get_mutex = kv->GetMutex;
    core_destroy_mutex = kv->DestroyMutex;
    kv->GetMutex = [](const char *name) {
        KvMutex *mutex = core_get_mutex(name);
        // Only mutexes made without a name are recorded, which is how a client asks for its lock.
        if (!name)
            made_mutexes.push_back(mutex);
        return mutex;
    };
    kv->DestroyMutex = [](KvMutex *mutex) {
        destroyed_mutexes.push_back(mutex);
        core_destroy_mutex(mutex);
    };
    // The category's client is created on first use, so this call makes exactly one lock. It
    // returns nothing because the category has no scores.
    EXPECT_EQ("", Run("LM_GetScoreByRank('LEVEL', 1)"));
    ASSERT_EQ(1u, made_mutexes.size());
    KvMutex *lock = made_mutexes[0];
    EXPECT_TRUE(destroyed_mutexes.empty());

    L = nullptr; // closed with the framework
    boot.core.Shutdown();
    // Destroyed mutexes are recorded whether named or not, so this also shows that the shutdown
    // gave back no other one.
    EXPECT_EQ((std::vector<KvMutex *>{lock}), destroyed_mutexes);
    EXPECT_FALSE(g_LeaderboardsManager.IsInitialized());
    // What the manager's destructor does at exit.
    g_LeaderboardsManager.Shutdown();
    EXPECT_EQ((std::vector<KvMutex *>{lock}), destroyed_mutexes);
    // The core's functions go back in place, so that later tests don't run through the recorders.
    kv->GetMutex = core_get_mutex;
    kv->DestroyMutex = core_destroy_mutex;
}

TEST_F(LeaderboardsManagerTest, InitializeRegistersTheEightFunctionsInOrderOnce) {
    Start(false);
    std::vector<std::string> names;
    // Other parts of the framework may register commands too, so only the names starting with
    // "LM_" are compared.
    for (const StubCall &call : FrameworkStubs::Calls("Console_AddCommand"))
        if (call.text.compare(0, 3, "LM_") == 0)
            names.push_back(call.text);
    const std::vector<std::string> expected{
        "LM_ShowLeaderboards", "LM_GetPersonalBestScore", "LM_GetBestLocalScore",
        "LM_GetBestLocalScoreDisplayName", "LM_SubmitScore", "LM_GetScoreByRank",
        "LM_GetNameByRank", "LM_DownloadTopHundred"};
    EXPECT_EQ(expected, names);
    const size_t registered = FrameworkStubs::Calls("Console_AddCommand").size();
    // A second call succeeds without doing the work again: no new command and no second message.
    EXPECT_TRUE(g_LeaderboardsManager.Initialize());
    EXPECT_EQ(registered, FrameworkStubs::Calls("Console_AddCommand").size());
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "LeaderboardsManager Initializing.\n"));
    EXPECT_STREQ("svc.level", g_LeaderboardsManager.GetServiceName("LEVEL"));
}

TEST_F(LeaderboardsManagerTest, TheBestScoreStaysAndEveryScoreGoesToTheLocalTable) {
    Start(false);
    // client_entries serves only as yes or no: nonzero means the client lists the scores
    // submitted, zero that its list stays empty, as for SOLO with its ONE_SCORE_PER_PLAYER tag.
    struct Case {
        const char *category;
        int client_entries;
    } cases[] = {{"LEVEL", 2}, {"SOLO", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.category);
        // The first score sets the best to 500 with duration 40. Neither the lower 400 nor the
        // equal 500 replaces it, so the duration must still be 40 and not 20.
        g_LeaderboardsManager.SubmitScore(c.category, 500, 40);
        g_LeaderboardsManager.SubmitScore(c.category, 400, 30);
        g_LeaderboardsManager.SubmitScore(c.category, 500, 20); // equal points change nothing
        LeaderboardEntry best = g_LeaderboardsManager.GetPersonalBest(c.category);
        EXPECT_EQ(500, best.points);
        EXPECT_EQ(40, best.duration);
        EXPECT_EQ("Ann", std::string(best.player_name));
        EXPECT_GT(best.time_created, 1600000000);
        // The best score is on disk by the time SubmitScore returns.
        EXPECT_EQ("500", DiskValue(g_ActiveProfile->GetFileName(), "BEST_SCORES", c.category, "points"));
        // LEVEL's client takes the lower and the equal score as well, three entries in all.
        EXPECT_EQ(c.client_entries ? 3 : 0,
                  g_LeaderboardsManager.GetClient(c.category)->GetEntryCount());
    }
    // Outside developer mode there is no history, and without a sign-in no queue.
    EXPECT_EQ(0, g_ActiveProfile->GetNumberOfValuesInCategory("SCORE_HISTORY"));
    EXPECT_EQ(0, g_ActiveProfile->GetNumberOfValuesInCategory("GAME_CENTER_LEADERBOARDS_QUEUE"));
    // Ranks come from the client's list, which is empty for SOLO although the profile has a best
    // score there.
    EXPECT_EQ("", Run("return LM_GetScoreByRank('SOLO', 1)"));
}

TEST_F(LeaderboardsManagerTest, ScoresReachGameCenterAtOnceAndQueueForTheSignedInPlayer) {
    Start(true);
    // No player id is stored in the profile yet, so the score is sent but there is no one to queue
    // it for.
    g_LeaderboardsManager.SubmitScore("LEVEL", 500, 5);
    EXPECT_EQ((std::vector<std::string>{"SubmitScore,svc.level,500"}), game_center_commands);
    EXPECT_EQ(0, g_ActiveProfile->GetNumberOfValuesInCategory("GAME_CENTER_LEADERBOARDS_QUEUE"));

    // With an id stored, scores are queued under "<uid>_<category>" as well as sent.
    g_ActiveProfile->SetValue("GAME_CENTER", "profile", "uid", "G:1");
    g_LeaderboardsManager.SubmitScore("LEVEL", 700, 5);
    // 600 is below the queued 700: the queue keeps the higher one, yet the lower score is still
    // sent.
    g_LeaderboardsManager.SubmitScore("LEVEL", 600, 5);
    EXPECT_EQ("700", Value("GAME_CENTER_LEADERBOARDS_QUEUE", "G:1_LEVEL", "points"));
    EXPECT_EQ("LEVEL", Value("GAME_CENTER_LEADERBOARDS_QUEUE", "G:1_LEVEL", "category"));
    EXPECT_EQ("700", DiskValue(g_ActiveProfile->GetFileName(), "GAME_CENTER_LEADERBOARDS_QUEUE",
                               "G:1_LEVEL", "points"));
    EXPECT_EQ("SubmitScore,svc.level,600", game_center_commands.back());
}

TEST_F(LeaderboardsManagerTest, ConfirmedScoresLeaveTheQueue) {
    // Reports name a category as the variant's game_center_id, a dot and the id, here
    // "com.test.LEVEL", and not by its service name "svc.level".
    Start(true, false, "game_center_id=\"com.test\"");
    g_ActiveProfile->SetValue("GAME_CENTER", "profile", "uid", "G:1");
    g_LeaderboardsManager.SubmitScore("LEVEL", 700, 5);
    // The cases run in order on one queued score of 700, so the one that removes it has to come
    // last. A failed report counts as handled but leaves the score queued for another try.
    struct Case {
        KvEvent event;
        bool handled;
        bool queued_after;
    } cases[] = {
        {ScoreEvent("com.test.LEVEL", 700, false), true, true}, // a failed report
        {ScoreEvent("com.test.LEVEL", 600, true), false, true}, // other points
        {ScoreEvent("LEVEL", 700, true), false, true},          // without the prefix
        {ScoreEvent(nullptr, 700, true), false, true},
        {ScoreEvent("com.test.LEVEL", 700, true), true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.event.gc_score.category ? c.event.gc_score.category : "(null)");
        EXPECT_EQ(c.handled, Event(c.event));
        EXPECT_EQ(c.queued_after, g_ActiveProfile->HasValue("GAME_CENTER_LEADERBOARDS_QUEUE", "G:1_LEVEL"));
    }
    // The removal is saved too; otherwise the next run would find the score still queued.
    EXPECT_EQ("(missing)", DiskValue(g_ActiveProfile->GetFileName(), "GAME_CENTER_LEADERBOARDS_QUEUE",
                                     "G:1_LEVEL", "points"));
    // A list of scores is accepted even when empty, while an event of another kind is left for
    // others to handle.
    KvEvent list{};
    list.type = KV_EVENT_GC_SCORES;
    EXPECT_TRUE(Event(list));
    KvEvent other{};
    other.type = KV_EVENT_KEY_DOWN;
    EXPECT_FALSE(Event(other));
}

TEST_F(LeaderboardsManagerTest, BeforeInitializeNoEventIsHandled) {
    Start(true);
    // Undoes only the manager's part of Start; the profile and the fake Game Center stay up, so
    // the refusals below come from the manager's own state.
    g_LeaderboardsManager.Shutdown();
    for (int type : {19, 20, 21, 22}) {
        KvEvent event{};
        event.type = type;
        EXPECT_FALSE(g_LeaderboardsManager.OnPlatformEvent(&event)) << type;
    }
}

TEST_F(LeaderboardsManagerTest, ASignInResendsOnlyThatPlayersQueuedScores) {
    Start(true);
    const char *queue = "GAME_CENTER_LEADERBOARDS_QUEUE";
    // "G:1" is also the beginning of "G:12". A comparison of the bare id would resend the 20 as
    // well; only the 10 may go out.
    g_ActiveProfile->SetValue(queue, "G:1_LEVEL", "points", "10");
    g_ActiveProfile->SetValue(queue, "G:1_LEVEL", "category", "LEVEL");
    g_ActiveProfile->SetValue(queue, "G:12_LEVEL", "points", "20");
    g_ActiveProfile->SetValue(queue, "G:12_LEVEL", "category", "LEVEL");

    EXPECT_TRUE(Event(PlayerEvent(true, "G:1", "Al")));
    EXPECT_EQ((std::vector<std::string>{"SubmitScore,svc.level,10"}), game_center_commands);
    // The sign-in also stores the player in the profile, and later submissions take the id for
    // their queue entries from there.
    EXPECT_EQ("G:1", Value("GAME_CENTER", "profile", "uid"));
    EXPECT_EQ("Al", Value("GAME_CENTER", "profile", "alias"));
    EXPECT_TRUE(g_ActiveProfile->HasValue(queue, "G:1_LEVEL")); // until confirmed

    // A failed sign-in, or one without texts, changes nothing.
    game_center_commands.clear();
    // Both events count as handled, though the stored player stays G:1 and nothing is resent.
    EXPECT_TRUE(Event(PlayerEvent(false, "G:12", "Bo")));
    EXPECT_TRUE(Event(PlayerEvent(true, nullptr, nullptr)));
    EXPECT_EQ("G:1", Value("GAME_CENTER", "profile", "uid"));
    EXPECT_TRUE(game_center_commands.empty());
}

TEST_F(LeaderboardsManagerTest, GameCenterTextsThatDoNotFitAreNeitherSentNorStored) {
    Start(true);
    // The service name of 600 characters doesn't fit the command, so nothing is sent, not even a
    // shortened name, and one line is logged.
    g_LeaderboardsManager.SubmitScore("LONG", 5, 5);
    EXPECT_TRUE(game_center_commands.empty());
    EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG, "LeaderboardsManager::SubmitScore"));

    // An id this long leaves no room for the queue key. Only the queue entry is given up: the best
    // score is kept and the command goes out.
    g_ActiveProfile->SetValue("GAME_CENTER", "profile", "uid", std::string(300, 'u').c_str());
    g_LeaderboardsManager.SubmitScore("LEVEL", 5, 5);
    EXPECT_EQ(0, g_ActiveProfile->GetNumberOfValuesInCategory("GAME_CENTER_LEADERBOARDS_QUEUE"));
    EXPECT_EQ(5, g_LeaderboardsManager.GetPersonalBest("LEVEL").points);
    EXPECT_EQ((std::vector<std::string>{"SubmitScore,svc.level,5"}), game_center_commands);
}

TEST_F(LeaderboardsManagerTest, ShowLeaderboardsNamesTheServiceAndTheTimeScope) {
    Start(true);
    g_LeaderboardsManager.ShowLeaderboards("LEVEL", "ALL_TIME", "GLOBAL");
    // Without arguments the call falls back to the first category and ALL_TIME, giving the same
    // command as above. The third argument, "GLOBAL", does not appear in it.
    Run("LM_ShowLeaderboards()");
    EXPECT_EQ((std::vector<std::string>{"ShowLeaderboards,svc.level,ALL_TIME",
                                        "ShowLeaderboards,svc.level,ALL_TIME"}),
              game_center_commands);
}

TEST_F(LeaderboardsManagerTest, WithoutGameCenterTheScriptScreenShowsTheFirstCategory) {
    Start(false);
    Run("LM_ShowLeaderboards()"); // no such screen: nothing
    EXPECT_EQ(0, g_ScreenManager.GetNumScreensInStack());

    // The screen is shared across tests, so old messages are removed before it becomes visible to
    // the manager by name.
    LeaderboardsScreen().messages.clear();
    LeaderboardsScreen().SetName("Leaderboards");
    Run("LM_ShowLeaderboards()");
    Run("LM_ShowLeaderboards('SOLO')");
    EXPECT_EQ((std::vector<std::string>{"SetCategory=LEVEL", "SetCategory=SOLO"}),
              LeaderboardsScreen().messages);
    // Pushed once on top; the second show finds it in the stack.
    ASSERT_EQ(1, g_ScreenManager.GetNumScreensInStack());
    EXPECT_EQ(&LeaderboardsScreen(), g_ScreenManager.PeekScreen(0));
    EXPECT_TRUE(game_center_commands.empty());
}

TEST_F(LeaderboardsManagerTest, ANameTooLongForTheTableIsStoredAsUnknown) {
    Start(false);
    g_ActiveProfile->SetName("Bea");
    g_LeaderboardsManager.SubmitScore("LEVEL", 1, 1);
    // One more character than the client accepts. Left to itself the client would keep its
    // previous name, and this score would be credited to Bea.
    g_ActiveProfile->SetName(std::string(31, 'L').c_str());
    g_LeaderboardsManager.SubmitScore("LEVEL", 2, 2);
    EXPECT_EQ("string:Unknown,string:Bea",
              Run("return LM_GetNameByRank('LEVEL', 1), LM_GetNameByRank('LEVEL', 2)"));
}

TEST_F(LeaderboardsManagerTest, DeveloperModeKeepsAHistoryOfEverySubmission) {
    Start(false, true);
    g_LeaderboardsManager.SubmitScore("LEVEL", 5, 1);
    g_LeaderboardsManager.SubmitScore("SOLO", 3, 2);
    // History entries are numbered from 0 in order of submission, across categories: LEVEL's 5 is
    // "0" and SOLO's 3 is "1".
    EXPECT_EQ(2, g_ActiveProfile->GetNumberOfValuesInCategory("SCORE_HISTORY"));
    EXPECT_EQ("SOLO", Value("SCORE_HISTORY", "1", "category"));
    EXPECT_EQ("3", Value("SCORE_HISTORY", "1", "points"));
    EXPECT_EQ("2", Value("SCORE_HISTORY", "1", "duration"));
    EXPECT_EQ("5", Value("SCORE_HISTORY", "0", "points"));
}

TEST_F(LeaderboardsManagerTest, WithoutAnActiveProfileAScoreChangesNothing) {
    Start(true);
    // Kept so that the profile can be put back before the last checks, which need one to look up
    // the personal best.
    Profile *active = g_ActiveProfile;
    g_ActiveProfile = nullptr;
    g_LeaderboardsManager.SubmitScore("LEVEL", 5, 5);
    Run("LM_SubmitScore('LEVEL', 9)");
    EXPECT_EQ("number:0", Run("return LM_GetPersonalBestScore('LEVEL')"));
    g_ActiveProfile = active;
    EXPECT_TRUE(game_center_commands.empty());
    // The score must not reach the table either, since there is no player to name in it.
    EXPECT_EQ(0, g_LeaderboardsManager.GetClient("LEVEL")->GetEntryCount());
    EXPECT_EQ(0, g_LeaderboardsManager.GetPersonalBest("LEVEL").points);
}

TEST_F(LeaderboardsManagerTest, TheScriptFunctions) {
    Start(false);
    // With no scores at all, the best is 0 and its name an empty string, both still returned as
    // values.
    EXPECT_EQ("number:0,string:", Run("return LM_GetBestLocalScore('LEVEL'), "
                                      "LM_GetBestLocalScoreDisplayName('LEVEL')"));
    Run("LM_SubmitScore('LEVEL', 40)");
    // The script gave no duration, so the points were taken for it.
    EXPECT_EQ(40, g_LeaderboardsManager.GetPersonalBest("LEVEL").duration);
    Profile *second = g_ProfileManager.CreateProfile();
    ASSERT_NE(nullptr, second);
    g_ProfileManager.SetActiveProfile(second);
    second->SetName("Cy");
    Run("LM_SubmitScore('LEVEL', 90)");
    Profile *third = g_ProfileManager.CreateProfile();
    g_ProfileManager.SetActiveProfile(third);
    third->SetName("Di");
    // The table now holds Cy 90, Di 90 and Ann 40, which gives the ranks 1 to 3 checked below.
    Run("LM_SubmitScore('LEVEL', 90)"); // a tie: the first profile keeps it

    EXPECT_EQ("number:90,string:Cy", Run("return LM_GetBestLocalScore('LEVEL'), "
                                         "LM_GetBestLocalScoreDisplayName('LEVEL')"));
    // This is the active profile's own best, Di's 90, while the calls above look across the
    // profiles and name Cy.
    EXPECT_EQ("number:90", Run("return LM_GetPersonalBestScore('LEVEL')"));
    EXPECT_EQ("number:90,string:Cy,number:40", Run("return LM_GetScoreByRank('LEVEL', 1), "
                                                   "LM_GetNameByRank('LEVEL', 1), "
                                                   "LM_GetScoreByRank('LEVEL', 3)"));
    // A rank past the end, or below 1, returns no value at all rather than 0 or an empty name.
    EXPECT_EQ("", Run("return LM_GetScoreByRank('LEVEL', 4)"));
    EXPECT_EQ("", Run("return LM_GetNameByRank('LEVEL', 0)"));
    EXPECT_EQ("string:LEVEL", Run("return LM_DownloadTopHundred('LEVEL')"));
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "Downloading 100 scores.\n"));
    // The download has replaced the list from the table, and the tie between Cy and Di keeps its
    // order.
    EXPECT_EQ("string:Di", Run("return LM_GetNameByRank('LEVEL', 2)"));

    // Without an id nothing happens.
    const int before = g_ActiveProfile->GetNumberOfValuesInCategory("BEST_SCORES");
    EXPECT_EQ("", Run("LM_SubmitScore(); LM_SubmitScore(nil, 5)"));
    EXPECT_EQ("", Run("return LM_DownloadTopHundred()"));
    // Without an id the best score is still a number, 0, while the calls by rank return nothing.
    EXPECT_EQ("number:0", Run("return LM_GetBestLocalScore()"));
    EXPECT_EQ("", Run("return LM_GetScoreByRank(nil, 1)"));
    EXPECT_EQ(before, g_ActiveProfile->GetNumberOfValuesInCategory("BEST_SCORES"));
}

} // namespace
