// The virtual file system: one portable name space for every file the program touches. A name
// either carries a prefix (res://, user://, logs://, cache://, http://) or is relative and looked
// up along the search paths. This module owns the folders behind the prefixes, the search-path
// list, the name and mode checks, directory creation and deletion, and the kv-> file operations
// over KvFileHandle.
//
// Threads: any thread may open, read, write and close its own handles and read or change the
// search paths (the list has its own lock). kv->GetPath is for the main thread; other threads use
// kv->GetPathEx with a buffer of their own. KVFS_Init, KVFS_SetupPaths, KVFS_CreateUserFolders and
// KVFS_ShutdownOpeners belong to pre-initialisation and shutdown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "file.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "korva-types.h"

// Longest candidate name and native path, in characters.
const int KVFS_MAX_PATH = 511;
// Longest folder or file name inside a name: the file system's own limit (255 bytes) less the
// room a save needs for the temporary name it writes first (".<pid>-<n>.tmp").
const int KVFS_MAX_NAME_PART = 224;
// Longest search path (the trailing '/' included).
const int KVFS_MAX_SEARCH_PATH = 510;
// Longest prefix folder, and longest path kv->GetPath and KVFS_MakeDirectories work on.
const int KVFS_MAX_FOLDER = 259;

// --- Interface-table operations -----------------------------------------------------------------

// kinds: KV_PATH_USER, KV_PATH_RES, KV_PATH_LOGS, KV_PATH_CACHE. The result lives until 16 further
// calls. A result that would not fit 259 characters comes back empty, never cut.
char *KV_GetPath(int kind, const char *fmt, ...) KV_PRINTF_FORMAT(2, 3);
// The prefix of the kind and the formatted text, into the caller's buffer of size bytes (the
// terminator included). An unknown kind or a result that does not fit leaves the buffer empty.
char *KV_GetPathEx(char *buffer, int size, int kind, const char *fmt, ...) KV_PRINTF_FORMAT(4, 5);
// Creates every missing folder of the name's native path; true when the folder exists afterwards.
bool KV_CreateDirectory(const char *name);
void KV_AddSearchPath(const char *path, bool add_first);
void KV_RemoveSearchPath(const char *path);
// Valid until the entry is removed or replaced; null outside 0..count-1.
const char *KV_GetSearchPath(int index);
int KV_GetNumSearchPaths();
bool KV_DeleteFile(const char *name);
// Modes "r", "w", "a" (taken as "rb", "wb", "ab") and those three; null on any failure.
KvFileHandle *KV_OpenFile(const char *name, const char *mode);
// 0, or -1 when the file failed to close. A null handle, and closing more handles than were
// opened, stop the program.
int KV_CloseFile(KvFileHandle *handle);
int KV_ReadFile(void *buffer, int length, KvFileHandle *handle);
int KV_WriteFile(const void *data, int length, KvFileHandle *handle);
int KV_FlushFile(KvFileHandle *handle);
int KV_TellFile(KvFileHandle *handle);
bool KV_SeekFile(KvFileHandle *handle, int offset, int whence);
// 0..255, and 0 when nothing could be read.
int KV_FileGetChar(KvFileHandle *handle);
// Both return bytes, not items.
int KV_FileRead(void *buffer, int size, int count, KvFileHandle *handle);
int KV_FileWrite(const void *data, int size, int count, KvFileHandle *handle);
bool KV_FindFiles(KvFileList *list, const char *folder, const char *wildcard, bool recurse);
void KV_FreeFileList(KvFileList *list);

// Fills the file rows of the interface table (GetPath .. FreeFileList).
void KVI_FillFileSystemInterface(KvInterface *table);

// --- Names and prefixes -------------------------------------------------------------------------

bool KVFS_FileExists(const char *name);
// Whether an open file lies inside the cache folder (downloads), however its name was spelled:
// the host file's real location is compared with the cache folder's, links and "." resolved.
// Package members are not (packages come from res://). A host file whose location can no longer
// be found counts as inside. Any thread.
bool KVFS_IsInCacheFolder(KvFileHandle *handle);
// Renames a file to another name in the same file system, both names inside the user folder
// (user://, and logs:// or cache:// where they lie below it); an existing target is replaced, as
// rename(2) does. No symbolic link below the user folder is followed. False, with a log line,
// for any other name or when the rename fails.
bool KVFS_RenameUserFile(const char *from, const char *to);
// The names of the regular files directly in a folder given by its prefixed name ("logs://"),
// in no particular order; false, with nothing added, when the folder cannot be read. Inside the
// user folder no symbolic link is followed or listed. Any thread.
bool KVFS_ListFiles(const char *folder, std::vector<std::string> *names);
// Malloc'ed native path of a prefixed name (the caller frees it); null for a name that fails the
// file-name check, has no folder scheme or would exceed the path limit.
char *KVFS_GetNativePath(const char *name);
// "user://", "res://", "logs://", "cache://" for kinds 0..3, else null.
const char *KVFS_GetPrefix(int kind);
// The scheme (text before "://") into buffer, or "" when there is none, it is longer than 16
// characters, or size is 15 or less.
void KVFS_GetPrefixName(char *buffer, int size, const char *name);
// res, user, logs, cache or http, in any letter case.
bool KVFS_IsKnownPrefix(const char *scheme);
// The text before the first ':' is a known scheme.
bool KVFS_HasKnownPrefix(const char *name);
// True when "://" starts within the first 16 characters.
bool KVFS_HasPrefix(const char *name);
// The host folder behind a scheme ("http" for http), null for anything else.
const char *KVFS_GetPrefixFolder(const char *scheme);
// The one name rule of the file system: no leading '/', no "..", a ':' only after a known scheme,
// only the characters of KV_IsFileNameChar after it, at most KVFS_MAX_NAME_PART characters in
// each folder or file name (the whole path is held to KVFS_MAX_PATH where it is made). Null when
// the name keeps it, else a sentence that says what is wrong (static text), for whoever has to
// type another name.
const char *KVFS_FileNameProblem(const char *name);
bool KVFS_IsValidFileName(const char *name);
// Why a file of that prefixed name could not be saved, said before anything is written: the name
// rule first (KVFS_FileNameProblem), then the lengths on disk: the file's native path at most
// KVFS_MAX_PATH characters, and its folder's, which a save makes first, within what
// KVFS_MakeDirectories makes. Null when the save may go ahead. The text lives until the
// calling thread's next call.
const char *KVFS_SaveNameProblem(const char *name);
// Creates every missing folder of a native path with the given permissions (0700 for user data,
// 0755 otherwise); the process umask is left alone. True when the folder exists afterwards.
bool KVFS_MakeDirectories(const char *native_path, unsigned int mode = 0700);
bool KVFS_FindFiles(KvFileList *list, const char *folder, const char *wildcard, bool recurse);
bool KVFS_MatchWildcard(const char *wildcard, const char *name);
// The first search path under which the name exists (or, unless existing_only, can be created),
// joined with the name; null when none qualifies. Lives until 16 further calls.
char *KVFS_FindSearchPathFor(const char *name, bool existing_only);
OwnedString KVFS_GetDirName(const char *path);
OwnedString KVFS_CollapseParentRefs(const char *path);

// A name written the one way: the scheme in lower case, empty and "." folders left out
// ("RES://ui/./a//b.png" -> "res://ui/a/b.png"). Letter case below the scheme stays. Text only:
// nothing is looked up.
std::string KVFS_NormaliseName(const char *name);
// The key of the file a name reads: the same for every spelling that reaches one file (letter
// case, "./", "//", a relative name found along the search paths or the prefixed name), and
// different for different files, also for two host files whose names differ only in case. The
// stores that keep what is loaded by name look a name up by this key when its spelling is not
// known to them, so one file is kept once. The file is opened for reading to find it. A name
// that opens nothing keys on its normalised text in lower case (the file system would find any
// letter case of it once it exists); a web name or a name that fails the name check keys on
// itself. Any thread; not while holding a lock that opening a file may take (GET_PATH).
std::string KVFS_FileKey(const char *name);
// What a store that keeps loaded files by name looks a name up by when its spelling is not known
// to it: the key of the file the name stands for, as its loader finds it (the name itself when
// it has an extension, else the first of the extensions, in order, that gives a file). Empty
// when there is no such file, for a name that stands for no file ("!..." empty resources, frame
// patterns with '*', web names), and for a name the file system refuses: such names are kept as
// they are spelled.
std::string KVFS_ResourceKey(const char *name, const char *const *extensions = nullptr,
                             int extension_count = 0);

// Copies the search paths as they are now, so a walk over them never holds the list's lock.
void KVFS_CopySearchPaths(DynArray<OwnedString> *out);

// When native_path lies inside the user folder: that folder (a text that stays valid), with
// *relative pointing at the rest of the path. Such paths are opened, written, deleted and made
// without following a symbolic link below the folder (confined-folder.h), so a link planted
// inside cannot lead a save or a deletion out of it. Null for any other path.
const char *KVFS_ConfinedRoot(const char *native_path, const char **relative);

// The native path of a prefixed name into out (at most KVFS_MAX_PATH characters). No name check:
// for names that passed it already. False without a folder scheme or when the path does not fit.
bool KVFS_MakeNativePath(const char *name, char *out, int out_size);

// --- Lifecycle ----------------------------------------------------------------------------------

// Pre-initialisation: the openers, the platform folders and a first KVFS_SetupPaths.
void KVFS_Init();
// Formats the four prefix folders from the base folders and the identity folder names.
void KVFS_SetupPaths();
// The extension "SwitchUserDataPath": user:// names this host folder from now on (logs:// and
// cache:// stay where they are). False, changing nothing, for a path that is not absolute, holds
// "..", or is longer than KVFS_MAX_FOLDER characters.
bool KVFS_SetUserFolder(const char *native_path);
// Creates the developer folder and the user folder (0700), and removes the temporary files
// that interrupted saves left anywhere below the user folder and the resource tree's data
// folder (res://data, where the developer's editors save).
bool KVFS_CreateUserFolders();
// Part of the core state reset: empties the search paths and the open-file count. The folders
// and the openers stay (KVFS_Init sets them).
void KVFS_ResetState();
int KVFS_GetNumFilesOpen();

// Test seam: use these base folders instead of the platform's (the res folder itself, and the
// data home under which developer/title is made). Null restores the platform's. Takes effect at
// the next KVFS_Init or KVFS_SetupPaths.
void KVFS_SetBaseFoldersForTesting(const char *res_folder, const char *data_home);
