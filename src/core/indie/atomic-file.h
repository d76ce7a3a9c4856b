// Whole-file replacement for saved data: the bytes go to a temporary file beside the target,
// are synced to disk, and only then renamed over the target, so a crash or a failed write never
// leaves a truncated file where the old one was. Any thread may call it; two savers must not
// write the same target at the same time.
#pragma once

#include <cstddef>

// native_path is a host path. False (with one log line) when any step fails; the target is then
// untouched and the temporary file removed.
bool KV_WriteFileAtomically(const char *native_path, const void *data, size_t length);

// Test seam: the hook runs after the temporary file is complete and synced, just before the
// rename; returning false fails the save there. Null removes it.
typedef bool (*KvSaveFaultHook)(const char *native_path);
void KVI_SetSaveFaultHook(KvSaveFaultHook hook);
