// Whole-file replacement for saved data: the bytes go to a temporary file beside the target
// ("name.<pid>-<n>.tmp"), are synced to disk, and only then renamed over the target, so a crash
// or a failed write never leaves a truncated file where the old one was. Temporary files that an
// interrupted save left behind are removed by the next save of the same target, and at start-up
// below the user folder and the resource tree's data folder, where the developer's editors save. Any thread may call it; two savers must not write the same target at
// the same time.
#pragma once

#include <cstddef>

// native_path is a host path. False (with one log line) when any step fails; the target is then
// untouched and the temporary file removed. Below the user folder no symbolic link is followed
// (confined-folder.h), and a target that is a link is refused.
bool KV_WriteFileAtomically(const char *native_path, const void *data, size_t length);

// Removes the temporary files of interrupted saves anywhere below a host folder (links are not
// followed): those whose process no longer runs, and this process's own that no save is
// writing. Returns how many went.
int KV_RemoveStaleTempFilesBelow(const char *native_folder);

// Whether the file name (its last part) is one that a save gives its temporary file: lists of
// saved files leave such names out.
bool KV_IsSaveTempName(const char *name);

// Test seam: the hook runs after the temporary file is complete and synced, just before the
// rename; returning false fails the save there. Null removes it.
typedef bool (*KvSaveFaultHook)(const char *native_path);
void KVI_SetSaveFaultHook(KvSaveFaultHook hook);
