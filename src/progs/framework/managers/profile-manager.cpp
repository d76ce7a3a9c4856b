/*
 * Holds the player profiles in memory and mirrors them in an index database that lists their
 * files, the position of the active one and the global settings. Loading fills the list from the
 * index, or from the numbered files on disk when the index names none, then applies the settings
 * and picks the active profile. Creating, deleting, activating and setting values change memory
 * first; SaveProfiles compares that state with the index, rewrites the index when they differ and
 * then saves the profiles. Deleting a profile whose file exists therefore takes two steps, with
 * the file going at the next save. The listener hears of activations only after
 * SetReadyToLogInProfiles.
 */
#include "managers/profile-manager.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "data-man.h"
#include "file-system.h"
#include "korva-string.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "managers/localization-manager.h"
#include "managers/profile-change-listener.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "managers/screen-hooks.h"

ProfileManager g_ProfileManager;
// Points at a profile that profiles_ owns, so it has to move on or be cleared whenever that
// profile leaves the list.
Profile *g_ActiveProfile = nullptr;

namespace {

const char *const kProfilesFolder = "user://profiles";
const char *const kIndexPath = "user://profiles/index.xml";
const char *const kProfileIndex = "!PROFILE_INDEX";
const char *const kState = "!STATE";
const char *const kSettings = "!SETTINGS";
const char *const kValue = "value";

// The index keeps volumes with two decimals; a smaller change is not worth writing it.
const double kVolumeTolerance = 0.05;
// Volumes below this count as silence. Crossing between silence and sound is saved even inside the
// tolerance: stored 0.00 and current 0.03 differ by less than 0.05, yet the index is written.
const double kSilence = 1e-6;

bool ProfileFileExists(const char *file_name) {
    return KVFS_FileExists(OwnedString::Format("user://profiles/%s", file_name).Get());
}

// A volume as the index stores it: anything that is not a number in 0..1 is held to it.
float StoredVolume(const char *text) {
    double volume = text ? atof(text) : 0.0;
    // Infinity goes to silence here, not to full volume: "inf" and "-0.2" give 0, while "1.7"
    // passes on and is cut to 1.
    if (!isfinite(volume) || volume < 0.0)
        return 0.0f;
    return volume > 1.0 ? 1.0f : (float)volume;
}

bool VolumeNeedsSaving(const char *stored_text, float current) {
    // A missing text counts as -1, which is further than the tolerance from zero or any louder
    // volume, so a setting the index lacks is always written.
    double stored = stored_text ? atof(stored_text) : -1.0;
    return fabs(stored - current) > kVolumeTolerance ||
           (fabs(stored) < kSilence && current > 0.0f) ||
           (fabs(current) < kSilence && stored > 0.0);
}

} // namespace

ProfileManager::ProfileManager()
    : listener_(nullptr), login_ready_(false), index_(nullptr), index_unsaved_(false),
      holding_saving_mutex_(false) {
    free_name_[0] = 0;
}

ProfileManager::~ProfileManager() { DropProfiles(); }

void ProfileManager::Initialize() {
    // The mutex must be in place before LoadProfiles, because LockSaving does nothing without one.
    saver_.SetMutex(kv->GetMutex("ProfileSaving"));
    // A start-up begins afresh; only tests start the framework more than once in a process.
    DropProfiles();
    // Letting go of the index makes LoadProfiles read it from disk again, since it loads one only
    // while index_ is null.
    g_DataMan.ReleaseDatabase(index_);
    index_ = nullptr;
    index_unsaved_ = false;
    login_ready_ = false;
    // The game gives its listener again at its late start-up; until then a profile made here is
    // neither told to an earlier start-up's listener nor saved at once for it.
    listener_ = nullptr;
    g_LocalizationManager.Translate("Player");
    LoadProfiles();
}

// Both lists own their profiles. DeleteProfile moves a profile from one list to the other and
// never leaves it in both, so nothing is freed twice here.
void ProfileManager::DropProfiles() {
    for (int i = 0; i < marked_for_deletion_.Count(); i++)
        delete marked_for_deletion_[i];
    marked_for_deletion_.Clear();
    for (int i = 0; i < profiles_.Count(); i++)
        delete profiles_[i];
    profiles_.Clear();
    g_ActiveProfile = nullptr;
}

bool ProfileManager::LoadProfiles() {
    kv->Print("Loading all profiles.\n");
    DropProfiles();
    // A save still waiting for its turn would otherwise land after the read, leaving the
    // profiles in memory older than their files.
    saver_.WaitForAll();
    // Taken only after the wait: the save threads write under this same mutex, so waiting for them
    // while holding it could go on for ever.
    LockSaving();
    // Tells DeleteProfileFiles not to lock again if anything called below reaches it; a second
    // lock on the same thread would hang.
    holding_saving_mutex_ = true;
    kv->CreateDirectory(kProfilesFolder);
    // Loaded once a start-up: loading the profiles again keeps the index in memory.
    if (!index_)
        LoadIndex();
    LoadListedProfiles();
    // An empty list gets one profile named with the translation of "Player", or with that word
    // itself when no translation comes back. If no file name is free, the list stays empty and no
    // profile is active.
    if (profiles_.Count() == 0) {
        Profile *profile = CreateProfile();
        if (profile) {
            SetActiveProfile(profile);
            const char *name = g_LocalizationManager.Translate("Player");
            profile->SetName(name ? name : "Player");
        }
    }
    ApplySettings();
    const char *active = index_->GetValue(kState, "ACTIVE_PROFILE", "index");
    // Text that holds no number becomes -1, which GetProfileByIndex refuses. The first profile
    // then steps in below, as it does for a stored position of 7 with three profiles loaded.
    if (active)
        SetActiveProfileByIndex(KV_StrToInt(active, -1));
    if (!g_ActiveProfile)
        SetActiveProfileByIndex(0);
    // Cleared before the mutex is given up; a flag left set would make later deletions skip the
    // lock.
    holding_saving_mutex_ = false;
    UnlockSaving();
    return true;
}

void ProfileManager::LoadIndex() {
    bool damaged = false;
    index_ = g_DataMan.LoadPlayerDatabase("ProfileManager::LoadProfiles", kIndexPath, &damaged);
    if (damaged)
        kv->Popup(KV_LOG_WARNING, "Unable to load profile from db '%s'. Using blank profile.\n",
                  "index.xml");
    else if (!index_)
        kv->Log(KV_LOG_WARNING, "Profiles database index doesn't exists. Creating new.\n");
    // Reached with null both for a damaged file and for a missing one; either way the run goes on
    // with a blank index, so the code after LoadIndex can use index_ unchecked.
    if (!index_)
        index_ = g_DataMan.GetOrCreateDatabase(kIndexPath);
    g_DataMan.HoldDatabase(index_);
}

void ProfileManager::LoadListedProfiles() {
    DataManArray *list = index_->GetArray(kProfileIndex);
    if (!list)
        list = index_->AddArray(kProfileIndex);
    // Set by a valid name even when its file is gone or already loaded. The search of the folder
    // below therefore runs only when the index holds no valid profile name at all.
    bool named = false;
    for (int i = 0; i < list->GetNodeCount(); i++) {
        const char *file_name = list->GetNodeByIndex(i)->GetId();
        // Any other name (the index itself, another folder's file) would load as a profile over
        // a database that is not its own, and deleting that profile would delete the file.
        if (!IsProfileFileName(file_name)) {
            kv->Log(KV_LOG_WARNING,
                    "ProfileManager::LoadProfiles the index lists '%s', which is no profile file; "
                    "it is left out.\n",
                    file_name ? file_name : "");
            continue;
        }
        named = true;
        // Two profiles over one file would share, and free, one database.
        if (IsFileNameInUse(file_name) || !ProfileFileExists(file_name))
            continue;
        Profile *profile = new Profile();
        profile->Load(file_name);
        profiles_.Add(profile);
    }
    if (named)
        return;
    // No index, or one that lists nothing: every file name the game may have written.
    for (int n = 1; n <= PROFILE_MAX_FILES; n++) {
        char file_name[32];
        snprintf(file_name, sizeof(file_name), "%d.xml", n);
        if (!ProfileFileExists(file_name))
            continue;
        Profile *profile = new Profile();
        profile->Load(file_name);
        profiles_.Add(profile);
        // Recorded in the index too, in the same order as in profiles_, because IndexNeedsSaving
        // compares the two position by position.
        list->AddNode(file_name);
    }
}

void ProfileManager::ApplySettings() {
    DataManArray *settings = index_->GetArray(kSettings);
    if (!settings)
        return;
    // Without this test a missing setting would reach StoredVolume as null and mute the game; as
    // it is, the audio manager keeps its own volume.
    if (settings->GetNode("SOUND_VOLUME"))
        g_AudioManager.SetSoundVolume(StoredVolume(settings->GetValue("SOUND_VOLUME", kValue)));
    if (settings->GetNode("MUSIC_VOLUME"))
        g_AudioManager.SetMusicVolumeValue(
            StoredVolume(settings->GetValue("MUSIC_VOLUME", kValue)));
    const char *windowed = settings->GetValue("WINDOWED", kValue);
    if (windowed)
        ProgramRecord()->parms.windowed = KV_StrToInt(windowed, 0) != 0;
}

bool ProfileManager::SaveProfiles() {
    int32_t start = kv->GetTime();
    kv->Print("Saving all profiles.\n");
    bool saved = true;
    if (IndexNeedsSaving()) {
        // Marked profiles alone make IndexNeedsSaving true, so their files are deleted at the next
        // save even when nothing else in the index changed.
        if (marked_for_deletion_.Count() > 0) {
            kv->Print("Deleting profiles marked for deletion.\n");
            for (int i = 0; i < marked_for_deletion_.Count(); i++) {
                DeleteProfileFiles(marked_for_deletion_[i]);
                delete marked_for_deletion_[i];
            }
            marked_for_deletion_.Clear();
        }
        if (!index_) {
            index_ = g_DataMan.GetOrCreateDatabase(kIndexPath);
            g_DataMan.HoldDatabase(index_);
        }
        // Every copy goes: a damaged index may hold two, and the one left in front would be the
        // one read at the next start.
        while (index_->RemoveArray(kProfileIndex)) {
        }
        // Built in the order of profiles_, since ACTIVE_PROFILE below is a position in this list
        // and not a file name.
        DataManArray *list = index_->AddArray(kProfileIndex);
        for (int i = 0; i < profiles_.Count(); i++)
            list->AddNode(profiles_[i]->GetFileName());
        while (index_->RemoveArray(kState)) {
        }
        DataManArray *state = index_->AddArray(kState);
        char text[32];
        if (g_ActiveProfile) {
            snprintf(text, sizeof(text), "%d", GetProfileIndex(g_ActiveProfile));
            state->SetValue("ACTIVE_PROFILE", "index", text);
        }
        // Kept and updated, unlike the two arrays above, because it also carries the values stored
        // through SetGlobalValue.
        DataManArray *settings = index_->GetArray(kSettings);
        if (!settings)
            settings = index_->AddArray(kSettings);
        snprintf(text, sizeof(text), "%.2f", g_AudioManager.GetSoundVolume());
        settings->SetValue("SOUND_VOLUME", kValue, text);
        snprintf(text, sizeof(text), "%.2f", g_AudioManager.GetMusicVolume());
        settings->SetValue("MUSIC_VOLUME", kValue, text);
        settings->SetValue("WINDOWED", kValue, ProgramRecord()->parms.windowed ? "1" : "0");
        saved = SaveDatabase(index_);
        // The index in memory now matches what should be on disk; only this says it is not.
        index_unsaved_ = !saved;
    }
    // Save stands before the && so that each profile is written even after an earlier failure;
    // with the operands swapped, the first failure would skip the rest.
    for (int i = 0; i < profiles_.Count(); i++)
        saved = profiles_[i]->Save() && saved;
    kv->Print("Saving Profiles completed in %d msecs.\n", kv->GetTime() - start);
    return saved;
}

bool ProfileManager::IndexNeedsSaving() const {
    if (marked_for_deletion_.Count() > 0 || !index_ || index_unsaved_)
        return true;
    DataManArray *list = index_->GetArray(kProfileIndex);
    if (!list || list->GetNodeCount() != profiles_.Count())
        return true;
    // The counts are equal by now, so each i is a valid node. A mere change of order also counts
    // as a difference, because it would shift the active position.
    for (int i = 0; i < profiles_.Count(); i++) {
        if (!KV_StrEqual(list->GetNodeByIndex(i)->GetId(), profiles_[i]->GetFileName()))
            return true;
    }
    DataManArray *state = index_->GetArray(kState);
    if (!state)
        return true;
    if (g_ActiveProfile) {
        char position[32];
        snprintf(position, sizeof(position), "%d", GetProfileIndex(g_ActiveProfile));
        if (!KV_StrEqual(state->GetValue("ACTIVE_PROFILE", "index"), position))
            return true;
    }
    DataManArray *settings = index_->GetArray(kSettings);
    if (!settings)
        return true;
    if (VolumeNeedsSaving(settings->GetValue("SOUND_VOLUME", kValue),
                          g_AudioManager.GetSoundVolume()) ||
        VolumeNeedsSaving(settings->GetValue("MUSIC_VOLUME", kValue),
                          g_AudioManager.GetMusicVolume()))
        return true;
    const char *windowed = settings->GetValue("WINDOWED", kValue);
    // SaveProfiles writes only "1" or "0". A stored "2" is applied as windowed by ApplySettings
    // but does not match here, so the index is rewritten with "1".
    return !windowed || (windowed[0] == '1') != ProgramRecord()->parms.windowed;
}

Profile *ProfileManager::CreateProfile() {
    kv->CreateDirectory(kProfilesFolder);
    const char *file_name = GetFreeProfileFileName();
    if (!file_name)
        return nullptr;
    Profile *profile = new Profile();
    profile->Create(file_name);
    profiles_.Add(profile);
    // Made active before the unnamed profile is removed below, so ReplaceActiveProfile finds
    // nothing to replace.
    SetActiveProfile(profile);
    // The count keeps the new profile, which may have no name yet, from being deleted when it is
    // the only one.
    if (profiles_.Count() > 1 && profiles_[0]->GetName().IsEmpty()) {
        kv->Print("Detecting temporary profile at index #0, deleting it..\n");
        DeleteProfile(profiles_[0]);
    }
    profile->SetValueFormatted("!INFO", "time_created", kValue, "%d",
                               (int)kv->GetSystemTime());
    profile->EnsureTestGroup();
    // The save follows the listener so that what the game fills in is part of it. Without a
    // listener the profile waits for the next SaveProfiles.
    if (listener_) {
        listener_->OnProfileCreated(profile);
        SaveProfiles();
    }
    return profile;
}

bool ProfileManager::DeleteProfile(Profile *profile) {
    if (!profile)
        return false;
    int index = GetProfileIndex(profile);
    if (index < 0) {
        kv->Log(KV_LOG_WARNING, "ProfileManager::DeleteProfile: '%s' is not in the list.\n",
                profile->GetFileName());
        return false;
    }
    if (ProfileFileExists(profile->GetFileName())) {
        kv->Print("Marking profile '%s' for deletion.\n", profile->GetName().Get());
        marked_for_deletion_.Add(profile);
        profiles_.Remove(index);
        // The profile must have left the list by now, or it could be chosen as its own
        // replacement. When the list is empty and a listener is set, CreateProfile calls
        // SaveProfiles, which frees the marked profile, so it must not be touched after this call.
        ReplaceActiveProfile(profile);
        return true;
    }
    kv->Print("Deleting profile '%s' (#%d)\n", profile->GetName().Get(), index);
    profiles_.Remove(index);
    // Before a replacement is made: it may take the same file name, and with it the database
    // registered under that name.
    DeleteProfileFiles(profile);
    ReplaceActiveProfile(profile);
    // Freed last, once g_ActiveProfile no longer points at it.
    delete profile;
    return true;
}

void ProfileManager::ReplaceActiveProfile(Profile *removed) {
    if (g_ActiveProfile != removed)
        return;
    if (profiles_.Count() > 0) {
        SetActiveProfileByIndex(0);
        return;
    }
    // CreateProfile has already made the profile active, so setting it again tells the listener
    // nothing and only marks it dirty. With no free file name the pointer is cleared, as the
    // removed profile is about to go.
    Profile *fresh = CreateProfile();
    if (fresh)
        SetActiveProfile(fresh);
    else
        g_ActiveProfile = nullptr;
}

void ProfileManager::DeleteProfileFiles(Profile *profile) {
    bool lock = !holding_saving_mutex_;
    if (lock)
        LockSaving();
    if (profile->GetDatabase())
        saver_.Supersede(profile->GetDatabase()->GetFileName());
    profile->DeleteFiles();
    if (lock)
        UnlockSaving();
}

// Does nothing until Initialize has set the mutex. UnlockSaving makes the same test, so the two
// stay paired.
void ProfileManager::LockSaving() {
    if (saver_.GetMutex())
        kv->LockMutex(saver_.GetMutex());
}

void ProfileManager::UnlockSaving() {
    if (saver_.GetMutex())
        kv->UnlockMutex(saver_.GetMutex());
}

void ProfileManager::SetActiveProfile(Profile *profile) {
    if (!profile) {
        kv->Popup(KV_LOG_WARNING, "ProfileManager::SetActiveProfile Trying to set null profile!");
        return;
    }
    // The listener is told only of a real change, and after g_ActiveProfile is switched, so it
    // already sees the new profile there. Setting the same profile again just marks it dirty.
    Profile *previous = g_ActiveProfile;
    g_ActiveProfile = profile;
    if (profile != previous && listener_ && login_ready_)
        listener_->OnProfileActivated(profile);
    profile->SetDirty();
}

bool ProfileManager::SetActiveProfileByIndex(int index) {
    Profile *profile = GetProfileByIndex(index);
    if (!profile)
        return false;
    SetActiveProfile(profile);
    return true;
}

Profile *ProfileManager::GetProfileByIndex(int index) const {
    return index >= 0 && index < profiles_.Count() ? profiles_[index] : nullptr;
}

int ProfileManager::GetProfileIndex(const Profile *profile) const {
    for (int i = 0; i < profiles_.Count(); i++) {
        if (profiles_[i] == profile)
            return i;
    }
    return -1;
}

Profile *ProfileManager::GetProfileByName(const char *name) const {
    for (int i = 0; i < profiles_.Count(); i++) {
        if (KV_StrEqual(profiles_[i]->GetName().Get(), name))
            return profiles_[i];
    }
    return nullptr;
}

void ProfileManager::TrimName(const char *name, char *out, size_t size) {
    if (size == 0)
        return;
    if (!name)
        name = "";
    while (*name == ' ' || *name == '\t')
        name++;
    // The cut comes before the trailing spaces are removed, since it can expose one: with size 6,
    // " Anna Lee" is cut to "Anna " and ends as "Anna".
    snprintf(out, size, "%s", name);
    size_t length = strlen(out);
    while (length > 0 && out[length - 1] == ' ')
        out[--length] = 0;
}

bool ProfileManager::IsProfileNameValid(const char *name) const {
    if (!name)
        return false;
    char trimmed[512];
    // The trimmed form is what gets compared, so " Ann " is refused while a profile "Ann" exists.
    TrimName(name, trimmed, sizeof(trimmed));
    return trimmed[0] != 0 && !GetProfileByName(trimmed);
}

bool ProfileManager::IsProfileFileName(const char *file_name) {
    if (file_name == nullptr || file_name[0] < '1' || file_name[0] > '9')
        return false;
    int number = 0;
    const char *p = file_name;
    // Stopping once the number passes the limit keeps a long run of digits from overflowing:
    // "99999.xml" stops at 99 and is refused. "64.xml" passes, while "65.xml", "07.xml" and
    // "7.xml.bad" do not.
    while (*p >= '0' && *p <= '9' && number <= PROFILE_MAX_FILES)
        number = number * 10 + (*p++ - '0');
    return number <= PROFILE_MAX_FILES && strcmp(p, ".xml") == 0;
}

bool ProfileManager::IsFileNameInUse(const char *file_name) const {
    for (int i = 0; i < profiles_.Count(); i++) {
        if (KV_StrEqual(profiles_[i]->GetFileName(), file_name))
            return true;
    }
    // Marked profiles still hold their names: a new profile given one would lose its file when
    // SaveProfiles deletes the old profile's files.
    for (int i = 0; i < marked_for_deletion_.Count(); i++) {
        if (KV_StrEqual(marked_for_deletion_[i]->GetFileName(), file_name))
            return true;
    }
    return false;
}

const char *ProfileManager::GetFreeProfileFileName() {
    for (int n = 1; n <= PROFILE_MAX_FILES; n++) {
        snprintf(free_name_, sizeof(free_name_), "%d.xml", n);
        // The disk is asked as well, so a file that no loaded profile uses is not overwritten.
        // With 1.xml and 3.xml taken, the result is "2.xml".
        if (!IsFileNameInUse(free_name_) && !ProfileFileExists(free_name_))
            return free_name_;
    }
    free_name_[0] = 0;
    kv->Popup(KV_LOG_WARNING, "Too many profiles files in <userdata>/profiles folder.\n");
    return nullptr;
}

const char *ProfileManager::GetGlobalValue(const char *name) const {
    return index_ ? index_->GetValue(kSettings, name, kValue) : nullptr;
}

// An unchanged value does not mark the index. SOUND_VOLUME, MUSIC_VOLUME and WINDOWED do not last
// when set here, because SaveProfiles overwrites them from the running state.
void ProfileManager::SetGlobalValue(const char *name, const char *text) {
    if (!index_ || !name || !text || KV_StrEqual(GetGlobalValue(name), text))
        return;
    index_->SetValue(kSettings, name, kValue, text);
    index_unsaved_ = true;
}

// Does not announce the profile that is already active; SetReadyToLogInProfiles does that, so the
// listener should be set before it.
void ProfileManager::SetProfileChangeListener(ProfileChangeListener *listener) {
    listener_ = listener;
}

void ProfileManager::SetReadyToLogInProfiles() {
    if (login_ready_)
        return;
    login_ready_ = true;
    if (!listener_ || !g_ActiveProfile)
        return;
    // A profile made during start-up, before the game could listen, gets its defaults now.
    if (g_ActiveProfile->GetActiveTime() == 0)
        listener_->OnProfileCreated(g_ActiveProfile);
    // Comes after OnProfileCreated, so a new profile has its defaults by the time it is activated.
    listener_->OnProfileActivated(g_ActiveProfile);
    SaveProfiles();
}

void ProfileManager::Update(float dt) {
    // With a listener, time starts to count only after SetReadyToLogInProfiles, whose test for a
    // new profile relies on the active time still being 0.
    if (g_ActiveProfile && (!listener_ || login_ready_))
        g_ActiveProfile->AddActiveTime(dt);
    const ScreenHooks &screens = GetScreenHooks();
    // Either hook may be unset; it then reads as not preloaded or not loading.
    bool preloaded = screens.AreAllScreensPreloaded && screens.AreAllScreensPreloaded();
    bool loading = screens.IsScreenInStack && screens.IsScreenInStack("Loading");
    if (IsDeveloperMode() && preloaded && listener_ && !login_ready_ && !loading)
        kv->Popup(KV_LOG_WARNING,
                  "Add call to ProfileManager::SetReadyToLogInProfiles() before leaving Loading "
                  "screen and after you've loaded and initialized all your stuff.");
}

bool ProfileManager::OnSocialEvent(const KvEvent *event) {
    if (!event || event->type != KV_EVENT_SOCIAL ||
        !KV_StrEqual(event->social.texts[0], "facebook"))
        return false;
    static const struct {
        const char *key;
        const char *value_name;
    } kSocialValues[] = {
        {"USER_DATA_GENDER", "GENDER"},
        {"USER_DATA_LOCATION", "LOCATION"},
        {"USER_DATA_FIRST_NAME", "FIRST_NAME"},
        {"USER_DATA_BIRTHDAY", "BIRTHDAY"},
        {"USER_DATA_FACEBOOK_ID", "FACEBOOK_ID"},
    };
    // The second text selects the value and the third is its content: "USER_DATA_GENDER" is stored
    // as GENDER under SOCIAL_DATA.
    for (const auto &entry : kSocialValues) {
        if (!KV_StrEqual(event->social.texts[1], entry.key))
            continue;
        // Without an active profile the content is dropped, yet the event still counts as handled.
        if (g_ActiveProfile) {
            g_ActiveProfile->SetValue("SOCIAL_DATA", entry.value_name, kValue,
                                      event->social.texts[2]);
            g_ActiveProfile->Save();
        }
        return true;
    }
    return false;
}

// Only a write that runs at once can report its failure through the result; SaveProfiles uses that
// to keep the index marked as unsaved.
bool ProfileManager::SaveDatabase(DataManDatabase *database) {
    return saver_.Save(database, g_FeatureManager.UsesMultithreadedSaving());
}

void ProfileManager::WaitForSaving() { saver_.WaitForAll(); }
