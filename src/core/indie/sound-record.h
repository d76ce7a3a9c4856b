// The core's sound record: one entry of the sound table. The table, its lock
// (core mutex GET_SOUND) and the reference counting live with the sound
// resources; the sound implementation fills `length` and `imp_data` when it
// loads the samples and clears them when it frees them.
#ifndef KORVA_SOUND_RECORD_H
#define KORVA_SOUND_RECORD_H

#include <cstdint>

#include "korva-interface.h"

// Sounds in the core's table.
const int KV_MAX_SOUNDS = 256;
// How many of them scripts may hold (table-share.h): the rest stays free for the game's own
// code, whatever scripts ask for. The game's whole-program tests peak at 21 sounds of its code
// and none of its scripts (its tree has 25 sound files): half the table leaves the game six
// times its peak.
const int KV_SOUND_SCRIPTS_SHARE = 128;

// `cache_mode` bit: the samples are loaded in the sound implementation.
const uint8_t KV_SOUND_CACHE_LOADED = 4;
// `flags` bit: the one reference that kv->GetSoundEx adds has been taken.
const uint8_t KV_SOUND_FLAG_GET_REFERENCE = 1;

struct KvSound {
    char *name; // heap copy owned by the record; null marks a free record
    int16_t ref_count;
    KvCacheMode cache_mode;
    char *file_name; // heap copy of the name with the extension that loaded, or null
    uint8_t flags;
    float length;        // seconds; 0 when loading failed
    float volume_factor; // every play volume is multiplied by it; default 1.0
    // Three further parameters, defaults 0, 1.0 and 0, that the engine does not read.
    int32_t param0;
    float param1;
    int32_t param2;
    int32_t max_instances;  // -1: no limit ("MaxInstances")
    int32_t last_play_time; // kv->GetTime of the last start on a channel, 0 before the first
    int32_t sys_mem_bytes;  // for the resource usage listing
    void *imp_data;         // the sound implementation's record of the samples, or null
};

#endif // KORVA_SOUND_RECORD_H
