/*
 * Pins down the functions that turn platforms, size classes, orientations and keys into names or
 * numbers, and the default resolution and audio formats chosen for a platform. Most tests walk a
 * local table of inputs and exact expected results, share no state and can run in any order.
 * Unrecognised input usually gives 0 or "UNKNOWN", but size classes use 3 and "SMALL" instead.
 * Reading and writing key names are not mirror images: some names work in one direction, and
 * gamepads are numbered differently in each, so the two directions are checked separately as well
 * as together.
 */
#include "korva-names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

// A name matches when it begins with a known prefix, so "MAC_OSX/intel" still gives 2. The order
// of the tests matters because "WINDOWS_RT" and "WINDOWS_PHONE_8" also begin with "WINDOWS":
// trying the short prefix first would turn 12 and 13 into 1. "WINDOWS_10" matches neither longer
// prefix and falls to 1. Case counts, so "mac" gives 0.
TEST(NameTablesTest, PlatformFromNameTestsPrefixesInOrder) {
    struct Case {
        const char *name;
        int id;
    } cases[] = {
        {"WINDOWS_PHONE_8", 13},
        {"WINDOWS_RT", 12},
        {"WINDOWS", 1},
        {"WINDOWS_10", 1},
        {"MAC", 2},
        {"MAC_OSX/intel", 2},
        {"mac", 0},
        {"LINUX", 11},
        {"LINUX/x86_64", 11},
        {"PS4", 10},
        {"PS_VITA", 9},
        {"TIZEN", 15},
        {"FLASH", 14},
        {"QT", 6},
        {"", 0},
        {nullptr, 0},
        {"XBOX", 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KV_PlatformFromName(c.name), c.id) << (c.name ? c.name : "(null)");
    }
}

// Starts at 1 because 0 is the value for an unknown platform. Id 12 is written "WINDOWS_RT" and
// reads back as 12 only while the longer prefixes are tried before "WINDOWS".
TEST(NameTablesTest, PlatformNamesRoundTrip) {
    for (int id = 1; id <= 15; id++) {
        EXPECT_EQ(KV_PlatformFromName(KV_PlatformName(id)), id) << id;
    }
    EXPECT_STREQ(KV_PlatformName(0), "UNKNOWN");
    EXPECT_STREQ(KV_PlatformName(11), "LINUX");
    // 16 and -1 lie just outside the known ids on either side, so the lookup has to check both
    // bounds before it picks a name.
    EXPECT_STREQ(KV_PlatformName(16), "UNKNOWN");
    EXPECT_STREQ(KV_PlatformName(-1), "UNKNOWN");
}

// Unlike platform names, these are compared whole: "LARGER" does not pass for "LARGE". Anything
// unrecognised, null included, gives 3, which keeps it apart from the real class 0.
TEST(NameTablesTest, SizeClassesCompareExactly) {
    EXPECT_EQ(KV_SizeClassFromName("SMALL"), 0);
    EXPECT_EQ(KV_SizeClassFromName("MEDIUM"), 1);
    EXPECT_EQ(KV_SizeClassFromName("LARGE"), 2);
    EXPECT_EQ(KV_SizeClassFromName("small"), 3);
    EXPECT_EQ(KV_SizeClassFromName("LARGER"), 3);
    EXPECT_EQ(KV_SizeClassFromName(nullptr), 3);

    EXPECT_STREQ(KV_SizeClassName(2), "LARGE");
    EXPECT_STREQ(KV_SizeClassName(1), "MEDIUM");
    EXPECT_STREQ(KV_SizeClassName(0), "SMALL");
    // The unknown class is written as "SMALL", so it does not survive a round trip: "small" reads
    // as 3, 3 is written "SMALL", and that reads as 0.
    EXPECT_STREQ(KV_SizeClassName(3), "SMALL");
}

// The size class changes the result for platforms 3 and 7. On platform 3, class 0 gives 960x640
// while 1 and the unknown class 3 both give 1024x768, so an unrecognised class is not treated as
// small there. Platforms 0 and 16, outside the known ids, fall back to 800x600.
TEST(NameTablesTest, DefaultResolutionsByPlatformAndSizeClass) {
    struct Case {
        int platform, size_class;
        const char *resolution;
    } cases[] = {
        {1, 0, "1280x720"},   {2, 2, "1280x720"}, {11, 0, "1280x720"}, {12, 1, "1280x720"},
        {15, 0, "1280x720"},  {3, 0, "960x640"},  {3, 1, "1024x768"},  {3, 3, "1024x768"},
        {4, 0, "800x480"},    {13, 0, "800x480"}, {5, 0, "854x480"},   {6, 0, "640x360"},
        {7, 0, "480x320"},    {7, 2, "1024x768"}, {8, 0, "1024x600"},  {9, 0, "960x544"},
        {10, 0, "1920x1080"}, {14, 0, "550x400"}, {0, 0, "800x600"},   {16, 0, "800x600"},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(KV_DefaultResolution(c.platform, c.size_class), c.resolution)
            << c.platform << "/" << c.size_class;
    }
}

// Both arrays are indexed by platform id, so the position of an entry is its meaning, and a new
// platform needs an entry at its own index in each. The first and last entries, 0 and 16, check
// the ids just outside the known range. Music and sound are chosen apart: platform 11 gets
// OGG_44100 for music but WAV_22050_MONO for sound.
TEST(NameTablesTest, DefaultAudioFormatsByPlatform) {
    const char *music[] = {"UNKNOWN",          "OGG_44100",        "OGG_44100", "MP3_44100",
                           "MP3_22050_STEREO", "MP3_44100",        "MP3_44100", "MP3_22050_STEREO",
                           "MP3_22050_STEREO", "OGG_44100",        "OGG_44100", "OGG_44100",
                           "MP3_22050_STEREO", "MP3_22050_STEREO", "MP3_44100", "MP3_22050_STEREO",
                           "UNKNOWN"};
    const char *sound[] = {"UNKNOWN",        "OGG_44100",      "OGG_44100",      "WAV_22050",
                           "WAV_22050_MONO", "WAV_22050_MONO", "WAV_22050_MONO", "WAV_22050_MONO",
                           "WAV_22050_MONO", "WAV_22050_MONO", "OGG_44100",      "WAV_22050_MONO",
                           "WAV_22050_MONO", "WAV_22050_MONO", "MP3_44100",      "WAV_22050_MONO",
                           "UNKNOWN"};
    for (int id = 0; id <= 16; id++) {
        EXPECT_STREQ(KV_DefaultMusicFormat(id), music[id]) << id;
        EXPECT_STREQ(KV_DefaultSoundFormat(id), sound[id]) << id;
    }
}

// The flags are single bits, and only a value with exactly one of them set has a name.
// Combinations such as 3 (1 and 2) or 12 (4 and 8) give "UNKNOWN" even though both bits share a
// name. Angle 0 stands for flag 1 and for unknown flags alike, so the angle alone cannot tell them
// apart.
TEST(NameTablesTest, OrientationNamesAndAngles) {
    struct Case {
        int flags;
        const char *name;
        float angle;
    } cases[] = {
        {1, "PORTRAIT", 0}, {2, "PORTRAIT", 180}, {4, "LANDSCAPE", -90}, {8, "LANDSCAPE", 90},
        {0, "UNKNOWN", 0},  {3, "UNKNOWN", 0},    {12, "UNKNOWN", 0},
    };
    for (const Case &c : cases) {
        EXPECT_STREQ(KV_OrientationName(c.flags), c.name) << c.flags;
        EXPECT_EQ(KV_OrientationAngle(c.flags), c.angle) << c.flags;
    }
}

// A single letter is accepted in either case and gives its upper-case character code, so "q" and
// "Q" are both 81, while longer names must match in case. A gamepad name works out as 800 + 64 *
// pad + control number: "GAMEPAD_2_LEFT_TRIGGER" is 800 + 128 + 1 = 929. The pad is one digit from
// 0 to 3, so "GAMEPAD_12_BUTTON_A" gives 0, the result for no key.
TEST(NameTablesTest, KeyNamesGiveTheirCodes) {
    struct Case {
        const char *name;
        int code;
    } cases[] = {
        {"BACK", 8},
        {"BACKSPACE", 8},
        {"RETURN", 13},
        {"ALT", 18},
        {"PAUSE", 0}, // named only from code to name
        {"PRINT", 0},
        {"HELP", 47},
        {"q", 81},
        {"Q", 81},
        {"7", 55},
        {"return", 0}, // case-sensitive
        {"F1", 0},     // function keys have no names
        {"MENU", 300},
        {"MOUSE_WHEEL", 507},
        {"MOUSE_BUTTON_LEFT", 510},
        {"MOUSE_BUTTON_RIGHT", 511},
        {"MOUSE_BUTTON_7", 517},
        {"ACCELEROMETER_Y", 1611},
        {"VOLUME_DOWN", 1633},
        {"GAMEPAD_0_BUTTON_A", 826},
        {"GAMEPAD_1_BUTTON_A", 890},
        {"GAMEPAD_3_BUTTON_Y", 1021},
        {"GAMEPAD_2_LEFT_TRIGGER", 929},
        {"GAMEPAD_4_BUTTON_A", 0},
        {"GAMEPAD_9_BUTTON_A", 0},
        {"GAMEPAD_0_BUTTON_Z", 0},
        {"GAMEPAD_12_BUTTON_A", 0},
        {"", 0},
        {"AB", 0},
        {nullptr, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KeyNameToCode(c.name), c.code) << (c.name ? c.name : "(null)");
    }
}

TEST(NameTablesTest, ShortGamepadNamesAreNotReadPastTheirEnd) {
    // Exact-size heap copies, so that a read beyond the terminator is caught.
    for (const char *text : {"GAMEPAD_", "GAMEPAD_0", "GAMEPAD_1_", "GAMEPAD_1_B"}) {
        // The extra byte is the terminator, which has to be the last byte of the allocation for
        // the check to work. The texts stop at different points of the parse: before the digit,
        // after it, after the second underscore and inside the control name.
        size_t size = strlen(text) + 1;
        char *name = (char *)malloc(size);
        memcpy(name, text, size);
        EXPECT_EQ(KeyNameToCode(name), 0) << text;
        free(name);
    }
}

// Where several names read as one code, a single one is written back: 8 gives "BACKSPACE", not
// "BACK", and 510 gives "MOUSE_BUTTON_0". Gaps stay unnamed: 803 would be control 3, which does
// not exist, and 1056 = 800 + 4 * 64 is the first code past the fourth pad. 97 is the character
// 'a', but letters are known by their upper-case codes.
TEST(NameTablesTest, KeyCodesGiveTheirNames) {
    struct Case {
        int code;
        const char *name;
    } cases[] = {
        {8, "BACKSPACE"},
        {18, "UNKNOWN"},
        {19, "PAUSE"},
        {20, "CAPITAL"},
        {43, "EXECUTE"},
        {44, "UNKNOWN"},
        {48, "0"},
        {65, "A"},
        {90, "Z"},
        {97, "UNKNOWN"},
        {300, "MENU"},
        {510, "MOUSE_BUTTON_0"},
        {511, "MOUSE_BUTTON_1"},
        {517, "MOUSE_BUTTON_7"},
        {826, "GAMEPAD_1_BUTTON_A"},
        {1021, "GAMEPAD_4_BUTTON_Y"},
        {801, "GAMEPAD_1_LEFT_TRIGGER"},
        {800, "UNKNOWN"},
        {803, "UNKNOWN"},
        {1056, "UNKNOWN"},
        {1610, "UNKNOWN"},
        {1632, "VOLUME_UP"},
        {1633, "VOLUME_DOWN"},
        {0, "UNKNOWN"},
        {-1, "UNKNOWN"},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(KeyCodeToName(c.code), c.name) << c.code;
}

TEST(NameTablesTest, NamedCodesReadBackAsTheTablesSay) {
    int named = 0;
    // The range runs past both ends of the named codes, the highest being 1633, so a stray name
    // outside the tables would upset the count below.
    for (int code = -10; code < 4096; code++) {
        std::string name = KeyCodeToName(code);
        if (name == "UNKNOWN")
            continue;
        named++;

        // Written gamepad names count pads from 1, read ones from 0: a name written for
        // pad p reads back as pad p + 1, and the fourth pad's names read as nothing.
        int expected = code;
        if (code >= 800 && code < 1056) {
            // Code 826 gives pad 0 and is written "GAMEPAD_1_BUTTON_A", which reads as 890, that
            // is 826 + 64. Code 1021 gives 221 / 64 = 3, the last pad, so 0 is expected.
            int pad = (code - 800) / 64;
            expected = pad < 3 ? code + 64 : 0;
        } else if (code == 19 || code == 20 || code == 42 || code == 43) {
            expected = 0; // written only
        }
        EXPECT_EQ(KeyNameToCode(name.c_str()), expected) << code << " " << name;
    }
    // 36 letters and digits, 20 controls on each of 4 pads, and 39 other keys make 155. Adding or
    // removing a written name means changing this number.
    EXPECT_EQ(named, 155);
}

// Every named key and its code exactly, in each direction the name is used: data files and
// saved key bindings hold these numbers, so a wrong entry must fail even when both directions
// agree with each other.
TEST(NameTablesTest, EveryNamedKeyHasItsExactCode) {
    enum { BOTH, READ_ONLY, WRITTEN_ONLY };
    struct Case {
        int code;
        const char *name;
        int direction;
    } cases[] = {
        {8, "BACKSPACE", BOTH},
        {8, "BACK", READ_ONLY},
        {9, "TAB", BOTH},
        {12, "CLEAR", BOTH},
        {13, "RETURN", BOTH},
        {16, "SHIFT", BOTH},
        {17, "CONTROL", BOTH},
        {18, "ALT", READ_ONLY},
        {19, "PAUSE", WRITTEN_ONLY},
        {20, "CAPITAL", WRITTEN_ONLY},
        {27, "ESCAPE", BOTH},
        {32, "SPACE", BOTH},
        {33, "PAGEUP", BOTH},
        {34, "PAGEDOWN", BOTH},
        {35, "END", BOTH},
        {36, "HOME", BOTH},
        {37, "LEFT", BOTH},
        {38, "UP", BOTH},
        {39, "RIGHT", BOTH},
        {40, "DOWN", BOTH},
        {41, "SELECT", BOTH},
        {42, "PRINT", WRITTEN_ONLY},
        {43, "EXECUTE", WRITTEN_ONLY},
        {45, "INSERT", BOTH},
        {46, "DELETE", BOTH},
        {47, "HELP", BOTH},
        {300, "MENU", BOTH},
        {504, "MOUSE_X", BOTH},
        {505, "MOUSE_Y", BOTH},
        {506, "MOUSE_Z", BOTH},
        {507, "MOUSE_WHEEL", BOTH},
        {510, "MOUSE_BUTTON_0", BOTH},
        {510, "MOUSE_BUTTON_LEFT", READ_ONLY},
        {511, "MOUSE_BUTTON_1", BOTH},
        {511, "MOUSE_BUTTON_RIGHT", READ_ONLY},
        {512, "MOUSE_BUTTON_2", BOTH},
        {513, "MOUSE_BUTTON_3", BOTH},
        {514, "MOUSE_BUTTON_4", BOTH},
        {515, "MOUSE_BUTTON_5", BOTH},
        {516, "MOUSE_BUTTON_6", BOTH},
        {517, "MOUSE_BUTTON_7", BOTH},
        {1610, "ACCELEROMETER_X", READ_ONLY},
        {1611, "ACCELEROMETER_Y", READ_ONLY},
        {1612, "ACCELEROMETER_Z", READ_ONLY},
        {1632, "VOLUME_UP", BOTH},
        {1633, "VOLUME_DOWN", BOTH},
    };
    for (const Case &c : cases) {
        // A name that is only written must read as no key, so 0 is expected in place of its code.
        EXPECT_EQ(KeyNameToCode(c.name), c.direction == WRITTEN_ONLY ? 0 : c.code) << c.name;
        // Names that are only read are skipped here because their code is written differently or
        // not at all: 8 would come back as "BACKSPACE" where the row says "BACK".
        if (c.direction != READ_ONLY) {
            EXPECT_STREQ(KeyCodeToName(c.code), c.name) << c.code;
        }
    }
    // Codes whose only names are read ones have no name of their own.
    for (int code : {18, 1610, 1611, 1612})
        EXPECT_STREQ(KeyCodeToName(code), "UNKNOWN") << code;

    for (char c = 'A'; c <= 'Z'; c++) {
        const char upper[2] = {c, 0};
        // The arithmetic yields an int, and braces do not allow narrowing it to char without the
        // cast.
        const char lower[2] = {(char)(c - 'A' + 'a'), 0};
        EXPECT_EQ(KeyNameToCode(upper), (int)c) << upper;
        EXPECT_EQ(KeyNameToCode(lower), (int)c) << lower;
        EXPECT_STREQ(KeyCodeToName(c), upper);
    }
    for (char c = '0'; c <= '9'; c++) {
        const char digit[2] = {c, 0};
        EXPECT_EQ(KeyNameToCode(digit), (int)c) << digit;
        EXPECT_STREQ(KeyCodeToName(c), digit);
    }
}

TEST(NameTablesTest, EveryGamepadControlHasItsExactNumberOnEachPad) {
    struct Control {
        int number;
        const char *name;
    } controls[] = {
        {1, "LEFT_TRIGGER"},
        {2, "RIGHT_TRIGGER"},
        {4, "LEFT_THUMB_X"},
        {5, "LEFT_THUMB_Y"},
        {6, "RIGHT_THUMB_X"},
        {7, "RIGHT_THUMB_Y"},
        {10, "DPAD_UP"},
        {11, "DPAD_DOWN"},
        {12, "DPAD_LEFT"},
        {13, "DPAD_RIGHT"},
        {20, "BUTTON_START"},
        {21, "BUTTON_BACK"},
        {22, "BUTTON_LEFT_THUMB"},
        {23, "BUTTON_RIGHT_THUMB"},
        {24, "BUTTON_LEFT_SHOULDER"},
        {25, "BUTTON_RIGHT_SHOULDER"},
        {26, "BUTTON_A"},
        {27, "BUTTON_B"},
        {28, "BUTTON_X"},
        {29, "BUTTON_Y"},
    };
    for (int pad = 0; pad < 4; pad++) {
        for (const Control &c : controls) {
            // Each pad owns a block of 64 codes, and control numbers stay below 64, so the blocks
            // never overlap. The highest control on the last pad is 800 + 192 + 29 = 1021.
            int code = 800 + 64 * pad + c.number;
            // Read names number the pads from 0, written names from 1.
            std::string read = "GAMEPAD_" + std::to_string(pad) + "_" + c.name;
            std::string written = "GAMEPAD_" + std::to_string(pad + 1) + "_" + c.name;
            EXPECT_EQ(KeyNameToCode(read.c_str()), code) << read;
            EXPECT_STREQ(KeyCodeToName(code), written.c_str()) << code;
        }
    }
}

// The array index is the id. The round trip above would still pass if two names were swapped in
// both directions; comparing with fixed names catches that, and also covers id 0.
TEST(NameTablesTest, EveryPlatformHasItsExactId) {
    const char *names[] = {"UNKNOWN",    "WINDOWS",       "MAC",   "IOS",     "BADA", "ANDROID",
                           "QT",         "WEBOS",         "QNX",   "PS_VITA", "PS4",  "LINUX",
                           "WINDOWS_RT", "WINDOWS_PHONE", "FLASH", "TIZEN"};
    for (int id = 0; id < 16; id++) {
        EXPECT_STREQ(KV_PlatformName(id), names[id]) << id;
        EXPECT_EQ(KV_PlatformFromName(names[id]), id) << names[id];
    }
}
