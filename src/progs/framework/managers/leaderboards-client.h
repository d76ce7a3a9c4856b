// The ranked score list of one leaderboard category, fed by a score back end
// (LeaderboardsServer). The list and the download state are guarded by the client's own lock so
// that a back end could deliver from another thread; everything else is for the frame thread.
#pragma once

#include "korva-string.h"
#include "korva-types.h"
#include "managers/leaderboard-entry.h"

struct KvMutex;
class LeaderboardsServer;

class LeaderboardsClient {
  public:
    enum DownloadState { kIdle = 0, kDownloading = 1, kFinished = 3, kFailed = 4 };

    LeaderboardsClient();
    // Frees the list only: the lock belongs to the core until ReleaseMutex gives it back.
    virtual ~LeaderboardsClient();
    LeaderboardsClient(const LeaderboardsClient &) = delete;
    LeaderboardsClient &operator=(const LeaderboardsClient &) = delete;

    // False when any argument is null. The display name starts as the active profile's name
    // ("Player" without one).
    virtual bool Initialize(LeaderboardsServer *server, const char *game_name,
                            const char *version, const char *category);
    virtual const char *GetGameName() const { return game_name_.Get(); }
    virtual const char *GetGameVersion() const { return version_.Get(); }
    // The back end's key for the scores of this client.
    virtual const char *GetCategory() const { return category_.Get(); }
    virtual void SetLocalPlayerInfo(const char *text) { player_info_ = text; }
    virtual const char *GetLocalPlayerInfo() const { return player_info_.Get(); }
    virtual void SetLocalPlayerId(const char *text) { player_id_ = text; }
    virtual const char *GetLocalPlayerId() const { return player_id_.Get(); }
    // Names longer than 30 characters are refused (logged); the old name stays.
    virtual void SetLocalPlayerDisplayName(const char *name);
    virtual const char *GetLocalPlayerDisplayName() const { return display_name_.Get(); }
    // Hands the score to the back end and ranks it in the list at once; false before Initialize.
    virtual bool SubmitScore(int points, int duration);
    // Empties the list and asks the back end for scores; nothing while a download runs.
    virtual void DownloadScores(int start, int count, int scope);
    virtual int GetDownloadState();
    // True once for a finished download (the state goes back to idle).
    virtual bool TakeDownloadResult();
    virtual int GetErrorCode() const { return 0; }
    virtual const LeaderboardEntry *GetEntryByRank(int rank);
    virtual const LeaderboardEntry *GetEntryByIndex(int index);
    virtual int GetEntryCount();

    // For back ends: the delivered scores, best first, replace the list; the client is idle again.
    void DeliverScores(const DynArray<LeaderboardEntry> &sorted);
    // For back ends: a download that ends without scores.
    void SetDownloadState(int state);

    // Gives the client's lock back to the core (kv->DestroyMutex), once. The leaderboards
    // manager does it at the framework's shutdown, before the core frees the mutexes it made; a
    // client deleted without it leaves its lock to the core, which frees it then.
    void ReleaseMutex();

  private:
    // Below every entry with as many points or more: ties rank by arrival. Caller holds the lock.
    void InsertEntry(LeaderboardEntry *entry);
    void DeleteEntries();
    void Lock();
    void Unlock();

    LeaderboardsServer *server_;
    DynArray<LeaderboardEntry *> entries_;
    KvMutex *mutex_;
    int download_state_;
    OwnedString display_name_;
    OwnedString player_id_;
    OwnedString player_info_;
    OwnedString game_name_;
    OwnedString category_;
    OwnedString version_;
    bool initialized_;
};
