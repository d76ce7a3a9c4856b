#include "editors/editor-files.h"

#include <cstring>

#include "file-system.h"
#include "korva-interface.h"

bool EditorFiles::MakeFolderFor(const char *path) {
    const char *scheme_end = path != nullptr ? strstr(path, "://") : nullptr;
    // Relative names, and files directly in a prefix's folder, need no folder made.
    if (scheme_end == nullptr || strchr(scheme_end + 3, '/') == nullptr)
        return true;
    return kv->CreateDirectory(KVFS_GetDirName(path).CStr());
}

OwnedString EditorFiles::ActorFilePath(const char *file_name) {
    return OwnedString::Format("res://data/%s", file_name != nullptr ? file_name : "");
}
