// kv->CallExtension on a headless core booted from a test configuration.
// test-labels: threads
#include "extensions.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "bitmap.h"
#include "console.h"
#include "core-boot.h"
#include "core-state.h"
#include "display.h"
#include "file-system.h"
#include "font.h"
#include "korva-names.h"
#include "log.h"
#include "recording-log.h"
#include "recording-renderer.h"
#include "sound.h"

namespace {

// Answers one key of its own, as a renderer with extensions would.
class AnsweringRenderer : public kvtest::RecordingRenderer {
  public:
    const char *CallExtension(const char *name, const char *parameter) override {
        // Noted before the answer is chosen, so the list also shows questions that got no answer.
        asked.push_back(std::string(name) + "/" + (parameter ? parameter : "(null)"));
        return KV_StrEqual(name, "Renderer") && KV_StrEqual(parameter, "Gamma") ? "2.2" : nullptr;
    }
    std::vector<std::string> asked;
};

// Makes a null answer comparable as text. The copy also means that a test need not care how long
// the returned pointer stays valid.
std::string Answer(const char *key, const char *parameter) {
    const char *answer = kv->CallExtension(key, parameter);
    return answer != nullptr ? answer : "(null)";
}

class ExtensionsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Has to be in place before Boot, or the core would not come up with this renderer.
        boot.platform.rend_imp_factory = [this] { return &renderer; };
    }

    void BootWith(const CoreBoot::Config &cfg) {
        ASSERT_TRUE(boot.WriteConfig(cfg));
        ASSERT_TRUE(boot.Boot());
        // Created after booting, so that messages from the start itself do not enter the counts of
        // a test.
        log.reset(new RecordingLog());
    }

    // Members are destroyed in reverse order, so the renderer outlives the core that holds a
    // pointer to it.
    AnsweringRenderer renderer;
    CoreBoot boot;
    CoreBoot::Config config;
    std::unique_ptr<RecordingLog> log;
};

TEST_F(ExtensionsTest, ThePlatformIsAskedFirstAndTheRendererLast) {
    boot.platform.extension_answers = {{"GetDate", "from the platform"}};
    BootWith(config);
    // Forgets what was asked while booting; the list compared below must hold this test's
    // questions alone.
    boot.platform.extension_keys.clear();
    EXPECT_EQ(Answer("GetDate", nullptr), "from the platform");
    EXPECT_EQ(Answer("Renderer", "Gamma"), "2.2");
    EXPECT_EQ(Answer("Renderer", "EyeMode"), "Mono"); // the core's own, never the renderer's
    EXPECT_EQ(Answer("NoSuchKey", "x"), "(null)");
    // Gamma and NoSuchKey pass the platform and the core unanswered and so reach the renderer.
    // EyeMode is missing because the core answered it.
    EXPECT_EQ(renderer.asked, (std::vector<std::string>{"Renderer/Gamma", "NoSuchKey/x"}));
    // The platform sees all four keys, including those that are answered further on.
    EXPECT_EQ(boot.platform.extension_keys,
              (std::vector<std::string>{"GetDate", "Renderer", "Renderer", "NoSuchKey"}));

    boot.platform.extension_keys.clear();
    // A null key is turned away before the platform is asked.
    EXPECT_EQ(kv->CallExtension(nullptr, "x"), nullptr);
    EXPECT_TRUE(boot.platform.extension_keys.empty());

    // Without a ready renderer nothing past the core is asked.
    kv_state.renderer_ready = false;
    EXPECT_EQ(Answer("Renderer", "Gamma"), "(null)");
    kv_state.renderer_ready = true;
}

TEST_F(ExtensionsTest, EyeModeFollowsTheEyeBeingDrawn) {
    // The leading space is needed, because this is appended to the attributes already in the
    // string.
    config.application += " features=\"RENDER_STEREO\"";
    BootWith(config);
    std::vector<std::string> seen;
    boot.program.update_hook = [&](float) {
        seen.push_back("update " + Answer("Renderer", "EyeMode"));
    };
    boot.program.draw_hook = [&](float) {
        seen.push_back("draw " + Answer("Renderer", "EyeMode"));
    };
    boot.Frame(10);
    // What the first frame recorded is thrown away, so the comparison covers one later frame
    // alone.
    seen.clear();
    boot.Frame(10);
    // A stereo frame updates once, with the left eye in force, and then draws once for each eye.
    EXPECT_EQ(seen, (std::vector<std::string>{"update Left", "draw Left", "draw Right"}));
}

TEST_F(ExtensionsTest, FeaturesJoinTheTwoListsWithoutStrayCommas) {
    struct Case {
        const char *application;
        const char *variant;
        const char *answer;
    } cases[] = {
        {"AUTOSCALE,NEWS", "HD", "AUTOSCALE,NEWS,HD"},
        {"", "HD", "HD"},
        {"NEWS", "", "NEWS"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.application + std::string(" + ") + c.variant);
        // Each row boots a core of its own with its own configuration files, so the core of the
        // fixture stays unused in this test.
        CoreBoot run;
        CoreBoot::Config cfg;
        cfg.application += std::string(" features=\"") + c.application + "\" store=\"app\"";
        cfg.variants = std::string("<node id=\"LINUX\" resolutions=\"1024x768\" features=\"") +
                       c.variant + "\" />";
        ASSERT_TRUE(run.WriteConfig(cfg));
        ASSERT_TRUE(run.Boot());
        // The comma appears only between two lists that both have text: NEWS with an empty variant
        // stays "NEWS", and two empty lists give an empty answer, not a missing one.
        EXPECT_EQ(Answer("ProgramInfo", "Features"), c.answer);
        // The store attribute was added to the application tag above. A name that is not there
        // gives null, which a caller can tell from an empty value.
        EXPECT_EQ(Answer("GetProductValue", "store"), "app");
        EXPECT_EQ(Answer("GetProductValue", "absent"), "(null)");
        EXPECT_EQ(Answer("ProgramInfo", "ProgramId"), "test");
    }
}

TEST_F(ExtensionsTest, DatesComeFromTheLocalClock) {
    BootWith(config);
    // Day 13 cannot be a month, so swapped fields would show. Hour 7 and minute 5 must come out
    // with two digits, and the 9 seconds are left out.
    boot.clock.SetLocalDate(2026, 12, 13, 7, 5, 9);
    EXPECT_EQ(Answer("GetTimeStamp", nullptr), "2026-12-13:07-05");
    EXPECT_EQ(Answer("GetDate", "ignored"), "2026-12-13");
    // A time no calendar can show: no answer rather than a made-up date.
    boot.clock.SetCalendarSeconds(INT64_MAX);
    EXPECT_EQ(Answer("GetTimeStamp", nullptr), "(null)");
    EXPECT_EQ(Answer("GetDate", nullptr), "(null)");
}

TEST_F(ExtensionsTest, PlatformAndProgramQuestionsAreAnswered) {
    BootWith(config);
    // The answer is a std::string because several rows are filled in from the running core instead
    // of being fixed texts.
    struct Case {
        const char *key;
        const char *parameter;
        std::string answer;
    } cases[] = {
        {"PlatformInfo", "DeviceModel", KVI_GetDeviceInfo()->model},
        {"PlatformInfo", "UniqueId", "UNKNOWN"},
        {"PlatformInfo", "DesktopWidth", "1920"},
        {"PlatformInfo", "DesktopHeight", "1080"},
        {"PlatformInfo", "PlatformId", KV_PlatformName(KVI_GetDeviceInfo()->platform_id)},
        {"PlatformInfo", "ScreenSizeId", KV_SizeClassName(KVI_GetDeviceInfo()->size_class)},
        {"PlatformInfo", "GPUDesc", ""},
        {"PlatformInfo", "Something", "(null)"},
        {"PlatformInfo", nullptr, "(null)"},
        {"ProgramInfo", "ProgramId", "test"},
        {"ProgramInfo", "programid", "(null)"}, // parameters compare exactly
        {"Console_AddCommand", "SpawnCrate", "(null)"},
        {"Hacks", "AllowAllResolutions", "(null)"},
        {"RefreshMemUsageEstimates", nullptr, "(null)"},
    };
    // An empty answer and no answer differ: GPUDesc is known and has no text, while Something is
    // unknown. The last three rows are commands that answer null even when they work, so the
    // effects of two of them are checked after the loop.
    for (const Case &c : cases)
        EXPECT_EQ(Answer(c.key, c.parameter), c.answer)
            << c.key << "/" << (c.parameter ? c.parameter : "(null)");
    // The first six letters are enough for this lookup to find the command added in the loop.
    EXPECT_NE(KVI_FindConsoleCommand(&kv_console, "SpawnC"), nullptr);
    EXPECT_TRUE(KVI_GetDisplayState()->allow_all_resolutions);
    // Unknown parameters and commands stay silent, unlike the removed keys in the next test.
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());

    KVI_ForgetProgram();
    // This is the four-letter text null, a real answer. A null pointer would have come back from
    // Answer in brackets.
    EXPECT_EQ(Answer("ProgramInfo", "ProgramId"), "null");
}

TEST_F(ExtensionsTest, RemovedAndUnimplementedKeysExplainThemselves) {
    BootWith(config);
    struct Case {
        const char *key;
        const char *parameter;
        const char *popup;
    } cases[] = {
        {"PlatformInfo", "OSMajor", "PlatformInfo.OSMajor is removed."},
        {"PlatformInfo", "OSMinor", "PlatformInfo.OSMinor is removed."},
        {"PlatformInfo", "KorvaImp", "PlatformInfo.KorvaImp is removed."},
        {"UI", "BeginKeyboardInput", "Unimplemented."},
        {"UI", "EndKeyboardInput", "Unimplemented."},
    };
    for (const Case &c : cases) {
        // Both records are emptied for each row, so the counts of one below belong to this key
        // alone.
        log->Clear();
        renderer.asked.clear();
        EXPECT_EQ(kv->CallExtension(c.key, c.parameter), nullptr) << c.popup;
        EXPECT_EQ(log->Count(RecordingLog::POPUP, c.popup), 1) << c.popup;
        // These go on to the renderer like any key the core does not answer.
        EXPECT_EQ(renderer.asked.size(), 1u) << c.popup;
    }
}

TEST_F(ExtensionsTest, AnswersBelongToTheThreadThatAsked) {
    BootWith(config);
    // The raw pointer is kept on purpose, as the test is about what happens to the text behind it.
    const char *mine = kv->CallExtension("PlatformInfo", "DesktopWidth");
    ASSERT_NE(mine, nullptr);
    EXPECT_STREQ(mine, "1920");
    // Gives the second thread a different answer. If the two threads shared one buffer, the text
    // behind mine would turn into 640 and the last check would fail.
    KVI_GetScreenInfo()->desktop_width = 640;
    std::string theirs;
    std::thread other([&] { theirs = Answer("PlatformInfo", "DesktopWidth"); });
    // Joining first ensures that the other thread has finished writing theirs before it is read
    // here.
    other.join();
    EXPECT_EQ(theirs, "640");
    EXPECT_STREQ(mine, "1920");
}

TEST_F(ExtensionsTest, OverlayZoomIsReadAndSetButNeverZeroOrBelow) {
    BootWith(config);
    EXPECT_EQ(Answer("SetOverlayZoom", "2.5"), "(null)");
    EXPECT_EQ(Answer("GetOverlayZoom", nullptr), "2.5");
    // Values that are refused leave the zoom at 2.5. Any comparison with nan is false, so a plain
    // check for zero or below would let it through.
    for (const char *bad : {"0", "-1", "not a number", "nan"}) {
        kv->CallExtension("SetOverlayZoom", bad);
        EXPECT_EQ(Answer("GetOverlayZoom", nullptr), "2.5") << bad;
    }
    // A null parameter is not refused like the texts above; it sets the zoom back to 1.
    kv->CallExtension("SetOverlayZoom", nullptr);
    EXPECT_EQ(Answer("GetOverlayZoom", nullptr), "1");
}

TEST_F(ExtensionsTest, ProgramBasePathTakesOnlyAPlainFolderName) {
    BootWith(config);
    std::string before = KVFS_GetPrefixFolder("user");
    // The program's folder is the last part of the user path. Switching replaces that part and
    // keeps this parent.
    std::string parent = before.substr(0, before.rfind('/'));
    // The last name has 34 characters, all of them plain digits, so its length is what gets it
    // refused. The others fail for being absent, climbing up, holding a slash or holding a space.
    const char *refused[] = {
        nullptr, "", "..", "../escape", "a/b", "bad name", "0123456789012345678901234567890123"};
    for (const char *name : refused) {
        log->Clear();
        EXPECT_EQ(kv->CallExtension("SwitchProgramBasePath", name), nullptr);
        EXPECT_EQ(std::string(KVFS_GetPrefixFolder("user")), before) << (name ? name : "(null)");
        EXPECT_EQ(
            log->Count(RecordingLog::LOG, "SwitchProgramBasePath new path parameter invalid."), 1)
            << (name ? name : "(null)");
    }
    // With logging on, the switch has to provide a logs folder in the new place too, which the
    // last check looks for.
    kv_state.logging = true;
    // Success returns null just like a refusal, so only the changed folder shows that the switch
    // took place.
    EXPECT_EQ(kv->CallExtension("SwitchProgramBasePath", "Second-Game"), nullptr);
    EXPECT_EQ(std::string(KVFS_GetPrefixFolder("user")), parent + "/Second-Game");
    EXPECT_TRUE(TempTree::Exists(parent + "/Second-Game/logs"));
}

TEST_F(ExtensionsTest, UserDataPathTakesAnAbsoluteFolderThatFits) {
    BootWith(config);
    std::string before = KVFS_GetPrefixFolder("user");
    std::string elsewhere = boot.tree.Root() + "/elsewhere";
    // The slash comes on top of KVFS_MAX_FOLDER letters, so the path is longer than that limit by
    // one.
    std::string too_long = "/" + std::string(KVFS_MAX_FOLDER, 'x');
    // The cast gives all elements of the braced list one type, which the loop needs to accept a
    // null among the texts. The path /a/../b is absolute but still refused, for the step upwards
    // inside it.
    for (const char *path :
         {(const char *)nullptr, "", "relative/path", "/a/../b", too_long.c_str()}) {
        log->Clear();
        kv->CallExtension("SwitchUserDataPath", path);
        EXPECT_EQ(std::string(KVFS_GetPrefixFolder("user")), before);
        EXPECT_EQ(log->Count(RecordingLog::LOG, "SwitchUserDataPath new path parameter invalid."),
                  1);
    }
    EXPECT_EQ(kv->CallExtension("SwitchUserDataPath", elsewhere.c_str()), nullptr);
    // Here the given path becomes the user folder as it stands, whereas the program switch above
    // replaces only the last part.
    EXPECT_EQ(std::string(KVFS_GetPrefixFolder("user")), elsewhere);
}

TEST_F(ExtensionsTest, TestKeysAnswerOnlyInDeveloperOrTestMode) {
    // All rows have the console on, so the first one shows that a console alone does not enable
    // the test keys.
    struct Case {
        const char *application;
        const char *developer;
        bool on;
    } cases[] = {
        {"", "console=\"1\"", false},
        {" features=\"TEST_EXTENSIONS\"", "console=\"1\"", true},
        {"", "console=\"1\" developer_mode=\"1\"", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.application) + c.developer);
        CoreBoot run;
        CoreBoot::Config cfg;
        cfg.application += c.application;
        cfg.developer = c.developer;
        ASSERT_TRUE(run.WriteConfig(cfg));
        // One byte over the limit; the file after it is exactly at the limit and has to be
        // accepted.
        ASSERT_TRUE(
            run.tree.WriteRes("big.png", std::string(KV_CUSTOM_DIALOG_IMAGE_LIMIT + 1, 'i')));
        ASSERT_TRUE(run.tree.WriteRes("fits.png", std::string(KV_CUSTOM_DIALOG_IMAGE_LIMIT, 'i')));
        ASSERT_TRUE(run.Boot());
        RecordingLog record;
        for (const char *key :
             {"Facebook_IsAvailable", "Twitter_IsAvailable", "_SinaWeibo_IsAvailable"})
            EXPECT_EQ(Answer(key, nullptr), c.on ? "YES" : "(null)") << key;
        // The parameter is split at semicolons into data name, detail, message and image file, in
        // that order.
        EXPECT_EQ(
            kv->CallExtension("GameCustomDialogSend", "score;12000;Beat this!;res://fits.png"),
            nullptr);
        // Empty parts keep their places: the detail and the message are blank here, and the image
        // is still read from the fourth part.
        EXPECT_EQ(kv->CallExtension("GameCustomDialogSend", "level;;;res://big.png"), nullptr);
        // Stays empty for the row with the keys off, where no popup may appear. An image that is
        // too large adds a warning but does not stop the message. Both popups of that call carry
        // #3, so the number goes with the call and not with the popup.
        std::vector<std::string> expected;
        if (c.on)
            expected = {"Game Alert #2\n\nUser message: 'Beat this!'\nData name: 'score'\nData "
                        "detail: '12000'\nImage file name: 'res://fits.png'\n",
                        "Game Alert #3\n\nFile 'res://big.png' is too large! It can be max 160KB.",
                        "Game Alert #3\n\nUser message: ''\nData name: 'level'\nData detail: "
                        "''\nImage file name: 'res://big.png'\n"};
        EXPECT_EQ(record.Texts(RecordingLog::POPUP), expected);
    }
}

// Gives records of the three tables the sizes the estimates are made of.
class MemoryReportTest : public ExtensionsTest {
  protected:
    void SetUp() override {
        // The base step installs the renderer factory, which has to be there before the core
        // boots.
        ExtensionsTest::SetUp();
        BootWith(config);
    }

    // The texture size is set by hand and differs from the image size, so a sum reveals which of
    // the two it was made from.
    KvBitmap *Bitmap(const char *name, int width, int height, int texture_width,
                     int texture_height) {
        KvBitmap *bitmap = kv->CreateBitmap(name, width, height, false);
        EXPECT_NE(bitmap, nullptr);
        bitmap->hw.on_gpu = KV_BITMAP_ON_GPU;
        bitmap->hw.texture_width = texture_width;
        bitmap->hw.texture_height = texture_height;
        return bitmap;
    }

    // A record of the sound table takes a file.
    KvSound *Sound(const char *name, int bytes) {
        // Four bytes are enough for the sound to get its record. The size that the estimates read
        // is filled in below and has nothing to do with the file.
        EXPECT_TRUE(boot.tree.WriteRes(std::string(name) + ".wav", "RIFF"));
        KvSound *sound = kv->GetSoundEx(name, KV_CACHE_NOTHING);
        EXPECT_NE(sound, nullptr);
        sound->sys_mem_bytes = bytes;
        return sound;
    }
};

TEST_F(MemoryReportTest, EstimatesSumTheTablesAndLeaveMusicOut) {
    KvBitmap *bitmap = Bitmap("panel", 100, 50, 128, 64);
    // The system estimate below expects this bitmap's pixels to be in memory, so the test stops
    // here if they are not.
    ASSERT_NE(bitmap->pixels, nullptr);
    Sound("click", 1000);
    Sound("theme", 5 * 1024 * 1024); // music: not counted
    KvFont *font = kv->GetFont("fonts/empty!NONE");
    ASSERT_NE(font, nullptr);
    font->atlas.width = 200;
    font->atlas.height = 100;
    font->atlas.hw.on_gpu = KV_BITMAP_ON_GPU;
    font->atlas.hw.texture_width = 256;
    font->atlas.hw.texture_height = 128;

    kv->CallExtension("RefreshMemUsageEstimates", nullptr);
    // One row of 100 pixels takes 400 bytes, and 50 rows make 20000. The font's atlas adds nothing
    // to system memory.
    EXPECT_EQ(kv->GetKeyState(KV_KEY_MEM_SYSTEM), 100 * 4 * 50);
    // The textures take 32768 bytes for the bitmap and 131072 for the font's atlas, 163840
    // together.
    EXPECT_EQ(kv->GetKeyState(KV_KEY_MEM_GPU), 128 * 64 * 4 + 256 * 128 * 4);
    // The same two objects measured by image size: 20000 + 80000 = 100000 bytes. The remaining
    // 63840 of the GPU figure is padding of the textures.
    EXPECT_EQ(kv->GetKeyState(KV_KEY_MEM_GPU_IMAGE), 100 * 50 * 4 + 200 * 4 * 100);
    EXPECT_EQ(kv->GetKeyState(KV_KEY_MEM_SOUND), 1000);
    // The image figure is left out of the total because it describes memory that the GPU figure
    // already contains.
    EXPECT_EQ(kv->GetKeyState(KV_KEY_MEM_TOTAL), kv->GetKeyState(KV_KEY_MEM_SYSTEM) +
                                                     kv->GetKeyState(KV_KEY_MEM_GPU) +
                                                     kv->GetKeyState(KV_KEY_MEM_SOUND));
}

TEST_F(MemoryReportTest, BitmapEstimatesCountFramesAndAtlases) {
    KvBitmap plain = {};
    plain.hw.texture_width = 64;
    plain.hw.texture_height = 32;
    plain.image_width = 60;
    plain.image_height = 30;
    // False measures the texture, 8192 bytes here; true measures the image inside it, 7200 bytes.
    EXPECT_EQ(KVI_EstimateBitmapBytes(&plain, false), 4 * 64 * 32);
    EXPECT_EQ(KVI_EstimateBitmapBytes(&plain, true), 4 * 60 * 30);

    KvBitmap frames = plain;
    frames.frame_count = 5;
    // Without an atlas the size of one texture is multiplied by the number of frames: 5 * 8192 =
    // 40960.
    EXPECT_EQ(KVI_EstimateBitmapBytes(&frames, false), 5 * 4 * 64 * 32);

    KvBitmap atlas = {};
    atlas.hw.texture_width = 512;
    atlas.hw.texture_height = 256;
    atlas.image_width = 500;
    atlas.image_height = 200;
    // Once an atlas is set, its size replaces the bitmap's own and the frame count no longer
    // multiplies, since the frames share one texture.
    frames.atlas = &atlas;
    EXPECT_EQ(KVI_EstimateBitmapBytes(&frames, false), 4 * 512 * 256);
    EXPECT_EQ(KVI_EstimateBitmapBytes(&frames, true), 4 * 500 * 200);
    EXPECT_EQ(KVI_EstimateBitmapBytes(nullptr, false), 0);
}

TEST_F(MemoryReportTest, TheReportListsTheFiftyLargestFirst) {
    Bitmap("panel", 100, 50, 128, 64); // 20000 + 32768 bytes
    // Sixty sounds and one bitmap make 61 candidates, eleven more than the list has room for.
    for (int i = 1; i <= 60; i++) {
        std::string name = "sound" + std::to_string(i);
        Sound(name.c_str(), i * 1024);
    }
    log->Clear();
    EXPECT_EQ(kv->CallExtension("ListResourceUsage", nullptr), nullptr);
    std::vector<std::string> prints = log->Texts(RecordingLog::PRINT);
    EXPECT_EQ(log->Count(RecordingLog::PRINT,
                         "Bitmap #000 100x50 'panel' refc=1 sysmem=19.5KB gpumem=32.0KB "
                         "texture=128x64"),
              1);
    // Numbers in the sound table start at 0, so the sixtieth sound is #059, while the list of the
    // largest counts from #001.
    EXPECT_EQ(log->Count(RecordingLog::PRINT, "Sound #059 'sound60' sysmem=60.0KB"), 1);
    // The sum is 20000 + 32768 = 52768 bytes, and divided by 1024 that is 51.5.
    EXPECT_EQ(log->Count(RecordingLog::LOG, "Total 51.5KB allocated for bitmaps in (system+gpu) "
                                            "memory."),
              1);
    // The sizes run from 1 to 60 KB, and 60 * 61 / 2 = 1830.
    EXPECT_EQ(log->Count(RecordingLog::LOG, "Total 1830.0KB allocated for sounds in system "
                                            "memory."),
              1);
    auto header = std::find(prints.begin(), prints.end(), "TOP50 Memory Hogs");
    ASSERT_NE(header, prints.end());
    // Everything printed after the heading is taken, so the check for 50 entries also fails if
    // something else is printed behind the list.
    std::vector<std::string> top(header + 1, prints.end());
    ASSERT_EQ(top.size(), 50u);
    EXPECT_EQ(top[0], "#001 SND 60KB sound60");
    EXPECT_EQ(top[1], "#002 SND 59KB sound59");
    EXPECT_EQ(top[8], "#009 SND 52KB sound52");
    EXPECT_EQ(top[9], "#010 GFX 52KB 100x50 panel"); // 51.5KB: just below sound52's 52.0KB
    // Nine sounds and the bitmap fill the first ten places. The other forty go to sound51 down to
    // sound12.
    EXPECT_EQ(top[49], "#050 SND 12KB sound12");
}

TEST_F(MemoryReportTest, SortPutsTheLargestFirst) {
    KvResourceUsage lines[] = {{"a", "SND", 5, 0, 0},
                               {"b", "GFX", 50, 4, 4},
                               {"c", "FNT", 20, 0, 0},
                               {"d", "SND", 50, 0, 0},
                               {"e", "SND", 1, 0, 0}};
    KVI_SortResourceUsage(lines, 5);
    // Only the sizes are compared. The two lines of 50 bytes are equal for the sort, so their
    // order among themselves is left open.
    std::vector<int> bytes;
    for (const KvResourceUsage &line : lines)
        bytes.push_back(line.bytes);
    EXPECT_EQ(bytes, (std::vector<int>{50, 50, 20, 5, 1}));
}

} // namespace
