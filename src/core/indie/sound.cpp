#include "sound.h"

#include <cstring>
#include <string>

#include "config.h"
#include "core-state.h"
#include "file-system.h"
#include "korva-string.h"
#include "platform.h"
#include "report.h"
#include "sound-channels.h"
#include "sound-imp.h"
#include "table-share.h"
#include "threads.h"
#include "work-watch.h"

namespace {

KvSound sounds[KV_MAX_SOUNDS];
// Records 0 .. used_count - 1 have been taken at some time; nothing past it is looked at.
int used_count = 0;
// Records whose samples a thread is loading outside the lock, by index. Lookups of their name
// wait until the load is over, so nobody is handed a record without its samples and no second
// record of the name is made meanwhile.
bool loading[KV_MAX_SOUNDS];
// Set while the implementation is replaced: lookups and releases wait, so that no samples are
// loaded with, or freed through, an implementation that is going or not yet ready.
bool restarting = false;
// The key of the file each named record was loaded from (KVFS_ResourceKey), by index; empty for
// a name that found no file. Another spelling of a file finds the record by it.
std::string keys[KV_MAX_SOUNDS];
// What scripts hold of the table; guarded by GET_SOUND like the records.
KvTableShare sound_share("sound", KV_MAX_SOUNDS, KV_SOUND_SCRIPTS_SHARE);

const char *const kExtensions[] = {".wav", ".ogg", ".mp3"};
const char *const kEmptySoundName = "!NONE";

void LockTable() { KVI_LockCoreMutex(KV_MUTEX_GET_SOUND); }
void UnlockTable() { KVI_UnlockCoreMutex(KV_MUTEX_GET_SOUND); }

bool IsEmptyName(const char *name) { return name && name[0] == '!'; }

bool UsesReferenceCounting() {
    KvProgram *program = KVI_GetProgram();
    return program && program->parms.reference_counting;
}

bool PrintsCountChanges() { return KVI_PrintReferenceCountChanges(); }

// Caller holds GET_SOUND. The record of that name, else (with a key) the record of that file.
KvSound *FindLocked(const char *name, const std::string *key) {
    if (!name)
        return nullptr;
    for (int i = 0; i < used_count; ++i) {
        if (sounds[i].name && KV_StrEqual(sounds[i].name, name))
            return &sounds[i];
    }
    for (int i = 0; key && !key->empty() && i < used_count; ++i) {
        if (sounds[i].name && keys[i] == *key)
            return &sounds[i];
    }
    return nullptr;
}

// Caller holds GET_SOUND, which is let go meanwhile.
void WaitForRestartLocked() {
    while (restarting) {
        UnlockTable();
        KV_Sleep(1);
        LockTable();
    }
}

// Caller holds GET_SOUND, which is let go while another thread loads the record found or the
// implementation is replaced.
KvSound *FindReadyLocked(const char *name, const std::string *key = nullptr) {
    for (;;) {
        WaitForRestartLocked();
        KvSound *sound = FindLocked(name, key);
        if (!sound || !loading[sound - sounds])
            return sound;
        UnlockTable();
        KV_Sleep(1);
        LockTable();
    }
}

// Caller holds GET_SOUND. The ready record of that name, else of the file the name stands for,
// whose key is left in *key for a new record; the lock is let go while the key is found.
KvSound *FindReadyByNameOrFileLocked(const char *name, std::string *key) {
    KvSound *sound = FindReadyLocked(name);
    if (sound || IsEmptyName(name))
        return sound;
    UnlockTable();
    *key = KVFS_ResourceKey(name, kExtensions, (int)(sizeof(kExtensions) / sizeof(kExtensions[0])));
    LockTable();
    return FindReadyLocked(name, key);
}

// Caller holds GET_SOUND, which is let go while any record is being loaded.
void WaitForLoadsLocked() {
    for (int i = 0; i < used_count; ++i) {
        if (!loading[i])
            continue;
        UnlockTable();
        KV_Sleep(1);
        LockTable();
        i = -1;
    }
}

// Caller holds GET_SOUND.
void MarkLoadingLocked(KvSound *sound) { loading[sound - sounds] = true; }

void EndLoading(KvSound *sound) {
    LockTable();
    loading[sound - sounds] = false;
    UnlockTable();
}

// Caller holds GET_SOUND. A free record among the used ones, else the next unused one, counted as
// the calling thread's work's (a script's or the game's); null when the table, or for a script
// the scripts' share of it, refuses, with the answer in *answer.
KvSound *TakeFreeLocked(bool for_script, KvTableAnswer *answer) {
    int index = -1;
    for (int i = 0; i < used_count && index < 0; ++i) {
        if (!sounds[i].name)
            index = i;
    }
    if (index < 0 && used_count < KV_MAX_SOUNDS)
        index = used_count;
    *answer = sound_share.Admit(for_script, index >= 0);
    if (*answer != KvTableAnswer::TAKE)
        return nullptr;
    if (index == used_count)
        used_count++;
    sound_share.Took(index, for_script);
    return &sounds[index];
}

// Caller holds GET_SOUND. The record is named before the lock goes, so no other thread can
// take it or create a second record of the same name.
void InitRecordLocked(KvSound *sound, const char *name, uint8_t flags) {
    std::memset(sound, 0, sizeof(*sound));
    sound->name = KV_StrDup(name);
    sound->volume_factor = 1.0f;
    sound->param0 = 0;
    sound->param1 = 1.0f;
    sound->param2 = 0;
    sound->max_instances = -1;
    sound->ref_count = 1;
    sound->flags = flags;
}

// Caller holds GET_SOUND and found no record of the name; the record is made, marked as loading,
// under the same hold, so no other thread can make a second one. Null when the table refuses
// (why in *answer).
KvSound *CreateRecordLocked(const char *name, const std::string &key, uint8_t flags,
                            KvTableAnswer *answer) {
    KvSound *sound = TakeFreeLocked(KVI_WorkIsForScript(), answer);
    if (sound) {
        InitRecordLocked(sound, name, flags);
        keys[sound - sounds] = key;
        MarkLoadingLocked(sound);
    }
    return sound;
}

// The messages of a creation, written after GET_SOUND was let go: a refused record in the log,
// and a full table also in the developer's popup, as often as the share's rate allows.
KvSound *ReportCreation(KvSound *sound, const char *name, uint8_t flags, KvTableAnswer answer,
                        const char *function) {
    KVI_ReportPrint("..caching sound '%s'", name ? name : "");
    if (!sound) {
        if (sound_share.Refused(answer, function, name) && answer == KvTableAnswer::FULL)
            KVI_ReportPopup(KV_LOG_ERROR, " ! Korva out of free sounds.");
        return nullptr;
    }
    if (PrintsCountChanges()) {
        if (flags & KV_SOUND_FLAG_GET_REFERENCE)
            KVI_ReportPrint("'%s' ref count = 1 (GetSound)", sound->name);
        else
            KVI_ReportPrint("'%s' ref count = 1", sound->name);
    }
    return sound;
}

// Caller holds GET_SOUND and found no record of the name: whether the name may take one. A name
// that opens no file keeps none (the developer hears of it as of a load that failed); "!" names
// are empty sounds by design. Lets GET_SOUND go when it answers false.
bool MayTakeRecordLocked(const char *name, const std::string &key) {
    if (IsEmptyName(name) || !key.empty())
        return true;
    UnlockTable();
    KVI_ReportPopup(KV_LOG_WARNING, "Sound resource '%s' not found.", name);
    return false;
}

// A new record's samples: "!NONE" only takes the mode, everything else loads when there is an
// implementation to load with.
void ApplyNewRecordMode(KvSound *sound, KvCacheMode mode) {
    if (KV_StrEqual(sound->name, kEmptySoundName)) {
        sound->cache_mode = mode;
        return;
    }
    sound->cache_mode = KV_CACHE_NOTHING;
    if (kv_state.sound_imp)
        KV_SetSoundCacheMode(sound, mode);
}

bool FormatFileName(char *buffer, const char *name, const char *extension) {
    size_t length = std::strlen(name) + std::strlen(extension);
    // A cut name would name another file; such a name cannot be loaded at all.
    if (length >= (size_t)KV_SOUND_FILE_NAME_SIZE)
        return false;
    KV_Snprintf(buffer, KV_SOUND_FILE_NAME_SIZE, "%s%s", name, extension);
    return true;
}

} // namespace

void KVI_CheckSoundName(const char *name) {
    if (!kv_state.developer_mode || !name)
        return;
    size_t length = std::strlen(name);
    if (length < 5)
        return;
    for (size_t i = length - 4; i < length; ++i) {
        if (name[i] == '.') {
            KVI_ReportPopup(KV_LOG_WARNING,
                            "Sound name '%s' has file extension. Remove it from the file name.",
                            name);
            return;
        }
    }
}

KvSound *KV_LoadSound(const char *name) {
    KVI_CheckSoundName(name);
    if (!name) {
        KVI_ReportPopup(KV_LOG_WARNING, "kv->LoadSound called with null parameter (forbidden).");
        return nullptr;
    }

    std::string key;
    LockTable();
    KvSound *sound = FindReadyByNameOrFileLocked(name, &key);
    if (sound) {
        int count = sound->ref_count;
        bool capped = false;
        if (!IsEmptyName(name)) {
            count = sound->ref_count + 1;
            if (count > KV_MAX_SOUND_REFERENCES) {
                count = KV_MAX_SOUND_REFERENCES;
                capped = true;
            }
            sound->ref_count = (int16_t)count;
        }
        bool wake = count == 1;
        if (wake)
            MarkLoadingLocked(sound);
        UnlockTable();

        if (!IsEmptyName(name) && PrintsCountChanges())
            KVI_ReportPrint("'%s' ref count++: now %d", sound->name, count);
        if (capped)
            KVI_ReportPopup(KV_LOG_WARNING,
                            "Sound '%s' reference count suspiciously high: capping at %d.",
                            sound->name, KV_MAX_SOUND_REFERENCES);
        // Back from hibernation: the samples were freed when the count reached 0.
        if (wake) {
            KV_SetSoundCacheMode(sound, KV_CACHE_DEFAULT);
            EndLoading(sound);
        }
        return sound;
    }
    if (!MayTakeRecordLocked(name, key))
        return nullptr;
    KvTableAnswer answer;
    sound = CreateRecordLocked(name, key, 0, &answer);
    UnlockTable();

    if (!ReportCreation(sound, name, 0, answer, "KV_LoadSound"))
        return nullptr;
    ApplyNewRecordMode(sound, KV_CACHE_DEFAULT);
    EndLoading(sound);
    return sound;
}

KvSound *KV_GetSoundEx(const char *name, KvCacheMode mode) {
    KVI_CheckSoundName(name);
    if (!name) {
        KVI_ReportPopup(KV_LOG_WARNING, "KV_GetSoundEx called with null parameter (forbidden).");
        return nullptr;
    }
    bool lookup_only = mode == KV_CACHE_LOOKUP_ONLY;

    std::string key;
    LockTable();
    KvSound *sound = FindReadyByNameOrFileLocked(name, &key);
    if (sound) {
        bool counted = false;
        int count = sound->ref_count;
        // A record released to zero has given back every reference, the GetSound one included:
        // handing it out again takes that reference again, whichever call took it before.
        bool hibernating = sound->ref_count <= 0;
        if (!lookup_only && !IsEmptyName(name) &&
            (!(sound->flags & KV_SOUND_FLAG_GET_REFERENCE) || hibernating)) {
            sound->flags |= KV_SOUND_FLAG_GET_REFERENCE;
            count = ++sound->ref_count;
            counted = true;
        }
        // A record that had hibernated would otherwise come back silent: wake it as
        // kv->LoadSound does.
        bool wake = counted && count == 1 && (mode & KV_SOUND_CACHE_LOADED);
        if (wake)
            MarkLoadingLocked(sound);
        UnlockTable();

        if (counted && PrintsCountChanges())
            KVI_ReportPrint("'%s' ref count++ (GetSound): now %d", sound->name, count);
        if (wake) {
            KV_SetSoundCacheMode(sound, mode);
            EndLoading(sound);
        }
        return sound;
    }
    if (lookup_only) {
        UnlockTable();
        return nullptr;
    }
    if (!MayTakeRecordLocked(name, key))
        return nullptr;
    KvTableAnswer answer;
    sound = CreateRecordLocked(name, key, KV_SOUND_FLAG_GET_REFERENCE, &answer);
    UnlockTable();

    if (!ReportCreation(sound, name, KV_SOUND_FLAG_GET_REFERENCE, answer, "KV_GetSoundEx"))
        return nullptr;
    ApplyNewRecordMode(sound, mode);
    EndLoading(sound);
    return sound;
}

KvSound *KV_GetSound(const char *name) { return KV_GetSoundEx(name, KV_CACHE_DEFAULT); }

void KV_ReleaseSound(KvSound *sound) {
    if (!sound)
        return;
    LockTable();
    WaitForRestartLocked();
    if (!sound->name || IsEmptyName(sound->name)) {
        UnlockTable();
        return;
    }

    if (!UsesReferenceCounting()) {
        KVI_ForgetMusic(sound);
        if (kv_state.sound_imp)
            kv_state.sound_imp->FreeSound(sound);
        sound->imp_data = nullptr;
        KV_Free(sound->name);
        KV_Free(sound->file_name);
        sound->name = nullptr;
        sound->file_name = nullptr;
        sound->cache_mode = KV_CACHE_NOTHING;
        sound->ref_count = 0;
        sound->flags = 0;
        sound_share.Freed((int)(sound - sounds));
        UnlockTable();
        return;
    }

    int count = --sound->ref_count;
    bool too_many = (sound->flags & KV_SOUND_FLAG_GET_REFERENCE) && count == 0;
    bool below_zero = count < 0;
    if (below_zero)
        sound->ref_count = 0;
    // With reference counting a name is never freed, so it may be read after the lock goes.
    if (count == 0)
        KV_SetSoundCacheMode(sound, KV_CACHE_NOTHING);
    UnlockTable();

    if (PrintsCountChanges())
        KVI_ReportPrint("ReleaseSound: '%s' ref count--: now %d", sound->name, count);
    if (too_many)
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "Releasing sound '%s' too many times: ref counting will get messed up. NOTE: "
            "sound has been accessed using GetSound which increses ref count by 1 once.",
            sound->name);
    if (count == 0)
        KVI_ReportPrint("Hibernating sound '%s'..", sound->name);
    if (below_zero)
        KVI_ReportPopup(KV_LOG_WARNING, "Sound '%s' reference count less than zero.", sound->name);
}

void KV_SetSoundCacheMode(KvSound *sound, KvCacheMode mode) {
    if (!sound || !sound->name || sound->cache_mode == mode)
        return;
    SoundImp *imp = kv_state.sound_imp;

    if (mode & KV_SOUND_CACHE_LOADED) {
        // Without an implementation there is nothing to load with: the record stays as it is
        // until its mode is set again or the implementation is restarted.
        if (!imp)
            return;
        if (!KVI_LoadSoundData(sound))
            KVI_ReportPopup(KV_LOG_WARNING, "Sound resource '%s' not found.", sound->name);
        sound->cache_mode = mode;
        return;
    }
    if (mode == KV_CACHE_NOTHING) {
        KVI_ForgetMusic(sound);
        if (imp)
            imp->FreeSound(sound);
        sound->imp_data = nullptr;
        sound->sys_mem_bytes = 0;
        sound->cache_mode = KV_CACHE_NOTHING;
    }
}

bool KVI_LoadSoundData(KvSound *sound) {
    SoundImp *imp = kv_state.sound_imp;
    if (!imp || !sound || !sound->name)
        return false;
    // Loading again over held samples would leak them (a change between two loaded modes).
    if (sound->imp_data)
        imp->FreeSound(sound);

    if (KV_HasFileExtension(sound->name))
        return imp->LoadSound(sound, sound->name);

    char file_name[KV_SOUND_FILE_NAME_SIZE];
    for (const char *extension : kExtensions) {
        if (!FormatFileName(file_name, sound->name, extension))
            return false;
        if (imp->LoadSound(sound, file_name)) {
            KV_Free(sound->file_name);
            sound->file_name = KV_StrDup(file_name);
            return true;
        }
    }
    return false;
}

SoundImp *KVI_CreateSoundImp() { return KVI_PlatformCreateSoundImp(); }

void KVI_RestartSoundImp() {
    KvVideoParams *current = KVI_GetCurrentParams();
    current->no_sound = kv_state.requested_params.no_sound;

    // Loads running on other threads finish with the old implementation first; from here until
    // the new one has loaded its samples, lookups and releases wait.
    LockTable();
    WaitForLoadsLocked();
    restarting = true;
    // The old implementation's samples go with it; the new one loads its own below.
    SoundImp *old_imp = kv_state.sound_imp;
    if (old_imp) {
        for (int i = 0; i < used_count; ++i) {
            if (sounds[i].name && sounds[i].imp_data)
                old_imp->FreeSound(&sounds[i]);
            sounds[i].imp_data = nullptr;
        }
    }
    UnlockTable();
    if (old_imp)
        old_imp->Shutdown();

    SoundImp *imp = KVI_CreateSoundImp();
    kv_sound_channels.Init(imp ? imp : CreateSoundImpNull());
    if (imp && imp->Init(&kv_state, current)) {
        KVI_ReportLog(KV_LOG_SYSTEM, "SoundImp initialized.");
    } else {
        KVI_ReportLog(KV_LOG_WARNING, "No Sound Implementation available.");
        imp = CreateSoundImpNull();
        kv_sound_channels.Init(imp);
    }
    kv_state.sound_imp = imp;

    LockTable();
    int count = used_count;
    UnlockTable();
    for (int i = 0; i < count; ++i) {
        KvSound *sound = &sounds[i];
        // "!" records are empty by design; there is no file to reload.
        if (!sound->name || IsEmptyName(sound->name))
            continue;
        if (!KVI_LoadSoundData(sound))
            KVI_ReportLog(KV_LOG_WARNING, "Unable to reload sound '%s'", sound->name);
    }
    LockTable();
    restarting = false;
    UnlockTable();
    KVI_ResumeMusic();
}

void KVI_ReleaseSoundsAtExit() {
    bool counting = UsesReferenceCounting();
    int count = KVI_GetSoundSlotCount();
    for (int i = 0; i < count; ++i) {
        KvSound *sound = &sounds[i];
        // Empty "!" records hold nothing and cannot be released.
        if (!sound->name || IsEmptyName(sound->name))
            continue;
        if (counting) {
            if (sound->ref_count == 0)
                continue;
            KVI_ReportLog(KV_LOG_WARNING, "Sound '%s' Reference count %d at exit, releasing...",
                          sound->name, sound->ref_count);
            sound->ref_count = 1;
            sound->flags &= (uint8_t)~KV_SOUND_FLAG_GET_REFERENCE;
        }
        KV_ReleaseSound(sound);
    }
}

int KVI_GetSoundSlotCount() {
    LockTable();
    int count = used_count;
    UnlockTable();
    return count;
}

KvSound *KVI_GetSoundSlot(int index) {
    if (index < 0 || index >= KV_MAX_SOUNDS)
        return nullptr;
    return &sounds[index];
}

void KVI_FillSoundInterface(KvInterface *table) {
    table->GetSound = KV_GetSound;
    table->LoadSound = KV_LoadSound;
    table->GetSoundEx = KV_GetSoundEx;
    table->ReleaseSound = KV_ReleaseSound;
    table->SetSoundCacheMode = KV_SetSoundCacheMode;
}

void KVI_ResetSoundState() {
    for (int i = 0; i < KV_MAX_SOUNDS; ++i) {
        KV_Free(sounds[i].name);
        KV_Free(sounds[i].file_name);
        std::memset(&sounds[i], 0, sizeof(sounds[i]));
        loading[i] = false;
    }
    used_count = 0;
    restarting = false;
    sound_share.Reset();
}

const KvTableShare &KVI_GetSoundTableShare() { return sound_share; }
