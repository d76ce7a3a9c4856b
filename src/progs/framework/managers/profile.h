// One player profile: a framework database of categories (arrays) of named values (nodes) whose
// attributes hold texts, registered in g_DataMan and kept in "user://profiles/<n>.xml". Frame
// thread only; a save hands a serialised copy to the profile manager, which may write it on a
// "ProfileSave" thread.
#pragma once

#include "korva-string.h"

class DataManDatabase;

class Profile {
  public:
    Profile();
    // Lets go of the database without writing it (DataMan::ReleaseDatabase); the file stays as
    // it is.
    ~Profile();
    Profile(const Profile &) = delete;
    Profile &operator=(const Profile &) = delete;

    // Reads user://profiles/<file_name>. A file that is missing or damaged (it does not read whole
    // or holds no array, as a bare XML declaration) leaves a blank profile under the same name
    // (popup) and gives false; a damaged file is first moved aside to <file_name>.bad, so that the
    // blank profile's first save cannot destroy it. The profile holds its database
    // (DataMan::HoldDatabase) until it is loaded, created or deleted again or goes.
    bool Load(const char *file_name);
    // A new, empty profile under that name (nothing read from disk); dirty.
    void Create(const char *file_name);
    // Writes the profile when it changed since it was loaded or last saved. False only when a
    // write that ran at once failed; the profile then stays dirty.
    bool Save();

    // Callers that work on the database directly finish with ReleaseDatabase (which has no
    // effect: the database stays the profile's).
    DataManDatabase *GetDatabase() { return database_; }
    void ReleaseDatabase() {}
    // "<n>.xml"; "" before Load or Create.
    const char *GetFileName() const { return file_name_.IsNull() ? "" : file_name_.Get(); }
    bool IsDirty() const { return dirty_; }
    void SetDirty() { dirty_ = true; }

    // The attribute of the named value in the category; null when anything is missing.
    const char *GetValue(const char *category, const char *value_name,
                         const char *attribute) const;
    // Stores the text when it differs from the stored one (a missing value differs). A null
    // value name or text changes nothing: RemoveAttribute deletes.
    void SetValue(const char *category, const char *value_name, const char *attribute,
                  const char *text);
    // printf-style into 1024 bytes (longer results are cut), then SetValue.
    void SetValueFormatted(const char *category, const char *value_name, const char *attribute,
                           const char *format, ...) KV_PRINTF_FORMAT(5, 6);
    OwnedString GetName() const;
    void SetName(const char *name);
    // The flags of a value: attribute "tag" (any text counts) and "ack" (first character '1').
    void AddTag(const char *category, const char *value_name);
    bool IsValueAcknowledged(const char *category, const char *value_name) const;
    void SetValueAcknowledged(const char *category, const char *value_name, bool acknowledged);

    // The whole value (node); true when one was removed. An existing category is marked changed
    // either way.
    bool RemoveValue(const char *category, const char *value_name);
    bool RemoveAttribute(const char *category, const char *value_name, const char *attribute);
    bool RemoveCategory(const char *category);
    bool HasValue(const char *category, const char *value_name) const;
    int GetNumberOfValuesInCategory(const char *category) const;
    const char *GetValueByIndex(const char *category, int index, const char *attribute) const;
    const char *GetValueNameByIndex(const char *category, int index) const;

    // Integer statistics (category STATS, attribute "int"); a missing one counts as 0.
    void SetStatisticsInt(const char *name, int value);
    // Stores and returns the sum, held within the range of int.
    int ChangeStatisticsInt(const char *name, int delta);
    int GetStatisticsInt(const char *name) const;

    // Seconds since 1970 at creation; 0 when unknown.
    int GetTimeCreated() const;
    // "A" or "B", drawn once and kept for good; "db_error" without a database.
    OwnedString GetTestGroup();
    OwnedString EnsureTestGroup();

    // Milliseconds of play: each call adds its own step truncated toward zero.
    void AddActiveTime(float dt);
    int GetActiveTime() const { return active_time_; }
    // Drawn with rand() when the profile object is made and never stored: the analytics service
    // tells runs apart by it.
    int GetRandomId() const { return random_id_; }

    // "$profile.category.value.attribute" (at most 126 characters) gives that value; a text not
    // beginning with '$' gives null silently, a malformed query null with a popup.
    const char *QueryValue(const char *query) const;

    // Deletes the timeline save files the profile names (only names the game gives saved games,
    // managers/save-file-names.h) and its own file, and drops its database. The profile is left
    // empty.
    void DeleteFiles();

  private:
    void DropDatabase();

    DataManDatabase *database_;
    int active_time_;
    bool dirty_;
    int random_id_;
    OwnedString file_name_;
};
