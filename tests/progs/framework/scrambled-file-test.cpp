/*
 * Checks a scrambler that turns bytes into a 22-byte header plus payload, and back again. Most
 * tests go through two helpers, which wrap the C buffers in std::string and free them, so a
 * refused block shows up as "(null)". The key is shared by the whole process and also forms the
 * start of each block's header. A test that changes it must therefore restore the default before
 * it ends, since the known-block test compares against bytes made with that key.
 */
#include "scrambled-file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Scramble(const std::string &plain) {
    size_t size = 0;
    char *block = ScrambleBuffer(plain.data(), plain.size(), &size);
    // The explicit size keeps zero bytes, which the header always holds, from ending the string
    // early.
    std::string out = block != nullptr ? std::string(block, size) : "(null)";
    free(block);
    return out;
}

// The plain text, or "(null)" when the block is refused.
std::string Descramble(const std::string &block) {
    // Starts at a nonzero value so the check below proves that a refusal itself writes 0.
    size_t size = 123;
    char *plain = DescrambleBuffer(block.data(), block.size(), &size);
    std::string out = plain != nullptr ? std::string(plain, size) : "(null)";
    if (plain == nullptr) {
        EXPECT_EQ(size, 0u);
    }
    free(plain);
    return out;
}

TEST(ScrambledFile, KnownBlockForTheDefaultKey) {
    // stored[i] = plain[i] - i - key[i]: 'A' - 0 - 'K' and 'B' - 1 - 'o'; the checksum is
    // 0 * s[0] + 1 * (signed) s[1] = -46.
    const std::string expected = std::string("KorvaDataFile\0", 14) +
                                 std::string("\x02\x00\x00\x00", 4) +
                                 std::string("\xD2\xFF\xFF\xFF", 4) + "\xF6\xD2";
    EXPECT_STREQ(GetScrambleKey(), SCRAMBLE_DEFAULT_KEY);
    EXPECT_EQ(Scramble("AB"), expected);
    EXPECT_EQ(Descramble(expected), "AB");
}

TEST(ScrambledFile, RoundTripsAnyBytesAndAddsTheHeader) {
    // 768 bytes that run through all 256 values three times: 7 is odd, so i * 7 modulo 256 repeats
    // only after 256 steps.
    std::string all;
    for (int i = 0; i < 256 * 3; i++)
        all += (char)(i * 7);
    const std::string texts[] = {"x", "<?xml version=\"1.0\"?>\n<root>\n</root>\n", all,
                                 std::string("\0\0\0", 3)};
    for (const std::string &text : texts) {
        std::string block = Scramble(text);
        EXPECT_EQ(block.size(), text.size() + 22);
        EXPECT_TRUE(IsScrambledBuffer(block.data(), block.size()));
        EXPECT_EQ(Descramble(block), text);
    }
    EXPECT_EQ(Scramble("x").size(), 23u);
}

TEST(ScrambledFile, DamagedBlocksAreRefused) {
    std::string block = Scramble("<root><array id=\"a\"/></root>");
    struct Case {
        const char *what;
        std::string bytes;
        bool accepted;
    } cases[] = {
        {"one byte cut", block.substr(0, block.size() - 1), false},
        {"one byte appended", block + "x", false},
        {"header only", block.substr(0, 22), false},
        {"first stored byte changed (weight 0)", block, true},
        {"later stored byte changed", block, false},
        {"length field changed", block, false},
    };
    // Offset 22 is the first byte after the header. The checksum multiplies it by 0, so the block
    // is still accepted, though its text differs.
    cases[3].bytes[22] ^= 0x55;
    cases[4].bytes[30] ^= 0x01;
    // Flips the lowest bit of the little-endian length: 28 becomes 29, while 28 payload bytes
    // follow the header.
    cases[5].bytes[14] ^= 0x01;
    for (const Case &c : cases)
        EXPECT_EQ(Descramble(c.bytes) != "(null)", c.accepted) << c.what;
}

TEST(ScrambledFile, OnlyTheExactMarkerCountsAsScrambled) {
    std::string block = Scramble("<a/>");
    EXPECT_TRUE(IsScrambledBuffer(block.data(), block.size()));
    // The marker is the 13 key characters plus their terminating zero; at i = 13 that zero turns
    // into a space and must be noticed too.
    for (int i = 0; i < 14; i++) {
        std::string changed = block;
        changed[i] ^= 0x20;
        EXPECT_FALSE(IsScrambledBuffer(changed.data(), changed.size())) << "byte " << i;
    }
    // Starts like the marker but is shorter than a header: plain text.
    EXPECT_FALSE(IsScrambledBuffer(block.data(), 21));
    EXPECT_FALSE(IsScrambledBuffer(nullptr, 40));
}

TEST(ScrambledFile, KeyIsASettingWithADefault) {
    std::string with_default = Scramble("<root/>");
    EXPECT_FALSE(SetScrambleKey("short"));
    EXPECT_FALSE(SetScrambleKey("thirteen\x01char"));
    // One character more than the 13 a key has. The refused calls must leave the current key in
    // place, as the next line checks.
    EXPECT_FALSE(SetScrambleKey("fourteen chars"));
    EXPECT_STREQ(GetScrambleKey(), SCRAMBLE_DEFAULT_KEY);

    ASSERT_TRUE(SetScrambleKey("Another Key13"));
    EXPECT_STREQ(GetScrambleKey(), "Another Key13");
    std::string with_other = Scramble("<root/>");
    EXPECT_EQ(with_other.substr(0, 13), "Another Key13");
    EXPECT_EQ(Descramble(with_other), "<root/>");
    // Files made with another key are not scrambled files for this one.
    EXPECT_FALSE(IsScrambledBuffer(with_default.data(), with_default.size()));
    EXPECT_EQ(Descramble(with_default), "(null)");

    // Null selects the default key again, which makes the earlier block readable and leaves the
    // shared setting as other tests expect it.
    EXPECT_TRUE(SetScrambleKey(nullptr));
    EXPECT_STREQ(GetScrambleKey(), SCRAMBLE_DEFAULT_KEY);
    EXPECT_EQ(Descramble(with_default), "<root/>");
}

int give_up_asked = 0;
// Both callbacks count their calls in the shared counter, so it has to be reset before each run.
// Counting up from 0, this one returns true on the first call and the other returns false.
bool GiveUpAtOnce() { return ++give_up_asked > 0; }
bool NeverGiveUp() { return ++give_up_asked < 0; }

// A big file is descrambled in pieces, asking between them whether to give up: one that gives up
// hands out nothing; one that goes on gives the same text as without asking. Pieces are a few MiB.
TEST(ScrambledFile, ABigFileAsksBetweenPiecesWhetherToGiveUp) {
    // 9 MiB is enough for exactly two questions, so three pieces. The marks every 4097 bytes vary
    // the text, so misplaced pieces would not compare equal.
    std::string text(9 << 20, 'a');
    for (size_t i = 0; i < text.size(); i += 4097)
        text[i] = (char)(i * 31);
    std::string block = Scramble(text);
    size_t size = 1;
    give_up_asked = 0;
    EXPECT_EQ(nullptr, DescrambleBuffer(block.data(), block.size(), &size, GiveUpAtOnce));
    EXPECT_EQ(0u, size);
    EXPECT_EQ(1, give_up_asked);
    give_up_asked = 0;
    char *plain = DescrambleBuffer(block.data(), block.size(), &size, NeverGiveUp);
    ASSERT_NE(nullptr, plain);
    EXPECT_EQ(text, std::string(plain, size));
    EXPECT_EQ(2, give_up_asked);
    free(plain);
}

} // namespace
