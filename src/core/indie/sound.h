// Sound resources: the core's table of KV_MAX_SOUNDS records, found by name and shared by
// reference count, whose samples the installed sound implementation loads and frees.
// Any thread may call the lookups and releases (the program's loader threads do); core mutex
// GET_SOUND guards the table, its used length and the reference counts. Samples are loaded
// outside the lock, on the calling thread; meanwhile the record is marked as loading and other
// lookups of its name wait for it. The restart and the release at exit belong to the
// frame thread.
#pragma once

#include "korva-interface.h"
#include "sound-record.h"

class KvTableShare;
class SoundImp;

// Load calls stop counting here; more is a leak in the program, not a real need.
const int KV_MAX_SOUND_REFERENCES = 4096;
// File names tried for a name without extension are formed in a buffer of this size.
const int KV_SOUND_FILE_NAME_SIZE = 512;

// Interface-table operations (kv->GetSound .. kv->SetSoundCacheMode). A name takes a record only
// when it opens a file (the name, or for a name without extension the name with one of the sound
// extensions), or is a "!" empty sound; for any other name, and when the table (or the scripts'
// share of it) refuses, the lookups answer null, which plays nothing and whose release does
// nothing.
KvSound *KV_GetSound(const char *name);
KvSound *KV_LoadSound(const char *name);
// Adds one reference per record, the first time only; a record released to zero is counted
// and, with a loading mode, loaded again, so a sound handed out always holds its samples.
KvSound *KV_GetSoundEx(const char *name, KvCacheMode mode);
void KV_ReleaseSound(KvSound *sound);
void KV_SetSoundCacheMode(KvSound *sound, KvCacheMode mode);

// Developer mode only: a popup when the name seems to carry a file extension.
void KVI_CheckSoundName(const char *name);
// Loads the record's samples through the installed implementation: the name itself when it
// has an extension, else the first of name + ".wav", ".ogg", ".mp3" that loads. Samples the
// record still holds are freed first.
bool KVI_LoadSoundData(KvSound *sound);

// The platform's sound implementation (null when the platform has none).
SoundImp *KVI_CreateSoundImp();
// Re-initialisation with sound switched back on: shuts the installed implementation down,
// installs and initialises the platform's (or the null one when that fails), attaches the
// channel table to it and loads every named record again.
void KVI_RestartSoundImp();
// Shutdown, before the implementation goes: with reference counting every record still
// referenced is reported, brought to one reference and released; without it every used
// record is released.
void KVI_ReleaseSoundsAtExit();

// Table walks (the resource listing, shutdown): records 0 .. count - 1 have been used; a
// record whose name is null is free. Take GET_SOUND while walking from another thread.
int KVI_GetSoundSlotCount();
KvSound *KVI_GetSoundSlot(int index);

// What scripts hold of the table, and its use since the core state's reset (table-share.h).
const KvTableShare &KVI_GetSoundTableShare();

// Writes the sound rows of the interface table.
void KVI_FillSoundInterface(KvInterface *table);
// Part of the core state reset: frees the names the table holds and empties it. Samples are
// forgotten, not freed: the implementation that loaded them belongs to the earlier run.
void KVI_ResetSoundState();
