// The Game Center helpers that remain on a platform without the service: identifiers with the
// product's prefix, and text copies bounded for the core's fixed buffers.
#include "game-center.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core-boot.h"

namespace {

TEST(GameCenterTest, ThereIsNoServiceSoEverySubCommandAnswersNothing) {
    EXPECT_FALSE(GameCenterIsPresent());
    EXPECT_FALSE(GameCenterIsAuthenticated());
    // The last parameter packs a sub-command and its arguments into one comma-separated string.
    // Each must answer a null pointer; an empty string would fail here.
    for (const char *parameter : {"IsAvailable", "Authenticate", "SubmitScore,daily,1500"})
        EXPECT_EQ(nullptr, GameCenterExtension(parameter));
}

TEST(GameCenterTest, IdentifiersCarryThePrefixAndLoseItAgain) {
    struct Case {
        const char *product_value;
        const char *program_id;
        const char *name;
        const char *identifier;
    };
    // A null or empty product value falls back to the program id. When that is missing too, the
    // prefix is empty and the name stands alone, without a leading dot.
    const Case cases[] = {
        {"mygame", "baron", "first_win", "mygame.first_win"},
        {nullptr, "baron", "first_win", "baron.first_win"},
        {"", "baron", "daily", "baron.daily"},
        {nullptr, "", "daily", "daily"},
        {nullptr, nullptr, "daily", "daily"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        std::string prefix = GameCenterPrefix(c.product_value, c.program_id);
        std::string identifier = GameCenterIdentifier(prefix, c.name);
        EXPECT_EQ(c.identifier, identifier);
        // The round trip must also hold for the empty prefix, where "daily" comes back as it went
        // in.
        EXPECT_STREQ(c.name, GameCenterStripPrefix(prefix, identifier.c_str()));
    }
}

TEST(GameCenterTest, OnlyTheWholePrefixFollowedByADotIsStripped) {
    const std::string prefix = "mygame";
    // The first has the prefix without the dot, the third only part of it, and "mygame" ends where
    // the dot should be.
    for (const char *unchanged : {"mygamefirst_win", "other.first_win", "mygam.x", "mygame", ""})
        EXPECT_STREQ(unchanged, GameCenterStripPrefix(prefix, unchanged));
    // A prefix and dot with nothing after them leave an empty string, while a null identifier
    // stays null.
    EXPECT_STREQ("", GameCenterStripPrefix(prefix, "mygame."));
    EXPECT_EQ(nullptr, GameCenterStripPrefix(prefix, nullptr));
}

TEST(GameCenterTest, ThePrefixComesFromTheProductValueElseTheProgramId) {
    {
        CoreBoot boot;
        CoreBoot::Config config;
        config.variants =
            "<node id=\"LINUX\" resolutions=\"1024x768\" game_center_id=\"mygame\" />";
        ASSERT_TRUE(boot.WriteConfig(config));
        ASSERT_TRUE(boot.Boot());
        EXPECT_EQ("mygame", GameCenterCurrentPrefix());
    }
    CoreBoot boot;
    ASSERT_TRUE(boot.WriteConfig(CoreBoot::Config()));
    ASSERT_TRUE(boot.Boot());
    EXPECT_EQ("test", GameCenterCurrentPrefix());
}

TEST(GameCenterTest, CopiesFitTheBufferAndLongTextsAreCutShortOfIt) {
    struct Case {
        const char *name;
        std::string text;
        int limit;
        std::string copied;
    };
    const std::string alias_200(200, 'a');
    std::string umlauts;
    for (int i = 0; i < 70; ++i)
        umlauts += "\xC3\xA4"; // 140 bytes of two-byte characters
    // A text of up to limit - 1 bytes is copied whole; a longer one is cut to limit - 2. With a
    // limit of 127, 126 bytes fit but 127 become 125. The umlauts stop at 124, since byte 125
    // would be half a character.
    const Case cases[] = {
        {"short", "Baron", GC_PLAYER_TEXT_LIMIT, "Baron"},
        {"exactly limit - 1", std::string(126, 'b'), GC_PLAYER_TEXT_LIMIT, std::string(126, 'b')},
        {"one byte too long", std::string(127, 'c'), GC_PLAYER_TEXT_LIMIT, std::string(125, 'c')},
        {"200-byte alias", alias_200, GC_PLAYER_TEXT_LIMIT, std::string(125, 'a')},
        {"cut never splits a character", umlauts, GC_PLAYER_TEXT_LIMIT, umlauts.substr(0, 124)},
        {"achievement id", std::string(300, 'd'), GC_ACHIEVEMENT_ID_LIMIT, std::string(253, 'd')},
        {"empty", "", GC_CATEGORY_LIMIT, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Sized for the largest limit used in the cases, plus one guard byte so that
        // buffer[c.limit] can be read.
        char buffer[GC_CATEGORY_LIMIT + 1];
        // The filler exposes a missing terminator as well as an overrun: the string comparison
        // would run on into the x's.
        memset(buffer, 'x', sizeof(buffer));
        int copied = GameCenterCopyText(buffer, c.limit, c.text.c_str());
        EXPECT_EQ((int)c.copied.size(), copied);
        EXPECT_EQ(c.copied, std::string(buffer));
        EXPECT_EQ('x', buffer[c.limit]); // nothing written past the limit
    }
    char buffer[8];
    // The buffer starts uninitialised, so the empty string read below must come from the call
    // itself, even for null text.
    EXPECT_EQ(0, GameCenterCopyText(buffer, 8, nullptr));
    EXPECT_STREQ("", buffer);
}

} // namespace
