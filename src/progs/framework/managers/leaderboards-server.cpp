/*
 * Stores scores in an XML database and answers score requests from it. Initialize has to come
 * first: it opens or creates the database and trims the categories, and until then submissions are
 * dropped and downloads only set the client to idle. A submission adds a node, trims its category
 * if needed and saves the file; a download sorts copies of the nodes, so the stored order stays
 * that of submission.
 */
#include "managers/leaderboards-server.h"

#include <algorithm>
#include <vector>

#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "managers/leaderboards-client.h"

const char *const LeaderboardsServerLocalDatabase::kFileName = "user://leaderboards-db.xml";

LeaderboardsServerLocalDatabase::~LeaderboardsServerLocalDatabase() {
    g_DataMan.ReleaseDatabase(database_);
}

bool LeaderboardsServerLocalDatabase::Initialize() {
    // A repeated Initialize lets go of the table from the earlier one before it loads again.
    g_DataMan.ReleaseDatabase(database_);
    // Every player's scores are in this one file: a damaged one is kept out of reach of the next
    // save, which would replace it with the new table.
    bool damaged = false;
    database_ = g_DataMan.LoadPlayerDatabase("LeaderboardsServerLocalDatabase::Initialize",
                                             kFileName, &damaged);
    if (!database_)
        database_ = g_DataMan.GetOrCreateDatabase(kFileName);
    g_DataMan.HoldDatabase(database_);
    // A file written elsewhere may hold more than a category keeps.
    for (int i = 0; i < database_->GetArrayCount(); i++) {
        DataManArray *array = database_->GetArrayByIndex(i);
        // Each pass removes one score, so 103 shrink to 100 in three; a failed removal ends the
        // loop, which would otherwise never finish.
        while (array->GetNodeCount() > kMaxScores && RemoveLowest(array)) {
        }
    }
    return true;
}

bool LeaderboardsServerLocalDatabase::RemoveLowest(DataManArray *array) {
    int lowest = -1;
    int lowest_points = 0;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        int points = KV_StrToInt(array->GetNodeByIndex(i)->GetAttribute("points"), 0);
        // The "or equal" picks the later of equal scores: for 30, 10, 10 the last one goes, so an
        // earlier score keeps its place.
        if (lowest < 0 || points <= lowest_points) {
            lowest = i;
            lowest_points = points;
        }
    }
    return lowest >= 0 && array->RemoveNodeByIndex(lowest);
}

void LeaderboardsServerLocalDatabase::SubmitScore(LeaderboardsClient *client,
                                                  LeaderboardEntry entry) {
    if (!database_ || !client)
        return;
    const char *category = client->GetCategory();
    DataManArray *array = database_->GetArray(category);
    if (!array)
        array = database_->AddArray(category);
    if (!array)
        return;
    DataManNode *node = array->AddNode(nullptr);
    node->SetAttribute("player", entry.player_name);
    node->SetAttribute("points", OwnedString::FromInt(entry.points).Get());
    node->SetAttribute("duration", OwnedString::FromInt(entry.duration).Get());

    // The new node may itself be the one removed: in a full category whose scores are all 50 or
    // more, a new 50 is the last of the lowest. The node must not be used after this.
    if (array->GetNodeCount() > kMaxScores && !RemoveLowest(array))
        kv->Popup(KV_LOG_WARNING,
                  "Unable to trim out lowest score for category '%s'. Should not be possible.\n",
                  category);
    if (!database_->Save(kFileName, false))
        kv->Log(KV_LOG_ERROR, "LeaderboardsServerLocalDatabase::SubmitScore could not save '%s'.\n",
                kFileName);
}

void LeaderboardsServerLocalDatabase::DownloadScores(LeaderboardsClient *client, int start,
                                                     int count, int scope) {
    (void)start, (void)count, (void)scope;
    if (!client)
        return;
    DataManArray *array = database_ ? database_->GetArray(client->GetCategory()) : nullptr;
    if (!array) {
        // No delivery follows, so the state is reset here; left at downloading, the client would
        // refuse each later download.
        client->SetDownloadState(LeaderboardsClient::kIdle);
        return;
    }
    std::vector<LeaderboardEntry> read;
    for (int i = 0; i < array->GetNodeCount(); i++) {
        const DataManNode *node = array->GetNodeByIndex(i);
        // The entries carry rank 0 here; DeliverScores numbers them after the sort.
        read.emplace_back(node->GetAttribute("player"), KV_StrToInt(node->GetAttribute("points"), 0),
                          KV_StrToInt(node->GetAttribute("duration"), 0));
    }
    // Equal points keep file order, as they ranked when submitted.
    std::stable_sort(read.begin(), read.end(),
                     [](const LeaderboardEntry &a, const LeaderboardEntry &b) {
                         // Strictly greater, as the sort requires: equal scores must compare false
                         // both ways.
                         return a.points > b.points;
                     });
    DynArray<LeaderboardEntry> sorted;
    for (const LeaderboardEntry &entry : read)
        sorted.Add(entry);
    client->DeliverScores(sorted);
}
