// Leaderboards: their definitions (leaderboards/leaderboards.xml), the player's bests in the
// active profile, the local score table and the platform's score service ("GameCenter"), with the
// LM_ Lua functions. One global object, g_LeaderboardsManager; frame thread.
#pragma once

#include "korva-string.h"
#include "korva-types.h"
#include "managers/leaderboard-entry.h"

struct KvEvent;
class LeaderboardsClient;
class LeaderboardsServer;
class Profile;

class LeaderboardsManager {
  public:
    LeaderboardsManager();
    // At process exit the core has freed every mutex it made: the clients go without theirs.
    ~LeaderboardsManager();
    LeaderboardsManager(const LeaderboardsManager &) = delete;
    LeaderboardsManager &operator=(const LeaderboardsManager &) = delete;

    // Registers the LM_ functions, picks the service attribute and asks the platform to sign
    // in; true. Once: a second call does nothing.
    bool Initialize();
    // Part of the framework's shutdown, while the core still runs: gives the clients' locks back,
    // drops the clients and the score table (the file stays as saved) and forgets the start, so
    // the framework can start again in the same process.
    void Shutdown();
    // A null category shows the first one: the platform's view with Game Center, else the
    // script-made screen "Leaderboards" when there is one.
    void ShowLeaderboards(const char *category, const char *time_scope, const char *player_scope);
    // Rank 1 with the profile's name and its best of the category (0 each when none).
    LeaderboardEntry GetProfileBestScore(Profile *profile, const char *category);
    LeaderboardEntry GetPersonalBest(const char *category);
    // The best of all local profiles; the first one wins a tie.
    LeaderboardEntry GetBestLocalScore(const char *category);
    // Nothing without an active profile.
    void SubmitScore(const char *category, int points, int duration);
    // The category's client, made on first use over the one local score table and kept for the
    // run; null for none, and when a script's category would make the game keep more than it
    // keeps for scripts (script-keep.h).
    LeaderboardsClient *GetClient(const char *category);
    // Game Center's answers (events 19, 21, 22); false before Initialize.
    bool OnPlatformEvent(const KvEvent *event);

    // The category's name on the platform's score service; null for an unknown category.
    const char *GetServiceName(const char *category) const;
    // The id of the first category; null without categories.
    const char *GetFirstCategory() const;
    bool IsInitialized() const { return initialized_; }

  private:
    void DropClients();

    OwnedString service_attribute_;
    StringMap<LeaderboardsClient *> clients_;
    LeaderboardsServer *server_;
    bool initialized_;
};

extern LeaderboardsManager g_LeaderboardsManager;
