/*
 * Runs the drawing calls of the kv table against a recording renderer and a recording log, and
 * checks the vertices, renderer calls and pop-up texts that come out instead of pixels. Quads are
 * batched, so a test draws first and then asks DrawnQuads to flush and rebuild them from the
 * recorded triangles; lines, scissors and render states are looked up as text among the renderer's
 * calls. Colour, depth and the transform, scissor, callback and render-target stacks live in
 * global state, so the fixture resets that state for each test, and tests that loop over cases
 * clear or restart the recorders in between.
 */
#include "draw.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core-state.h"
#include "display.h"
#include "draw-batcher.h"
#include "recording-log.h"
#include "recording-renderer.h"
#include "test-bitmap.h"
#include "test-program.h"
#include "threads.h"

namespace {

KvBitmap ResidentBitmap(int width, int height, uintptr_t texture = 0x100) {
    return ResidentBitmapRecord(width, height, texture);
}

// The four corners of drawn quad q, in quad order, from the triangles (0, 1, 2) (1, 3, 2).
struct Quad {
    KvVertex v[4];
};

// Holds the recorders for one test. The fixture's set-up gives program and screen the same size,
// so a coordinate passed to a draw call can be compared directly with the vertex that comes out.
// Tests that need another screen or a loaded program change the global state themselves.
class DrawTest : public ::testing::Test {
  protected:
    // The state reset comes first because the lines after it fill in parts of that state, and the
    // renderer starts last, once screen and reference size are known.
    void SetUp() override {
        KVI_ResetState(nullptr);
        KVI_SetMainThread();
        // An 800 x 600 landscape screen for a landscape program of the same size.
        KvScreenInfo *screen = KVI_GetScreenInfo();
        memset(screen, 0, sizeof(*screen));
        screen->width = 800;
        screen->height = 600;
        screen->orientation = 4;
        KVI_GetCurrentParams()->reference_width = 800;
        KVI_GetCurrentParams()->reference_height = 600;
        StartRenderer();
    }

    // The batcher gives up its buffers while the recording renderer is still installed. The
    // renderer is a member of the fixture and dies with it, so the global pointer to it has to be
    // cleared here.
    void TearDown() override {
        kv_draw_batcher.DestroyBuffers();
        log.reset();
        KVI_SetRendImp(nullptr);
    }

    // Starts (or restarts) the recording renderer at 800 x 600 in a window.
    void StartRenderer() {
        // Destroys the old log before the new one is constructed further down. Calling reset with
        // a new object alone would build the second log while the first still existed.
        log.reset();
        KVI_SetRendImp(&renderer);
        kv_state.requested_params.width = 800;
        kv_state.requested_params.height = 600;
        kv_state.requested_params.windowed = true;
        // A failed ASSERT returns from StartRenderer but not from the test that called it. The new
        // log is created after this point, so it holds nothing from the start-up.
        ASSERT_TRUE(KVI_InitRendImp());
        log.reset(new RecordingLog());
        kv_draw_batcher.BeginFrame();
        // Comes last, so that calls made by the initialisation and by BeginFrame are not counted
        // as calls of the test.
        renderer.Clear();
    }

    // Flushes first, because a quad still waiting in the batcher has not reached the renderer. The
    // recorded triangles are not cleared here: a second call in the same test returns the earlier
    // quads again, in front of the new ones, unless the renderer was cleared in between.
    std::vector<Quad> DrawnQuads() {
        kv_draw_batcher.Flush();
        std::vector<Quad> quads;
        for (const kvtest::RecordedTriangles &list : renderer.triangles) {
            // Six vertices make one quad. The bound q + 6 <= size keeps an incomplete group at the
            // end from being read past the list.
            for (size_t q = 0; q + 6 <= list.vertices.size(); q += 6) {
                Quad quad;
                quad.v[0] = list.vertices[q + 0];
                quad.v[1] = list.vertices[q + 1];
                quad.v[2] = list.vertices[q + 2];
                // The six vertices are corners 0, 1, 2, 1, 3, 2, so corner 3 sits at offset 4;
                // offsets 3 and 5 repeat corners 1 and 2.
                quad.v[3] = list.vertices[q + 4];
                quads.push_back(quad);
            }
        }
        return quads;
    }

    kvtest::RecordingRenderer renderer;
    // Declared after the renderer, so it would be destroyed before it; TearDown normally empties
    // it earlier.
    std::unique_ptr<RecordingLog> log;
};

// Colour channels are multiplied by 255, truncated and cut to their low byte, while alpha is
// clamped to 0..1 first. Red 1.5 gives 382.5, then 382, then 382 - 256 = 126; red -0.5 gives -127,
// which wraps to 129; 0.25 gives 63.75 and is stored as 63. Alpha 1.5 becomes 1 and is stored as
// 255.
TEST_F(DrawTest, SetColorPacksTruncatedLowBytesInTheRenderersOrder) {
    struct Case {
        const char *name;
        bool bgra_renderer;
        float r, g, b, a;
        uint8_t bytes[4]; // as the vertex holds them
        float stored_alpha;
    };
    const Case cases[] = {
        {"red above 1 wraps, alpha is clamped",
         true,
         1.5f,
         0.0f,
         0.0f,
         1.5f,
         {0, 0, 126, 255},
         1.0f},
        {"the same for an RGBA renderer", false, 1.5f, 0.0f, 0.0f, 1.5f, {126, 0, 0, 255}, 1.0f},
        {"halves truncate", true, 0.5f, 0.25f, 1.0f, 0.5f, {255, 63, 127, 127}, 0.5f},
        {"negative red is not clamped", false, -0.5f, 0.0f, 0.0f, -2.0f, {129, 0, 0, 0}, 0.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the restart, so the channel order is already chosen when the renderer is
        // initialised. The restart also drops the quad of the previous case, which the count of
        // one below relies on.
        renderer.bgra_colors = c.bgra_renderer;
        StartRenderer();
        kv->SetColor(c.r, c.g, c.b);
        kv->SetAlpha(c.a);
        EXPECT_EQ(KVI_GetDrawState()->a, c.stored_alpha);
        // The packed colour is checked in the draw state as well as in the drawn vertices, which
        // tells a packing error from one made while the quad is built.
        EXPECT_EQ(0, memcmp(KVI_GetDrawState()->packed, c.bytes, 4));
        KvBitmap bitmap = ResidentBitmap(4, 4);
        kv->DrawBitmapRS(&bitmap, 0.0f, 0.0f, 0.0f, 1.0f);
        std::vector<Quad> quads = DrawnQuads();
        ASSERT_EQ(quads.size(), 1u);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(0, memcmp(quads[0].v[i].color_bytes, c.bytes, 4));
    }
}

// At alpha 0, DrawBitmap and DrawRect return without a quad, while the other calls still submit
// theirs. Callers that count quads or rely on vertex callbacks would notice if this early exit
// spread to the other calls.
TEST_F(DrawTest, OnlyBitmapAndRectangleCallsSkipDrawingAtAlphaZero) {
    KvBitmap bitmap = ResidentBitmap(8, 8);
    KvVertex quad[4];
    KV_InitQuadVertices(quad);
    Vector2 a(0.0f, 0.0f), b(10.0f, 0.0f);
    ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    struct Case {
        const char *name;
        std::function<void()> draw;
        int quads;
        int lines;
    };
    const Case cases[] = {
        {"DrawBitmap", [&] { kv->DrawBitmap(&bitmap, 1.0f, 2.0f); }, 0, 0},
        {"DrawRect", [&] { kv->DrawRect(1.0f, 2.0f, 3.0f, 4.0f); }, 0, 0},
        {"DrawBitmapRS", [&] { kv->DrawBitmapRS(&bitmap, 1.0f, 2.0f, 0.0f, 1.0f); }, 1, 0},
        {"DrawSubBitmap", [&] { kv->DrawSubBitmap(&bitmap, 1, 2, 0, 0, 4, 4); }, 1, 0},
        {"DrawQuad", [&] { kv->DrawQuad(&bitmap, quad); }, 1, 0},
        {"DrawBitmapLine", [&] { kv->DrawBitmapLine(&bitmap, &a, &b, 2, 2, &white, &white); }, 1,
         0},
        {"DrawLine", [&] { kv->DrawLine(0.0f, 0.0f, 5.0f, 5.0f); }, 0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear();
        kv->SetAlpha(0.0f);
        c.draw();
        // DrawnQuads must run before the line count is read, since it flushes. DrawLine produces
        // no quad and shows up as a renderer call instead.
        EXPECT_EQ(DrawnQuads().size(), (size_t)c.quads);
        EXPECT_EQ(renderer.Count("DrawLine("), c.lines);
    }
}

// Each case lists the corners in the order top-left, top-right, bottom-left, bottom-right of the
// unturned quad. Texture coordinates are scaled by the bitmap's own rectangle: for the sheet, u
// ends at 0.5 and v at 0.25, so a full draw must not reach 1.
TEST_F(DrawTest, BitmapCallsPlaceTheirCornersAndTextureRectangle) {
    KvBitmap odd = ResidentBitmap(3, 2);
    KvBitmap wide = ResidentBitmap(4, 2);
    KvBitmap sheet = ResidentBitmap(64, 32);
    sheet.hw.u1 = 0.5f;
    sheet.hw.v1 = 0.25f;
    struct Case {
        const char *name;
        std::function<void()> draw;
        float x[4], y[4], u[4], v[4];
    };
    // DrawBitmapRS centres the bitmap on its position. The 3 x 2 bitmap at (10, 10) would span x
    // 8.5 to 11.5 and is moved to 8 to 11, while its even height stays at 9 to 11. The doubled 4 x
    // 2 bitmap has half sizes 4 and 2, and a quarter turn takes (x, y) to (-y, x), so corner (-4,
    // -2) lands on (2, -4). DrawSubBitmap takes two corners in the bitmap: 16 / 64 * 0.5 = 0.125
    // for u and 24 / 32 * 0.25 = 0.1875 for v.
    const Case cases[] = {
        {"DrawBitmap at its top-left corner",
         [&] { kv->DrawBitmap(&sheet, 5, 6); },
         {5, 69, 5, 69},
         {6, 6, 38, 38},
         {0, 0.5f, 0, 0.5f},
         {0, 0, 0.25f, 0.25f}},
        // Odd sizes are moved half a pixel so the corners land on whole pixels.
        {"DrawBitmapRS of an odd size",
         [&] { kv->DrawBitmapRS(&odd, 10, 10, 0, 1); },
         {8, 11, 8, 11},
         {9, 9, 11, 11},
         {0, 1, 0, 1},
         {0, 0, 1, 1}},
        {"DrawBitmapRS turned a quarter and doubled",
         [&] { kv->DrawBitmapRS(&wide, 0, 0, 0.5f * kPi, 2); },
         {2, 2, -2, -2},
         {-4, 4, -4, 4},
         {0, 1, 0, 1},
         {0, 0, 1, 1}},
        {"DrawSubBitmap maps logical pixels into the texture rectangle",
         [&] { kv->DrawSubBitmap(&sheet, 100, 200, 16, 8, 48, 24); },
         {100, 132, 100, 132},
         {200, 200, 216, 216},
         {0.125f, 0.375f, 0.125f, 0.375f},
         {0.0625f, 0.0625f, 0.1875f, 0.1875f}},
        {"DrawRect has no texture",
         [&] { kv->DrawRect(1, 2, 3, 4); },
         {1, 4, 1, 4},
         {2, 2, 6, 6},
         {0.5f, 0.5f, 0.5f, 0.5f},
         {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear();
        c.draw();
        std::vector<Quad> quads = DrawnQuads();
        ASSERT_EQ(quads.size(), 1u);
        for (int i = 0; i < 4; i++) {
            // The turned case goes through a sine and cosine, so positions are compared with a
            // tolerance.
            EXPECT_NEAR(quads[0].v[i].x, c.x[i], 1e-5) << "corner " << i;
            EXPECT_NEAR(quads[0].v[i].y, c.y[i], 1e-5) << "corner " << i;
            EXPECT_FLOAT_EQ(quads[0].v[i].u, c.u[i]) << "corner " << i;
            EXPECT_FLOAT_EQ(quads[0].v[i].v, c.v[i]) << "corner " << i;
            EXPECT_EQ(quads[0].v[i].z, 0.5f);
        }
    }
}

// A bitmap that is still loading, one that is off the GPU and a null pointer must each draw
// nothing and raise no pop-up, so a program may draw its bitmaps before they are ready.
TEST_F(DrawTest, BitmapsThatAreNotLoadedOrNotOnTheGpuAreSkippedSilently) {
    KvBitmap loading = ResidentBitmap(8, 8);
    loading.load_state = KV_BITMAP_LOADING;
    KvBitmap off_gpu = ResidentBitmap(8, 8);
    off_gpu.hw.on_gpu = 0;
    KvVertex quad[4];
    KV_InitQuadVertices(quad);
    for (KvBitmap *bitmap : {&loading, &off_gpu, (KvBitmap *)nullptr}) {
        kv->DrawBitmap(bitmap, 0, 0);
        kv->DrawBitmapRS(bitmap, 0, 0, 0, 1);
        kv->DrawSubBitmap(bitmap, 0, 0, 0, 0, 1, 1);
        // A null bitmap is left out here because DrawQuad treats it as a request for an untextured
        // quad, which does get drawn, as the end of the test shows.
        if (bitmap)
            kv->DrawQuad(bitmap, quad);
    }
    EXPECT_EQ(DrawnQuads().size(), 0u);
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());

    // Without a bitmap the quad is an untextured one and keeps its own coordinates.
    quad[3].u = 0.75f;
    kv->DrawQuad(nullptr, quad);
    std::vector<Quad> quads = DrawnQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].v[3].u, 0.75f);
}

// A pushed matrix is applied to a point before the ones below it. With a move by 10 under a scale
// by 2, the point (1, 1) becomes (2, 2) and then (12, 2); the other order would give (22, 2).
TEST_F(DrawTest, TransformStackComposesNewMatricesFirstAndHoldsThirtyTwo) {
    Matrix4 move = Matrix4::Translation(10.0f, 0.0f);
    Matrix4 scale = Matrix4::Scale(2.0f, 2.0f);
    kv->PushTransform(&move);
    kv->PushTransform(&scale);
    Matrix4 top;
    kv->GetTransform(&top);
    Vector2 p = top.TransformPoint(Vector2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(p.x, 12.0f); // scaled first, then moved
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    ASSERT_FALSE(renderer.transforms.empty());
    // The renderer must have received the composed matrix, not the one that was passed to the
    // push.
    EXPECT_EQ(0, memcmp(renderer.transforms.back().m, top.m, sizeof(top.m)));

    // A null push starts from the identity, whatever lies below.
    kv->PushTransform(nullptr);
    kv->GetTransform(&top);
    EXPECT_EQ(0, memcmp(top.m, Matrix4().m, sizeof(top.m)));
    EXPECT_EQ(KVI_GetTransformStackDepth(), 3);

    // Three entries are present, so of these 37 pushes 29 fit and 8 are dropped. A dropped push
    // leaves the depth at 32 and raises no pop-up, as the check after the pops confirms.
    for (int i = 3; i < 40; i++)
        kv->PushTransform(&move);
    EXPECT_EQ(KVI_GetTransformStackDepth(), 32);

    for (int i = 0; i < 32; i++)
        kv->PopTransform();
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
    // Popping the last entry sends the identity to the renderer; otherwise it would go on drawing
    // with the last matrix.
    EXPECT_EQ(0, memcmp(renderer.transforms.back().m, Matrix4().m, sizeof(top.m)));
    kv->PopTransform();
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "Calling KV_PopTransform() too many times! Check your code!"),
              1);
    // The surplus pop is reported but must not take the depth below zero, or the next push would
    // write in front of the stack.
    EXPECT_EQ(KVI_GetTransformStackDepth(), 0);

    // The frame end reports pushes that were not popped.
    kv->PushTransform(&move);
    kv->PushTransform(&move);
    KVI_CheckTransformStackAtFrameEnd();
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "Transform stack is not empty at frame end: there are 2 more "
                         "kv->PushTransform calls than kv->PopTransform calls."),
              1);
}

TEST_F(DrawTest, DefaultProjectionPutsAVertexAtHalfDepthOnItsPixel) {
    struct Case {
        float x, y;
        float ndc_x, ndc_y;
    };
    const Case cases[] = {
        {0, 0, -1, 1}, {800, 600, 1, -1}, {400, 300, 0, 0}, {200, 450, -0.5f, -0.5f}};
    kv->PushProjectionTransform(nullptr);
    Matrix4 p;
    kv->GetProjectionTransform(&p);
    ASSERT_EQ(renderer.projections.size(), 1u);
    EXPECT_EQ(0, memcmp(renderer.projections[0].m, p.m, sizeof(p.m)));
    for (const Case &c : cases) {
        float in[4] = {c.x, c.y, 0.5f, 1.0f};
        float out[4];
        // Multiplies a row-major matrix by a column vector. The result still has to be divided by
        // out[3], because the projection may be a perspective one.
        for (int r = 0; r < 4; r++) {
            out[r] = 0.0f;
            for (int k = 0; k < 4; k++)
                out[r] += p.m[4 * r + k] * in[k];
        }
        EXPECT_NEAR(out[0] / out[3], c.ndc_x, 1e-5) << c.x << ", " << c.y;
        EXPECT_NEAR(out[1] / out[3], c.ndc_y, 1e-5) << c.x << ", " << c.y;
    }
    kv->PopProjectionTransform();
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
    kv->PopProjectionTransform();
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "Calling KV_PopProjectionTransform() too many times! Check your code!"),
              1);

    // Parameters are clamped before they are kept and sent.
    renderer.Clear();
    // The first and third values are raised to 0.1, while 0.5 is within range and passes
    // unchanged.
    kv->SetProjectionParameters(0.01f, 0.5f, 0.05f);
    EXPECT_EQ(renderer.Count("SetProjectionParameters(0.1, 0.5, 0.1)"), 1);
}

// A push is cut to the rectangle below it: 10..30 and 25..45 share 25..30 on both axes, hence 5 x
// 5 at (25, 25). A pop applies the entry that is then on top, and popping the last one switches
// the scissor off.
TEST_F(DrawTest, NestedScissorsIntersectAndPopBackToNone) {
    EXPECT_EQ(kv->PushScissorRectangle(10, 10, 20, 20), 1);
    EXPECT_EQ(kv->PushScissorRectangle(25, 25, 20, 20), 1);
    kv->PopScissorRectangle();
    kv->PopScissorRectangle();
    std::vector<std::string> expected = {"SetScissor(10, 10, 20, 20)", "SetScissor(25, 25, 5, 5)",
                                         "SetScissor(10, 10, 20, 20)", "DisableScissor()"};
    std::vector<std::string> scissors;
    for (const std::string &call : renderer.calls)
        if (call.find("Scissor") != std::string::npos)
            scissors.push_back(call);
    EXPECT_EQ(scissors, expected);
    // Every applied scissor sends the transform again.
    EXPECT_EQ(renderer.Count("SetTransform()"), 4);

    renderer.Clear();
    kv->PopScissorRectangle();
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "KV_PopScissorRectangle: too many pop operations called! Make sure only "
                         "one pop is called per each push each frame."),
              1);
    // scissor_top is the index of the top entry, so -1 means an empty stack, and the surplus pop
    // must leave it there.
    EXPECT_EQ(KVI_GetDrawState()->scissor_top, -1);

    // Two rectangles that do not meet leave nothing to apply; the entry still counts.
    kv->PushScissorRectangle(0, 0, 10, 10);
    renderer.Clear();
    // The result 0 says that nothing was applied, yet the index still rises to 1. A program that
    // pops once per push, whatever the push returned, therefore stays balanced.
    EXPECT_EQ(kv->PushScissorRectangle(50, 50, 10, 10), 0);
    EXPECT_EQ(renderer.Count("SetScissor"), 0);
    EXPECT_EQ(KVI_GetDrawState()->scissor_top, 1);
    kv->PopScissorRectangle();
    kv->PopScissorRectangle();

    // Fills the 32 entries, indices 0 to 31. The next push is refused with a pop-up and leaves the
    // index at 31.
    for (int i = 0; i < 32; i++)
        kv->PushScissorRectangle(0, 0, 100, 100);
    // Drops the pop-up of the earlier surplus pop, so what follows concerns the overflow alone.
    log->Clear();
    kv->PushScissorRectangle(0, 0, 100, 100);
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "KV_PushScissorRectangle: scissor rectangle stack overflow (32): make "
                         "sure each push operation matches pop in each frame."),
              1);
    EXPECT_EQ(KVI_GetDrawState()->scissor_top, 31);
}

// Scripts hand the scissor calls whatever numbers they computed; corners far out in either
// direction must neither overflow the corner sums nor the widths of an intersection.
TEST_F(DrawTest, ScissorStackTakesCornersAtTheEndsOfTheIntegerRange) {
    struct Step {
        int x, y, w, h;
        int result;
        const char *applied; // null: nothing applied
    };
    struct Case {
        const char *name;
        std::vector<Step> pushes;
    };
    const Case cases[] = {
        {"a size reaching past the largest corner",
         {{10, 10, INT32_MAX, INT32_MAX, 1, "SetScissor(10, 10, 800, 600)"}}},
        {"a corner at the largest value", {{INT32_MAX, INT32_MAX, 1000, 1000, 0, nullptr}}},
        {"two far apart rectangles have nothing in common",
         {{-2000000000, -2000000000, 100, 100, 1, "SetScissor(0, 0, -1999999900, -1999999900)"},
          {2000000000, 2000000000, 100, 100, 0, nullptr}}},
        {"a far left rectangle and a huge one meet in the smaller",
         {{-2000000000, 0, INT32_MAX, 100, 1, "SetScissor(0, 0, 800, 100)"},
          {0, 0, INT32_MAX, INT32_MAX, 1, "SetScissor(0, 0, 800, 100)"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const Step &step : c.pushes) {
            renderer.Clear();
            // The return value and the recorded call are checked separately: a result of 0 has to
            // go with no SetScissor call.
            EXPECT_EQ(kv->PushScissorRectangle(step.x, step.y, step.w, step.h), step.result);
            if (step.applied)
                EXPECT_EQ(renderer.Count(step.applied), 1);
            else
                EXPECT_EQ(renderer.Count("SetScissor"), 0);
        }
        // Popping back through the same entries re-applies them without trouble.
        for (size_t i = 0; i < c.pushes.size(); i++)
            kv->PopScissorRectangle();
        // One pop per push empties the stack, including for pushes that returned 0, since those
        // entries count too.
        EXPECT_EQ(KVI_GetDrawState()->scissor_top, -1);
    }
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
}

// Follows SetScissorRectangle from program coordinates to screen pixels on a 1000 x 600 screen.
// Autoscale multiplies by 2 and adds the offset to the corner: 5 * 2 + 10 = 20 for x and 5 * 2 + 0
// = 10 for y. The zoom works about the screen centre (500, 300): 500 + (10 - 500) * 0.5 = 255 and
// 300 + (10 - 300) * 0.5 = 155, with the size halved.
TEST_F(DrawTest, ScissorRectanglesAreBroughtIntoScreenPixelsAndClamped) {
    TestProgram program;
    program.record.parms.reference_width = 1024;
    program.record.parms.reference_height = 768;
    program.Install();
    ASSERT_TRUE(KVI_LoadProgram());
    KvScreenInfo *screen = KVI_GetScreenInfo();
    screen->width = 1000;
    screen->height = 600;
    screen->orientation = 4;
    KvDisplayState *display = KVI_GetDisplayState();

    struct Case {
        const char *name;
        bool autoscale;
        float zoom;
        int x, y, w, h;
        const char *applied; // null: refused
    };
    // A negative corner moves to 0 and takes the cut part off the size: x -10 with width 100
    // leaves 90. Width and height are limited to the screen's own size and not to the space right
    // of or below the corner, so x 900 keeps a width of 1000.
    const Case cases[] = {
        {"plain", false, 1.0f, 5, 5, 100, 50, "SetScissor(5, 5, 100, 50)"},
        {"autoscaled", true, 1.0f, 5, 5, 100, 50, "SetScissor(20, 10, 200, 100)"},
        {"zoomed", false, 0.5f, 10, 10, 100, 50, "SetScissor(255, 155, 50, 25)"},
        {"the whole screen ignores the zoom", false, 0.5f, 0, 0, 1000, 600,
         "SetScissor(0, 0, 1000, 600)"},
        {"negative corners shrink the rectangle", false, 1.0f, -10, -5, 100, 50,
         "SetScissor(0, 0, 90, 45)"},
        {"cut to the screen", false, 1.0f, 900, 0, 4000, 4000, "SetScissor(900, 0, 1000, 600)"},
        {"no area", false, 1.0f, 5, 5, 0, 50, nullptr},
        {"a size too large to scale is cut to the screen", true, 1.0f, 5, 5, INT32_MAX, INT32_MAX,
         "SetScissor(20, 10, 1000, 600)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear();
        kv_state.autoscale = c.autoscale;
        // The scale and offsets are set for each case but take effect only with autoscale on; the
        // plain case passes its numbers through unchanged.
        display->autoscale_scale_x = display->autoscale_scale_y = 2.0f;
        display->autoscale_offset_x = 10.0f;
        display->autoscale_offset_y = 0.0f;
        KVI_SetOverlayZoom(c.zoom);
        bool applied = kv->SetScissorRectangle(c.x, c.y, c.w, c.h);
        EXPECT_EQ(applied, c.applied != nullptr);
        if (c.applied) {
            EXPECT_EQ(renderer.Count(c.applied), 1);
        } else {
            EXPECT_EQ(renderer.Count("SetScissor"), 0);
        }
    }

    // Nothing is applied while the renderer is not ready.
    kv_state.renderer_ready = false;
    renderer.Clear();
    EXPECT_FALSE(kv->SetScissorRectangle(0, 0, 10, 10));
    EXPECT_EQ(renderer.Count("SetScissor"), 0);
    kv_state.renderer_ready = true;
    KVI_ForgetProgram();
}

// Callbacks record what they saw; each nudges x so the drawn quad shows which ran.
std::vector<std::string> g_callback_runs;

// Logs "x<value>/<count>", so "x2/4" means the callback pushed with value 2 was given the four
// corners of a quad.
int32_t NudgeX(KvVertex *vertices, int32_t count, int32_t value) {
    g_callback_runs.push_back("x" + std::to_string(value) + "/" + std::to_string(count));
    for (int i = 0; i < count; i++)
        vertices[i].x += (float)value;
    return 0;
}

int32_t HalveAlpha(KvVertex *vertices, int32_t count, int32_t) {
    for (int i = 0; i < count; i++)
        vertices[i].color_bytes[3] /= 2;
    return 0;
}

// Callbacks run from the bottom of the stack to the top, starting above the topmost null entry.
// That null entry acts as a barrier: it hides what lies below without removing it, and popping it
// brings those callbacks back.
TEST_F(DrawTest, VertexCallbacksRunInOrderAboveTheTopmostBarrier) {
    g_callback_runs.clear();
    kv->PushVertexCallback(NudgeX, 1);
    kv->PushVertexCallback(NudgeX, 2);
    kv->DrawRect(0, 0, 1, 1);
    // Checked before any flush: the callbacks run inside the draw call, so a quad keeps the effect
    // of the callbacks that were present when it was drawn.
    EXPECT_EQ(g_callback_runs, (std::vector<std::string>{"x1/4", "x2/4"}));

    g_callback_runs.clear();
    kv->PushVertexCallback(nullptr, 0); // hides both
    kv->PushVertexCallback(NudgeX, 30);
    kv->DrawRect(0, 0, 1, 1);
    EXPECT_EQ(g_callback_runs, (std::vector<std::string>{"x30/4"}));
    EXPECT_FALSE(kv->RemoveVertexCallback(NudgeX, 1)); // below the barrier

    kv->PopVertexCallback();
    kv->PopVertexCallback(); // the barrier goes, the two below come back
    g_callback_runs.clear();
    KvVertex vertex;
    memset(&vertex, 0, sizeof(vertex));
    // Runs the same stack on a single vertex outside any draw call, hence the count of 1; x goes
    // from 0 to 0 + 1 + 2 = 3.
    kv->ApplyVertexCallbacks(&vertex);
    EXPECT_EQ(g_callback_runs, (std::vector<std::string>{"x1/1", "x2/1"}));
    EXPECT_EQ(vertex.x, 3.0f);

    std::vector<Quad> quads = DrawnQuads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].v[1].x, 4.0f);  // 1 + 1 + 2
    EXPECT_EQ(quads[1].v[1].x, 31.0f); // 1 + 30

    // Removal finds the top entry as well as one below it, and only an exact match.
    kv->PushVertexCallback(NudgeX, 3);
    // Both the function and its value must match. The stack holds 1, 2 and 3 at this point, so
    // value 4 finds nothing, and removing 3 and then 1 leaves 2 as the single entry.
    EXPECT_FALSE(kv->RemoveVertexCallback(NudgeX, 4));
    EXPECT_TRUE(kv->RemoveVertexCallback(NudgeX, 3));
    EXPECT_TRUE(kv->RemoveVertexCallback(NudgeX, 1));
    g_callback_runs.clear();
    kv->ApplyVertexCallbacks(&vertex);
    EXPECT_EQ(g_callback_runs, (std::vector<std::string>{"x2/1"}));

    // Sixteen entries at most.
    for (int i = 0; i < 20; i++)
        kv->PushVertexCallback(NudgeX, 0);
    // One entry was left, so 15 of the 20 pushes fit; the index of the top entry stops at 15.
    EXPECT_EQ(KVI_GetDrawState()->callback_top, 15);
}

// A callback that changes the colour changes the quad it is given, not the ones after it.
TEST_F(DrawTest, VertexCallbackChangesDoNotAccumulateAcrossCalls) {
    kv->PushVertexCallback(HalveAlpha, 0);
    for (int i = 0; i < 3; i++)
        kv->DrawRect(0, 0, 1, 1);
    kv->PopVertexCallback();
    kv->DrawRect(0, 0, 1, 1);
    std::vector<Quad> quads = DrawnQuads();
    ASSERT_EQ(quads.size(), 4u);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(quads[i].v[0].color_bytes[3], 127) << "rect " << i;
    EXPECT_EQ(quads[3].v[0].color_bytes[3], 255);
}

// Switching to a target pushes an identity transform and makes the overlay zoom read 1, so the
// move and the 0.5 zoom meant for the screen do not affect drawing into the texture. Switching
// back undoes both.
TEST_F(DrawTest, RenderTargetsStartFromTheIdentityAndRestoreTheScreenState) {
    KvBitmap target = ResidentBitmap(200, 100, 0x300);
    target.name = const_cast<char *>("target");
    target.flags = KV_BITMAP_RENDER_TARGET;
    // The texture is larger than the 200 x 100 bitmap, which lets the projection check below tell
    // the two sizes apart.
    target.hw.texture_width = 256;
    target.hw.texture_height = 128;
    Matrix4 move = Matrix4::Translation(5.0f, 5.0f);
    kv->PushTransform(&move);
    KVI_SetOverlayZoom(0.5f);

    EXPECT_EQ(kv->GetRenderTarget(), nullptr);
    kv->PushRenderTarget(&target);
    EXPECT_EQ(kv->GetRenderTarget(), &target);
    EXPECT_EQ(KVI_GetTransformStackDepth(), 2);
    Matrix4 top;
    kv->GetTransform(&top);
    EXPECT_EQ(0, memcmp(top.m, Matrix4().m, sizeof(top.m)));
    EXPECT_EQ(KVI_GetOverlayZoom(), 1.0f);
    EXPECT_EQ(renderer.Count("SetRenderTarget(target)"), 1);

    // The default projection follows the target's texture.
    Matrix4 p = KVI_GetDefaultProjection();
    // Projects the point (256, 128) at depth 0.5, computing w first for the perspective divide. It
    // has to reach the right edge, x = 1; a projection built from the bitmap's width of 200 would
    // give 2 * 256 / 200 - 1 = 1.56.
    float w = p.m[12] * 256.0f + p.m[13] * 128.0f + p.m[14] * 0.5f + p.m[15];
    float ndc_x = (p.m[0] * 256.0f + p.m[1] * 128.0f + p.m[2] * 0.5f + p.m[3]) / w;
    EXPECT_NEAR(ndc_x, 1.0f, 1e-5);

    EXPECT_EQ(kv->PopRenderTarget(), 1);
    EXPECT_EQ(kv->GetRenderTarget(), nullptr);
    EXPECT_EQ(KVI_GetTransformStackDepth(), 1);
    EXPECT_EQ(KVI_GetOverlayZoom(), 0.5f);
    EXPECT_EQ(renderer.Count("SetRenderTarget(screen)"), 1);
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());

    // A pop with no target pushed returns 0 and reports it, and the screen stays current.
    EXPECT_EQ(kv->PopRenderTarget(), 0);
    EXPECT_EQ(log->Count(RecordingLog::POPUP,
                         "PopRenderTarget: Render Target Stack is empty! You're calling "
                         "PopRenderTarget() too many times. Make sure you're calling same amount "
                         "of PushRenderTarget and PopRenderTarget calls during a render frame."),
              1);
    EXPECT_EQ(kv->GetRenderTarget(), nullptr);
    kv->PopTransform();
}

// With the transform stack already full the switch to a target cannot push its identity; the
// switch back must then not pop one of the program's own entries.
TEST_F(DrawTest, RenderTargetOnAFullTransformStackLeavesTheProgramsEntries) {
    KvBitmap target = ResidentBitmap(64, 64, 0x300);
    target.name = const_cast<char *>("target");
    target.flags = KV_BITMAP_RENDER_TARGET;
    Matrix4 move = Matrix4::Translation(1.0f, 0.0f);
    for (int i = 0; i < KV_TRANSFORM_STACK_SIZE; i++)
        kv->PushTransform(&move);
    Matrix4 program_top;
    kv->GetTransform(&program_top);

    kv->PushRenderTarget(&target);
    kv->PopRenderTarget();
    EXPECT_EQ(KVI_GetTransformStackDepth(), KV_TRANSFORM_STACK_SIZE);
    Matrix4 top;
    kv->GetTransform(&top);
    EXPECT_EQ(0, memcmp(top.m, program_top.m, sizeof(top.m)));

    for (int i = 0; i < KV_TRANSFORM_STACK_SIZE; i++)
        kv->PopTransform();
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());

    // With room again the switch pushes and pops its identity as before.
    kv->PushRenderTarget(&target);
    EXPECT_EQ(KVI_GetTransformStackDepth(), 1);
    kv->PopRenderTarget();
    EXPECT_EQ(KVI_GetTransformStackDepth(), 0);
    EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
}

// A target freed while an entry below the top of the render-target stack still names it must
// not come back when the program pops down to that entry: the entry turns into the screen, the
// program's own pushes and pops still pair up, and the release is reported once. A release that
// only drops one of several references leaves the stack alone.
TEST_F(DrawTest, ReleasedTargetsLeaveTheRenderTargetStackAsTheScreen) {
    // Script words: "+a" pushes target a ("+0" the screen), "-" pops, "xa" releases a.
    struct Case {
        const char *script;
        bool counted;           // reference counting on, and a created twice (two references)
        const char *after_pops; // the current target after each pop
        int stack_warnings;
    } cases[] = {
        {"+a +b xa - -", false, "screen screen ", 1},
        {"+a +0 xa - -", false, "screen screen ", 1},
        // Released while current: the release itself reports it and goes back to the screen.
        {"+a xa +b - -", false, "screen screen ", 0},
        {"+a +b +a xa - - -", false, "b screen screen ", 1},
        {"+a +b xa - -", true, "a screen ", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        TestProgram program;
        // Reference counting needs a loaded program here, so the other cases leave it uninstalled
        // and their single release frees the target.
        if (c.counted) {
            program.Install();
            ASSERT_TRUE(KVI_LoadProgram());
        }
        KVI_InitRenderTargets();
        KvBitmap *a = kv->CreateBitmap("a", 32, 32, true);
        KvBitmap *b = kv->CreateBitmap("b", 32, 32, true);
        ASSERT_TRUE(a && b);
        if (c.counted) {
            // Creating the same name again has to return the same record; this second reference is
            // what keeps a alive through "xa".
            ASSERT_EQ(a, kv->CreateBitmap("a", 32, 32, true));
        }
        log->Clear();

        std::string after_pops;
        std::istringstream words(c.script);
        std::string word;
        while (words >> word) {
            // A lone "-" has no second character, but word[1] then reads the string's terminating
            // null, so named becomes null and is not used by the pop.
            KvBitmap *named = word[1] == 'a' ? a : word[1] == 'b' ? b : nullptr;
            if (word[0] == '+') {
                kv->PushRenderTarget(named);
            } else if (word[0] == 'x') {
                kv->ReleaseBitmap(named);
            } else {
                kv->PopRenderTarget();
                // Reads the current target straight from the draw state, where null stands for the
                // screen. A pointer that is neither a, b nor null shows up as "?" in the result.
                KvBitmap *current = KVI_GetDrawState()->render_target;
                after_pops += current == a   ? "a "
                              : current == b ? "b "
                              : current      ? "? "
                                             : "screen ";
            }
        }
        EXPECT_EQ(after_pops, c.after_pops);
        EXPECT_EQ(kv->GetRenderTarget(), nullptr);
        EXPECT_EQ(KVI_GetTransformStackDepth(), 0);
        EXPECT_EQ(log->CountContaining(RecordingLog::POPUP, "too many times"), 0);
        EXPECT_EQ(log->CountContaining(RecordingLog::POPUP,
                                       "'a' is released while it is on the render-target stack"),
                  c.stack_warnings);

        // The loop fits both kinds of case: in the counted one a reference is still left after the
        // script, while in the others a has already been released and its name is null.
        while (a->name)
            kv->ReleaseBitmap(a);
        kv->ReleaseBitmap(b);
    }
}

// The caller gives colour as an ARGB word and texture coordinates from 0 to 1 across the bitmap.
// Each coordinate is placed inside the bitmap's rectangle: u 0 becomes 0.5 and u 1 becomes 1.0, v
// 0 becomes 0.25 and v 1 becomes 0.75. On a little-endian machine the word 0x80112233 lies in
// memory as 33 22 11 80, which is BGRA order.
TEST_F(DrawTest, DrawQuadTakesArgbWordsAndMapsItsCoordinatesIntoTheBitmap) {
    KvBitmap sheet = ResidentBitmap(64, 64);
    sheet.hw.u0 = 0.5f;
    sheet.hw.u1 = 1.0f;
    sheet.hw.v0 = 0.25f;
    sheet.hw.v1 = 0.75f;
    KvVertex quad[4];
    KV_InitQuadVertices(quad);
    for (int i = 0; i < 4; i++) {
        // A different x for each corner shows that the corners arrive in the order they were
        // given.
        quad[i].x = (float)i;
        quad[i].y = 0.0f;
        quad[i].color = 0x80112233u; // A 0x80, R 0x11, G 0x22, B 0x33
    }
    struct Case {
        const char *name;
        bool bgra_renderer;
        uint8_t bytes[4];
    };
    const Case cases[] = {
        {"a BGRA renderer reads the word as it is", true, {0x33, 0x22, 0x11, 0x80}},
        {"an RGBA renderer gets red first", false, {0x11, 0x22, 0x33, 0x80}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.bgra_colors = c.bgra_renderer;
        StartRenderer();
        kv->DrawQuad(&sheet, quad);
        std::vector<Quad> quads = DrawnQuads();
        ASSERT_EQ(quads.size(), 1u);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(0, memcmp(quads[0].v[i].color_bytes, c.bytes, 4));
            EXPECT_EQ(quads[0].v[i].x, (float)i);
        }
        EXPECT_FLOAT_EQ(quads[0].v[0].u, 0.5f);
        EXPECT_FLOAT_EQ(quads[0].v[0].v, 0.25f);
        EXPECT_FLOAT_EQ(quads[0].v[3].u, 1.0f);
        EXPECT_FLOAT_EQ(quads[0].v[3].v, 0.75f);
    }
    // The caller's quad is left as it was.
    EXPECT_EQ(quad[0].color, 0x80112233u);
    EXPECT_EQ(quad[3].u, 1.0f);
}

// Corners 0 and 1 belong to a and take the first colour, corners 2 and 3 belong to b and take the
// second. Each end is widened by half its width to either side, so width 4 gives y -2 and 2, and
// width 2 gives -1 and 1. Blue's alpha of 0.5 is stored as 127.
TEST_F(DrawTest, BitmapLinesShadeTheirEndsWithoutChangingTheCurrentColour) {
    KvBitmap bitmap = ResidentBitmap(8, 8);
    Vector2 a(10.0f, 0.0f), b(0.0f, 0.0f);
    ColorRGBA red(1.0f, 0.0f, 0.0f, 1.0f), blue(0.0f, 0.0f, 1.0f, 0.5f);
    struct Case {
        const char *name;
        bool bgra_renderer;
        uint8_t red_bytes[4];
        uint8_t blue_bytes[4];
    };
    const Case cases[] = {
        {"BGRA renderer", true, {0, 0, 255, 255}, {255, 0, 0, 127}},
        {"RGBA renderer", false, {255, 0, 0, 255}, {0, 0, 255, 127}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.bgra_colors = c.bgra_renderer;
        StartRenderer();
        kv->SetColor(0.0f, 1.0f, 0.0f);
        kv->DrawBitmapLine(&bitmap, &a, &b, 4.0f, 2.0f, &red, &blue);
        // Drawn after the line to show that the current green is still in force, although the line
        // used two colours of its own.
        kv->DrawBitmap(&bitmap, 0.0f, 0.0f);
        std::vector<Quad> quads = DrawnQuads();
        ASSERT_EQ(quads.size(), 2u);
        // The line runs from a to b; its width is 4 at a and 2 at b.
        const float x[4] = {10, 10, 0, 0}, y[4] = {-2, 2, -1, 1};
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(quads[0].v[i].x, x[i], 0.01f);
            EXPECT_NEAR(quads[0].v[i].y, y[i], 0.01f);
        }
        EXPECT_EQ(0, memcmp(quads[0].v[0].color_bytes, c.red_bytes, 4));
        EXPECT_EQ(0, memcmp(quads[0].v[1].color_bytes, c.red_bytes, 4));
        EXPECT_EQ(0, memcmp(quads[0].v[2].color_bytes, c.blue_bytes, 4));
        EXPECT_EQ(0, memcmp(quads[0].v[3].color_bytes, c.blue_bytes, 4));
        const uint8_t green[4] = {0, 255, 0, 255};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(0, memcmp(quads[1].v[i].color_bytes, green, 4));
    }
}

// Lines bypass the quad batch and reach the renderer as one DrawLine call per segment. A circle of
// radius 20 is made of 20 segments, and an ellipse scaled to 0 has none. The outline takes a
// corner and a size, so its last segment runs along y = 2 + 20 = 22 from x = 1 to 1 + 10 = 11.
TEST_F(DrawTest, LinesAndOutlinesGoToTheRendererOneSegmentEach) {
    kv->SetDepth(0.25f);
    kv->DrawLine(1.0f, 2.0f, 3.0f, 4.0f);
    EXPECT_EQ(renderer.Count("DrawLine(1, 2, 3, 4)"), 1);
    EXPECT_EQ(kv->GetDepth(), 0.25f);

    struct Case {
        const char *name;
        std::function<void()> draw;
        int segments;
        const char *last;
    };
    const Case cases[] = {
        {"circle of radius 20", [] { KV_DrawCircle(0, 0, 20, 1); }, 20, nullptr},
        {"ellipse scaled to nothing", [] { KV_DrawEllipse(0, 0, 20, 10, 0); }, 0, nullptr},
        {"rectangle outline", [] { KV_DrawRectOutline(1, 2, 10, 20); }, 4,
         "DrawLine(1, 22, 11, 22)"},
        {"line between vectors", [] { DrawLineVector2(Vector2(5, 6), Vector2(7, 8)); }, 1,
         "DrawLine(5, 6, 7, 8)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear();
        c.draw();
        EXPECT_EQ(renderer.Count("DrawLine("), c.segments);
        if (c.last) {
            EXPECT_EQ(renderer.calls.back(), c.last);
        }
    }
}

// The state numbers are tied to the type of the call: 10 is accepted as a bool but refused as an
// int, and 12 is accepted as an int but refused as a float. A refused state raises a pop-up naming
// the call and its values.
TEST_F(DrawTest, RenderStatesReachTheRendererOrWarn) {
    struct Case {
        const char *name;
        std::function<void()> call;
        const char *renderer_call;
        const char *warning;
    };
    const Case cases[] = {
        {"depth test", [] { kv->SetRenderStateb(10, true); }, "SetDepthTest(1)", nullptr},
        {"depth write", [] { kv->SetRenderStateb(11, false); }, "SetDepthWrite(0)", nullptr},
        {"cull mode", [] { kv->SetRenderStatei(12, 2); }, "SetCullMode(2)", nullptr},
        {"unknown bool state", [] { kv->SetRenderStateb(3, true); }, nullptr,
         "SetRenderStateb (3, true) state not supported with this method."},
        {"unknown int state", [] { kv->SetRenderStatei(10, 1); }, nullptr,
         "SetRenderStatei (10, 1) state not supported with this method."},
        {"any float state", [] { kv->SetRenderStatef(12, 0.5f); }, nullptr,
         "SetRenderStatef (12, 0.5) state not supported with this method."},
        {"clear depth", [] { kv->ClearDepth(1.0f); }, "ClearDepth(1)", nullptr},
        {"clear screen", [] { kv->ClearScreen(0.0f, 1.0f, 0.0f); }, "ClearScreen(0, 1, 0)",
         nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear();
        log->Clear();
        kv->DrawRect(0, 0, 1, 1); // pending, so the order shows whether the call flushed
        c.call();
        if (c.renderer_call) {
            // Two calls are needed at least, the flush of the pending rectangle and the state
            // change itself. With the change last and one DrawBuffers call in the list, the
            // rectangle was drawn under the old state.
            ASSERT_GE(renderer.calls.size(), 2u);
            EXPECT_EQ(renderer.calls.back(), c.renderer_call);
            EXPECT_EQ(renderer.Count("DrawBuffers("), 1);
        }
        if (c.warning) {
            EXPECT_EQ(log->Count(RecordingLog::POPUP, c.warning), 1);
        } else {
            EXPECT_TRUE(log->Texts(RecordingLog::POPUP).empty());
        }
        // Refused states may leave the rectangle pending, so it is flushed here and not counted in
        // the next case.
        kv_draw_batcher.Flush();
    }
}

// BeginFrame has to drop colour, alpha and blend mode, so settings left from one frame do not tint
// the first draw of the next.
TEST_F(DrawTest, EveryFrameStartsWhiteAndOpaque) {
    kv->SetColor(1.0f, 0.0f, 0.0f);
    kv->SetAlpha(0.5f);
    kv->SetBlend(KV_BLEND_ADDITIVE);
    kv_draw_batcher.BeginFrame();
    kv->DrawRect(0, 0, 1, 1);
    std::vector<Quad> quads = DrawnQuads();
    ASSERT_EQ(quads.size(), 1u);
    EXPECT_EQ(quads[0].v[0].color, 0xffffffffu);
    EXPECT_EQ(renderer.triangles[0].blend_mode, KV_BLEND_NORMAL);
}

// The sub-bitmap is given by two corners, so 10..30 by 5..15 is 20 x 10 pixels. Its texture
// rectangle is a part of the sheet's: 10 / 40 * 0.5 = 0.125 and 30 / 40 * 0.5 = 0.375 for u, and
// likewise 5 / 20 and 15 / 20 for v. It shares the sheet's texture and points back to the sheet as
// its atlas.
TEST_F(DrawTest, InlineHelpersBuildTheirQuadsThroughTheTable) {
    KvBitmap sheet = ResidentBitmap(40, 20);
    sheet.hw.u1 = 0.5f;
    sheet.hw.v1 = 0.5f;

    KvBitmap sub = KV_MakeSubBitmap(&sheet, 10, 5, 30, 15);
    EXPECT_EQ(sub.width, 20);
    EXPECT_EQ(sub.height, 10);
    EXPECT_FLOAT_EQ(sub.hw.u0, 0.125f);
    EXPECT_FLOAT_EQ(sub.hw.u1, 0.375f);
    EXPECT_FLOAT_EQ(sub.hw.v0, 0.125f);
    EXPECT_FLOAT_EQ(sub.hw.v1, 0.375f);
    EXPECT_EQ(sub.atlas, &sheet);
    EXPECT_EQ(sub.hw.texture, sheet.hw.texture);

    // Stretched, white at its own alpha whatever the current colour.
    kv->SetColor(0.0f, 0.0f, 0.0f);
    DrawBitmapQuad(&sheet, 1, 2, 100, 50, 0.5f);
    // Turned a quarter about its top-left corner, in the current colour.
    Matrix2 turn;
    turn.SetRotation(0.5f * kPi);
    Vector2 origin(0.0f, 0.0f);
    KV_DrawBitmapTransformed(&sheet, 0, 0, &turn, &origin);

    std::vector<Quad> quads = DrawnQuads();
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_EQ(quads[0].v[3].x, 101.0f);
    EXPECT_EQ(quads[0].v[3].y, 52.0f);
    // Alpha 0.5 truncates to 0x7f. White and black have equal colour channels, so the whole word
    // can be compared here whatever channel order the renderer uses.
    EXPECT_EQ(quads[0].v[0].color, 0x7fffffffu);
    EXPECT_FLOAT_EQ(quads[0].v[3].u, 0.5f);
    EXPECT_NEAR(quads[1].v[1].x, 0.0f, 1e-4); // (40, 0) turned to (0, 40)
    EXPECT_NEAR(quads[1].v[1].y, 40.0f, 1e-4);
    EXPECT_EQ(quads[1].v[1].color, 0xff000000u);
}

} // namespace
