// Score clients over the local score table in a temporary user folder: ranking, the file's
// limit of 100 scores a category, downloads, names that do not fit, and the file surviving
// damage and failed saves.
#include "managers/leaderboards-client.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "managers/leaderboards-server.h"
#include "profile-test-env.h"

namespace {

// Runs score clients against the local table and compares two views of the result: the ranked list
// a client holds in memory and the nodes written to the XML file. Open makes a server and a client
// over it, Submit names the player and sends a score, Ranks prints the client's list and
// FileScores reads the disk. Servers opened in one run share the database cached in g_DataMan, so
// a test that wants the file read again must ask for a new run, which drops clients, servers and
// cache together.
const char kFile[] = "user://leaderboards-db.xml";

class LeaderboardsClientTest : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        // g_DataMan is global, so a table cached by an earlier test would otherwise stand in for
        // this test's own file.
        g_DataMan.UnloadDatabase(kFile);
    }
    void TearDown() override {
        // Clients were given raw pointers to the servers, so they go first; the cached database is
        // unloaded once both are gone.
        clients.clear();
        servers.clear();
        g_DataMan.UnloadDatabase(kFile);
        ProfileTest::TearDown();
    }

    // A client of the category over a local table of its own; a new run reads the file afresh
    // (clients opened before it must not be used after).
    LeaderboardsClient *Open(const char *category = "LEVEL_1", bool new_run = false) {
        if (new_run) {
            clients.clear();
            servers.clear();
            g_DataMan.UnloadDatabase(kFile);
        }
        servers.emplace_back(new LeaderboardsServerLocalDatabase());
        // EXPECT and not ASSERT, here and in ClientOver: a fatal assertion returns without a
        // value, which a function returning a pointer can't do.
        EXPECT_TRUE(servers.back()->Initialize());
        return ClientOver(servers.back().get(), category);
    }
    // The fixture keeps ownership of the client. The pointer returned is good until a new run or
    // TearDown clears the list.
    LeaderboardsClient *ClientOver(LeaderboardsServer *server, const char *category) {
        clients.emplace_back(new LeaderboardsClient());
        EXPECT_TRUE(clients.back()->Initialize(server, "game", "1.0", category));
        return clients.back().get();
    }
    // SubmitScore takes no name, so the name has to be set on the client first. A failed ASSERT
    // here leaves only this helper; the calling test goes on.
    static void Submit(LeaderboardsClient *client, const std::string &name, int points,
                       int duration = 0) {
        client->SetLocalPlayerDisplayName(name.c_str());
        ASSERT_TRUE(client->SubmitScore(points, duration));
    }
    // "rank:name:points" of every entry, in list order.
    static std::string Ranks(LeaderboardsClient *client) {
        std::string out;
        for (int i = 0; i < client->GetEntryCount(); i++) {
            const LeaderboardEntry *e = client->GetEntryByIndex(i);
            out += (i ? " " : "") + std::to_string(e->rank) + ":" + e->player_name + ":" +
                   std::to_string(e->points);
        }
        return out;
    }
    // "player:points" of the category's nodes in the file on disk, in file order.
    static std::vector<std::string> FileScores(const char *category) {
        // A DataMan of its own makes this read the disk and not the copy cached in g_DataMan. A
        // missing file or category gives an empty list.
        DataMan reader;
        DataManDatabase *db = reader.LoadDatabase(kFile);
        DataManArray *array = db ? db->GetArray(category) : nullptr;
        std::vector<std::string> out;
        for (int i = 0; array && i < array->GetNodeCount(); i++)
            out.push_back(std::string(array->GetValueByIndex(i, "player")) + ":" +
                          array->GetValueByIndex(i, "points"));
        return out;
    }
    std::string UserFile(const std::string &name) const {
        return TempTree::Read(boot.core.tree.UserPath(name));
    }

    // Declared before the clients because members are destroyed in reverse order, which again
    // takes the clients first.
    std::vector<std::unique_ptr<LeaderboardsServer>> servers;
    std::vector<std::unique_ptr<LeaderboardsClient>> clients;
};

TEST_F(LeaderboardsClientTest, ScoresRankByPointsAndEqualPointsByArrival) {
    LeaderboardsClient *client = Open();
    Submit(client, "a", 100);
    Submit(client, "b", 300);
    Submit(client, "c", 200);
    EXPECT_EQ("1:b:300 2:c:200 3:a:100", Ranks(client));
    // d ties with c at 200 and came later, so it takes rank 3 and pushes a to 4. Ranks count from
    // 1 and indexes from 0, hence rank 5 and index 4 are the first ones past the end.
    Submit(client, "d", 200);
    EXPECT_EQ("1:b:300 2:c:200 3:d:200 4:a:100", Ranks(client));
    EXPECT_EQ("d", std::string(client->GetEntryByRank(3)->player_name));
    EXPECT_EQ(nullptr, client->GetEntryByRank(5));
    EXPECT_EQ(nullptr, client->GetEntryByIndex(4));
    EXPECT_EQ(nullptr, client->GetEntryByIndex(-1));
    // The number logged is the rank reached, not a count of submissions: d is the fourth score but
    // stands third.
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "Submit #3 - 200 by 'd'\n"));
    // The file keeps the order of submission.
    EXPECT_EQ((std::vector<std::string>{"a:100", "b:300", "c:200", "d:200"}),
              FileScores("LEVEL_1"));
}

TEST_F(LeaderboardsClientTest, TheNextRunReadsTheSameRanks) {
    LeaderboardsClient *first = Open("LEVEL_1");
    Submit(first, "a", 100, 7);
    Submit(first, "b", 300, 8);
    Submit(first, "c", 100, 9);
    // Goes through a second server into the same file; it must not show up among the ranks of
    // LEVEL_1 below.
    Submit(Open("LEVEL_2"), "z", 5);

    LeaderboardsClient *next = Open("LEVEL_1", true);
    // Opening a client loads no scores; the list fills only with the download.
    EXPECT_EQ("", Ranks(next));
    next->DownloadScores(1, 100, 0xFFFFFF);
    // The local table answers inside the DownloadScores call, so there is nothing to wait for.
    EXPECT_EQ(LeaderboardsClient::kIdle, next->GetDownloadState());
    // a and c tie at 100 and keep their order because the file holds scores in order of
    // submission.
    EXPECT_EQ("1:b:300 2:a:100 3:c:100", Ranks(next));
    EXPECT_EQ(9, next->GetEntryByRank(3)->duration);
    EXPECT_FALSE(next->TakeDownloadResult()); // the local table ends idle, not "finished"
}

TEST_F(LeaderboardsClientTest, TheFileKeepsTheBestHundredDroppingTheLaterOfEqualLowest) {
    LeaderboardsClient *client = Open();
    // 1 + 98 + 1 submissions fill the category to exactly 100, with the two lowest scores at its
    // ends.
    Submit(client, "first-low", 5);
    for (int i = 0; i < 98; i++)
        Submit(client, "mid", 50);
    Submit(client, "later-low", 5);
    ASSERT_EQ(100u, FileScores("LEVEL_1").size());

    // Makes 101 scores. The lowest value, 5, is held twice, and later-low is the one dropped, so
    // first-low stays in front.
    Submit(client, "new", 60);
    std::vector<std::string> scores = FileScores("LEVEL_1");
    ASSERT_EQ(100u, scores.size());
    EXPECT_EQ("first-low:5", scores.front());
    EXPECT_EQ("new:60", scores.back());

    // A new lowest score goes at once.
    Submit(client, "lowest", 1);
    // The score of 1 was the 101st and the lowest, so it never displaced another. SubmitScore
    // still reported success, as Submit asserts.
    scores = FileScores("LEVEL_1");
    EXPECT_EQ(100u, scores.size());
    EXPECT_EQ("new:60", scores.back());
}

// A file written elsewhere (or by an older build) may hold more: it is read as its best 100,
// the later of equal lowest going first, as if the scores had been submitted in file order.
TEST_F(LeaderboardsClientTest, AFileWithMoreThanAHundredScoresIsReadAsItsBestHundred) {
    DataManDatabase db;
    DataManArray *many = db.AddArray("LEVEL_1");
    for (int i = 0; i < 500; i++) {
        DataManNode *node = many->AddNode(nullptr);
        // 7 and 500 share no factor, so i * 7 % 500 takes each value from 0 to 499 once.
        int points = (i * 7) % 500 + 1; // 1..500, shuffled
        // Two scores of 401, the lowest kept: the later one goes.
        if (points == 400)
            points = 401;
        node->SetAttribute("player", ("p" + std::to_string(i)).c_str());
        node->SetAttribute("points", std::to_string(points).c_str());
    }
    DataManArray *few = db.AddArray("LEVEL_2");
    // A node without a player name, in a category far below the limit: trimming LEVEL_1 must leave
    // it alone.
    few->AddNode(nullptr)->SetAttribute("points", "3");
    std::unique_ptr<DataManTextBuffer> text(db.ToXmlText());
    // The file has to be on disk before Open, since the server reads it while initializing.
    ASSERT_TRUE(boot.core.tree.WriteUser("leaderboards-db.xml",
                                         std::string(text->GetData(), (size_t)text->GetLength())));
    db.Clear();

    LeaderboardsClient *client = Open();
    client->DownloadScores(1, 100, 0);
    // The scores 402 to 500 make 99, and the two of 401 compete for the last place.
    ASSERT_EQ(100, client->GetEntryCount());
    EXPECT_EQ(500, client->GetEntryByRank(1)->points);
    EXPECT_EQ(401, client->GetEntryByRank(100)->points);
    // 400, made 401, stood at i = 57 and 401 at i = 200: the later one went.
    EXPECT_STREQ("p57", client->GetEntryByRank(100)->player_name);
    LeaderboardsClient *other = ClientOver(servers.back().get(), "LEVEL_2");
    other->DownloadScores(1, 100, 0);
    EXPECT_EQ(1, other->GetEntryCount());

    Submit(client, "new", 450);
    std::vector<std::string> scores = FileScores("LEVEL_1");
    // 450 pushes out p57, by now the only 401. p200 was already dropped on reading, so the save
    // that follows no longer writes it.
    EXPECT_EQ(100u, scores.size());
    EXPECT_EQ("new:450", scores.back());
    EXPECT_EQ(scores.end(), std::find(scores.begin(), scores.end(), "p200:401"));
}

TEST_F(LeaderboardsClientTest, NamesThatDoNotFitTheTable) {
    LeaderboardsClient *client = Open();
    Submit(client, "Ann", 10);
    // Two limits are at work: the client refuses 31 characters and keeps its old name, while 30
    // are accepted by the client but don't fit a table entry, which then says "Unknown".
    const std::string thirty(30, 'x'), thirty_one(31, 'y');

    client->SetLocalPlayerDisplayName(thirty_one.c_str());
    EXPECT_EQ("Ann", std::string(client->GetLocalPlayerDisplayName()));
    EXPECT_EQ(1, log->Count(RecordingLog::LOG, "LeaderboardsClient::SetLocalPlayerDisplayName name '" +
                                                   thirty_one + "' too long.\n"));

    client->SetLocalPlayerDisplayName(thirty.c_str());
    EXPECT_EQ(thirty, client->GetLocalPlayerDisplayName());
    ASSERT_TRUE(client->SubmitScore(20, 0));
    EXPECT_EQ("1:Unknown:20 2:Ann:10", Ranks(client));
    EXPECT_EQ("Unknown:20", FileScores("LEVEL_1").back());
}

TEST_F(LeaderboardsClientTest, DownloadsOfEmptyCategoriesAndWhileOneRuns) {
    // A category without scores leaves the client empty and idle, ready for the next download.
    LeaderboardsClient *client = Open("EMPTY");
    client->DownloadScores(1, 100, 0xFFFFFF);
    EXPECT_EQ(LeaderboardsClient::kIdle, client->GetDownloadState());
    EXPECT_EQ(0, client->GetEntryCount());
    // The second client has its own server, yet the first one finds the score on its next download
    // because both servers work on the same cached table.
    Submit(Open("EMPTY"), "a", 3);
    client->DownloadScores(1, 100, 0xFFFFFF);
    EXPECT_EQ("1:a:3", Ranks(client));

    // The base back end never answers: a second download only says so.
    LeaderboardsServer silent;
    LeaderboardsClient *waiting = ClientOver(&silent, "X");
    waiting->DownloadScores(1, 10, 0);
    EXPECT_EQ(LeaderboardsClient::kDownloading, waiting->GetDownloadState());
    // Puts an entry in the list during the download, to show that the second request neither
    // clears the list nor changes the state.
    Submit(waiting, "kept", 1);
    log->Clear();
    waiting->DownloadScores(1, 20, 0);
    EXPECT_EQ(1, log->Count(RecordingLog::PRINT, "Downloading 20 scores.\n"));
    EXPECT_EQ("1:kept:1", Ranks(waiting));
    EXPECT_EQ(LeaderboardsClient::kDownloading, waiting->GetDownloadState());
}

TEST_F(LeaderboardsClientTest, AnUninitialisedClientTakesNoScores) {
    LeaderboardsClient client;
    EXPECT_FALSE(client.SubmitScore(10, 0));
    LeaderboardsServer server;
    // A null server or a null category makes Initialize fail, and the client goes on refusing
    // scores afterwards.
    EXPECT_FALSE(client.Initialize(nullptr, "g", "1", "c"));
    EXPECT_FALSE(client.Initialize(&server, "g", "1", nullptr));
    EXPECT_FALSE(client.SubmitScore(10, 0));
}

TEST_F(LeaderboardsClientTest, ADamagedFileIsMovedAsideNotOverwritten) {
    // Cut off inside the points attribute, as a write that stopped halfway would leave it.
    const std::string damaged = "<DB><ARRAY id=\"LEVEL_1\"><NODE player=\"a\" points=\"9";
    ASSERT_TRUE(boot.core.tree.WriteUser("leaderboards-db.xml", damaged));
    // Open also expects Initialize to succeed: damage costs the old scores but not the use of the
    // table.
    LeaderboardsClient *client = Open();
    EXPECT_EQ(damaged, UserFile("leaderboards-db.xml.bad"));
    EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG, "LeaderboardsServerLocalDatabase::Initialize"));
    client->DownloadScores(1, 100, 0);
    EXPECT_EQ(0, client->GetEntryCount());

    Submit(client, "b", 4);
    EXPECT_EQ((std::vector<std::string>{"b:4"}), FileScores("LEVEL_1"));
    // Saving the new table must leave the copy set aside as it was.
    EXPECT_EQ(damaged, UserFile("leaderboards-db.xml.bad"));
}

TEST_F(LeaderboardsClientTest, AFailedSaveLeavesTheOldFile) {
    LeaderboardsClient *client = Open();
    Submit(client, "a", 1);
    const std::string before = UserFile("leaderboards-db.xml");
    // While the hook returns false, saves fail. It is removed straight after the one submission so
    // that later saves work again.
    KVI_SetSaveFaultHook([](const char *) { return false; });
    // The submission still counts as accepted; the failed save shows only in the log and in the
    // unchanged file.
    Submit(client, "b", 2);
    KVI_SetSaveFaultHook(nullptr);
    EXPECT_EQ(before, UserFile("leaderboards-db.xml"));
    EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG,
                                      "LeaderboardsServerLocalDatabase::SubmitScore could not save"));
}

} // namespace
