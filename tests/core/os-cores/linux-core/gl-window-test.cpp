// The game window's GL side under a real display (Xvfb with Mesa in the tests): the backbuffer
// at the game's size, its stretch over the window when presented, and the context lock moving
// the context between threads. Skips when no display can be opened.
// test-labels: threads
#include "gl-window.h"

#include <gtest/gtest.h>

#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <cstdlib>
#include <thread>

#include "library-pin.h"

// Last: Xlib's macros would clash with the headers above.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace {

bool OpenVideo() {
    if (!getenv("DISPLAY") && !getenv("WAYLAND_DISPLAY"))
        return false;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

class GLWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OpenVideo())
            GTEST_SKIP() << "no display to open a window on";
        video_open = true;
    }
    void TearDown() override {
        window.Destroy();
        if (video_open)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // Reads one pixel of the framebuffer bound for reading, as 0xRRGGBB.
    static uint32_t ReadPixel(int x, int y) {
        unsigned char rgba[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return (uint32_t)rgba[0] << 16 | (uint32_t)rgba[1] << 8 | rgba[2];
    }

    bool Create(const char *title, int width, int height) {
        if (!window.Create(title, width, height))
            return false;
        kvtest::KeepLoadedLibrariesMapped();
        return true;
    }

    // The window's X11 handles; false (the test then skips) where it is no X11 window.
    bool X11Window(SDL_SysWMinfo *info) {
        SDL_VERSION(&info->version);
        return SDL_GetWindowWMInfo(window.Window(), info) && info->subsystem == SDL_SYSWM_X11;
    }

    GLWindow window;
    bool video_open = false;
};

TEST_F(GLWindowTest, TheBackbufferIsStretchedOverTheWholeWindow) {
    ASSERT_TRUE(Create("stretch", 128, 64));
    window.LockContext();
    ASSERT_TRUE(window.ResizeBackbuffer(64, 32));
    int width = 0, height = 0;
    window.GetBackbufferSize(&width, &height);
    EXPECT_EQ(64, width);
    EXPECT_EQ(32, height);

    // The game's frame: left half red, right half blue, and the scissor it left on.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(window.BackbufferFramebuffer(), (uint32_t)bound);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, 32);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(32, 0, 32, 32);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // The window scales the game: the frame goes through the backbuffer.
    EXPECT_EQ(window.BackbufferFramebuffer(), window.PrepareFrame());
    window.BlitToWindow();
    // What the game had bound and enabled is back.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(window.BackbufferFramebuffer(), (uint32_t)bound);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    // The backbuffer still holds the game's pixels at the game's size.
    EXPECT_EQ(0xFF0000u, ReadPixel(10, 10));
    EXPECT_EQ(0x0000FFu, ReadPixel(50, 10));

    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    EXPECT_EQ(0xFF0000u, ReadPixel(20, 32));
    EXPECT_EQ(0xFF0000u, ReadPixel(60, 60));
    EXPECT_EQ(0x0000FFu, ReadPixel(68, 32));
    EXPECT_EQ(0x0000FFu, ReadPixel(127, 0));
    glBindFramebuffer(GL_FRAMEBUFFER, window.BackbufferFramebuffer());
    glDisable(GL_SCISSOR_TEST);

    window.ClearToBlack();
    EXPECT_EQ(0x000000u, ReadPixel(10, 10));
    EXPECT_EQ(0x000000u, ReadPixel(50, 10));
    window.UnlockContext();
}

// The game goes through the backbuffer only while the window would scale it; at its own size it
// is drawn straight into the window and presenting is a swap alone.
TEST_F(GLWindowTest, TheGameIsDrawnStraightIntoAWindowOfItsOwnSize) {
    ASSERT_TRUE(Create("direct", 96, 64));
    window.LockContext();
    struct Case {
        int game_width, game_height;
        bool direct;
    } cases[] = {{96, 64, true}, {48, 32, false}, {96, 48, false}, {96, 64, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.game_width) + "x" + std::to_string(c.game_height));
        ASSERT_TRUE(window.ResizeBackbuffer(c.game_width, c.game_height));
        uint32_t framebuffer = window.PrepareFrame();
        EXPECT_EQ(c.direct ? 0u : window.BackbufferFramebuffer(), framebuffer);
        EXPECT_EQ(framebuffer, window.DrawFramebuffer());
    }

    // The black of a tick before the core runs goes where the game would draw: into the window,
    // not the backbuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, window.BackbufferFramebuffer());
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.ClearToBlack();
    glReadBuffer(GL_BACK);
    EXPECT_EQ(0x000000u, ReadPixel(10, 10));
    glBindFramebuffer(GL_FRAMEBUFFER, window.BackbufferFramebuffer());
    EXPECT_EQ(0xFF0000u, ReadPixel(10, 10));
    window.UnlockContext();
}

// Drawn straight into its window, the game leaves the backbuffer without memory (megabytes that
// a software rasteriser would also clear at the start); it gets it once the window scales the
// game, and keeps working at every size after.
TEST_F(GLWindowTest, TheBackbufferTakesMemoryOnlyOnceTheWindowScalesTheGame) {
    ASSERT_TRUE(Create("lazy", 64, 48));
    window.LockContext();
    auto complete = [&] {
        GLint bound = 0;
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        glBindFramebuffer(GL_FRAMEBUFFER, window.BackbufferFramebuffer());
        bool is_complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)bound);
        return is_complete;
    };
    EXPECT_EQ(0u, window.PrepareFrame());
    EXPECT_FALSE(complete());

    struct Case {
        int width, height;
        bool direct;
    } cases[] = {{32, 24, false}, {64, 48, true}, {40, 30, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        ASSERT_TRUE(window.ResizeBackbuffer(c.width, c.height));
        EXPECT_EQ(c.direct ? 0u : window.BackbufferFramebuffer(), window.PrepareFrame());
        EXPECT_TRUE(complete());
        glBindFramebuffer(GL_FRAMEBUFFER, window.BackbufferFramebuffer());
        glClearColor(0, 1, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        EXPECT_EQ(0x00FF00u, ReadPixel(c.width - 1, c.height - 1));
    }
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    window.UnlockContext();
}

TEST_F(GLWindowTest, ABackbufferSizeTheDriverCannotHoldIsRefused) {
    EXPECT_FALSE(window.Create("no size", 0, 64));
    EXPECT_STREQ("GLWindow::Create invalid size 0x64", window.LastError());
    ASSERT_TRUE(Create("limits", 64, 64));
    EXPECT_STREQ("", window.LastError());
    window.LockContext();
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
    EXPECT_FALSE(window.ResizeBackbuffer(limit + 1, 16));
    EXPECT_FALSE(window.ResizeBackbuffer(0, 16));
    int width = 0, height = 0;
    window.GetBackbufferSize(&width, &height);
    EXPECT_EQ(64, width);
    EXPECT_EQ(64, height);
    window.UnlockContext();
}

// The context made ahead of the window is made for the screen's default visual. Left to itself,
// SDL gives a window without GL of its own a DirectColor visual where the screen offers one
// (Xvfb does), and the prepared context would be thrown away for a second one.
TEST_F(GLWindowTest, TheWindowTakesTheVisualItsContextIsPreparedFor) {
    LinuxPrepareGL(true);
    ASSERT_TRUE(Create("visual", 64, 64));
    SDL_SysWMinfo info;
    if (!X11Window(&info))
        GTEST_SKIP() << "not an X11 window";
    Display *display = info.info.x11.display;
    XWindowAttributes attributes;
    ASSERT_NE(0, XGetWindowAttributes(display, info.info.x11.window, &attributes));
    EXPECT_EQ(XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display))),
              XVisualIDFromVisual(attributes.visual));
    window.LockContext();
    EXPECT_NE(nullptr, glGetString(GL_VERSION));
    window.UnlockContext();
}

// Counts the pixels of the window's top-left width x height that the server does not hold black.
int CountNotBlack(Display *display, ::Window window, int width, int height) {
    XImage *image = XGetImage(display, window, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    int not_black = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            not_black += (XGetPixel(image, x, y) & 0xFFFFFF) != 0;
    XDestroyImage(image);
    return not_black;
}

// Shown, the window is filled black by the server whatever it showed (here: white drawn into it
// first), before any frame is presented into it; the fill leaves the window without a
// background, so a later expose (a resize) paints nothing over the last frame.
TEST_F(GLWindowTest, FillBlackBlackensTheShownWindowAndLeavesNoBackground) {
    ASSERT_TRUE(Create("black", 64, 48));
    SDL_SysWMinfo info;
    if (!X11Window(&info))
        GTEST_SKIP() << "not an X11 window";
    Display *display = info.info.x11.display;
    ::Window x_window = info.info.x11.window;
    GC gc = DefaultGC(display, DefaultScreen(display));
    SDL_ShowWindow(window.Window());
    XSetForeground(display, gc, 0xFFFFFF);
    XFillRectangle(display, x_window, gc, 0, 0, 64, 48);
    XSync(display, False);
    ASSERT_EQ(64 * 48, CountNotBlack(display, x_window, 64, 48));

    window.FillBlack();
    XSync(display, False);
    EXPECT_EQ(0, CountNotBlack(display, x_window, 64, 48));

    XFillRectangle(display, x_window, gc, 0, 0, 64, 48);
    XClearArea(display, x_window, 0, 0, 64, 48, False);
    XSync(display, False);
    EXPECT_EQ(64 * 48, CountNotBlack(display, x_window, 64, 48));
}

// GL answers only on a thread where a context is current.
bool HasCurrentContext() { return glGetString(GL_VERSION) != nullptr; }

TEST_F(GLWindowTest, TheContextMovesToWhicheverThreadLocksIt) {
    ASSERT_TRUE(Create("threads", 64, 64));
    std::thread other([&] {
        window.AttachFrameThread();
        window.LockContext();
        EXPECT_TRUE(HasCurrentContext());
        window.ClearToBlack();
        window.Present();
        window.UnlockContext();
        // The frame thread keeps it until someone asks.
        EXPECT_TRUE(HasCurrentContext());
        window.DetachFrameThread();
        EXPECT_FALSE(HasCurrentContext());
    });
    other.join();
    window.LockContext();
    EXPECT_TRUE(HasCurrentContext());
    EXPECT_EQ(GL_NO_ERROR, glGetError());
    window.UnlockContext();
    EXPECT_FALSE(HasCurrentContext());
}

TEST_F(GLWindowTest, TheGameIsShownWithItsAspectBetweenBlackBars) {
    ASSERT_TRUE(Create("bars", 128, 64));
    window.LockContext();
    ASSERT_TRUE(window.ResizeBackbuffer(64, 64));
    // The game's clear colour must survive the bars.
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    window.BlitToWindow();
    GLfloat clear[4] = {};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(1.0f, clear[0]);
    EXPECT_EQ(0.0f, clear[2]);

    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    EXPECT_EQ(0x000000u, ReadPixel(10, 32));
    EXPECT_EQ(0x000000u, ReadPixel(31, 32));
    EXPECT_EQ(0xFF0000u, ReadPixel(32, 0));
    EXPECT_EQ(0xFF0000u, ReadPixel(95, 63));
    EXPECT_EQ(0x000000u, ReadPixel(96, 32));
    EXPECT_EQ(0x000000u, ReadPixel(127, 32));
    glBindFramebuffer(GL_FRAMEBUFFER, window.BackbufferFramebuffer());
    window.UnlockContext();
}

} // namespace
