// The names of the games' saved states, which the profiles record and delete with themselves:
// "profiles/saves/save-game-001.dat" to "...-999.dat", relative to user://. Any thread.
#pragma once

// The folder that holds them.
extern const char *const SAVE_FILE_FOLDER;
// The name of a slot, for snprintf with the slot's number.
extern const char *const SAVE_FILE_FORMAT;
const int SAVE_FILE_LAST_SLOT = 999;

// True for a name of a slot from 1 to SAVE_FILE_LAST_SLOT. Only such files are ever deleted for a
// profile: the name comes from the profile's file.
bool IsSaveFileName(const char *name);
