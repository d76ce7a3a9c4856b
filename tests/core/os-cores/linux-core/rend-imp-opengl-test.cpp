// Pixel tests of the OpenGL renderer: each test opens the platform's game window (Mesa under Xvfb
// in the test run), once drawing straight into it and once into the backbuffer of a window that
// scales the game, and reads the drawn pixels back. Without a display the tests skip.
#include "library-pin.h"
#include "rend-imp-opengl.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bitmap.h"
#include "core-boot.h"
#include "core-state.h"
#include "display.h"
#include "draw.h"
#include "gl-window.h"
#include "platform-state.h"
#include "recording-log.h"
#include "test-bitmap.h"
#include "texture-packer.h"

namespace {

const int kScreenWidth = 640;
const int kScreenHeight = 480;
// One 8-bit step of rounding either way between GL's blending and the expected sums.
const int kTolerance = 2;

struct Pixel {
    int r, g, b, a;
};

std::string ToString(const Pixel &p) {
    return "(" + std::to_string(p.r) + ", " + std::to_string(p.g) + ", " + std::to_string(p.b) +
           ", " + std::to_string(p.a) + ")";
}

::testing::AssertionResult Near(const Pixel &expected, const Pixel &actual) {
    if (std::abs(expected.r - actual.r) <= kTolerance &&
        std::abs(expected.g - actual.g) <= kTolerance &&
        std::abs(expected.b - actual.b) <= kTolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "expected " << ToString(expected) << " got " << ToString(actual);
}

// SDL video is started once and left running: quitting it closes the X display, which unloads
// Mesa's driver, and the driver leaves blocks behind at unload that the leak checker cannot
// trace to it any more.
std::string StartVideo() {
    static std::string error = [] {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? std::string() : SDL_GetError();
    }();
    return error;
}

// How the platform has the game drawn: straight into a window of the game's size, or into the
// offscreen backbuffer of a larger window that scales it. Every pixel test runs in both.
enum class DrawPath { DIRECT, BACKBUFFER };

std::string PathName(const ::testing::TestParamInfo<DrawPath> &info) {
    return info.param == DrawPath::DIRECT ? "Direct" : "Backbuffer";
}

// The platform's game window; the renderer draws where its PrepareFrame says, and the pixels
// are read back from there.
class GlWindow {
  public:
    ~GlWindow() {
        if (open_)
            window_.UnlockContext();
        window_.Destroy();
        LinuxGetPlatformState()->game_framebuffer = 0;
    }

    // Empty when the window is up, else why not.
    std::string Open(int width, int height, DrawPath path) {
        height_ = height;
        std::string error = StartVideo();
        if (!error.empty())
            return error;
        // Scaled, the window is larger than the game.
        int extra = path == DrawPath::BACKBUFFER ? 96 : 0;
        if (!window_.Create("rend-imp-opengl-test", width + extra, height + extra))
            return window_.LastError();
        kvtest::KeepLoadedLibrariesMapped();
        window_.LockContext();
        open_ = true;
        if (!window_.ResizeBackbuffer(width, height))
            return "no backbuffer of the game's size";
        uint32_t framebuffer = window_.PrepareFrame();
        if ((framebuffer != 0) != (path == DrawPath::BACKBUFFER))
            return "the window chose the other drawing path";
        LinuxGetPlatformState()->game_framebuffer = framebuffer;
        glReadBuffer(GL_BACK);
        return "";
    }

    // The pixel at (x, y) of the bound framebuffer, y counted downward from the top row of a
    // framebuffer `height` rows high.
    static Pixel ReadAt(int x, int y, int height) {
        unsigned char p[4] = {0, 0, 0, 0};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return Pixel{p[0], p[1], p[2], p[3]};
    }
    Pixel At(int x, int y) const { return ReadAt(x, y, height_); }

  private:
    GLWindow window_;
    bool open_ = false;
    int height_ = 0;
};

// A quad from (x0, y0) to (x1, y1) at the depth where pixels map one to one; `bgra` is the
// vertex colour as the core packs it, B, G, R, A in memory.
void DrawQuad(RendImp &renderer, float x0, float y0, float x1, float y1, const uint8_t bgra[4],
              float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f, float v1 = 1.0f) {
    KvVertex quad[4];
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {y0, y0, y1, y1};
    const float us[4] = {u0, u1, u0, u1};
    const float vs[4] = {v0, v0, v1, v1};
    for (int i = 0; i < 4; i++) {
        quad[i].x = xs[i];
        quad[i].y = ys[i];
        quad[i].z = 0.5f;
        memcpy(quad[i].color_bytes, bgra, 4);
        quad[i].u = us[i];
        quad[i].v = vs[i];
    }
    const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
    renderer.DrawTriangles(quad, 4, indices, 6);
}

const uint8_t kWhite[4] = {255, 255, 255, 255};

// A renderer started on the test's window, logging into a recorder.
class RendererTest : public ::testing::TestWithParam<DrawPath> {
  protected:
    void SetUp() override {
        std::string why = window.Open(kScreenWidth, kScreenHeight, GetParam());
        if (!why.empty())
            GTEST_SKIP() << "no display for GL tests: " << why;
        memset(&params, 0, sizeof(params));
        params.width = kScreenWidth;
        params.height = kScreenHeight;
        params.windowed = true;
        ASSERT_TRUE(renderer.Init(kv, &kv_state, &params));
    }

    int ErrorLines() { return log.CountContaining(RecordingLog::LOG, "GL14::"); }

    GLint BoundTexture() {
        GLint id = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
        return id;
    }

    GLint MinFilter() {
        GLint filter = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
        return filter;
    }

    RecordingLog log;
    GlWindow window;
    KvVideoParams params;
    RendImpOpenGL14 renderer;
};

TEST_P(RendererTest, InitTestsTheImplementationAndMarksTheRendererReady) {
    EXPECT_TRUE(params.renderer_ready);
    EXPECT_EQ(1, log.Count(RecordingLog::LOG, "Testing OpenGL implementation...\n"));
    EXPECT_EQ(1,
              log.CountContaining(RecordingLog::LOG, "GL implementation pass: max texture size"));
    EXPECT_EQ(1, log.Count(RecordingLog::PRINT, "GL implementation pass: 32-bit RGBA textures\n"));
    EXPECT_EQ(1, log.Count(RecordingLog::LOG, "OpenGL implementation ok.\n"));
    EXPECT_EQ(1, log.Count(RecordingLog::LOG, "OpenGL Init ok.\n"));
    EXPECT_EQ(1, log.CountContaining(RecordingLog::PRINT, "GL renderer: '"));
    EXPECT_EQ(0, ErrorLines());
    EXPECT_STREQ("OpenGL 1.4", renderer.GetName());
    EXPECT_FALSE(renderer.UsesBGRAPixels());
    EXPECT_TRUE(renderer.UsesBGRAColors());
    EXPECT_EQ(KV_BLEND_NORMAL, renderer.GetAppliedBlendMode());
}

TEST_P(RendererTest, ResolutionsUpToTheDesktopAreSupportedAndReinitResizesTheViewport) {
    KvScreenInfo *screen = KVI_GetScreenInfo();
    KvScreenInfo kept = *screen;
    screen->desktop_width = 1280;
    screen->desktop_height = 800;
    struct Case {
        int width, height;
        bool supported;
    } cases[] = {{1024, 768, true}, {1280, 800, true}, {1281, 800, false}, {1280, 801, false}};
    for (const Case &c : cases)
        EXPECT_EQ(c.supported, renderer.IsResolutionSupported(c.width, c.height))
            << c.width << "x" << c.height;
    EXPECT_EQ(1, log.Count(RecordingLog::LOG, "IsResolutionSupported 1281x800 ?\n"));
    *screen = kept;

    // Without the platform's window there is no mode to change; the GL state follows anyway.
    EXPECT_TRUE(renderer.Reinit(320, 240, true));
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(320, viewport[2]);
    EXPECT_EQ(240, viewport[3]);
}

TEST_P(RendererTest, ClearScreenFillsWithTheColour) {
    renderer.BeginFrame(0);
    renderer.ClearScreen(1.0f, 0.5f, 0.0f);
    EXPECT_TRUE(Near({255, 128, 0, 255}, window.At(5, 5)));
    EXPECT_TRUE(Near({255, 128, 0, 255}, window.At(kScreenWidth - 1, kScreenHeight - 1)));
    EXPECT_EQ(0, ErrorLines());
}

// A line called on the renderer directly, with a texture still bound: drawn untextured, and the
// texture is there for the next draw.
TEST_P(RendererTest, ALineIsDrawnUntexturedAndLeavesTheBoundTexture) {
    TestBitmap bitmap(2, 2, true, "black");
    ASSERT_TRUE(renderer.LoadBitmap(bitmap.get()));
    renderer.BeginFrame(0);
    renderer.ClearScreen(0.0f, 0.0f, 0.0f);
    renderer.SetTexture(0, bitmap.get()->hw.texture);
    KvVertex line[2];
    memset(line, 0, sizeof(line));
    line[0].x = 10.0f;
    line[1].x = 90.0f;
    line[0].y = line[1].y = 40.0f;
    for (KvVertex &end : line) {
        end.z = 0.5f;
        memcpy(end.color_bytes, kWhite, 4);
    }
    renderer.DrawLine(&line[0], &line[1]);
    EXPECT_TRUE(Near({255, 255, 255, 255}, window.At(50, 40)));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ((GLint)bitmap.get()->hw.texture->texture_id, BoundTexture());
    EXPECT_EQ(0, ErrorLines());
    renderer.FreeBitmap(&bitmap.get()->hw);
}

TEST_P(RendererTest, TexturedQuadKeepsTheBitmapsColoursAndVertexColoursAreReadAsBGRA) {
    TestBitmap bitmap(2, 2, true, "quadrants");
    bitmap.Set(0, 0, Rgba{255, 0, 0, 255});
    bitmap.Set(1, 0, Rgba{0, 255, 0, 255});
    bitmap.Set(0, 1, Rgba{0, 0, 255, 255});
    bitmap.Set(1, 1, Rgba{255, 255, 0, 255});
    ASSERT_TRUE(renderer.LoadBitmap(bitmap.get()));
    EXPECT_TRUE(bitmap->hw.on_gpu & KV_BITMAP_ON_GPU);

    renderer.BeginFrame(0);
    renderer.ClearScreen(0.0f, 0.0f, 0.0f);
    renderer.SetPixelFilter(KV_FILTER_POINT);
    renderer.SetTexture(0, bitmap->hw.texture);
    const KvBitmapHardwareData &hw = bitmap->hw;
    DrawQuad(renderer, 0, 0, 100, 100, kWhite, hw.u0, hw.v0, hw.u1, hw.v1);

    EXPECT_TRUE(Near({255, 0, 0, 255}, window.At(25, 25)));
    EXPECT_TRUE(Near({0, 255, 0, 255}, window.At(75, 25)));
    EXPECT_TRUE(Near({0, 0, 255, 255}, window.At(25, 75)));
    EXPECT_TRUE(Near({255, 255, 0, 255}, window.At(75, 75)));

    // Untextured, the vertex colour alone: memory B=0x20, G=0x40, R=0xc0.
    renderer.SetTexture(0, nullptr);
    const uint8_t orange[4] = {0x20, 0x40, 0xc0, 0xff};
    DrawQuad(renderer, 200, 0, 300, 100, orange);
    EXPECT_TRUE(Near({0xc0, 0x40, 0x20, 255}, window.At(250, 50)));

    // A vertex colour modulates the texture.
    renderer.SetTexture(0, bitmap->hw.texture);
    const uint8_t half_grey[4] = {128, 128, 128, 255};
    DrawQuad(renderer, 400, 0, 500, 100, half_grey, hw.u0, hw.v0, hw.u1, hw.v1);
    EXPECT_TRUE(Near({128, 0, 0, 255}, window.At(425, 25)));
    EXPECT_EQ(0, ErrorLines());
}

TEST_P(RendererTest, BlendModesCombineWithTheBackgroundByTheirFactors) {
    enum Factor { ZERO, ONE, SRC_ALPHA, ONE_MINUS_SRC_ALPHA, DST_COLOR };
    struct Case {
        int mode;
        Factor source, destination;
    } cases[] = {
        {KV_BLEND_NORMAL, SRC_ALPHA, ONE_MINUS_SRC_ALPHA},
        {KV_BLEND_ADDITIVE, SRC_ALPHA, ONE},
        {KV_BLEND_REPLACE, ONE, ZERO},
        {3, DST_COLOR, ONE_MINUS_SRC_ALPHA},
        {4, DST_COLOR, SRC_ALPHA},
        {7, SRC_ALPHA, ONE_MINUS_SRC_ALPHA}, // unknown modes blend as NORMAL
    };
    const float background[3] = {0.2f, 0.4f, 0.6f};
    const float colour[4] = {200 / 255.0f, 100 / 255.0f, 50 / 255.0f, 64 / 255.0f};
    const uint8_t bgra[4] = {50, 100, 200, 64};

    auto factor = [&](Factor f, int channel) {
        switch (f) {
        case ZERO:
            return 0.0f;
        case ONE:
            return 1.0f;
        case SRC_ALPHA:
            return colour[3];
        case ONE_MINUS_SRC_ALPHA:
            return 1.0f - colour[3];
        case DST_COLOR:
            return background[channel];
        }
        return 0.0f;
    };

    renderer.BeginFrame(0);
    renderer.SetTexture(0, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        renderer.SetBlendMode(KV_BLEND_NORMAL);
        renderer.ClearScreen(background[0], background[1], background[2]);
        renderer.SetBlendMode(c.mode);
        DrawQuad(renderer, 0, 0, 64, 64, bgra);
        int expected[3];
        for (int ch = 0; ch < 3; ch++) {
            float value =
                colour[ch] * factor(c.source, ch) + background[ch] * factor(c.destination, ch);
            expected[ch] = (int)std::lround(255.0f * std::fmin(value, 1.0f));
        }
        EXPECT_TRUE(Near({expected[0], expected[1], expected[2], 255}, window.At(32, 32)));
        EXPECT_EQ(c.mode, renderer.GetAppliedBlendMode());
    }
    EXPECT_EQ(0, ErrorLines());
}

TEST_P(RendererTest, RepeatingTheBlendModeTouchesNoGlState) {
    renderer.SetBlendMode(KV_BLEND_ADDITIVE);
    // Changed behind the renderer's back: a redundant call would put the ADDITIVE factors back.
    glBlendFunc(GL_ONE, GL_ZERO);
    renderer.SetBlendMode(KV_BLEND_ADDITIVE);
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(GL_ONE, source);
    EXPECT_EQ(GL_ZERO, destination);

    renderer.SetBlendMode(KV_BLEND_REPLACE);
    GLint environment = 0;
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(GL_REPLACE, environment);
    renderer.SetBlendMode(KV_BLEND_NORMAL);
    glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &environment);
    EXPECT_EQ(GL_MODULATE, environment);
}

TEST_P(RendererTest, ScissorBoxIsFlippedAgainstTheBoundTargetsHeight) {
    KvBitmap target;
    KVI_InitBitmap(&target, "scissor-target");
    target.width = target.image_width = 300;
    target.height = target.image_height = 200;
    ASSERT_TRUE(renderer.CreateBitmap(&target));

    struct Case {
        bool on_target;
        int x, y, w, h;
        bool enabled;
        GLint box[4];
    } cases[] = {
        {false, 10, 20, 100, 50, true, {10, 410, 100, 50}},
        {false, 0, 0, kScreenWidth, kScreenHeight, false, {}},
        {false, 0, 0, kScreenWidth, 100, true, {0, 380, kScreenWidth, 100}},
        // The target's texture is 512 x 256: rows are counted from its bottom, not the screen's.
        {true, 10, 20, 100, 50, true, {10, 186, 100, 50}},
        {true, 0, 0, 512, 256, false, {}},
        {true, 0, 0, kScreenWidth, kScreenHeight, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.on_target ? "target " : "screen ") + std::to_string(c.x) + "," +
                     std::to_string(c.y) + " " + std::to_string(c.w) + "x" + std::to_string(c.h));
        ASSERT_TRUE(renderer.SetRenderTarget(c.on_target ? &target : nullptr));
        EXPECT_TRUE(renderer.SetScissor(c.x, c.y, c.w, c.h));
        EXPECT_EQ(c.enabled, (bool)glIsEnabled(GL_SCISSOR_TEST));
        if (c.enabled) {
            GLint box[4];
            glGetIntegerv(GL_SCISSOR_BOX, box);
            EXPECT_EQ(c.box[0], box[0]);
            EXPECT_EQ(c.box[1], box[1]);
            EXPECT_EQ(c.box[2], box[2]);
            EXPECT_EQ(c.box[3], box[3]);
        }
        renderer.DisableScissor();
    }

    // On the target the scissored clear lands where the program asked, as seen top-down.
    ASSERT_TRUE(renderer.SetRenderTarget(&target));
    renderer.ClearScreen(0.0f, 0.0f, 1.0f);
    renderer.SetScissor(10, 20, 100, 50);
    renderer.ClearScreen(1.0f, 0.0f, 0.0f);
    renderer.DisableScissor();
    EXPECT_TRUE(Near({255, 0, 0, 255}, GlWindow::ReadAt(15, 25, 256)));
    EXPECT_TRUE(Near({255, 0, 0, 255}, GlWindow::ReadAt(109, 69, 256)));
    EXPECT_TRUE(Near({0, 0, 255, 255}, GlWindow::ReadAt(15, 75, 256)));
    EXPECT_TRUE(Near({0, 0, 255, 255}, GlWindow::ReadAt(5, 25, 256)));
    ASSERT_TRUE(renderer.SetRenderTarget(nullptr));

    // And on the screen.
    renderer.BeginFrame(0);
    renderer.ClearScreen(0.0f, 0.0f, 0.0f);
    renderer.SetScissor(10, 20, 100, 50);
    renderer.ClearScreen(0.0f, 1.0f, 0.0f);
    renderer.DisableScissor();
    EXPECT_TRUE(Near({0, 255, 0, 255}, window.At(10, 20)));
    EXPECT_TRUE(Near({0, 255, 0, 255}, window.At(109, 69)));
    EXPECT_TRUE(Near({0, 0, 0, 255}, window.At(110, 69)));
    EXPECT_TRUE(Near({0, 0, 0, 255}, window.At(10, 70)));

    renderer.FreeBitmap(&target.hw);
    KV_Free(target.name);
    EXPECT_EQ(0, ErrorLines());
}

TEST_P(RendererTest, RenderTargetIsDrawnBackUprightThroughItsTextureRectangle) {
    KvBitmap target;
    KVI_InitBitmap(&target, "target");
    target.width = target.image_width = 300;
    target.height = target.image_height = 200;
    ASSERT_TRUE(renderer.CreateBitmap(&target));
    EXPECT_TRUE(target.flags & KV_BITMAP_RENDER_TARGET);
    EXPECT_TRUE(target.hw.on_gpu & KV_BITMAP_ON_GPU);
    EXPECT_EQ(512, target.hw.texture_width);
    EXPECT_EQ(256, target.hw.texture_height);
    EXPECT_FLOAT_EQ(0.0f, target.hw.u0);
    EXPECT_FLOAT_EQ(1.0f, target.hw.v0);
    EXPECT_FLOAT_EQ(300.0f / 512, target.hw.u1);
    EXPECT_FLOAT_EQ(56.0f / 256, target.hw.v1);
    glBindTexture(GL_TEXTURE_2D, target.hw.texture->texture_id);
    GLint format = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    EXPECT_EQ(GL_RGB, format);
    // Back to what the renderer believes is bound: drawing into the target while its own
    // texture is bound would read and write the same pixels.
    glBindTexture(GL_TEXTURE_2D, 0);

    // Blue target with a red block in its top-left corner and a green one bottom-right.
    renderer.BeginFrame(0);
    ASSERT_TRUE(renderer.SetRenderTarget(&target));
    EXPECT_EQ(&target, renderer.GetRenderTarget());
    renderer.ClearScreen(0.0f, 0.0f, 1.0f);
    const uint8_t red[4] = {0, 0, 255, 255};
    const uint8_t green[4] = {0, 255, 0, 255};
    DrawQuad(renderer, 0, 0, 100, 50, red);
    DrawQuad(renderer, 250, 150, 300, 200, green);
    ASSERT_TRUE(renderer.SetRenderTarget(nullptr));

    renderer.ClearScreen(0.0f, 0.0f, 0.0f);
    renderer.SetPixelFilter(KV_FILTER_POINT);
    renderer.SetTexture(0, target.hw.texture);
    const KvBitmapHardwareData &hw = target.hw;
    DrawQuad(renderer, 20, 30, 320, 230, kWhite, hw.u0, hw.v0, hw.u1, hw.v1);
    EXPECT_TRUE(Near({255, 0, 0, 255}, window.At(25, 35)));
    EXPECT_TRUE(Near({255, 0, 0, 255}, window.At(115, 75)));
    EXPECT_TRUE(Near({0, 0, 255, 255}, window.At(125, 35)));
    EXPECT_TRUE(Near({0, 255, 0, 255}, window.At(315, 225)));
    EXPECT_TRUE(Near({0, 0, 255, 255}, window.At(25, 225)));
    EXPECT_TRUE(Near({0, 0, 0, 255}, window.At(325, 35)));

    // Read back into the bitmap: top row first, alpha opaque.
    ASSERT_TRUE(renderer.RefreshTargetBitmap(&target));
    ASSERT_NE(nullptr, target.pixels);
    auto at = [&](int x, int y) {
        const uint8_t *p = target.pixels + ((size_t)y * 300 + x) * 4;
        return Pixel{p[0], p[1], p[2], p[3]};
    };
    EXPECT_TRUE(Near({255, 0, 0, 255}, at(0, 0)));
    EXPECT_TRUE(Near({0, 0, 255, 255}, at(150, 100)));
    EXPECT_TRUE(Near({0, 255, 0, 255}, at(299, 199)));
    EXPECT_EQ(255, at(299, 199).a);

    renderer.FreeBitmap(&target.hw);
    EXPECT_FALSE(target.hw.on_gpu & KV_BITMAP_ON_GPU);
    free(target.pixels);
    KV_Free(target.name);
    EXPECT_EQ(0, ErrorLines());
}

TEST_P(RendererTest, TextureBindsAreSkippedOnlyWhileGlReallyHoldsTheTexture) {
    TestBitmap a(4, 4, true, "a");
    TestBitmap b(4, 4, true, "b");
    ASSERT_TRUE(renderer.LoadBitmap(a.get()));
    ASSERT_TRUE(renderer.LoadBitmap(b.get()));
    const GLint id_a = (GLint)a->hw.texture->texture_id;
    const GLint id_b = (GLint)b->hw.texture->texture_id;

    renderer.SetTexture(0, a->hw.texture);
    EXPECT_EQ(id_a, BoundTexture());
    // Unbound behind the renderer's back: a second bind of the same texture is not made.
    glBindTexture(GL_TEXTURE_2D, 0);
    renderer.SetTexture(0, a->hw.texture);
    EXPECT_EQ(0, BoundTexture());
    renderer.SetTexture(0, b->hw.texture);
    EXPECT_EQ(id_b, BoundTexture());

    // An upload in the middle of drawing leaves the drawing's texture bound.
    TestBitmap c(8, 8, true, "c");
    ASSERT_TRUE(renderer.LoadBitmap(c.get()));
    EXPECT_EQ(id_b, BoundTexture());

    // The bound texture is freed and GL hands its name to the next texture: that one is bound.
    renderer.FreeBitmap(&b->hw);
    TestBitmap d(8, 8, true, "d");
    ASSERT_TRUE(renderer.LoadBitmap(d.get()));
    renderer.SetTexture(0, d->hw.texture);
    EXPECT_EQ((GLint)d->hw.texture->texture_id, BoundTexture());

    renderer.SetTexture(0, nullptr);
    EXPECT_EQ(0, BoundTexture());
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    renderer.FreeBitmap(&a->hw);
    renderer.FreeBitmap(&c->hw);
    renderer.FreeBitmap(&d->hw);
    EXPECT_EQ(0, ErrorLines());
}

TEST_P(RendererTest, PixelFilterReachesTheTextureAtItsNextBind) {
    TestBitmap a(4, 4, true, "a");
    TestBitmap b(4, 4, true, "b");
    ASSERT_TRUE(renderer.LoadBitmap(a.get()));
    ASSERT_TRUE(renderer.LoadBitmap(b.get()));
    EXPECT_EQ(KV_FILTER_LINEAR, b->hw.texture->filter);

    renderer.SetPixelFilter(KV_FILTER_LINEAR);
    renderer.SetTexture(0, a->hw.texture);
    renderer.SetPixelFilter(KV_FILTER_POINT);
    renderer.SetTexture(0, b->hw.texture);
    EXPECT_EQ(GL_NEAREST, MinFilter());
    EXPECT_EQ(KV_FILTER_POINT, b->hw.texture->filter);

    // The same texture again after a filter change: no new bind, but the new filter.
    renderer.SetPixelFilter(KV_FILTER_LINEAR);
    renderer.SetTexture(0, b->hw.texture);
    EXPECT_EQ(GL_LINEAR, MinFilter());
    EXPECT_EQ(KV_FILTER_LINEAR, b->hw.texture->filter);

    renderer.FreeBitmap(&a->hw);
    renderer.FreeBitmap(&b->hw);
}

// A picture drawn with linear filtering shows its own edge pixels at its drawn edges; only a
// tiling texture wraps round to its opposite side.
TEST_P(RendererTest, LinearFilteringWrapsOnlyTilingTexturesAtTheirEdges) {
    const struct {
        const char *name;
        float u1;   // the quad shows the texture this many times across
        int x;      // the pixel read, on the row through the middle
        Pixel seen; // red: the left column; blue: the rest
    } cases[] = {
        // The last pixel of a picture drawn 25 times its size: its right column alone.
        {"ui/gfx/corner.png", 1.0f, 99, {0, 0, 255, 255}},
        // A tiling texture shown twice: the second copy starts with the left column again.
        {"textures/tiles.png", 2.0f, 112, {255, 0, 0, 255}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap bitmap(4, 4, true, c.name);
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 4; x++)
                bitmap.Set(x, y, x == 0 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255});
        ASSERT_TRUE(renderer.LoadBitmap(bitmap.get()));
        renderer.BeginFrame(0);
        renderer.ClearScreen(0.0f, 0.0f, 0.0f);
        renderer.SetPixelFilter(KV_FILTER_LINEAR);
        renderer.SetTexture(0, bitmap->hw.texture);
        const KvBitmapHardwareData &hw = bitmap->hw;
        DrawQuad(renderer, 0, 0, 100.0f * c.u1, 100, kWhite, hw.u0, hw.v0,
                 hw.u0 + c.u1 * (hw.u1 - hw.u0), hw.v1);
        EXPECT_TRUE(Near(c.seen, window.At(c.x, 50)));
        renderer.SetTexture(0, nullptr);
        renderer.FreeBitmap(&bitmap->hw);
    }
    EXPECT_EQ(0, ErrorLines());
}

// Bitmap records are copied by value (sub-bitmaps, frames, the program's own copies), so a copy
// can still name a texture record after the bitmap's texture was freed. Binding it must neither
// read nor write the freed record: the draw goes untextured.
TEST_P(RendererTest, ATextureRecordAlreadyFreedIsNotBound) {
    TestBitmap sheet(4, 4, true, "sheet");
    sheet.Fill(Rgba{255, 0, 0, 255});
    ASSERT_TRUE(renderer.LoadBitmap(sheet.get()));
    KvBitmap copy = *sheet.get();
    renderer.FreeBitmap(&sheet->hw);
    ASSERT_NE(nullptr, copy.hw.texture);

    renderer.BeginFrame(0);
    renderer.ClearScreen(0.0f, 0.0f, 0.0f);
    renderer.SetPixelFilter(KV_FILTER_POINT);
    renderer.SetTexture(0, copy.hw.texture);
    EXPECT_EQ(0, BoundTexture());
    const uint8_t grey[4] = {100, 100, 100, 255};
    DrawQuad(renderer, 0, 0, 50, 50, grey);
    EXPECT_TRUE(Near({100, 100, 100, 255}, window.At(25, 25)));

    // A live texture afterwards binds as usual.
    TestBitmap other(4, 4, true, "other");
    ASSERT_TRUE(renderer.LoadBitmap(other.get()));
    renderer.SetTexture(0, other->hw.texture);
    EXPECT_EQ((GLint)other->hw.texture->texture_id, BoundTexture());
    renderer.FreeBitmap(&other->hw);
    EXPECT_EQ(0, ErrorLines());
}

// Every texel of an uploaded padded texture, border and the area beyond it included, holds what
// the packer's filled buffer holds: the edges are sampled by linear filtering.
TEST_P(RendererTest, PaddedUploadsHoldThePackersTexelsEverywhere) {
    struct Case {
        const char *name;
        int width, height;
        KvPackMode mode;
    } cases[] = {
        // Small textures go up as one padded buffer, large ones in pieces.
        {"button", 100, 50, KV_PACK_PAD_TRANSPARENT},
        {"unfilled", 5, 3, KV_PACK_UNFILLED},
        {"panel", 300, 200, KV_PACK_PAD_TRANSPARENT},
        {"large unfilled", 300, 130, KV_PACK_UNFILLED},
        {"backdrop", 1024, 300, KV_PACK_PAD_EXPAND},
        {"wide", 1023, 200, KV_PACK_PAD_EXPAND},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestBitmap bitmap(c.width, c.height, true, c.name);
        TestBitmap twin(c.width, c.height, true, c.name);
        for (int y = 0; y < c.height; y++) {
            for (int x = 0; x < c.width; x++) {
                Rgba colour{(uint8_t)x, (uint8_t)y, (uint8_t)(x * 7 + y), (uint8_t)(200 + x % 50)};
                bitmap.Set(x, y, colour);
                twin.Set(x, y, colour);
            }
        }
        bitmap->pack_mode = twin->pack_mode = c.mode;
        ASSERT_TRUE(renderer.LoadBitmap(bitmap.get()));

        BitmapTexturePacker packer;
        ASSERT_TRUE(BeginPacking(&packer, twin.get()));
        FillTexture(&packer);
        ASSERT_TRUE(packer.owns_target);
        ASSERT_EQ(packer.texture_width, bitmap->hw.texture_width);
        ASSERT_EQ(packer.texture_height, bitmap->hw.texture_height);
        std::vector<uint8_t> texels((size_t)packer.pitch * packer.texture_height);
        glBindTexture(GL_TEXTURE_2D, bitmap->hw.texture->texture_id);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        int wrong = 0;
        for (int y = 0; y < packer.texture_height && wrong < 5; y++) {
            for (int x = 0; x < packer.texture_width && wrong < 5; x++) {
                size_t at = (size_t)y * packer.pitch + (size_t)x * 4;
                if (memcmp(&texels[at], packer.target + at, 4) != 0) {
                    ADD_FAILURE() << "texel " << x << "," << y;
                    wrong++;
                }
            }
        }
        EndPacking(&packer);
    }
    EXPECT_EQ(0, ErrorLines());
}

TEST_P(RendererTest, BitmapsThatCannotBeUploadedStayOffTheGpu) {
    TestBitmap no_pixels;
    no_pixels->name = KV_StrDup("empty");
    no_pixels->width = no_pixels->height = 8;
    EXPECT_FALSE(renderer.LoadBitmap(no_pixels.get()));
    EXPECT_FALSE(renderer.LoadBitmap(nullptr));
    EXPECT_EQ(nullptr, no_pixels->hw.texture);

    // Wider than any texture GL accepts: GL refuses, and so does the renderer.
    GLint max_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
    TestBitmap too_wide(max_size + 1, 1, true, "too-wide");
    EXPECT_FALSE(renderer.LoadBitmap(too_wide.get()));
    EXPECT_FALSE(too_wide->hw.on_gpu & KV_BITMAP_ON_GPU);
    EXPECT_EQ(nullptr, too_wide->hw.texture);
    EXPECT_EQ(1, log.CountContaining(RecordingLog::LOG, "GL14::LoadBitmap glTexImage2D error"));

    // Before the renderer is ready a render target is only marked.
    RendImpOpenGL14 fresh;
    KvBitmap target;
    KVI_InitBitmap(&target, "early");
    target.width = target.height = 16;
    EXPECT_FALSE(fresh.CreateBitmap(&target));
    EXPECT_TRUE(target.flags & KV_BITMAP_RENDER_TARGET);
    EXPECT_EQ(nullptr, target.hw.texture);
    EXPECT_FALSE(renderer.SetRenderTarget(&target));
    KV_Free(target.name);
}

INSTANTIATE_TEST_SUITE_P(DrawPaths, RendererTest,
                         ::testing::Values(DrawPath::DIRECT, DrawPath::BACKBUFFER), PathName);

// The context made ahead of the window is warmed up with the renderer's draws and then handed to
// the window and the renderer: the draws must really be made, and every state they changed must
// be back at GL's default (a colour array left on would point into a stack long gone).
TEST(RendererWarmUpTest, DrawsIntoTheTargetAndLeavesTheStateItChangedAtItsDefaults) {
    GlWindow window;
    std::string why = window.Open(64, 64, DrawPath::DIRECT);
    if (!why.empty())
        GTEST_SKIP() << "no display for GL tests: " << why;
    // The window's own framebuffer, as the context made ahead has it.
    typedef void (*BindFramebuffer)(GLenum, GLuint);
    auto bind = (BindFramebuffer)LinuxGLProcAddress("glBindFramebuffer");
    ASSERT_NE(nullptr, bind);
    bind(GL_FRAMEBUFFER, 0);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_TRUE(Near(Pixel{0, 0, 0, 255}, window.At(32, 32)));
    RendImpOpenGLWarmUp();
    EXPECT_EQ((GLenum)GL_NO_ERROR, glGetError());
    // The last draw lays half-transparent white over the whole target.
    Pixel drawn = window.At(32, 32);
    EXPECT_GE(drawn.r, 120) << ToString(drawn);
    EXPECT_GE(drawn.g, 120) << ToString(drawn);
    EXPECT_GE(drawn.b, 120) << ToString(drawn);

    const struct {
        GLenum cap;
        const char *name;
    } off[] = {{GL_BLEND, "GL_BLEND"},
               {GL_ALPHA_TEST, "GL_ALPHA_TEST"},
               {GL_TEXTURE_2D, "GL_TEXTURE_2D"},
               {GL_VERTEX_ARRAY, "GL_VERTEX_ARRAY"},
               {GL_COLOR_ARRAY, "GL_COLOR_ARRAY"},
               {GL_TEXTURE_COORD_ARRAY, "GL_TEXTURE_COORD_ARRAY"}};
    for (const auto &c : off)
        EXPECT_FALSE(glIsEnabled(c.cap)) << c.name;
    const struct {
        GLenum pointer;
        const char *name;
    } pointers[] = {{GL_VERTEX_ARRAY_POINTER, "vertex"},
                    {GL_COLOR_ARRAY_POINTER, "colour"},
                    {GL_TEXTURE_COORD_ARRAY_POINTER, "texture coordinate"}};
    for (const auto &p : pointers) {
        void *address = &window;
        glGetPointerv(p.pointer, &address);
        EXPECT_EQ(nullptr, address) << p.name;
    }
    GLint texture = -1, source = -1, destination = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(0, texture);
    EXPECT_EQ(GL_ONE, source);
    EXPECT_EQ(GL_ZERO, destination);
    GLfloat colour[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    glGetFloatv(GL_CURRENT_COLOR, colour);
    for (float component : colour)
        EXPECT_FLOAT_EQ(1.0f, component);
}

// The whole path: the core booted on this renderer draws a bitmap through kv->DrawBitmap and the
// draw batcher, and a new start of the renderer gives render targets their textures back.
class CoreOnRendererTest : public ::testing::TestWithParam<DrawPath> {
  protected:
    void SetUp() override {
        std::string why = window.Open(1024, 768, GetParam());
        if (!why.empty())
            GTEST_SKIP() << "no display for GL tests: " << why;
        boot.platform.rend_imp_factory = [this] { return &renderer; };
        ASSERT_TRUE(boot.WriteConfig(CoreBoot::Config()));
        ASSERT_TRUE(boot.Boot());
    }

    GlWindow window;
    RendImpOpenGL14 renderer;
    CoreBoot boot;
};

TEST_P(CoreOnRendererTest, DrawBitmapShowsThePixelsWhereTheProgramPutThem) {
    KvBitmap *bitmap = kv->CreateBitmap("checker", 2, 1, false);
    ASSERT_NE(nullptr, bitmap);
    ASSERT_NE(nullptr, bitmap->pixels);
    const uint8_t pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};
    memcpy(bitmap->pixels, pixels, sizeof(pixels));
    kv->RefreshBitmap(bitmap);

    boot.program.draw_hook = [bitmap](float) {
        kv->ClearScreen(0.0f, 0.0f, 0.0f);
        kv->SetPixelFilter(KV_FILTER_POINT);
        Matrix4 scale = Matrix4::UniformScale(40.0f);
        kv->PushTransform(&scale);
        kv->DrawBitmap(bitmap, 1.0f, 1.0f);
        kv->PopTransform();
        kv->SetColor(0.0f, 1.0f, 0.0f);
        kv->DrawRect(200.0f, 10.0f, 20.0f, 20.0f);
    };
    // The upload may wait for the frame's upload queue; the second frame draws it for sure.
    boot.Frame(20);
    boot.Frame(20);
    ASSERT_EQ(2u, boot.program.draws.size());

    EXPECT_TRUE(Near({255, 0, 0, 255}, window.At(60, 60)));
    EXPECT_TRUE(Near({0, 0, 255, 255}, window.At(100, 60)));
    EXPECT_TRUE(Near({0, 0, 0, 255}, window.At(140, 60)));
    EXPECT_TRUE(Near({0, 255, 0, 255}, window.At(210, 20)));
    kv->ReleaseBitmap(bitmap);
}

// kv->DrawLine through the draw batcher: one pixel wide in the current colour and alpha, along
// the row or column its whole coordinates name, and still one pixel wide under a transform that
// scales; a bitmap drawn after it is textured again.
TEST_P(CoreOnRendererTest, LinesAreOnePixelWideInTheColourAndAlpha) {
    KvBitmap *bitmap = kv->CreateBitmap("blue", 1, 1, false);
    ASSERT_NE(nullptr, bitmap);
    const uint8_t blue[4] = {0, 0, 255, 255};
    memcpy(bitmap->pixels, blue, sizeof(blue));
    kv->RefreshBitmap(bitmap);

    boot.program.draw_hook = [bitmap](float) {
        kv->ClearScreen(0.0f, 0.0f, 0.0f);
        kv->SetColor(1.0f, 0.0f, 0.0f);
        kv->DrawLine(20.0f, 30.0f, 120.0f, 30.0f);
        kv->SetColor(0.0f, 1.0f, 0.0f);
        kv->SetAlpha(0.5f);
        kv->DrawLine(200.0f, 10.0f, 200.0f, 110.0f);
        kv->SetAlpha(1.0f);
        kv->SetColor(1.0f, 1.0f, 1.0f);
        Matrix4 scale = Matrix4::UniformScale(4.0f);
        kv->PushTransform(&scale);
        kv->DrawLine(100.0f, 100.0f, 120.0f, 100.0f);
        kv->DrawBitmap(bitmap, 100.0f, 110.0f);
        kv->PopTransform();
    };
    boot.Frame(20);
    boot.Frame(20);

    struct Case {
        const char *where;
        int x, y;
        Pixel expected;
    } cases[] = {
        {"on the red line", 70, 30, {255, 0, 0, 255}},
        {"red line's start", 21, 30, {255, 0, 0, 255}},
        {"above the red line", 70, 29, {0, 0, 0, 255}},
        {"below the red line", 70, 31, {0, 0, 0, 255}},
        {"on the half-green line", 200, 60, {0, 128, 0, 255}},
        {"left of the green line", 199, 60, {0, 0, 0, 255}},
        {"right of the green line", 201, 60, {0, 0, 0, 255}},
        {"on the scaled line", 440, 400, {255, 255, 255, 255}},
        {"above the scaled line", 440, 399, {0, 0, 0, 255}},
        {"below the scaled line", 440, 401, {0, 0, 0, 255}},
        {"the bitmap after the lines", 402, 442, {0, 0, 255, 255}},
    };
    for (const Case &c : cases)
        EXPECT_TRUE(Near(c.expected, window.At(c.x, c.y))) << c.where;
    kv->ReleaseBitmap(bitmap);
}

// A sub-bitmap the program keeps holds the texture record its source had when it was made; a new
// start of the renderer replaces that record. Drawing the kept copy afterwards must not reach the
// freed record, and the source draws from its new texture.
TEST_P(CoreOnRendererTest, ASubBitmapKeptAcrossARendererRestartDrawsWithoutItsOldTexture) {
    KvBitmap *sheet = kv->CreateBitmap("sheet", 4, 4, false);
    ASSERT_NE(nullptr, sheet);
    for (int i = 0; i < 16; i++) {
        const uint8_t red[4] = {255, 0, 0, 255};
        memcpy(sheet->pixels + 4 * i, red, 4);
    }
    kv->RefreshBitmap(sheet);
    boot.Frame(20);
    ASSERT_NE(nullptr, sheet->hw.texture);
    KvBitmap part = KV_MakeSubBitmap(sheet, 0.0f, 0.0f, 2.0f, 2.0f);

    KVI_ShutdownRendImp();
    ASSERT_TRUE(KVI_InitRendImp());
    boot.Frame(20);
    ASSERT_NE(nullptr, sheet->hw.texture);
    ASSERT_NE(part.hw.texture, sheet->hw.texture);

    boot.program.draw_hook = [sheet, &part](float) {
        kv->ClearScreen(0.0f, 0.0f, 0.0f);
        kv->SetPixelFilter(KV_FILTER_POINT);
        Matrix4 scale = Matrix4::UniformScale(10.0f);
        kv->PushTransform(&scale);
        kv->DrawBitmap(&part, 1.0f, 1.0f);
        kv->DrawBitmap(sheet, 10.0f, 1.0f);
        kv->PopTransform();
    };
    boot.Frame(20);
    EXPECT_TRUE(Near({255, 0, 0, 255}, window.At(115, 25)));
    kv->ReleaseBitmap(sheet);
}

TEST_P(CoreOnRendererTest, NewStartRecreatesRenderTargetsAndTellsTheProgram) {
    KvBitmap *target = kv->CreateBitmap("rt", 300, 200, true);
    ASSERT_NE(nullptr, target);
    ASSERT_NE(nullptr, target->hw.texture);
    boot.program.events.clear();

    ASSERT_TRUE(renderer.Init(kv, &kv_state, KVI_GetCurrentParams()));
    ASSERT_NE(nullptr, target->hw.texture);
    EXPECT_TRUE(target->hw.on_gpu & KV_BITMAP_ON_GPU);
    EXPECT_TRUE(glIsTexture(target->hw.texture->texture_id));
    int announced = 0;
    for (const KvEvent &event : boot.program.events)
        if (event.type == KV_EVENT_RENDER_TARGET && event.render_target == target)
            announced++;
    EXPECT_EQ(1, announced);

    // The recreated target works: drawn into and read back.
    ASSERT_TRUE(renderer.SetRenderTarget(target));
    renderer.ClearScreen(1.0f, 1.0f, 0.0f);
    EXPECT_TRUE(Near({255, 255, 0, 255}, GlWindow::ReadAt(0, 0, 256)));
    ASSERT_TRUE(renderer.SetRenderTarget(nullptr));
    kv->ReleaseBitmap(target);
}

INSTANTIATE_TEST_SUITE_P(DrawPaths, CoreOnRendererTest,
                         ::testing::Values(DrawPath::DIRECT, DrawPath::BACKBUFFER), PathName);

} // namespace
