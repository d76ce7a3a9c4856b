#include "korva-names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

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

TEST(NameTablesTest, PlatformNamesRoundTrip) {
    for (int id = 1; id <= 15; id++) {
        EXPECT_EQ(KV_PlatformFromName(KV_PlatformName(id)), id) << id;
    }
    EXPECT_STREQ(KV_PlatformName(0), "UNKNOWN");
    EXPECT_STREQ(KV_PlatformName(11), "LINUX");
    EXPECT_STREQ(KV_PlatformName(16), "UNKNOWN");
    EXPECT_STREQ(KV_PlatformName(-1), "UNKNOWN");
}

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
    EXPECT_STREQ(KV_SizeClassName(3), "SMALL");
}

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
        size_t size = strlen(text) + 1;
        char *name = (char *)malloc(size);
        memcpy(name, text, size);
        EXPECT_EQ(KeyNameToCode(name), 0) << text;
        free(name);
    }
}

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
    for (int code = -10; code < 4096; code++) {
        std::string name = KeyCodeToName(code);
        if (name == "UNKNOWN")
            continue;
        named++;

        // Written gamepad names count pads from 1, read ones from 0: a name written for
        // pad p reads back as pad p + 1, and the fourth pad's names read as nothing.
        int expected = code;
        if (code >= 800 && code < 1056) {
            int pad = (code - 800) / 64;
            expected = pad < 3 ? code + 64 : 0;
        } else if (code == 19 || code == 20 || code == 42 || code == 43) {
            expected = 0; // written only
        }
        EXPECT_EQ(KeyNameToCode(name.c_str()), expected) << code << " " << name;
    }
    EXPECT_EQ(named, 155);
}
