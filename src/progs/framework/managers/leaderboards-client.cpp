/*
 * Keeps a ranked list of heap-allocated scores between its callers and a score back end. A
 * submitted score goes to the back end first and is then inserted locally; a download empties the
 * list, marks it as downloading and relies on the back end to refill it through DeliverScores or
 * to reset the state. Both are guarded by a mutex that exists only from Initialize to
 * ReleaseMutex. Entries returned by the getters stay owned by the list, so the next download or
 * delivery frees them.
 */
#include "managers/leaderboards-client.h"

#include <cstring>

#include "korva-interface.h"
#include "managers/leaderboards-server.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"

LeaderboardsClient::LeaderboardsClient()
    : server_(nullptr), mutex_(nullptr), download_state_(kIdle), initialized_(false) {}

LeaderboardsClient::~LeaderboardsClient() { DeleteEntries(); }

void LeaderboardsClient::ReleaseMutex() {
    if (mutex_ && kv)
        kv->DestroyMutex(mutex_);
    // With the pointer cleared, a second call does nothing, and Lock and Unlock skip the mutex
    // from then on.
    mutex_ = nullptr;
}

bool LeaderboardsClient::Initialize(LeaderboardsServer *server, const char *game_name,
                                    const char *version, const char *category) {
    if (!server || !game_name || !version || !category)
        return false;
    server_ = server;
    game_name_ = game_name;
    version_ = version;
    category_ = category;
    OwnedString name = g_ActiveProfile ? g_ActiveProfile->GetName() : OwnedString();
    SetLocalPlayerDisplayName(name.IsEmpty() ? "Player" : name.Get());
    kv->Print("Initializing leaderboards for '%s' v%s %s\n", game_name, version, category);
    // A repeated Initialize keeps the mutex it already has.
    if (!mutex_)
        mutex_ = kv->GetMutex(nullptr);
    initialized_ = true;
    return true;
}

void LeaderboardsClient::SetLocalPlayerDisplayName(const char *name) {
    if (name && strlen(name) > 30) {
        kv->Log(KV_LOG_WARNING, "LeaderboardsClient::SetLocalPlayerDisplayName name '%s' too long.\n",
                name);
        return;
    }
    display_name_ = name;
}

bool LeaderboardsClient::SubmitScore(int points, int duration) {
    if (!initialized_)
        return false;
    LeaderboardEntry *entry = new LeaderboardEntry(display_name_.Get(), points, duration);
    // A provisional rank: the back end's copy carries it, and InsertEntry then sets the real one.
    entry->rank = 1;
    server_->SubmitScore(this, *entry);
    Lock();
    InsertEntry(entry);
    Unlock();
    kv->Print("Submit #%d - %d by '%s'\n", entry->rank, entry->points, entry->player_name);
    return true;
}

void LeaderboardsClient::DownloadScores(int start, int count, int scope) {
    kv->Print("Downloading %d scores.\n", count);
    Lock();
    // Tested and set under one lock, so two callers cannot both start a download.
    bool running = download_state_ != kIdle;
    if (!running) {
        download_state_ = kDownloading;
        DeleteEntries();
    }
    Unlock();
    if (running || !server_)
        return;
    (void)start;
    // Called after Unlock, because a back end may answer inside this call, and DeliverScores and
    // SetDownloadState take the lock themselves.
    server_->DownloadScores(this, 1, count, scope);
}

int LeaderboardsClient::GetDownloadState() {
    Lock();
    int state = download_state_;
    Unlock();
    return state;
}

bool LeaderboardsClient::TakeDownloadResult() {
    Lock();
    bool finished = download_state_ == kFinished || download_state_ == kFailed;
    if (finished)
        download_state_ = kIdle;
    Unlock();
    return finished;
}

const LeaderboardEntry *LeaderboardsClient::GetEntryByRank(int rank) {
    const LeaderboardEntry *found = nullptr;
    Lock();
    for (int i = 0; i < entries_.Count() && !found; i++) {
        if (entries_[i]->rank == rank)
            found = entries_[i];
    }
    Unlock();
    return found;
}

const LeaderboardEntry *LeaderboardsClient::GetEntryByIndex(int index) {
    Lock();
    const LeaderboardEntry *entry =
        index >= 0 && index < entries_.Count() ? entries_[index] : nullptr;
    Unlock();
    return entry;
}

int LeaderboardsClient::GetEntryCount() {
    Lock();
    int count = entries_.Count();
    Unlock();
    return count;
}

void LeaderboardsClient::DeliverScores(const DynArray<LeaderboardEntry> &sorted) {
    Lock();
    DeleteEntries();
    for (int i = 0; i < sorted.Count(); i++) {
        LeaderboardEntry *entry = new LeaderboardEntry(sorted[i]);
        // The rank is the position in the delivered order, 1 for the first; points are not
        // compared here.
        entry->rank = entries_.Count() + 1;
        entries_.Add(entry);
    }
    download_state_ = kIdle;
    Unlock();
}

void LeaderboardsClient::SetDownloadState(int state) {
    Lock();
    download_state_ = state;
    Unlock();
}

void LeaderboardsClient::InsertEntry(LeaderboardEntry *entry) {
    int at = 0;
    // With 50, 40, 40, 10 in the list, a new 40 stops at index 3: it gets rank 4 and the 10 moves
    // to rank 5.
    while (at < entries_.Count() && entries_[at]->points >= entry->points)
        at++;
    entries_.Insert(at, entry);
    for (int i = at; i < entries_.Count(); i++)
        entries_[i]->rank = i + 1;
}

void LeaderboardsClient::DeleteEntries() {
    for (int i = 0; i < entries_.Count(); i++)
        delete entries_[i];
    entries_.Clear();
}

void LeaderboardsClient::Lock() {
    if (mutex_)
        kv->LockMutex(mutex_);
}

void LeaderboardsClient::Unlock() {
    if (mutex_)
        kv->UnlockMutex(mutex_);
}
