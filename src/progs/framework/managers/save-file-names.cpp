/*
 * Recognises a saved game's name by its exact form: the fixed prefix, three digits and ".dat",
 * with nothing after it.
 */
#include "managers/save-file-names.h"

#include <string.h>

const char *const SAVE_FILE_FOLDER = "user://profiles/saves";
const char *const SAVE_FILE_FORMAT = "profiles/saves/save-game-%.3d.dat";

namespace {
const char *const kSaveFilePrefix = "profiles/saves/save-game-";
}

bool IsSaveFileName(const char *name) {
    size_t prefix = strlen(kSaveFilePrefix);
    if (name == nullptr || strncmp(name, kSaveFilePrefix, prefix) != 0)
        return false;
    const char *digits = name + prefix;
    for (int i = 0; i < 3; i++) {
        if (digits[i] < '0' || digits[i] > '9')
            return false;
    }
    // "042" gives 42, while "000" passes the digit test but gives 0 and is refused.
    int slot = (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
    return slot >= 1 && slot <= SAVE_FILE_LAST_SLOT && strcmp(digits + 3, ".dat") == 0;
}
