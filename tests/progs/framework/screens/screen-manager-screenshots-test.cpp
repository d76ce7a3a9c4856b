// Screenshots as the developer takes them: the framework booted in developer mode on the
// platform's OpenGL renderer (Mesa under Xvfb in the test run), a screen that paints the whole
// virtual screen red with a green mark in its top left corner, and the files read back from
// user://. Without a display the tests skip.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "core-state.h"
#include "framework-boot.h"
#include "gl-window.h"
#include "image-loader.h"
#include "kv-recorder.h"
#include "library-pin.h"
#include "platform-state.h"
#include "rend-imp-opengl.h"
#include "screen-manager-test-access.h"
#include "screen-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "test-bitmap.h"

namespace {

// The shot sizes used below, 64x48, 32x24 and 640x480, keep the 4:3 shape of this window, so the
// picture needs no stretching.
const int kDisplayWidth = 1024, kDisplayHeight = 768;
const int kMark = 8;

// Red over the whole virtual screen, half transparent in its right half, with an opaque green
// mark at its top left corner.
class PaintedScreen : public Screen {
  public:
    PaintedScreen() { SetName("Painted"); }
    // The size is asked for on each call, because the manager lays the screen out anew for a shot
    // and puts the window's layout back afterwards.
    void Draw(float) override {
        const ScreenSize &size = GetScreenSize();
        Vector2 o = size.origin;
        float half = (float)(size.width / 2);
        // Replacing stores colour and alpha as they are given, so the right half reaches the
        // target as full red with half alpha instead of red mixed with what was there before.
        kv->SetBlend(KV_BLEND_REPLACE);
        kv->SetColor(1.0f, 0.0f, 0.0f);
        kv->SetAlpha(1.0f);
        kv->DrawRect(o.x, o.y, half, (float)size.height);
        kv->SetAlpha(0.5f);
        // The width is what the left half leaves over, so an odd size has no gap: 65 gives 32 and
        // 33.
        kv->DrawRect(o.x + half, o.y, (float)size.width - half, (float)size.height);
        kv->SetAlpha(1.0f);
        kv->SetColor(0.0f, 1.0f, 0.0f);
        kv->DrawRect(o.x, o.y, (float)kMark, (float)kMark);
        // The blend mode belongs to kv and outlasts this call, so it is put back for whatever
        // draws next.
        kv->SetBlend(KV_BLEND_NORMAL);
    }
};
// One object serves all tests of the file, so its stack flag has to be reset after each of them.
PaintedScreen painted;

// A screen that stays on the stack while another is rendered alone.
class BackdropScreen : public Screen {
  public:
    BackdropScreen() { SetName("Backdrop"); }
    // Keeps just the latest size. It starts at 0x0, so a resize that never came cannot pass for
    // the window's size.
    void OnResize(int width, int height) override { last_size = {width, height}; }
    std::pair<int, int> last_size{0, 0};
};
BackdropScreen backdrop;

// SDL video starts once and stays: quitting it would unload Mesa's driver under the leak check.
std::string StartVideo() {
    // A static local is initialised once, so later tests get the first outcome again, failure
    // included. An empty string means video is up.
    static std::string error = [] {
        if (!getenv("DISPLAY"))
            return std::string("no DISPLAY");
        // The hint has to be set before the subsystem starts, since SDL picks its video driver
        // then.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? std::string() : SDL_GetError();
    }();
    return error;
}

// Takes the place of kv->SaveBitmap, so a failing save can be tested without a broken disk.
bool FailToSave(KvBitmap *, const char *, int) { return false; }

class ScreenshotTest : public ::testing::Test {
  protected:
    // Read in SetUp, when the object is fully built, so a derived fixture's override takes effect
    // before the boot.
    virtual std::string Features() const { return ""; }

    // Window and context come first, then the framebuffer and the renderer factory, which the boot
    // needs in place. A skip or a failed assertion returns early, yet gtest still calls TearDown,
    // which must cope with a half-finished setup.
    void SetUp() override {
        std::string why = StartVideo();
        if (why.empty() && !window.Create("screenshots-test", kDisplayWidth, kDisplayHeight))
            why = window.LastError();
        if (!why.empty())
            GTEST_SKIP() << "no display for GL tests: " << why;
        kvtest::KeepLoadedLibrariesMapped();
        window.LockContext();
        locked = true;
        ASSERT_TRUE(window.ResizeBackbuffer(kDisplayWidth, kDisplayHeight));
        LinuxGetPlatformState()->game_framebuffer = window.PrepareFrame();
        // The core gets the fixture's own renderer, so the fixture must outlive the core.
        // Declaring renderer before boot means boot is destroyed first.
        boot.core.platform.rend_imp_factory = [this] { return &renderer; };
        boot.Configure(Features(), "", true);
        ASSERT_TRUE(boot.BootAndStart());
        // Marked by hand, because PushScreen warns about a screen that is not preloaded and then
        // preloads it itself.
        ScreenTestAccess(painted).preloaded = true;
        m.PushScreen(&painted, 0);
        // Cleared after the push, so that a test finding it set knows its own shot or rendering
        // did it.
        ScreenManagerTestAccess(m).skip_next_frame_time = false;
        // Recording starts last, so the counts and warnings hold nothing from the boot or the
        // first push.
        recorder.reset(new KvRecorder());
    }
    // Undoes SetUp in reverse: the core shuts down while the context is still locked, and the
    // window goes after that.
    void TearDown() override {
        recorder.reset();
        // Clearing the list does not run the leave procedures or touch the screen's own flag,
        // hence the separate MarkUnstacked.
        ScreenManagerTestAccess(m).stack.Clear();
        painted.MarkUnstacked();
        boot.core.Shutdown();
        if (locked)
            window.UnlockContext();
        window.Destroy();
        // The platform state is global and outlives the window, so it must not keep the old
        // framebuffer.
        LinuxGetPlatformState()->game_framebuffer = 0;
    }

    std::string UserFile(const std::string &name) const { return boot.core.tree.UserPath(name); }
    bool Exists(const std::string &name) const { return access(UserFile(name).c_str(), F_OK) == 0; }
    // The saved picture, decoded by the core's image loader.
    std::unique_ptr<TestBitmap> Load(const std::string &name) {
        std::unique_ptr<TestBitmap> picture(new TestBitmap());
        // A failed load is reported but does not stop the test, so callers assert the picture's
        // size before they read pixels.
        EXPECT_TRUE(kv_state.image_loader->LoadImage(picture->get(), ("user://" + name).c_str()))
            << name;
        return picture;
    }
    // The first number of a recorded Popup is its log level; popups of other levels are left out.
    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls("Popup"))
            if (call.numbers[0] == KV_LOG_WARNING)
                texts.push_back(call.text);
        return texts;
    }

    GLWindow window;
    // Tells TearDown whether SetUp got as far as locking the context, so a skipped test does not
    // unlock what it never locked.
    bool locked = false;
    RendImpOpenGL14 renderer;
    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;
    ScreenManager &m = g_ScreenManager;
};

// JPEG is lossy, so colours may drift a little: for an expected 255, 231 passes and 230 does not.
bool Near(int expected, int actual) { return std::abs(expected - actual) <= 24; }

TEST_F(ScreenshotTest, ShotsAreNumberedJpegsThatSkipTakenNumbersAndNeverOverwrite) {
    // With number 3 taken beforehand, three shots must land on 1, 2 and 4. The missing 5 shows
    // that no further number was used up.
    ASSERT_TRUE(boot.core.tree.WriteUser("screenshot-003-64x48.jpg", "kept"));
    for (int i = 0; i < 3; i++)
        m.TakeScreenshot(64, 48);
    EXPECT_TRUE(Exists("screenshot-001-64x48.jpg"));
    EXPECT_TRUE(Exists("screenshot-002-64x48.jpg"));
    EXPECT_TRUE(Exists("screenshot-004-64x48.jpg"));
    EXPECT_FALSE(Exists("screenshot-005-64x48.jpg"));
    EXPECT_EQ(3, recorder->Count("CreateBitmap", "SCREENSHOT_64x48"));
    EXPECT_TRUE(Warnings().empty());

    std::unique_ptr<TestBitmap> shot = Load("screenshot-001-64x48.jpg");
    ASSERT_EQ(64, (*shot)->width);
    ASSERT_EQ(48, (*shot)->height);
    // Both points lie well inside their areas, away from edges that JPEG smears: (2, 2) in the 8x8
    // mark, (20, 30) in the opaque left half, which ends at x = 32.
    Rgba mark = shot->At(2, 2), red = shot->At(20, 30);
    EXPECT_TRUE(Near(0, mark.r) && Near(255, mark.g)) << ToString(mark);
    EXPECT_TRUE(Near(255, red.r) && Near(0, red.g)) << ToString(red);
    // The next step of the screens does not count the time the shots took.
    EXPECT_TRUE(ScreenManagerTestAccess(m).skip_next_frame_time);
    EXPECT_EQ(kDisplayWidth, GetScreenSize().width);
    EXPECT_EQ(kDisplayHeight, GetScreenSize().height);
}

TEST_F(ScreenshotTest, ShotsNotSavedSaySoWithTheirSize) {
    for (int number = 1; number <= 256; number++) {
        char name[64];
        // The precision pads to at least three digits, 1 to 001, which has to match the names
        // TakeScreenshot tries.
        snprintf(name, sizeof(name), "screenshot-%.3d-64x48.jpg", number);
        ASSERT_TRUE(boot.core.tree.WriteUser(name, "taken"));
    }
    m.TakeScreenshot(64, 48);
    EXPECT_EQ((std::vector<std::string>{"ScreenManager::TakeScreenshot 64x48 not saved: screenshot "
                                        "numbers 1 to 256 are all taken."}),
              Warnings());
    // The first, a middle and the last number stand for the whole range. The files hold plain
    // text, so they are read directly and not through the image loader.
    for (int number : {1, 128, 256}) {
        char name[64];
        snprintf(name, sizeof(name), "screenshot-%.3d-64x48.jpg", number);
        std::ifstream file(UserFile(name));
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ("taken", text) << name;
    }

    recorder->Clear();
    kv->SaveBitmap = FailToSave;
    // Numbers are counted for each size separately, so 32x24 starts at 1 although every 64x48
    // number is taken. That leaves the save as the one step that can fail.
    m.TakeScreenshot(32, 24);
    EXPECT_EQ((std::vector<std::string>{"ScreenManager::TakeScreenshot could not save "
                                        "'user://screenshot-001-32x24.jpg' (32x24)."}),
              Warnings());
}

TEST_F(ScreenshotTest, AScreenRendersAloneIntoABitmapAndTheStackIsPutBack) {
    // SetUp pushed the painted screen. It is taken off here, so it is rendered without being on
    // the stack.
    ScreenManagerTestAccess(m).stack.Clear();
    painted.MarkUnstacked();
    ScreenTestAccess(backdrop).preloaded = true;
    m.PushScreen(&backdrop, 0);
    KvBitmap *target = kv->CreateBitmap("rendered", 32, 24, true);
    ASSERT_NE(nullptr, target);
    m.RenderScreenToBitmap(&painted, target);
    EXPECT_EQ(1, recorder->Count("Print", "RenderScreenToBitmap 'Painted' 32x24."));
    kv->RefreshBitmap(target);
    ASSERT_NE(nullptr, target->pixels);
    // The offset is (y * width + x) * 4 bytes: (2, 2) gives 264 and (10, 20) gives 2600. No file
    // format lies between, so the values are compared exactly.
    const uint8_t *mark = target->pixels + (2 * 32 + 2) * 4,
                  *red = target->pixels + (20 * 32 + 10) * 4;
    EXPECT_EQ(255, mark[1]);
    EXPECT_EQ(0, mark[0]);
    EXPECT_EQ(255, red[0]);
    EXPECT_EQ(0, red[1]);

    ASSERT_EQ(1, m.GetStack().Count());
    EXPECT_EQ(&backdrop, m.GetStack()[0]);
    EXPECT_FALSE(painted.IsInStack());
    EXPECT_EQ(kDisplayWidth, GetScreenSize().width);
    EXPECT_EQ((std::pair<int, int>{kDisplayWidth, kDisplayHeight}), backdrop.last_size);
    EXPECT_TRUE(ScreenManagerTestAccess(m).skip_next_frame_time);
    kv->ReleaseBitmap(target);
    // TearDown unmarks just the painted screen, so the backdrop, which also outlives the test, is
    // taken off here.
    ScreenManagerTestAccess(m).stack.Clear();
    backdrop.MarkUnstacked();
}

class SplashScreenshotTest : public ScreenshotTest {
  protected:
    std::string Features() const override { return "GRAB_SPLASH"; }
};

TEST_F(SplashScreenshotTest, SplashShotsArePngsWithEveryPixelOpaque) {
    m.TakeScreenshot(64, 48);
    EXPECT_FALSE(Exists("screenshot-001-64x48.jpg"));
    std::unique_ptr<TestBitmap> shot = Load("screenshot-001-64x48.png");
    ASSERT_EQ(64, (*shot)->width);
    ASSERT_EQ(48, (*shot)->height);
    int translucent = 0;
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            translucent += shot->At(x, y).a != 255;
    EXPECT_EQ(0, translucent);
    // This point is in the half painted with alpha 0.5. Its red is still full, so the shot was
    // made opaque without darkening the colour.
    Rgba right = shot->At(50, 30);
    EXPECT_TRUE(Near(255, right.r)) << ToString(right);
}

// Drawn at the screenshot's own size from its top left corner, pixel for pixel: the mark ends
// at 8, the red reaches every edge.
TEST_F(SplashScreenshotTest, AVirtualScreenCentredInTheWindowIsShotWhole) {
    m.SetScreenCentered(true);
    m.SetScreenSize(640, 480);
    // Centring leaves (1024 - 640) / 2 = 192 on the left. If that offset got into the shot, the
    // mark would move away from its corner.
    ASSERT_EQ(192.0f, GetScreenSize().origin.x);
    m.TakeScreenshot(640, 480);
    std::unique_ptr<TestBitmap> shot = Load("screenshot-001-640x480.png");
    ASSERT_EQ(640, (*shot)->width);
    ASSERT_EQ(480, (*shot)->height);
    const Rgba green{0, 255, 0, 255}, red{255, 0, 0, 255};
    // The points sit on both sides of each border: 7 is the mark's last pixel and 8 the first red
    // one, 319 ends the opaque half and 320 starts the translucent one. The rest are the corners.
    // PNG keeps colours exactly, so no tolerance is needed.
    struct Case {
        int x, y;
        Rgba colour;
    } cases[] = {
        {0, 0, green},   {7, 7, green}, {8, 0, red},   {0, 8, red},     {8, 8, red},
        {319, 479, red}, {639, 0, red}, {0, 479, red}, {639, 479, red}, {320, 240, red},
    };
    for (const Case &c : cases) {
        Rgba p = shot->At(c.x, c.y);
        EXPECT_EQ(c.colour, p) << c.x << "," << c.y << " " << ToString(p);
    }
    EXPECT_TRUE(GetScreenSize().centered);
    EXPECT_EQ(192.0f, GetScreenSize().origin.x) << "the window's layout is back";
}

} // namespace
