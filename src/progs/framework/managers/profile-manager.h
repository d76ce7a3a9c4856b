// The player profiles, the active one and the profile index with the installation's global
// settings (user://profiles/index.xml). One global object, g_ProfileManager; started on the
// thread that pre-initialises the core, frame thread afterwards. Profile files are written on
// "ProfileSave" threads (profile-saver.h) under the mutex "ProfileSaving".
#pragma once

#include <stddef.h>

#include "korva-interface.h"
#include "korva-types.h"
#include "managers/profile-saver.h"

class DataManDatabase;
class Profile;
class ProfileChangeListener;

// Profile files are numbered 1 to PROFILE_MAX_FILES ("<n>.xml").
const int PROFILE_MAX_FILES = 64;

class ProfileManager {
  public:
    ProfileManager();
    // Frees the profiles at exit without writing anything.
    ~ProfileManager();

    // Creates the saving mutex, registers the profile Lua functions and loads the profiles; an
    // active profile exists afterwards (unless no file name is free).
    void Initialize();
    // Drops every profile (nothing is written; profiles marked for deletion keep their files),
    // then reads the index, the profiles it lists and the settings. True. Only profile file names
    // are taken from the index. An index that names none (there is none, or it is empty) leads to
    // every profile file there is, 1 to PROFILE_MAX_FILES; a damaged index is first moved aside to
    // "index.xml.bad" (popup), as a damaged profile is.
    bool LoadProfiles();
    // Deletes the files of profiles marked for deletion and writes the index when it changed,
    // then every changed profile. False when a write that ran at once failed.
    bool SaveProfiles();
    // A new profile with the first free file name, made active; null, with the active profile
    // unchanged, when all PROFILE_MAX_FILES names are taken.
    Profile *CreateProfile();
    // A profile whose file exists is only marked: its files go with the next SaveProfiles. When
    // it was active, the first profile (or a new one) becomes active. False for null or a profile
    // not in the list.
    bool DeleteProfile(Profile *profile);
    void SetActiveProfile(Profile *profile);
    bool SetActiveProfileByIndex(int index);

    int GetNumberOfProfiles() const { return profiles_.Count(); }
    Profile *GetProfileByIndex(int index) const;
    int GetProfileIndex(const Profile *profile) const;
    Profile *GetProfileByName(const char *name) const;
    // Not blank once leading blanks and trailing spaces are gone, and not the name of a profile.
    bool IsProfileNameValid(const char *name) const;
    // A typed name as profiles keep it: leading spaces and tabs skipped, cut to size - 1 bytes,
    // trailing spaces removed (a trailing tab stays). A null name gives "".
    static void TrimName(const char *name, char *out, size_t size);
    // "<n>.xml" exactly as the game names profile files, n from 1 to PROFILE_MAX_FILES.
    static bool IsProfileFileName(const char *file_name);
    // The first "<n>.xml" no profile uses and no file holds, in a buffer the next call
    // overwrites; null (with a popup) when all are taken.
    const char *GetFreeProfileFileName();
    bool IndexNeedsSaving() const;

    // A global setting of the profile index; null when missing. A changed value marks the index,
    // so the next SaveProfiles writes it.
    const char *GetGlobalValue(const char *name) const;
    void SetGlobalValue(const char *name, const char *text);

    // The game's listener, told when a profile is created or becomes active; may stay null.
    void SetProfileChangeListener(ProfileChangeListener *listener);
    // Once the game has loaded: from now on activations are told and play time counts.
    void SetReadyToLogInProfiles();
    bool IsReadyToLogIn() const { return login_ready_; }
    // Counts the frame's time on the active profile.
    void Update(float dt);
    // Stores what a social service tells about the player; true when the event was one of them.
    bool OnSocialEvent(const KvEvent *event);

    // Writes one database, on a "ProfileSave" thread or at once (the features decide).
    bool SaveDatabase(DataManDatabase *database);
    // Returns once every profile save started so far has been written.
    void WaitForSaving();

  private:
    void DropProfiles();
    // The index, held for the run (DataMan::HoldDatabase); a damaged one is moved aside.
    void LoadIndex();
    void LoadListedProfiles();
    void ApplySettings();
    // Deletes the profile's files with the saving mutex held, so that no save of the same file
    // still waiting can bring it back.
    void DeleteProfileFiles(Profile *profile);
    // After the active profile left the list.
    void ReplaceActiveProfile(Profile *removed);
    bool IsFileNameInUse(const char *file_name) const;
    void LockSaving();
    void UnlockSaving();

    ProfileChangeListener *listener_;
    bool login_ready_;
    DynArray<Profile *> profiles_;
    DynArray<Profile *> marked_for_deletion_;
    DataManDatabase *index_;
    // The index in memory differs from its file: a global value changed, or the last index save
    // that ran at once failed.
    bool index_unsaved_;
    ProfileSaver saver_;
    // Set while LoadProfiles holds the saving mutex, which is not recursive.
    bool holding_saving_mutex_;
    char free_name_[512];
};

extern ProfileManager g_ProfileManager;
// The active profile; null until one is set.
extern Profile *g_ActiveProfile;
