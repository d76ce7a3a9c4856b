// The core boots headless from a resource tree holding the game's own prog.xml, with the null
// renderer and null sound, runs frames with input until the program asks to quit, and shuts
// down the way the platform layer does.
#include <gtest/gtest.h>

#include <string>

#include "config.h"
#include "core-boot.h"
#include "core-state.h"
#include "frame.h"
#include "input.h"
#include "korva-names.h"
#include "pak-builder.h"
#include "recording-renderer.h"
#include "rend-imp.h"
#include "sound-imp.h"
#include "threads.h"

namespace {

const char *const kGameProgXml = KV_TEST_DATA_DIR "/../../res/prog.xml";

TEST(BootTest, GameConfigurationBootsRunsAndShutsDownHeadless) {
    CoreBoot boot;
    std::string prog = TempTree::Read(kGameProgXml);
    ASSERT_FALSE(prog.empty()) << kGameProgXml;
    ASSERT_TRUE(boot.tree.WriteRes("prog.xml", prog));
    // The game's configuration names its data package, which the start requires.
    ASSERT_TRUE(boot.tree.WriteRes("data.pak", BuildPak({{"readme.txt", "data"}})));

    int clicks = 0;
    int frames = 0;
    boot.program.event_hook = [&](const KvEvent &event) {
        if (event.type == KV_EVENT_BUTTON_DOWN && event.pointer.button == KV_KEY_MOUSE_BUTTON_LEFT)
            ++clicks;
    };
    // The program asks to quit itself once it has seen the click and a few frames.
    boot.program.update_hook = [&](float) {
        if (++frames == 5 && clicks == 1)
            kv->RequestShutdown();
    };

    ASSERT_TRUE(boot.PreInit());
    EXPECT_STREQ("The Baron", boot.program.record.title);
    EXPECT_STREQ("Korva Games", boot.program.record.developer_name);
    EXPECT_STREQ("baron", boot.program.record.id);
    EXPECT_STREQ("LINUX", KVI_GetBuildVariantName());
    EXPECT_EQ(1024, boot.program.record.parms.width);
    EXPECT_EQ(768, boot.program.record.parms.height);
    ASSERT_TRUE(boot.Init());
    EXPECT_EQ(CreateRendImpNull(), kv_state.rend_imp);
    EXPECT_EQ(CreateSoundImpNull(), kv_state.sound_imp);

    KVI_SetApplicationActive(true);
    KVI_PostMoveEvent(0, 300, 200, 0);
    KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, KV_KEY_MOUSE_BUTTON_LEFT, 300, 200, 0);
    KVI_PostButtonEvent(KV_EVENT_BUTTON_UP, 0, KV_KEY_MOUSE_BUTTON_LEFT, 300, 200, 0);

    // The platform's loop: a frame, then the quit flag.
    int platform_frames = 0;
    while (!kv_state.quit_requested && platform_frames < 100) {
        boot.Frame(16);
        ++platform_frames;
    }
    EXPECT_EQ(5, platform_frames);
    EXPECT_EQ(1, clicks);
    EXPECT_EQ(300, kv->GetKeyState(KV_KEY_MOUSE_X));
    boot.Shutdown();

    EXPECT_EQ(1, boot.program.init_calls);
    EXPECT_EQ(1, boot.program.shutdown_calls);
    EXPECT_EQ(5u, boot.program.updates.size());
    EXPECT_EQ(1, boot.platform.create_window_calls);
    EXPECT_EQ(1, boot.platform.destroy_window_calls);

    std::string log = boot.LogFileText();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(0u, log.find("Pravel KV (API 1243 + core 2309)\n--------------------------------\n"));
    size_t at = 0;
    for (const char *line :
         {"Logging started on ", "KV Core PreInitialized.", "Initializing Program 'The Baron'..",
          "KORVA Shutdown.", "Shutdown successful. Closing console and logging.",
          "KORVA log: 0 errors, "}) {
        size_t found = log.find(line, at);
        EXPECT_NE(std::string::npos, found) << line;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(std::string::npos, log.find("[POPUP]"));
}

// A run in developer mode keeps the texts of the popups it showed (each is shown once); the
// shutdown lets them go, so a process that ends after one run holds none of them.
TEST(BootTest, PopupTextsShownInARunGoWithItsShutdown) {
    CoreBoot boot;
    CoreBoot::Config config;
    config.developer = "developer_mode=\"1\" console=\"1\"";
    ASSERT_TRUE(boot.PreInitWith(config));
    ASSERT_TRUE(boot.Init());
    boot.Frame(16);
    EXPECT_GT(kv->Popup(KV_LOG_WARNING, "Fix %s before shipping", "this"), 0);
    boot.Frame(16);
    EXPECT_EQ(1u, boot.platform.message_boxes.size());
    boot.Shutdown();
    // Nothing to read back here: LeakSanitizer checks at the end of this process that the shown
    // text was freed.
}

TEST(BootTest, RecordWithAnotherInterfaceVersionRunsTheGreenFallback) {
    kvtest::RecordingRenderer renderer;
    CoreBoot boot;
    boot.platform.rend_imp_factory = [&renderer] { return &renderer; };
    ASSERT_TRUE(boot.WriteConfig(CoreBoot::Config()));
    boot.program.record.interface_version = 1242;
    ASSERT_TRUE(boot.Boot());
    EXPECT_TRUE(kv_state.fallback_program_running);
    boot.Frame(16);
    boot.Frame(16);
    EXPECT_EQ(0, boot.program.init_calls);
    EXPECT_TRUE(boot.program.draws.empty());
    EXPECT_EQ(2, renderer.Count("ClearScreen(0, 1, 0)"));
    boot.Shutdown();
    // The fallback stays the loaded program after shutdown.
    EXPECT_NE(nullptr, KVI_GetProgram());
}

} // namespace
