/*
 * Answers service queries with fixed negatives and does the string work for identifiers and texts.
 * GameCenterCurrentPrefix feeds the core's values to GameCenterPrefix, and GameCenterStripPrefix
 * undoes the dot join of GameCenterIdentifier. No function here keeps state of its own between
 * calls.
 */
#include "game-center.h"

#include <cstring>

#include "config.h"
#include "core-state.h"
#include "korva-settings.h"

bool GameCenterIsPresent() { return false; }

bool GameCenterIsAuthenticated() { return false; }

const char *GameCenterExtension(const char *parameter) {
    (void)parameter;
    return nullptr;
}

std::string GameCenterPrefix(const char *product_value, const char *program_id) {
    if (product_value && *product_value)
        return product_value;
    if (program_id && *program_id)
        return program_id;
    return "";
}

std::string GameCenterCurrentPrefix() {
    KvProgram *program = KVI_GetProgram();
    return GameCenterPrefix(KVI_GetProductValue(KV_SETTING_GAME_CENTER_ID), program ? program->id : nullptr);
}

std::string GameCenterIdentifier(const std::string &prefix, const char *name) {
    std::string tail = name ? name : "";
    if (prefix.empty())
        return tail;
    return prefix + "." + tail;
}

const char *GameCenterStripPrefix(const std::string &prefix, const char *identifier) {
    if (!identifier || prefix.empty())
        return identifier;
    size_t length = prefix.size();
    // The dot must follow as well, so prefix "ab" leaves "abc.x" unchanged. The result points into
    // identifier and lives only as long as it does.
    if (strncmp(identifier, prefix.c_str(), length) == 0 && identifier[length] == '.')
        return identifier + length + 1;
    return identifier;
}

int GameCenterCopyText(char *out, int limit, const char *text) {
    if (!out || limit <= 0)
        return 0;
    if (!text)
        text = "";
    size_t length = strlen(text);
    if (length > (size_t)(limit - 1)) {
        // With limit 8, 7 bytes fit whole but 8 are cut to 6; text[length] is then the first byte
        // dropped. A limit of 1 leaves only the terminator.
        length = limit >= 2 ? (size_t)(limit - 2) : 0;
        // Back to the start of the character the cut fell into, so the copy stays UTF-8.
        while (length > 0 && ((unsigned char)text[length] & 0xC0) == 0x80)
            --length;
    }
    memcpy(out, text, length);
    out[length] = 0;
    return (int)length;
}
