/*
 * Keeps one player profile as a database of texts and serves the reads, changes and deletions of
 * its values. Load or Create puts the database in place; without one, reads find nothing and
 * stored values are ignored. Texts are written through SetValue, which raises the dirty flag only
 * for a real change, while removals work on the category or node and raise the flag themselves.
 * Save acts on that flag, adds the play time and the test group, and hands the database to the
 * profile manager. Between saves the play time is counted in a member, not in the database.
 */
#include "managers/profile.h"

#include <limits.h>
#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "managers/profile-manager.h"
#include "managers/save-file-names.h"

namespace {

const char *const kInfo = "!INFO";
const char *const kStats = "STATS";
const char *const kTimelines = "!TIMELINES";
const char *const kValue = "value";

// The query splits into four slots of 128 bytes, the terminator and one spare byte included.
const int kQueryPartSize = 127;

OwnedString ProfilePath(const char *file_name) {
    return OwnedString::Format("user://profiles/%s", file_name ? file_name : "");
}

// Converting a double outside the range of int is undefined, so both ends are caught before the
// cast: 2147483648.0 gives INT_MAX. A NaN would pass both tests and reach the cast, so callers
// must keep it out, as AddActiveTime does.
int ClampToInt(double value) {
    if (value >= (double)INT_MAX)
        return INT_MAX;
    if (value <= (double)INT_MIN)
        return INT_MIN;
    return (int)value;
}

} // namespace

Profile::Profile() : database_(nullptr), active_time_(0), dirty_(false), random_id_(rand()) {}

Profile::~Profile() { DropDatabase(); }

// Load, Create, DeleteFiles and the destructor let go of the database here. The pointer must be
// cleared as well, because the other methods take a null database_ to mean that there is no data.
void Profile::DropDatabase() {
    g_DataMan.ReleaseDatabase(database_);
    database_ = nullptr;
}

bool Profile::Load(const char *file_name) {
    DropDatabase();
    file_name_ = file_name ? file_name : "";
    OwnedString path = ProfilePath(file_name_.Get());
    // A damaged file is the player's data all the same: it is kept out of reach of the blank
    // profile's saves.
    bool damaged = false;
    database_ = g_DataMan.LoadPlayerDatabase("Profile::Load", path.Get(), &damaged);
    if (database_) {
        g_DataMan.HoldDatabase(database_);
        dirty_ = false;
        // Counting goes on from the stored time, so the next Save writes the total over all
        // sessions.
        active_time_ = KV_StrToInt(GetValue(kInfo, "time_active", kValue), 0);
        return true;
    }
    kv->Popup(KV_LOG_WARNING, "Unable to load profile from db '%s'. Using blank profile.\n",
              file_name_.Get());
    Create(file_name_.Get());
    return false;
}

void Profile::Create(const char *file_name) {
    DropDatabase();
    file_name_ = file_name ? file_name : "";
    database_ = g_DataMan.GetOrCreateDatabase(ProfilePath(file_name_.Get()).Get());
    g_DataMan.HoldDatabase(database_);
    SetValue(kInfo, "name", kValue, "");
    // Set outright, because SetValue leaves the flag alone when an empty name is already stored,
    // and a new profile must be written by its first Save.
    dirty_ = true;
}

bool Profile::Save() {
    if (!dirty_)
        return true;
    if (!database_) {
        kv->Popup(KV_LOG_WARNING, "Profile has no database set!\n");
        return false;
    }
    kv->Print("Saving profile '%s'\n", GetName().Get());
    // The play time and the test group go in before SaveDatabase, since anything stored later
    // would miss this write. AddActiveTime does not raise the dirty flag, so play time alone does
    // not cause a save.
    SetValueFormatted(kInfo, "time_active", kValue, "%d", active_time_);
    EnsureTestGroup();
    if (!g_ProfileManager.SaveDatabase(database_))
        return false;
    dirty_ = false;
    return true;
}

const char *Profile::GetValue(const char *category, const char *value_name,
                              const char *attribute) const {
    if (!database_ || !value_name)
        return nullptr;
    return database_->GetValue(category, value_name, attribute);
}

void Profile::SetValue(const char *category, const char *value_name, const char *attribute,
                       const char *text) {
    // A null category or attribute would add a nameless one on every call.
    if (!database_ || !category || !value_name || !attribute || !text)
        return;
    // Comparing first keeps an unchanged profile clean and spares it a write: storing "5" over "5"
    // ends here, while an empty text for a missing value counts as a change, since stored is then
    // null.
    const char *stored = database_->GetValue(category, value_name, attribute);
    if (stored && KV_StrEqual(stored, text))
        return;
    database_->SetValue(category, value_name, attribute, text);
    dirty_ = true;
}

void Profile::SetValueFormatted(const char *category, const char *value_name,
                                const char *attribute, const char *format, ...) {
    if (!database_ || !value_name || !format)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    SetValue(category, value_name, attribute, text);
}

OwnedString Profile::GetName() const { return OwnedString(GetValue(kInfo, "name", kValue)); }

void Profile::SetName(const char *name) { SetValue(kInfo, "name", kValue, name); }

void Profile::AddTag(const char *category, const char *value_name) {
    SetValue(category, value_name, "tag", "1");
}

bool Profile::IsValueAcknowledged(const char *category, const char *value_name) const {
    const char *ack = GetValue(category, value_name, "ack");
    return ack && ack[0] == '1';
}

void Profile::SetValueAcknowledged(const char *category, const char *value_name,
                                   bool acknowledged) {
    if (acknowledged) {
        SetValue(category, value_name, "ack", "1");
        return;
    }
    // Withdrawing the flag removes the attribute instead of storing "0", and creates no category
    // or node that is missing. Once the node is found the profile becomes dirty, even if the
    // attribute was not there.
    DataManArray *array = database_ ? database_->GetArray(category) : nullptr;
    DataManNode *node = array && value_name ? array->GetNode(value_name) : nullptr;
    if (!node)
        return;
    node->RemoveAttribute("ack");
    dirty_ = true;
}

bool Profile::RemoveValue(const char *category, const char *value_name) {
    DataManArray *array = database_ ? database_->GetArray(category) : nullptr;
    if (!array)
        return false;
    dirty_ = true;
    return value_name && array->RemoveNode(value_name);
}

bool Profile::RemoveAttribute(const char *category, const char *value_name,
                              const char *attribute) {
    DataManArray *array = database_ ? database_->GetArray(category) : nullptr;
    DataManNode *node = array && value_name ? array->GetNode(value_name) : nullptr;
    if (!node)
        return false;
    dirty_ = true;
    return node->RemoveAttribute(attribute);
}

bool Profile::RemoveCategory(const char *category) {
    // The lookup comes first so that asking for a category that does not exist leaves the profile
    // clean.
    if (!database_ || !database_->GetArray(category))
        return false;
    dirty_ = true;
    return database_->RemoveArray(category);
}

bool Profile::HasValue(const char *category, const char *value_name) const {
    DataManArray *array = database_ ? database_->GetArray(category) : nullptr;
    return array && value_name && array->GetNode(value_name);
}

int Profile::GetNumberOfValuesInCategory(const char *category) const {
    return database_ ? database_->GetArraySize(category) : 0;
}

const char *Profile::GetValueByIndex(const char *category, int index,
                                     const char *attribute) const {
    return database_ ? database_->GetValueByIndex(category, index, attribute) : nullptr;
}

const char *Profile::GetValueNameByIndex(const char *category, int index) const {
    return GetValueByIndex(category, index, "id");
}

void Profile::SetStatisticsInt(const char *name, int value) {
    SetValueFormatted(kStats, name, "int", "%d", value);
}

int Profile::ChangeStatisticsInt(const char *name, int delta) {
    // The sum is formed in double, which holds the sum of two 32-bit values exactly, so nothing
    // overflows before the clamp: 2147483647 plus 1 stays 2147483647.
    int sum = ClampToInt((double)GetStatisticsInt(name) + (double)delta);
    SetStatisticsInt(name, sum);
    return sum;
}

int Profile::GetStatisticsInt(const char *name) const {
    return KV_StrToInt(GetValue(kStats, name, "int"), 0);
}

int Profile::GetTimeCreated() const {
    return KV_StrToInt(GetValue(kInfo, "time_created", kValue), 0);
}

OwnedString Profile::GetTestGroup() {
    // Without a database there is no group, not the error text EnsureTestGroup gives.
    if (!database_)
        return OwnedString("");
    return EnsureTestGroup();
}

OwnedString Profile::EnsureTestGroup() {
    if (!database_)
        return OwnedString("db_error");
    const char *group = GetValue(kInfo, "testgroup", kValue);
    if (group && group[0])
        return OwnedString(group);
    // srand restarts the sequence for every user of rand() in the program, so this is reached only
    // while no group is stored. Storing the letter below makes later calls return it from the test
    // above.
    srand((unsigned)kv->GetTime());
    char drawn[256];
    snprintf(drawn, sizeof(drawn), "%c", rand() % 2 == 0 ? 'A' : 'B');
    SetValue(kInfo, "testgroup", kValue, drawn);
    return OwnedString(drawn);
}

void Profile::AddActiveTime(float dt) {
    // A step that is not a number would make the count undefined for good.
    if (!isfinite(dt))
        return;
    // Seconds become whole milliseconds: a frame of 0.0167 s adds 16. The step and the total are
    // clamped separately, so a huge step or a very long count stops at the limits of int instead
    // of wrapping.
    int step = ClampToInt((double)(dt * 1000.0f));
    active_time_ = ClampToInt((double)active_time_ + (double)step);
}

const char *Profile::QueryValue(const char *query) const {
    if (!query || query[0] != '$')
        return nullptr;
    char slots[4][kQueryPartSize + 1];
    const char *parts[4];
    for (int i = 0; i < 4; i++) {
        // Each pass puts the part with index i into its own slot: "$profile.STATS.wins.int" gives
        // "$profile", "STATS", "wins" and "int", and the lookup then reads attribute "int" of
        // "wins" in STATS. A query with too few parts ends at the first missing one.
        parts[i] = KV_StrGetToken(slots[i], kQueryPartSize, query, ".", i);
        if (!parts[i]) {
            kv->Popup(KV_LOG_WARNING,
                      "Profile::QueryValue '%s' is not properly formatted "
                      "($profile.cat.node.value)",
                      query);
            return nullptr;
        }
    }
    if (strcmp(parts[0], "$profile") != 0) {
        kv->Popup(KV_LOG_WARNING, "Profile::QueryValue '%s' first part '%s' is not '$profile'.",
                  query, parts[0]);
        return nullptr;
    }
    return GetValue(parts[1], parts[2], parts[3]);
}

void Profile::DeleteFiles() {
    if (!database_)
        return;
    // The names of all files to delete come out of the database, so the save files go first, then
    // the profile's own file, and the database is dropped last.
    DataManArray *timelines = database_->GetArray(kTimelines);
    for (int i = 0; timelines && i < timelines->GetNodeCount(); i++) {
        const char *save_file = timelines->GetValueByIndex(i, "savefile");
        if (!save_file)
            continue;
        // The name is read from the profile's file: anything but a saved game's name would let
        // it delete another player's profile or the score table.
        if (!IsSaveFileName(save_file)) {
            kv->Log(KV_LOG_WARNING,
                    "Profile::DeleteFiles '%s' is no saved game's name; the file stays.\n",
                    save_file);
            continue;
        }
        OwnedString path = OwnedString::Format("user://%s", save_file);
        if (!kv->DeleteFile(path.Get()))
            kv->Log(KV_LOG_WARNING, "Deleting save file '%s' failed.\n", path.Get());
    }
    kv->Print("Deleting file '%s'\n", database_->GetFileName());
    kv->DeleteFile(database_->GetFileName());
    DropDatabase();
}
