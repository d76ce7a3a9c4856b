/*
 * Checks the two directions between an actor's flag bits and the comma-separated words that name
 * them. Each parse case gets a new RecordingLog, so the popups it reads belong to that case alone.
 * Written text is fed back into the parser, which ties both tests to the same bit mask.
 */
#include <gtest/gtest.h>

#include <string>

#include "physics/actor.h"
#include "recording-log.h"

namespace {

TEST(ActorFlags, WordListsParseToTheirBitsAndUnknownWordsAreReported) {
    std::string many;
    // Forty times the nine characters of "IMMORTAL," plus "AMMO" gives 364 characters. The
    // repeated word must set its bit just once, so the result is 0x10000 | 0x800000 = 0x810000.
    for (int i = 0; i < 40; i++)
        many += "IMMORTAL,";
    many += "AMMO";
    struct Case {
        const char *text;
        uint32_t flags;
        const char *unknown; // the word reported, or null
    };
    const Case cases[] = {
        {"REQUIRED_TARGET,DRAW_SQUISHY", 0x100800, nullptr},
        {"REQUIRED_TARGET, DRAW_SQUISHY", 0x100000, " DRAW_SQUISHY"}, // words are not trimmed
        {"AMMO,BULLET,", 0x800004, nullptr},
        {"AMMO,,BULLET", 0x800004, nullptr},
        {"", 0, nullptr},
        {nullptr, 0, nullptr},
        {"sensor", 0, "sensor"},
        {"HARDCORE", 0, "HARDCORE"},
        {"SENSOR,BULLET,ROTATE_FREE,ROTATE,ATTACHED_TO_WORLD,NO_GRAVITY,FORCE_COLLISIONS,"
         "DRAW_FLOATING,DRAW_SQUISHY,FORCEFIELD,DOUBLE_FORCEFIELD,IMMORTAL,MOVE_LEFT_RIGHT,"
         "MOVE_UP_DOWN,REQUIRED_TARGET,BONUS_TARGET,AMMO",
         0xB7CCFE, nullptr},
        {many.c_str(), 0x810000, nullptr}, // longer than the engine's token buffers
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
        RecordingLog log;
        EXPECT_EQ(c.flags, Actor::GetFlagsFromString(c.text));
        std::vector<std::string> popups = log.Texts(RecordingLog::POPUP);
        if (c.unknown == nullptr) {
            EXPECT_TRUE(popups.empty());
        } else {
            // Stops here when nothing was reported, since the lines below index the first popup
            // and the first log line.
            ASSERT_EQ(1u, popups.size());
            EXPECT_EQ(std::string("Unknown tag '") + c.unknown + "' in Actor::GetFlagFromString.",
                      popups[0]);
            EXPECT_EQ(KV_LOG_WARNING, log.Lines()[0].level);
        }
    }
}

TEST(ActorFlags, FlagsWriteTheirWordsInTheEditorsOrder) {
    struct Case {
        uint32_t flags;
        const char *text;
    };
    const Case cases[] = {
        {0x800004, "AMMO,BULLET"},
        {0x400000, ""},
        {0, ""},
        {0x10 | 0x8 | 0x2 | 0x100000, "REQUIRED_TARGET,ROTATE,ROTATE_FREE,SENSOR"},
        {0xFFFFFFFF,
         "REQUIRED_TARGET,BONUS_TARGET,IMMORTAL,AMMO,BULLET,ROTATE,ROTATE_FREE,ATTACHED_TO_WORLD,"
         "DRAW_FLOATING,DRAW_SQUISHY,SENSOR,NO_GRAVITY,FORCE_COLLISIONS,FORCEFIELD,"
         "DOUBLE_FORCEFIELD,MOVE_LEFT_RIGHT,MOVE_UP_DOWN"},
    };
    RecordingLog log;
    for (const Case &c : cases) {
        OwnedString text = Actor::GetStringFromFlags(c.flags);
        EXPECT_STREQ(c.text, text.CStr()) << std::hex << c.flags;
        // 0xB7CCFE holds the 17 bits that have a word. Bits without one are lost in writing:
        // 0x400000 becomes "", which parses back to 0.
        EXPECT_EQ(c.flags & 0xB7CCFE, Actor::GetFlagsFromString(text.CStr()));
    }
    EXPECT_TRUE(log.Texts(RecordingLog::POPUP).empty());
}

} // namespace
