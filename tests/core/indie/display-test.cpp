/*
 * Drives the core's display code: choosing a resolution, starting and restarting the renderer,
 * scaling and zooming the program's picture, changing the mode and following the screen's
 * orientation. The fixture installs a headless platform whose renderer records its calls, writes a
 * small prog.xml and loads a test program against it. A test then sets the inputs in shared core
 * state, the program's record and the screen record, makes one core call and reads the outcome
 * from that state, the renderer's calls, the log and the program's events. Configure() has to run
 * before a test reads the log. Because the state is global, table tests run TearDown() and SetUp()
 * by hand between cases.
 */
#include "display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bitmap.h"
#include "config.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "draw.h"
#include "engine-database.h"
#include "font.h"
#include "frame.h"
#include "headless-platform.h"
#include "input.h"
#include "korva-names.h"
#include "recording-log.h"
#include "recording-renderer.h"
#include "temp-tree.h"
#include "test-program.h"
#include "threads.h"
#include "upload-queue.h"

namespace {

// A renderer whose start fails for one width, and whose mode change may succeed.
class PickyRenderer : public kvtest::RecordingRenderer {
  public:
    // No real mode has a width of -1, so by default init_result alone decides whether a start
    // works.
    int failing_width = -1;
    bool reinit_result = false;

    // The base call comes first so that a failing attempt is recorded too; its own return value is
    // dropped in favour of the two conditions below.
    bool Init(KvInterface *table, KvState *state, KvVideoParams *params) override {
        RecordingRenderer::Init(table, state, params);
        return init_result && params->width != failing_width;
    }
    // Returning false sends KVI_ReinitVideo() down its other path, where the window is made again
    // and the renderer is started afresh.
    bool Reinit(int32_t width, int32_t height, bool windowed) override {
        RecordingRenderer::Reinit(width, height, windowed);
        return reinit_result;
    }
};

class DisplayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        KVI_SetMainThread();
        KVI_FillDeviceInfo();
        screen = KVI_GetScreenInfo();
        // The tests write sizes straight into this record, so it is zeroed here to keep one case's
        // screen size out of the next.
        memset(screen, 0, sizeof(*screen));
        // The core gets a pointer to the fixture's own member, not a new object. That lets a test
        // inspect the same renderer the core calls, and it is why TearDown() takes the pointer
        // back from the core.
        platform.rend_imp_factory = [this] { return &renderer; };
        platform.Install();
        tree.reset(new TempTree());
    }

    void TearDown() override {
        // The batcher gives up its buffers while a renderer is still set; the renderer pointer is
        // cleared afterwards, before the fixture's member is destroyed.
        kv_draw_batcher.DestroyBuffers();
        log.reset();
        KVI_SetRendImp(nullptr);
        KVI_ForgetProgram();
        // Each case writes its own prog.xml under this one name, so what was loaded under it is
        // released before another case loads its version.
        KVI_FreeDataMan(nullptr, "res://prog.xml");
        tree.reset();
    }

    // Loads the test program and a prog.xml with these features and, unless null, this
    // resolution list. The renderer object exists afterwards; the log records from then on.
    void Configure(const char *resolutions, const char *features = "") {
        std::string xml =
            "<?xml version=\"1.0\"?>\n<root>\n<array id=\"PARAMETERS\">\n"
            "<node id=\"APPLICATION\" program_id=\"test\" name=\"Test\" developer=\"Tests\" "
            "version=\"1\" features=\"" +
            std::string(features) + "\" />\n</array>\n";
        // A null list leaves out the whole VARIANTS array, which is a different case from a list
        // that is present but offers nothing suitable.
        if (resolutions)
            xml += "<array id=\"VARIANTS\">\n<node id=\"LINUX\" resolutions=\"" +
                   std::string(resolutions) + "\" />\n</array>\n";
        xml += "</root>\n";
        ASSERT_TRUE(tree->WriteRes("prog.xml", xml));
        program.Install();
        ASSERT_TRUE(KVI_LoadProgram());
        ASSERT_TRUE(KVI_ReadProgramConfig());
        // The renderer object is made here but not started; a test that needs a running one calls
        // KVI_InitRendImp() itself.
        ASSERT_TRUE(KVI_CreateRendImpOnce());
        log.reset(new RecordingLog());
        renderer.Clear();
    }

    void SetDesktop(int width, int height) {
        screen->desktop_width = width;
        screen->desktop_height = height;
    }

    // The program and the core agree on a size, as pre-initialisation leaves them.
    void SetProgramSize(int width, int height, int reference_width, int reference_height) {
        KvVideoParams &parms = program.record.parms;
        parms.width = width;
        parms.height = height;
        parms.reference_width = reference_width;
        parms.reference_height = reference_height;
        *KVI_GetCurrentParams() = parms;
        // With requested and current parameters equal there is no mode change outstanding. A test
        // asks for one by altering requested_params alone afterwards.
        kv_state.requested_params = parms;
        screen->width = width;
        screen->height = height;
        // A screen taller than wide gets 1 and any other gets 4, so a square one counts with the
        // wide ones.
        screen->orientation = width < height ? 1 : 4;
    }

    // Looks through both the PRINT and the LOG messages, so a test need not know which of the two
    // a text went to. The log must exist, so this cannot be called before Configure().
    bool Logged(const std::string &text) const {
        return log->Count(RecordingLog::PRINT, text) + log->Count(RecordingLog::LOG, text) > 0;
    }

    // Points at the core's own screen record, so a write through it is at once what the core sees.
    KvScreenInfo *screen = nullptr;
    PickyRenderer renderer;
    HeadlessPlatform platform;
    TestProgram program;
    std::unique_ptr<TempTree> tree;
    // Null from SetUp() until Configure() has loaded the program, so messages from loading are
    // never counted.
    std::unique_ptr<RecordingLog> log;
};

// Runs KVI_SelectOptimalResolution() over eight set-ups. The choice lands in
// kv_state.requested_params, while the return value says whether the caller may go on.
TEST_F(DisplayTest, ResolutionChoiceFollowsTheListTheDesktopAndTheRenderer) {
    struct Case {
        const char *name;
        const char *list;
        int desktop_w, desktop_h;
        int screen_w, screen_h;
        // The answer the renderer gives when asked about a mode. The forcing case succeeds with
        // false here, so a forced choice does not depend on that answer.
        bool windowed, forcing, renderer_supports;
        bool result;
        int width, height;
        // Null where the case makes no claim about the log.
        const char *message;
    };
    // First case: the desktop's aspect is 1.78, 1024x768 has 1.33 and 1280x720 has 1.78, so the
    // second entry wins; 1920x1080 is no closer and does not replace it. Third case: 1920x1080 is
    // larger than the 1440x900 desktop, while 1280x800 fits and shares its aspect of 1.6. Fourth
    // case: neither entry fits, and 1600x1200 is the smaller by area, 1,920,000 pixels against
    // 2,073,600, although it is the taller.
    const Case cases[] = {
        {"the closest aspect wins, the same aspect again does not", "1024x768,1280x720,1920x1080",
         1920, 1080, 0, 0, false, false, true, true, 1280, 720,
         "Closest supported aspect ratio is 1280x720 (aspect 1.78 vs desktop 1.78)"},
        {"a star stands for the current screen", "800x600,*", 1920, 1080, 1600, 900, true, false,
         true, true, 1600, 900, nullptr},
        {"a window that does not fit is passed over", "1920x1080,1280x800,1024x768", 1440, 900, 0,
         0, true, false, true, true, 1280, 800, nullptr},
        {"no window fits: the smallest entry", "1920x1080,1600x1200", 1024, 768, 0, 0, true, false,
         true, true, 1600, 1200, "Trying to select the smallest possible resolution."},
        {"nothing for full screen", "1920x1080,1600x1200", 1024, 768, 0, 0, false, false, false,
         false, 0, 0, "No resolution found in KVI_SelectOptimalResolution!"},
        {"forcing takes the first entry with an area", "0x0,640x480,800x600", 1920, 1080, 0, 0,
         false, true, false, true, 640, 480, "Selected resolution 640x480."},
        {"no screen size yet: the reference size", "*", 1920, 1080, 0, 0, false, false, true, true,
         1024, 768, "Device screen size not set. Using typical fallback resolution 1024x768."},
        {"no list at all", nullptr, 1920, 1080, 0, 0, true, false, true, false, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh core, since the resolution list is read when the program
        // configuration is loaded. The pair stays balanced: the framework's own SetUp() is matched
        // by the first TearDown(), and the last SetUp() by the framework's TearDown().
        TearDown();
        SetUp();
        Configure(c.list);
        // This is the size the case without a screen size falls back to.
        program.record.parms.reference_width = 1024;
        program.record.parms.reference_height = 768;
        SetDesktop(c.desktop_w, c.desktop_h);
        screen->width = c.screen_w;
        screen->height = c.screen_h;
        renderer.resolution_supported = c.renderer_supports;
        // Starting from zero, a width and height found afterwards must come from the call under
        // test.
        kv_state.requested_params.width = 0;
        kv_state.requested_params.height = 0;

        EXPECT_EQ(KVI_SelectOptimalResolution(c.windowed, c.forcing), c.result);
        if (c.result) {
            EXPECT_EQ(kv_state.requested_params.width, c.width);
            EXPECT_EQ(kv_state.requested_params.height, c.height);
            // Without a list the call succeeds but leaves the request at the 0x0 set above, so the
            // windowed flag is not checked for that case.
            if (c.list) {
                EXPECT_EQ(kv_state.requested_params.windowed, c.windowed);
            }
        }
        if (c.message) {
            EXPECT_TRUE(Logged(c.message)) << c.message;
        }
    }
}

// The aspect is compared before the renderer is asked. 1024x768 is the first candidate and
// 1280x720 improves on it, so both are asked about; 1920x1080 has the same ratio as 1280x720, 16
// to 9, and is dropped without a question.
TEST_F(DisplayTest, TheSameAspectTwiceIsNotAskedAgain) {
    Configure("1024x768,1280x720,1920x1080");
    SetDesktop(1920, 1080);
    ASSERT_TRUE(KVI_SelectOptimalResolution(false, false));
    EXPECT_EQ(renderer.Count("IsResolutionSupported(1024, 768)"), 1);
    EXPECT_EQ(renderer.Count("IsResolutionSupported(1280, 720)"), 1);
    EXPECT_EQ(renderer.Count("IsResolutionSupported(1920, 1080)"), 0);
}

TEST_F(DisplayTest, AWindowMustLeaveRoomOnTheDesktop) {
    Configure("*");
    SetDesktop(1440, 900);
    struct Case {
        int width, height;
        bool windowed;
        bool supported;
        bool renderer_asked;
    };
    // On a 1440x900 desktop the largest window accepted is 1390x830, 50 less in width and 70 less
    // in height. One pixel more on either side is refused. The full-screen case exceeds both
    // limits and still passes, because there the renderer decides instead of the desktop margin.
    const Case cases[] = {
        {1390, 830, true, true, false},
        {1391, 830, true, false, false},
        {1390, 831, true, false, false},
        {1391, 831, false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        renderer.Clear();
        log->Clear();
        EXPECT_EQ(KVI_IsResolutionSupported(c.width, c.height, c.windowed), c.supported);
        EXPECT_EQ(renderer.Count("IsResolutionSupported"), c.renderer_asked ? 1 : 0);
        // The text names the full-screen case with windowed=0, so it can match in the last row
        // alone; the log is cleared for every row to keep it that way.
        EXPECT_EQ(Logged("Requested resolution 1391x831 (windowed=0) is supported."),
                  c.renderer_asked);
    }
}

TEST_F(DisplayTest, FullScreenBelow640x480RunsInAWindow) {
    struct Case {
        int width, height;
        bool windowed_before, windowed_after;
    };
    // One short side is enough: 639x480 fails by its width and 800x479 by its height. Exactly
    // 640x480 keeps full screen, and a small mode that is already windowed is left as it is.
    const Case cases[] = {{600, 400, false, true},
                          {639, 480, false, true},
                          {800, 479, false, true},
                          {640, 480, false, false},
                          {320, 200, true, true}};
    for (const Case &c : cases) {
        KvVideoParams params;
        memset(&params, 0, sizeof(params));
        params.width = c.width;
        params.height = c.height;
        params.windowed = c.windowed_before;
        KVI_ForceWindowedBelowMinimum(&params);
        EXPECT_EQ(params.windowed, c.windowed_after) << c.width << "x" << c.height;
    }
}

TEST_F(DisplayTest, ARendererStartSetsUpTheBatcherAndTheDrawingState) {
    Configure("*");
    SetProgramSize(800, 600, 800, 600);
    // The two flags are given opposite values so that swapping pixels and colours in the core
    // would show.
    renderer.bgra_pixels = true;
    renderer.bgra_colors = false;
    ASSERT_TRUE(KVI_InitRendImp());

    EXPECT_EQ(renderer.calls.front(), "Init(800, 600, 1)");
    EXPECT_TRUE(Logged("Renderer Initializing: 800x600 windowed.."));
    EXPECT_TRUE(Logged("Renderer Initialization done."));
    EXPECT_TRUE(kv_state.renderer_ready);
    // Readiness is kept twice, in the core's state and in the program's record, and a start must
    // set both.
    EXPECT_TRUE(program.record.parms.renderer_ready);
    EXPECT_TRUE(KVI_RendererUsesBGRAPixels());
    EXPECT_FALSE(KVI_RendererUsesBGRAColors());
    EXPECT_TRUE(kv_draw_batcher.HasBuffers());
    EXPECT_EQ(renderer.Count("SetBlendMode(0)"), 1);
    EXPECT_EQ(renderer.Count("SetPixelFilter(1)"), 1);
    EXPECT_EQ(renderer.Count("SetProjectionParameters(0.1, 0.5, 1)"), 1);

    // A second start shuts the first one down.
    renderer.Clear();
    ASSERT_TRUE(KVI_InitRendImp());
    EXPECT_TRUE(Logged("Renderer in ready state, shutting it down before new init."));
    // Shutdown() has to be the very first call of the second start, before the new Init().
    EXPECT_EQ(renderer.calls.front(), "Shutdown()");

    KVI_ShutdownRendImp();
    EXPECT_TRUE(Logged("Korva RendImp Shutdown."));
    EXPECT_FALSE(kv_state.renderer_ready);
    EXPECT_FALSE(kv_draw_batcher.HasBuffers());
    // No renderer call may follow Shutdown(), so whatever the core still has to release through
    // the renderer must go before it.
    EXPECT_EQ(renderer.calls.back(), "Shutdown()");
}

// A start tries the requested mode and, when that fails, returns to the current parameters and
// tries those. If they fail as well it begins again with the requested mode, until that one has
// failed three times.
TEST_F(DisplayTest, AFailedRendererStartRollsBackAndGivesUpAfterThreeFailures) {
    const char *popup =
        "Unable to initialize the renderer.\n\nPlease try updating your display adapter drivers "
        "and rebooting.";
    struct Case {
        const char *name;
        int current_width;
        int requested_width;
        bool renderer_works; // false: every start fails; true: only the requested width fails
        bool result;
        std::vector<std::string> inits;
        int rollbacks;
    };
    // With nothing working the widths tried are 1280, 1024, 1280, 1024, 1280: three failures of
    // the requested mode with two rollbacks between them. When current and requested widths are
    // both 1280 a rollback would change nothing, so a single attempt ends the start.
    const Case cases[] = {
        {"the earlier mode works again",
         1024,
         1280,
         true,
         true,
         {"Init(1280, 720, 1)", "Init(1024, 720, 1)"},
         1},
        {"nothing works",
         1024,
         1280,
         false,
         false,
         {"Init(1280, 720, 1)", "Init(1024, 720, 1)", "Init(1280, 720, 1)", "Init(1024, 720, 1)",
          "Init(1280, 720, 1)"},
         2},
        {"nothing to roll back to", 1280, 1280, false, false, {"Init(1280, 720, 1)"}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Configure("*");
        // The height is 720 in both modes, so the width alone tells in the recorded calls which
        // one was tried.
        SetProgramSize(c.current_width, 720, 1024, 768);
        kv_state.requested_params.width = c.requested_width;
        renderer.init_result = c.renderer_works;
        renderer.failing_width = c.requested_width;

        EXPECT_EQ(KVI_InitRendImp(), c.result);
        // Keeps just the starts, in order. Searching backwards from position 0 can match nowhere
        // but at the beginning, which makes it a prefix test.
        std::vector<std::string> inits;
        for (const std::string &call : renderer.calls)
            if (call.rfind("Init(", 0) == 0)
                inits.push_back(call);
        EXPECT_EQ(inits, c.inits);
        EXPECT_EQ(log->Count(RecordingLog::LOG, "Rolling back parms.."), c.rollbacks);
        EXPECT_EQ(log->Count(RecordingLog::POPUP, popup), c.result ? 0 : 1);
        EXPECT_EQ(kv_state.renderer_ready, c.result);
        // After a successful rollback the current parameters must describe the mode that is
        // running, not the one that was asked for.
        if (c.result) {
            EXPECT_EQ(KVI_GetCurrentParams()->width, c.current_width);
        }
    }
}

TEST_F(DisplayTest, ARestartRestoresRenderTargetsAndUploadedBitmaps) {
    Configure("*");
    SetProgramSize(800, 600, 800, 600);
    ASSERT_TRUE(KVI_InitRendImp());
    // The last argument makes this one a render target. Unlike the image it is created anew on a
    // restart, not loaded, so the program has to be told to draw its contents again.
    KvBitmap *target = kv->CreateBitmap("target", 64, 32, true);
    KvBitmap *image = kv->CreateBitmap("image", 8, 8, false);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(image, nullptr);
    kv->RefreshBitmap(image);
    ASSERT_TRUE(KVI_IsBitmapDrawable(image));
    // A font with one glyph on the GPU.
    KVI_LockCoreMutex(KV_MUTEX_GET_FONT);
    // KVI_NewFont() is called with the font mutex held; the lock is dropped again before the glyph
    // is filled in.
    KvFont *font = KVI_NewFont("glyphs");
    KVI_UnlockCoreMutex(KV_MUTEX_GET_FONT);
    ASSERT_NE(font, nullptr);
    KVI_ResetFontGlyphs(font, 1);
    KvBitmap *glyph = &font->glyphs[0].image;
    glyph->width = glyph->image_width = 2;
    glyph->height = glyph->image_height = 2;
    // Two by two pixels at four bytes each make the 16 bytes.
    glyph->pixels = (uint8_t *)calloc(16, 1);
    // The glyph is filled in by hand and never passes through a loader, so its state has to be set
    // here before the atlas is built.
    glyph->load_state = KV_BITMAP_LOADED;
    ASSERT_TRUE(KVI_RecreateFontAtlas(font));
    ASSERT_TRUE(KVI_IsBitmapDrawable(glyph));
    kv_state.initialized = true;

    // Calls and events of the first start are dropped, so the counts below belong to the restart.
    renderer.Clear();
    program.events.clear();
    ASSERT_TRUE(KVI_InitRendImp());
    EXPECT_EQ(renderer.Count("FreeBitmap("), 3); // the image, the target and the glyph
    EXPECT_EQ(renderer.Count("CreateBitmap(target)"), 1);
    EXPECT_EQ(renderer.Count("LoadBitmap(image)"), 1);
    // The atlas is uploaded under the font's name, and the glyph becomes drawable again through
    // it.
    EXPECT_EQ(renderer.Count("LoadBitmap(glyphs)"), 1);
    EXPECT_TRUE(KVI_IsBitmapDrawable(image));
    EXPECT_TRUE(KVI_IsBitmapDrawable(glyph));
    // Exactly one event: the image and the glyph come back from their own pixels and need nothing
    // from the program.
    ASSERT_EQ(program.events.size(), 1u);
    EXPECT_EQ(program.events[0].type, KV_EVENT_RENDER_TARGET);
    EXPECT_EQ(program.events[0].render_target, target);

    KVI_ShutdownRendImp();
    EXPECT_FALSE(KVI_IsBitmapDrawable(image));
    EXPECT_FALSE(KVI_IsBitmapDrawable(glyph));
    // Shutdown must leave no texture pointer behind that belonged to the stopped renderer. The
    // bitmap objects themselves live on and are still released below.
    EXPECT_EQ(image->hw.texture, nullptr);
    KVI_FONTS_ReleaseFont(font);
    kv->ReleaseBitmap(target);
    kv->ReleaseBitmap(image);
}

// A bitmap that a loader queued while the renderer was down is uploaded by the queue, not by the
// restart as well.
TEST_F(DisplayTest, ARestartLeavesBitmapsWaitingForUploadToTheQueue) {
    Configure("*");
    SetProgramSize(800, 600, 800, 600);
    ASSERT_TRUE(KVI_InitRendImp());
    KvBitmap *image = kv->CreateBitmap("image", 8, 8, false);
    ASSERT_NE(image, nullptr);
    kv->RefreshBitmap(image);
    ASSERT_TRUE(KVI_IsBitmapDrawable(image));
    KVI_ShutdownRendImp();
    // Queued while no renderer is running, so the upload has to wait until the queue is worked off
    // after the restart.
    KVI_QueueBitmapUpload(image);

    renderer.Clear();
    ASSERT_TRUE(KVI_InitRendImp());
    // The restart comes across the image, finds it queued already and leaves the single entry in
    // place; uploading it here as well would do the work twice.
    EXPECT_TRUE(Logged("Bitmap 'image' already queued for upload."));
    EXPECT_EQ(renderer.Count("LoadBitmap(image)"), 0);
    EXPECT_EQ(KVI_GetUploadQueueCount(), 1);

    // Working off the queue performs the one upload. The recorder was cleared before the restart,
    // so a count of 1 covers both steps together.
    ResourceQueue();
    EXPECT_EQ(renderer.Count("LoadBitmap(image)"), 1);
    EXPECT_TRUE(KVI_IsBitmapDrawable(image));
    KVI_ShutdownRendImp();
    kv->ReleaseBitmap(image);
}

TEST_F(DisplayTest, AutoscalingMapsTheReferenceSizeOntoTheScreen) {
    struct Case {
        const char *name;
        const char *features;
        float scale_x, scale_y;
        float offset_x, offset_y;
        const char *offset_line;
    };
    // Stretching scales each axis by itself: 1280 / 1024 = 1.25 and 800 / 768 = 1.0417. Keeping
    // the aspect uses the smaller factor for both, so the picture is 1066.67 wide; of the
    // remaining 213.33 pixels half goes to either side, and 106.67 is stored as the whole number
    // 106.
    const Case cases[] = {
        {"stretched", "", 1.25f, 800.0f / 768.0f, 0.0f, 0.0f, "Offset x=0.00 y=0.00"},
        {"aspect kept: pillarboxed", "AUTOSCALE_RETAIN_ASPECT_RATIO", 800.0f / 768.0f,
         800.0f / 768.0f, 106.0f, 0.0f, "Offset x=106.00 y=0.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Configure("*", c.features);
        SetProgramSize(1280, 800, 1024, 768);
        // The flag is a request that KVI_SetupAutoscale() may withdraw, as the next test shows.
        kv_state.autoscale = true;
        KVI_SetupAutoscale();

        const KvDisplayState *display = KVI_GetDisplayState();
        EXPECT_FLOAT_EQ(display->autoscale_scale_x, c.scale_x);
        EXPECT_FLOAT_EQ(display->autoscale_scale_y, c.scale_y);
        EXPECT_EQ(display->autoscale_offset_x, c.offset_x);
        EXPECT_EQ(display->autoscale_offset_y, c.offset_y);
        EXPECT_FLOAT_EQ(display->inverse_scale_x, 1.0f / c.scale_x);
        EXPECT_EQ(program.record.parms.width, 1024); // the program draws in reference pixels
        EXPECT_EQ(program.record.parms.height, 768);
        EXPECT_TRUE(Logged("Setting up autoscaling from 1024x768 -> 1280x800."));
        EXPECT_TRUE(Logged(c.offset_line));

        // The base screen transform puts the program's corners on the scaled area.
        ASSERT_TRUE(KVI_InitRendImp());
        KVI_PushScreenTransform();
        Matrix4 m;
        kv->GetTransform(&m);
        Vector2 top_left = m.TransformPoint(Vector2(0.0f, 0.0f));
        Vector2 bottom_right = m.TransformPoint(Vector2(1024.0f, 768.0f));
        // The transform scales about the screen's centre at 640, so the left edge lands on 640 -
        // 512 * 1.0417 = 106.67 when the aspect is kept and on 0 when stretched. The tolerance is
        // finer than the fraction lost in the stored offset, so the transform cannot be built from
        // the 106.
        EXPECT_NEAR(top_left.x, 640.0f - 512.0f * c.scale_x, 1e-3);
        EXPECT_NEAR(top_left.y, 0.0f, 1e-3);
        EXPECT_NEAR(bottom_right.x, 640.0f + 512.0f * c.scale_x, 1e-3);
        EXPECT_NEAR(bottom_right.y, 800.0f, 1e-3);
        // Every push needs its pop, or the next user of the transform would start from this one.
        KVI_PopScreenTransform();
    }
}

TEST_F(DisplayTest, AReferenceSizeEqualToTheProgramSizeNeedsNoScaling) {
    Configure("*");
    SetProgramSize(1024, 768, 1024, 768);
    kv_state.autoscale = true;
    KVI_SetupAutoscale();
    // The flag itself is cleared, so code that looks at it later does not treat the program as
    // scaled.
    EXPECT_FALSE(kv_state.autoscale);
    EXPECT_TRUE(Logged("Target resolution matches source, no need for scaling."));
    EXPECT_EQ(KVI_GetDisplayState()->autoscale_scale_x, 1.0f);

    // Without a reference size there is nothing to scale from.
    SetProgramSize(1024, 768, 0, 0);
    // The first call switched the flag off, so it has to be set again for the second situation.
    kv_state.autoscale = true;
    KVI_SetupAutoscale();
    EXPECT_FALSE(kv_state.autoscale);
    EXPECT_EQ(KVI_GetDisplayState()->inverse_scale_x, 1.0f);
}

TEST_F(DisplayTest, AZoomBelowOneCentresTheProgramBetweenBlackBars) {
    Configure("*");
    SetProgramSize(800, 600, 800, 600);
    ASSERT_TRUE(KVI_InitRendImp());
    KVI_SetOverlayZoom(0.5f);
    const KvDisplayState *display = KVI_GetDisplayState();
    // Half of what the zoomed picture leaves free: 0.5 * (800 - 400) = 200 across and 0.5 * (600 -
    // 300) = 150 down.
    EXPECT_EQ(display->zoom_offset_x, 200);
    EXPECT_EQ(display->zoom_offset_y, 150);

    KVI_SetOverlayZoom(0.0f); // refused: pointer positions are divided by it
    EXPECT_EQ(KVI_GetOverlayZoom(), 0.5f);

    renderer.Clear();
    KVI_DrawLetterbox();
    kv_draw_batcher.Flush();
    ASSERT_EQ(renderer.triangles.size(), 1u);
    // The bars are placed in program units, which the zoom shrinks: 200 screen pixels at 0.5 take
    // 400 units and 150 take 300. The top bar reaches 2 units further up, to -302, and its width
    // is 800 plus 400 on both sides, 1600.
    const std::vector<KvVertex> &v = renderer.triangles[0].vertices;
    ASSERT_EQ(v.size(), 24u); // four bars
    // The top bar: from (-400, -302), 1600 wide and 302 high.
    EXPECT_EQ(v[0].x, -400.0f);
    EXPECT_EQ(v[0].y, -302.0f);
    // Each bar is six vertices, and number 4 is the corner opposite to number 0.
    EXPECT_EQ(v[4].x, 1200.0f);
    EXPECT_EQ(v[4].y, 0.0f);
    for (const KvVertex &vertex : v)
        EXPECT_EQ(vertex.color, 0xff000000u);

    // Zoom 1 and no autoscale offsets: nothing to cover.
    KVI_SetOverlayZoom(1.0f);
    // Cleared again so that an empty triangle list proves this call drew nothing.
    renderer.Clear();
    KVI_DrawLetterbox();
    kv_draw_batcher.Flush();
    EXPECT_TRUE(renderer.triangles.empty());

    // A pillarboxed program gets the two side bars, and drawing goes on in white.
    KVI_GetDisplayState()->autoscale_offset_x = 106.0f;
    renderer.Clear();
    KVI_DrawLetterbox();
    kv->DrawRect(0, 0, 1, 1);
    kv_draw_batcher.Flush();
    ASSERT_EQ(renderer.triangles.size(), 1u);
    // Two bars and the rectangle are 3 * 6 = 18 vertices. They share one draw because none of them
    // has a texture.
    ASSERT_EQ(renderer.triangles[0].vertices.size(), 18u);
    // The first bar starts at the program's right edge and the second at x = -800, to its left.
    // Vertex 12 opens the rectangle, and its white shows that the black of the bars does not leak
    // into later drawing.
    EXPECT_EQ(renderer.triangles[0].vertices[0].x, 800.0f);
    EXPECT_EQ(renderer.triangles[0].vertices[6].x, -800.0f);
    EXPECT_EQ(renderer.triangles[0].vertices[12].color, 0xffffffffu);
    KVI_ShutdownRendImp();
}

// A script may ask for any zoom: the stored one stays where its offsets fit an int, and a
// click on the screen's centre still lands on the program's centre.
TEST_F(DisplayTest, ExtremeZoomsAreClampedSoTheirOffsetsFit) {
    Configure("*");
    SetProgramSize(800, 600, 800, 600);
    struct Case {
        float asked;
        float stored;
    };
    // The first and last values lie inside the limits and are stored unchanged; the three between
    // them are clamped, which gives the three log lines counted below. 3.4e38 is close to the
    // largest value a float can hold.
    const Case cases[] = {
        {3.0f, 3.0f},
        {1e10f, KV_MAX_OVERLAY_ZOOM},
        {3.4e38f, KV_MAX_OVERLAY_ZOOM},
        {1e-10f, KV_MIN_OVERLAY_ZOOM},
        {0.25f, 0.25f},
    };
    const KvDisplayState *display = KVI_GetDisplayState();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        KVI_SetOverlayZoom(c.asked);
        EXPECT_EQ(KVI_GetOverlayZoom(), c.stored);
        // The expected value is worked out in double and then cut to a whole number, as a float
        // would lose digits at the largest zoom. For a zoom of 3 it is 0.5 * (800 - 2400) = -800:
        // a picture larger than the screen has a negative offset.
        EXPECT_EQ(display->zoom_offset_x, (int32_t)(0.5 * (800.0 - 800.0 * (double)c.stored)));
        EXPECT_EQ(display->zoom_offset_y, (int32_t)(0.5 * (600.0 - 600.0 * (double)c.stored)));
    }
    EXPECT_EQ(3, log->CountContaining(RecordingLog::LOG, "out of range"));

    KVI_SetOverlayZoom(1e10f);
    // Autoscaling is off so that the zoom alone takes part in converting the pointer position.
    kv_state.autoscale = false;
    KVI_PostButtonEvent(KV_EVENT_BUTTON_DOWN, 0, KV_KEY_MOUSE_BUTTON_LEFT, 400.0f, 300.0f, 0);
    // The centre is the point a zoom leaves in place, so 400, 300 must come back. One unit of
    // slack covers the offset having been cut to a whole number.
    EXPECT_NEAR(kv->GetKeyState(KV_KEY_MOUSE_X), 400, 1);
    EXPECT_NEAR(kv->GetKeyState(KV_KEY_MOUSE_Y), 300, 1);
    KVI_SetOverlayZoom(1.0f);
}

TEST_F(DisplayTest, AResizedWindowAsksForTheNewSizeOnce) {
    Configure("*");
    SetDesktop(1920, 1080);
    SetProgramSize(800, 600, 800, 600);

    // A report of the size the screen already has must not ask for a new mode.
    KVI_WindowResized(800, 600);
    EXPECT_FALSE(kv_state.reinit_requested);

    // 1000x700 leaves enough room on the 1920x1080 desktop, so the window's size becomes the
    // request unchanged. Nothing is restarted here; the change is only marked for later.
    KVI_WindowResized(1000, 700);
    EXPECT_EQ(screen->width, 1000);
    EXPECT_EQ(screen->orientation, 4);
    EXPECT_TRUE(kv_state.reinit_requested);
    EXPECT_EQ(kv_state.requested_params.width, 1000);
    EXPECT_EQ(kv_state.requested_params.height, 700);
}

// Without a reference size the program faces the screen as it is: nothing is swapped on a
// landscape screen or on a portrait one. A portrait reference on a landscape screen still is.
// Every window size is allowed here, so the request is the resized window's own size.
TEST_F(DisplayTest, AProgramWithoutAReferenceSizeTakesTheScreensOrientation) {
    struct Case {
        const char *name;
        int width, height; // screen and program
        int reference_width, reference_height;
        int resize_width, resize_height; // the window's new size
        int zoom_x, zoom_y;              // zoom offsets at 0.5
        int requested_width, requested_height;
    };
    // In the last row the reference is taller than wide and the screen is not, so the program's
    // sides are swapped to 600x800. The offsets at zoom 0.5 become 150 and 200 instead of 200 and
    // 150, and a window of 1000x700 is requested as 700x1000. The second row ends with the same
    // offsets without a swap, because its screen is upright to begin with.
    const Case cases[] = {
        {"landscape screen", 800, 600, 0, 0, 1000, 700, 200, 150, 1000, 700},
        {"portrait screen", 600, 800, 0, 0, 700, 1000, 150, 200, 700, 1000},
        {"portrait reference", 800, 600, 600, 800, 1000, 700, 150, 200, 700, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Configure("*");
        SetDesktop(1920, 1200);
        SetProgramSize(c.width, c.height, c.reference_width, c.reference_height);
        program.record.parms.windowed = true;
        KVI_SetAllowAllResolutions(true);

        KVI_SetOverlayZoom(0.5f);
        EXPECT_EQ(KVI_GetDisplayState()->zoom_offset_x, c.zoom_x);
        EXPECT_EQ(KVI_GetDisplayState()->zoom_offset_y, c.zoom_y);

        KVI_WindowResized(c.resize_width, c.resize_height);
        EXPECT_TRUE(kv_state.reinit_requested);
        EXPECT_EQ(kv_state.requested_params.width, c.requested_width);
        EXPECT_EQ(kv_state.requested_params.height, c.requested_height);
        KVI_SetOverlayZoom(1.0f);
        // The switch and the zoom are put back by hand so that the next case starts from the usual
        // rules.
        KVI_SetAllowAllResolutions(false);
    }
}

TEST_F(DisplayTest, AModeRequestIsCheckedBeforeItIsMarked) {
    Configure("1920x1080");
    SetDesktop(1024, 768);
    SetProgramSize(800, 600, 800, 600);
    KvVideoParams wish = program.record.parms;
    wish.width = 3000;
    wish.height = 2000;
    wish.windowed = true;

    EXPECT_FALSE(kv->ReinitializeWithParameters(wish));
    // The message names 1920x1080, not the 3000x2000 asked for: the wish is first replaced by the
    // list's entry, and that does not fit as a window on a 1024x768 desktop.
    EXPECT_TRUE(Logged("Requested resolution 1920x1080 (windowed=1) not available."));
    EXPECT_FALSE(kv_state.reinit_requested);
    EXPECT_EQ(kv_state.requested_params.width, 800); // back to the current mode

    KVI_SetAllowAllResolutions(true);
    EXPECT_TRUE(kv->ReinitializeWithParameters(wish));
    EXPECT_TRUE(Logged("Allowing all resolutions."));
    EXPECT_TRUE(kv_state.reinit_requested);
    // With all resolutions allowed the wish is taken as it stands, although it is larger than the
    // desktop.
    EXPECT_EQ(kv_state.requested_params.width, 3000);

    KVI_ForgetProgram();
    // Without a program the request is refused even while all resolutions are allowed.
    EXPECT_FALSE(kv->ReinitializeWithParameters(wish));
}

// KVI_ReinitVideo() first offers the new mode to the renderer. If the renderer declines, the
// window is destroyed and created again and the renderer started anew; the program sees the same
// three events either way.
TEST_F(DisplayTest, AModeChangeTellsTheProgramBeforeAndAfter) {
    struct Case {
        const char *name;
        bool renderer_changes_mode;
        int windows_made;
    };
    const Case cases[] = {{"the renderer changes the mode itself", true, 0},
                          {"the window is made again", false, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Configure("*");
        SetProgramSize(800, 600, 800, 600);
        ASSERT_TRUE(KVI_InitRendImp());
        kv_state.initialized = true;
        renderer.reinit_result = c.renderer_changes_mode;
        program.events.clear();
        // The counters may have moved during the set-up, so they start from zero for the mode
        // change itself.
        platform.create_window_calls = platform.destroy_window_calls = 0;
        kv_state.requested_params.width = 1024;
        kv_state.requested_params.height = 640;
        renderer.Clear();

        KVI_ReinitVideo();
        EXPECT_EQ(renderer.calls.front(), "Reinit(1024, 640, 1)");
        EXPECT_EQ(platform.create_window_calls, c.windows_made);
        EXPECT_EQ(platform.destroy_window_calls, c.windows_made);
        EXPECT_EQ(renderer.Count("Init("), c.windows_made);
        EXPECT_EQ(KVI_GetCurrentParams()->width, 1024);
        EXPECT_TRUE(kv_state.renderer_ready);
        // The order matters to the program: a REINIT with flag 0 comes before the change, one with
        // flag 1 after it, and RESIZED last, once the new size is in force.
        ASSERT_EQ(program.events.size(), 3u);
        EXPECT_EQ(program.events[0].type, KV_EVENT_REINIT);
        EXPECT_EQ(program.events[0].flag, 0);
        EXPECT_EQ(program.events[1].type, KV_EVENT_REINIT);
        EXPECT_EQ(program.events[1].flag, 1);
        EXPECT_EQ(program.events[2].type, KV_EVENT_RESIZED);
        // The program draws at the new size and hears of it.
        EXPECT_EQ(program.events[2].resized.width, 1024);
        EXPECT_EQ(program.events[2].resized.height, 640);
        // Here the program's own size follows the new mode, whereas an autoscaled program keeps
        // its reference size.
        EXPECT_EQ(program.record.parms.width, 1024);
        KVI_ShutdownRendImp();
    }
}

TEST_F(DisplayTest, AWindowThatCannotBeMadeAgainEndsTheRun) {
    Configure("*");
    SetProgramSize(800, 600, 800, 600);
    ASSERT_TRUE(KVI_InitRendImp());
    kv_state.requested_params.width = 1024;
    // Set after the first start. The renderer declines mode changes by default, so
    // KVI_ReinitVideo() has to make a new window and runs into this failure.
    platform.create_window_result = false;

    KVI_ReinitVideo();
    EXPECT_EQ(
        log->Count(RecordingLog::POPUP, "Reinitialization failed. Please restart the application."),
        1);
    // With neither window nor renderer left there is nothing to go back to, so the run is ended
    // after a single popup.
    EXPECT_TRUE(kv_state.quit_requested);
    EXPECT_FALSE(kv_state.renderer_ready);
}

TEST_F(DisplayTest, TheScreenOverrideGivesAFixedScreenTheProgramsSize) {
    Configure("*");
    SetDesktop(1920, 1080);
    program.record.parms.width = 0;
    program.record.parms.height = 0;
    program.record.parms.reference_width = 768;
    program.record.parms.reference_height = 1024;
    // The program's size is 0x0, which forces the override even though it was not asked for; these
    // values then become the size of both the program and the screen.
    kv_state.boot_width = 600;
    kv_state.boot_height = 800;

    KVI_ApplyScreenOverride();
    EXPECT_EQ(program.record.parms.width, 600);
    EXPECT_EQ(program.record.parms.height, 800);
    EXPECT_EQ(screen->width, 600);
    EXPECT_EQ(screen->height, 800);
    EXPECT_EQ(screen->orientation, 1);
    // 3 is 1 and 2 together, from a reference taller than wide. The screen's orientation is 1,
    // which is part of that set, so the program's single orientation comes out as 1.
    EXPECT_EQ(kv_state.program_orientation, 3);
    EXPECT_EQ(kv_state.screen_orientation, 1);
    EXPECT_EQ(KVI_GetProgramOrientation(), 1);
    EXPECT_TRUE(Logged("Important parameter is 0: width=0 height=0 override=0. Forcing override."));
    EXPECT_TRUE(Logged("Program orientation: " + std::string(KV_OrientationName(1)) + "."));
}

TEST_F(DisplayTest, AnOrientationChangeCompletesOnTheNextFrame) {
    Configure("*");
    SetProgramSize(1024, 768, 1024, 768);
    kv_state.screen_orientation = 8;
    kv_state.target_orientation = 4;
    // One short step is enough to reach the target, and the angle below must be exactly that of
    // orientation 4, not a value on the way there from 8.
    KVI_AdvanceOrientationTimer(0.016f);
    EXPECT_EQ(kv_state.screen_orientation, 4);
    KVI_AnimateOrientation(0.016f);
    EXPECT_EQ(KVI_GetDisplayState()->orientation_angle, KV_OrientationAngle(4));
    // 12 is 4 and 8 together, the set for a reference wider than tall, so the orientations before
    // and after the change both belong to it.
    EXPECT_EQ(kv_state.program_orientation, 12);
}

// Needs no fixture, as the comparison works on its four numbers alone.
TEST(DisplayResolutionMatch, TheSameSizeInEitherOrientationMatches) {
    EXPECT_TRUE(KV_ResolutionMatches(1024, 768, 1024, 768));
    EXPECT_TRUE(KV_ResolutionMatches(1024, 768, 768, 1024));
    EXPECT_FALSE(KV_ResolutionMatches(1024, 768, 1024, 1024));
    // Each side of 768x768 also occurs in 1024x768, so comparing sides one by one against either
    // of the two would wrongly accept it; the sizes must match as a pair.
    EXPECT_FALSE(KV_ResolutionMatches(1024, 768, 768, 768));
}

} // namespace
