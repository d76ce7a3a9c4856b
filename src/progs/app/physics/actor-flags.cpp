/*
 * Translates between comma-separated flag words and the bits of an actor's flag mask. Both
 * directions use one table, so a word and its bit are paired in a single place. Reading splits the
 * list and looks up each piece, while writing walks the table. Writing what was read can therefore
 * reorder words, and it drops repeated or unknown ones.
 */
#include <cstring>
#include <string>

#include "korva-interface.h"
#include "physics/actor.h"

namespace {

struct FlagWord {
    const char *word;
    uint32_t bit;
};

// In the order GetStringFromFlags writes them.
const FlagWord kFlagWords[] = {
    {"REQUIRED_TARGET", ActorFlags::REQUIRED_TARGET},
    {"BONUS_TARGET", ActorFlags::BONUS_TARGET},
    {"IMMORTAL", ActorFlags::IMMORTAL},
    {"AMMO", ActorFlags::AMMO},
    {"BULLET", ActorFlags::BULLET},
    {"ROTATE", ActorFlags::ROTATE},
    {"ROTATE_FREE", ActorFlags::ROTATE_FREE},
    {"ATTACHED_TO_WORLD", ActorFlags::ATTACHED_TO_WORLD},
    {"DRAW_FLOATING", ActorFlags::DRAW_FLOATING},
    {"DRAW_SQUISHY", ActorFlags::DRAW_SQUISHY},
    {"SENSOR", ActorFlags::SENSOR},
    {"NO_GRAVITY", ActorFlags::NO_GRAVITY},
    {"FORCE_COLLISIONS", ActorFlags::FORCE_COLLISIONS},
    {"FORCEFIELD", ActorFlags::FORCEFIELD},
    {"DOUBLE_FORCEFIELD", ActorFlags::DOUBLE_FORCEFIELD},
    {"MOVE_LEFT_RIGHT", ActorFlags::MOVE_LEFT_RIGHT},
    {"MOVE_UP_DOWN", ActorFlags::MOVE_UP_DOWN},
};

} // namespace

// The body stays null until Start, and the methods that use it test for that.
Actor::Actor()
    : flags_(0), health_(0.0f), shape_(nullptr), body_(nullptr), behavior_(nullptr), scale_(0.0f),
      contact_count_(0), prerendered_(false), dying_(false), fade_out_(0.0f), phase_(0.0f),
      behavior_state_(0), move_direction_(0), timer_(0.0f), behavior_const_float_(0.0f),
      initial_position_(0.0f, 0.0f), forcefield_alpha_(0.0f) {}

// The match is exact and nothing is trimmed: "AMMO, BULLET" looks up " BULLET", which warns and
// adds no bit.
uint32_t Actor::GetFlagFromString(const char *word) {
    if (word == nullptr || word[0] == 0)
        return 0;
    for (const FlagWord &entry : kFlagWords) {
        if (strcmp(entry.word, word) == 0)
            return entry.bit;
    }
    kv->Popup(KV_LOG_WARNING, "Unknown tag '%s' in Actor::GetFlagFromString.", word);
    return 0;
}

uint32_t Actor::GetFlagsFromString(const char *words) {
    if (words == nullptr)
        return 0;
    // Split here rather than through the engine's token buffers, which cut lists of 256
    // characters and more. Empty words add nothing, as does a comma at the end.
    uint32_t flags = 0;
    const char *start = words;
    for (;;) {
        const char *end = strchr(start, ',');
        // For "AMMO,,BULLET" the lengths are 4, 0 and 6, and the empty middle piece is skipped
        // without a warning.
        size_t length = end != nullptr ? (size_t)(end - start) : strlen(start);
        if (length > 0)
            flags |= GetFlagFromString(std::string(start, length).c_str());
        if (end == nullptr)
            break;
        start = end + 1;
    }
    return flags;
}

OwnedString Actor::GetStringFromFlags(uint32_t flags) {
    OwnedString text("");
    for (const FlagWord &entry : kFlagWords) {
        if ((flags & entry.bit) == 0)
            continue;
        // The comma goes in only once a word is there, so one flag gives no comma and a mask of 0
        // gives "".
        if (!text.IsEmpty())
            text.Append(",");
        text.Append(entry.word);
    }
    return text;
}
