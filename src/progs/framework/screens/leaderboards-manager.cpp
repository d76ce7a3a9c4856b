/*
 * Takes the scores of a finished game to the places that keep them and answers questions about the
 * bests. SubmitScore feeds the local table through a client per category, then the active
 * profile's best, then a queue of scores awaiting confirmation, and last the platform's score
 * service. OnPlatformEvent works on the same queue from the other end: a confirmed score leaves
 * it, and a successful sign-in sends the player's waiting ones again. Initialize must come first,
 * since it picks the attribute under which service names are looked up and events are refused
 * until it has run.
 */
#include "screens/leaderboards-manager.h"

#include <string.h>
#include <time.h>

#include "data-man.h"
#include "korva-interface.h"
#include "korva-settings.h"
#include "lua/lua-manager.h"
#include "managers/feature-manager.h"
#include "managers/game-center.h"
#include "managers/leaderboards-client.h"
#include "managers/leaderboards-server.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "screens/leaderboards-manager-lua.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "script-keep.h"

LeaderboardsManager g_LeaderboardsManager;

namespace {

const char kFile[] = "leaderboards/leaderboards.xml";
const char kBest[] = "BEST_SCORES";
const char kHistory[] = "SCORE_HISTORY";
const char kQueue[] = "GAME_CENTER_LEADERBOARDS_QUEUE";

// Looked up anew on each call instead of being kept; the callers here test for null, so a missing
// definitions file leaves service names and tags empty but still lets scores be stored.
DataManArray *Categories() { return g_DataMan.GetArray(kFile, "CATEGORIES"); }

// The uid is written by the KV_EVENT_GC_PLAYER case below; as long as the profile has none,
// SubmitScore puts nothing into the queue.
const char *PlayerId(const Profile *profile) {
    return profile->GetValue("GAME_CENTER", "profile", "uid");
}

} // namespace

LeaderboardsManager::LeaderboardsManager() : server_(nullptr), initialized_(false) {}

LeaderboardsManager::~LeaderboardsManager() { DropClients(); }

void LeaderboardsManager::Shutdown() {
    // The locks go back in a pass of their own, before DropClients deletes the clients that hold
    // them. The destructor calls DropClients alone.
    for (int i = 0; i < clients_.Count(); i++)
        (*clients_.ValueAt(i))->ReleaseMutex();
    DropClients();
    // Lets Initialize run in full again and makes OnPlatformEvent refuse events until it does.
    initialized_ = false;
}

// Deletes the clients before the server, because each was initialized with a pointer to it. The
// null afterwards makes the next GetClient build a new server, and calling this twice does no
// harm.
void LeaderboardsManager::DropClients() {
    for (int i = 0; i < clients_.Count(); i++)
        delete *clients_.ValueAt(i);
    clients_.Clear();
    delete server_;
    server_ = nullptr;
}

bool LeaderboardsManager::Initialize() {
    if (initialized_)
        return true;
    initialized_ = true;
    kv->Print("LeaderboardsManager Initializing.\n");
    g_LuaManager.AddLuaFunction("LM_ShowLeaderboards", LM_ShowLeaderboards);
    g_LuaManager.AddLuaFunction("LM_GetPersonalBestScore", LM_GetPersonalBestScore);
    g_LuaManager.AddLuaFunction("LM_GetBestLocalScore", LM_GetBestLocalScore);
    g_LuaManager.AddLuaFunction("LM_GetBestLocalScoreDisplayName", LM_GetBestLocalScoreDisplayName);
    g_LuaManager.AddLuaFunction("LM_SubmitScore", LM_SubmitScore);
    g_LuaManager.AddLuaFunction("LM_GetScoreByRank", LM_GetScoreByRank);
    g_LuaManager.AddLuaFunction("LM_GetNameByRank", LM_GetNameByRank);
    g_LuaManager.AddLuaFunction("LM_DownloadTopHundred", LM_DownloadTopHundred);
    // The later test wins: with both features present the attribute ends as "google_play_games",
    // with neither it stays "id".
    service_attribute_ = "id";
    if (g_FeatureManager.FeatureExists("OPEN_FEINT"))
        service_attribute_ = "ofid";
    if (g_FeatureManager.FeatureExists("GOOGLE_PLAY_GAMES"))
        service_attribute_ = "google_play_games";
    // Asked for after the attribute is chosen, because the sign-in answer makes OnPlatformEvent
    // look up service names with it.
    if (g_FeatureManager.IsGameCenterEnabled())
        kv->CallExtension("GameCenter", "Authenticate");
    return true;
}

const char *LeaderboardsManager::GetServiceName(const char *category) const {
    DataManArray *categories = Categories();
    if (!categories || !category)
        return nullptr;
    // Before Initialize the attribute is still null, so the lookup falls back to "id".
    const char *attribute = service_attribute_.IsNull() ? "id" : service_attribute_.Get();
    return categories->GetValue(category, attribute);
}

const char *LeaderboardsManager::GetFirstCategory() const {
    DataManArray *categories = Categories();
    DataManNode *first = categories ? categories->GetNodeByIndex(0) : nullptr;
    return first ? first->GetId() : nullptr;
}

void LeaderboardsManager::ShowLeaderboards(const char *category, const char *time_scope,
                                           const char *player_scope) {
    // Without any categories this stays null, and the platform command then carries an empty name.
    if (!category)
        category = GetFirstCategory();
    if (g_FeatureManager.IsGameCenterEnabled()) {
        // The platform reads the service name only; the scope goes along as text.
        (void)player_scope;
        const char *name = GetServiceName(category);
        GameCenter::Send("LeaderboardsManager::ShowLeaderboards", "ShowLeaderboards,%s,%s",
                         name ? name : "", time_scope ? time_scope : "");
        return;
    }
    Screen *screen = Screen::FindScreen("Leaderboards");
    if (!screen)
        return;
    // The category is sent before the push, so the screen already knows it when it goes on the
    // stack. The two scopes play no part on this path.
    g_ScreenManager.SendScreenMessage(nullptr, screen, "SetCategory", category);
    g_ScreenManager.PushScreen(screen, 0);
}

LeaderboardEntry LeaderboardsManager::GetProfileBestScore(Profile *profile, const char *category) {
    LeaderboardEntry entry;
    entry.rank = 1;
    if (!profile)
        return entry;
    OwnedString name = profile->GetName();
    if (name.Get()) {
        // strncpy writes no terminator when the name fills the buffer, hence the explicit zero in
        // the last byte; a longer name is cut there.
        strncpy(entry.player_name, name.Get(), sizeof(entry.player_name) - 1);
        entry.player_name[sizeof(entry.player_name) - 1] = 0;
    }
    // A category the profile has never scored in has no values, and the default turns each into 0,
    // so callers can compare without asking whether a best exists.
    entry.points = KV_StrToInt(profile->GetValue(kBest, category, "points"), 0);
    entry.duration = KV_StrToInt(profile->GetValue(kBest, category, "duration"), 0);
    entry.time_created = KV_StrToInt(profile->GetValue(kBest, category, "time_created"), 0);
    return entry;
}

LeaderboardEntry LeaderboardsManager::GetPersonalBest(const char *category) {
    return GetProfileBestScore(g_ActiveProfile, category);
}

LeaderboardEntry LeaderboardsManager::GetBestLocalScore(const char *category) {
    LeaderboardEntry best;
    for (int i = 0; i < g_ProfileManager.GetNumberOfProfiles(); i++) {
        LeaderboardEntry entry = GetProfileBestScore(g_ProfileManager.GetProfileByIndex(i), category);
        // With bests of 300, 500 and 500 the second profile is returned, since the third does not
        // exceed it. If no profile beats the starting entry, that default-built entry comes back.
        if (entry.points > best.points)
            best = entry;
    }
    return best;
}

LeaderboardsClient *LeaderboardsManager::GetClient(const char *category) {
    if (!category)
        return nullptr;
    // The one server is made at the first request that names a category and is shared by the
    // clients made after it.
    if (!server_) {
        server_ = new LeaderboardsServerLocalDatabase();
        server_->Initialize();
    }
    // Tested before the admission below, so a category that already has its client is handed out
    // again without being counted a second time.
    if (clients_.Has(category))
        return *clients_.Get(category);
    // A client is kept for the run: for a category a script made up, as the script's
    // (script-keep.h).
    if (!ScriptKeepAdmit(ScriptKept::FOR_THE_RUN, category, 2 * strlen(category),
                         sizeof(LeaderboardsClient) + 128))
        return nullptr;
    LeaderboardsClient *client = new LeaderboardsClient();
    KvProgram *program = ProgramRecord();
    client->Initialize(server_, program->id, program->version, category);
    // From here the map's entry is what DropClients deletes; callers borrow the pointer and must
    // not keep it past Shutdown.
    clients_.Set(category, client);
    return client;
}

void LeaderboardsManager::SubmitScore(const char *category, int points, int duration) {
    Profile *profile = g_ActiveProfile;
    if (!profile || !category)
        return;
    bool changed = false;
    DataManArray *categories = Categories();
    const char *tags = categories ? categories->GetValue(category, "tags") : nullptr;
    // A category tagged ONE_SCORE_PER_PLAYER skips the local table; the profile's best, the queue
    // and the platform still get its score. The same goes for a category that GetClient refuses.
    if (!KV_StrHasWord(tags, "ONE_SCORE_PER_PLAYER")) {
        if (LeaderboardsClient *client = GetClient(category)) {
            OwnedString name = profile->GetName();
            // A name too long for the table is stored as "Unknown", as the entry would store it,
            // rather than under the name the client had before.
            const char *shown = name.Length() > 30 ? "Unknown" : name.Get();
            client->SetLocalPlayerDisplayName(shown);
            // The id is the whole profile name even when the shown name became "Unknown", so two
            // players with overlong names do not share an id.
            client->SetLocalPlayerId(name.Get());
            client->SubmitScore(points, duration);
        }
    }
    const long now = (long)time(nullptr);
    // Only a higher score replaces the three values, and they change together so that duration and
    // time belong to the points. With a best of 500, another 500 leaves the first one standing; a
    // first score of 0 is not recorded, as a missing best reads as 0.
    if (points > GetPersonalBest(category).points) {
        profile->SetValueFormatted(kBest, category, "points", "%d", points);
        profile->SetValueFormatted(kBest, category, "duration", "%d", duration);
        profile->SetValueFormatted(kBest, category, "time_created", "%ld", now);
        changed = true;
    }
    const char *uid = PlayerId(profile);
    char key[GameCenter::kKeySize];
    // The key joins player and category, so uid "G:1" and category "easy" share the one node
    // "G:1_easy" however often a score is submitted. If the key does not fit the buffer, nothing
    // is queued.
    if (uid && GameCenter::Format(key, sizeof(key), "LeaderboardsManager::SubmitScore", "%s_%s",
                                  uid, category)) {
        // The node keeps the higher score: with 700 waiting, a new 500 leaves 700, which is then
        // what a later sign-in sends.
        int queued = KV_StrToInt(profile->GetValue(kQueue, key, "points"), 0);
        profile->SetValueFormatted(kQueue, key, "points", "%d", queued > points ? queued : points);
        profile->SetValue(kQueue, key, "category", category);
        changed = true;
    }
    if (IsDeveloperMode()) {
        // The number of entries so far serves as the next key: 0, 1, 2 and so on. That stays
        // unique because nothing here removes history entries.
        OwnedString n = OwnedString::FromInt(profile->GetNumberOfValuesInCategory(kHistory));
        profile->SetValue(kHistory, n.Get(), "category", category);
        profile->SetValueFormatted(kHistory, n.Get(), "points", "%d", points);
        profile->SetValueFormatted(kHistory, n.Get(), "duration", "%d", duration);
        profile->SetValueFormatted(kHistory, n.Get(), "time_created", "%ld", now);
        changed = true;
    }
    if (g_FeatureManager.IsGameCenterEnabled()) {
        const char *name = GetServiceName(category);
        GameCenter::Send("LeaderboardsManager::SubmitScore", "SubmitScore,%s,%d", name ? name : "",
                         points);
    }
    // Saved once, after the best, the queue and the history have all been updated.
    if (changed)
        g_ProfileManager.SaveProfiles();
}

bool LeaderboardsManager::OnPlatformEvent(const KvEvent *event) {
    if (!initialized_ || !event)
        return false;
    switch (event->type) {
    case KV_EVENT_GC_SCORES:
        return true;
    case KV_EVENT_GC_SCORE: {
        const KvGcScoreEvent &score = event->gc_score;
        // A failed submission leaves its queue node in place, so the next successful sign-in sends
        // the score again.
        if (!score.success)
            return true;
        Profile *profile = g_ActiveProfile;
        if (!profile || !score.category)
            return false;
        // The platform may answer with the service's name of the category.
        const char *reported = score.category;
        DataManArray *categories = Categories();
        // Searched only when the reported name is no category id itself. The comparison uses
        // score.category, not reported, because reported may already have been replaced by an id
        // in an earlier round.
        if (categories && !categories->GetNode(reported)) {
            const char *attribute = service_attribute_.IsNull() ? "id" : service_attribute_.Get();
            for (int i = 0; i < categories->GetNodeCount(); i++) {
                DataManNode *node = categories->GetNodeByIndex(i);
                if (KV_StrEqual(node->GetAttribute(attribute), score.category))
                    reported = node->GetId();
            }
        }
        const char *prefix = g_FeatureManager.GetProductValue(KV_SETTING_GAME_CENTER_ID);
        for (int i = 0; i < profile->GetNumberOfValuesInCategory(kQueue); i++) {
            const char *category = profile->GetValueByIndex(kQueue, i, "category");
            if (!category)
                continue;
            char full[GameCenter::kKeySize];
            bool fits = prefix ? GameCenter::Format(full, sizeof(full),
                                                    "LeaderboardsManager::OnPlatformEvent",
                                                    "%s.%s", prefix, category)
                               : GameCenter::Format(full, sizeof(full),
                                                    "LeaderboardsManager::OnPlatformEvent", "%s",
                                                    category);
            if (!fits || !KV_StrEqual(full, reported))
                continue;
            // The points must match too: if 700 is queued and the platform confirms an earlier
            // 500, the node stays, because the 700 is still unconfirmed.
            if (KV_StrToInt(profile->GetValueByIndex(kQueue, i, "points"), 0) != score.score)
                continue;
            OwnedString node = profile->GetValueNameByIndex(kQueue, i);
            // One event removes at most one node. The return that follows keeps the loop from
            // going on with indexes that the removal has shifted.
            profile->RemoveValue(kQueue, node.Get());
            g_ProfileManager.SaveProfiles();
            return true;
        }
        return false;
    }
    case KV_EVENT_GC_PLAYER: {
        const KvGcPlayerEvent &player = event->gc_player;
        Profile *profile = g_ActiveProfile;
        if (!player.success || !player.player_id || !profile)
            return true;
        // Stored before the loop, and used by later SubmitScore calls to build the same kind of
        // key that the loop compares against.
        profile->SetValue("GAME_CENTER", "profile", "uid", player.player_id);
        profile->SetValue("GAME_CENTER", "profile", "alias", player.player_alias);
        // Only this player's own queue nodes: a prefix test would send player "G:12"'s scores
        // in the name of "G:1".
        for (int i = 0; i < profile->GetNumberOfValuesInCategory(kQueue); i++) {
            const char *node = profile->GetValueNameByIndex(kQueue, i);
            const char *category = profile->GetValueByIndex(kQueue, i, "category");
            char key[GameCenter::kKeySize];
            if (!node || !category ||
                !GameCenter::Format(key, sizeof(key), "LeaderboardsManager::OnPlatformEvent",
                                    "%s_%s", player.player_id, category) ||
                !KV_StrEqual(key, node))
                continue;
            // Sending does not remove the node; that is left to the KV_EVENT_GC_SCORE case, so a
            // score lost on the way is sent again at the next sign-in.
            const char *name = GetServiceName(category);
            const char *points = profile->GetValueByIndex(kQueue, i, "points");
            GameCenter::Send("LeaderboardsManager::OnPlatformEvent", "SubmitScore,%s,%s",
                             name ? name : "", points ? points : "0");
        }
        return true;
    }
    default:
        return false;
    }
}
