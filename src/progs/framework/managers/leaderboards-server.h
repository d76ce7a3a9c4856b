// The score back ends of the leaderboard clients. A back end takes the client with every request
// so that a remote one could answer later; the local database answers within the call. Frame
// thread.
#pragma once

#include "managers/leaderboard-entry.h"

class DataManArray;
class DataManDatabase;
class LeaderboardsClient;

// The back-end interface; these versions do nothing.
class LeaderboardsServer {
  public:
    virtual ~LeaderboardsServer() {}
    virtual bool Initialize() { return false; }
    virtual void Shutdown() {}
    virtual void SubmitScore(LeaderboardsClient *client, LeaderboardEntry entry) {
        (void)client, (void)entry;
    }
    virtual void DownloadScores(LeaderboardsClient *client, int start, int count, int scope) {
        (void)client, (void)start, (void)count, (void)scope;
    }
};

// The best scores of every category in one file, "user://leaderboards-db.xml": an array per
// category, a node per score ("player", "points", "duration") in the order of submission, at most
// kMaxScores per category. The file is written whole after every submission.
class LeaderboardsServerLocalDatabase : public LeaderboardsServer {
  public:
    static const int kMaxScores = 100;
    static const char *const kFileName;

    LeaderboardsServerLocalDatabase() : database_(nullptr) {}
    // Lets go of the table; the file stays as saved.
    ~LeaderboardsServerLocalDatabase() override;

    // Opens the file and holds its database for the run (DataMan::HoldDatabase). A category
    // with more than kMaxScores scores keeps its best ones. A damaged file (it does not read
    // whole, or holds no category) is moved aside to "leaderboards-db.xml.bad", so the next score
    // cannot overwrite it, and the table starts empty. True.
    bool Initialize() override;
    void SubmitScore(LeaderboardsClient *client, LeaderboardEntry entry) override;
    // Hands the client every stored score of its category, best first; start, count and scope
    // are for remote back ends.
    void DownloadScores(LeaderboardsClient *client, int start, int count, int scope) override;

  private:
    // Removes the score with the fewest points, the later of equal ones; false for no score.
    static bool RemoveLowest(DataManArray *array);

    DataManDatabase *database_;
};
