// test-labels: threads
#include "draw-batcher.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "allocation-counter.h"
#include "bitmap.h"
#include "core-state.h"
#include "recording-log.h"
#include "recording-renderer.h"
#include "test-bitmap.h"
#include "threads.h"

namespace {

// Makes a bitmap that already has a texture, so it can be drawn without an upload. The number
// serves as the texture's identity: equal numbers mean one texture, whatever the bitmaps' sizes.
KvBitmap ResidentBitmap(uintptr_t texture, int width = 16, int height = 16) {
    return ResidentBitmapRecord(width, height, texture);
}

// Quad number n: its corners sit at x = 10 n + corner, so drawn vertices name their quad.
void MakeQuad(KvVertex quad[4], int n) {
    // Bit 0 of the corner number selects the side in u and bit 1 the side in v, so corners 0 and 3
    // are opposite. The low byte of the colour holds the quad's number, which lets a test recover
    // it from a drawn vertex as long as the number is below 256.
    for (int i = 0; i < 4; i++) {
        quad[i].x = (float)(10 * n + i);
        quad[i].y = (float)n;
        quad[i].z = 0.5f;
        quad[i].color = 0xff000000u | (uint32_t)n;
        quad[i].u = (float)(i & 1);
        quad[i].v = (float)(i >> 1);
    }
}

class DrawBatcherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        KVI_SetMainThread();
        KVI_SetRendImp(&renderer);
        log.reset(new RecordingLog());
        kv_draw_batcher.Reset();
        // The renderer is handed to the core directly and not through a start, so the ready flag
        // has to be set by hand before the first frame begins.
        kv_state.renderer_ready = true;
        kv_draw_batcher.BeginFrame();
        // BeginFrame() sends the default modes to the renderer; they are dropped here so that a
        // test counts its own calls alone.
        renderer.Clear();
    }

    void TearDown() override {
        kv_draw_batcher.DestroyBuffers();
        log.reset();
        KVI_SetRendImp(nullptr);
    }

    // The numbers run from first upwards, so successive calls can give each quad its own number.
    void AddQuads(KvBitmap *bitmap, int count, int first = 0) {
        KvVertex quad[4];
        for (int n = first; n < first + count; n++) {
            MakeQuad(quad, n);
            kv_draw_batcher.AddQuad(bitmap, quad);
        }
    }

    kvtest::RecordingRenderer renderer;
    std::unique_ptr<RecordingLog> log;
};

// A batch holds 64 quads, which is 64 * 4 = 256 vertices and 64 * 2 = 128 triangles. The 64th quad
// sends it out without a Flush(), and the ring moves from buffer 0 to buffer 1.
TEST_F(DrawBatcherTest, SixtyFourQuadsOfOneTextureAreOneDrawAndTheNextOpensTheNextRingBuffer) {
    KvBitmap atlas = ResidentBitmap(0x100);
    AddQuads(&atlas, 64);

    EXPECT_EQ(renderer.Count("DrawBuffers("), 1);
    EXPECT_EQ(renderer.Count("DrawBuffers(256, 128)"), 1);
    EXPECT_EQ(kv_draw_batcher.GetBatches(), 1);
    EXPECT_EQ(kv_draw_batcher.GetTriangles(), 128);
    EXPECT_EQ(kv_draw_batcher.GetRingIndex(), 1);
    ASSERT_EQ(renderer.triangles.size(), 1u);
    EXPECT_EQ(renderer.triangles[0].texture, atlas.hw.texture);

    // Each quad becomes the triangles (0, 1, 2) and (1, 3, 2) of its own four vertices.
    const std::vector<KvVertex> &drawn = renderer.triangles[0].vertices;
    // Six indices for each of 64 quads.
    ASSERT_EQ(drawn.size(), 384u);
    const int corners[6] = {0, 1, 2, 1, 3, 2};
    for (int q : {0, 1, 63})
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(drawn[6 * q + k].x, (float)(10 * q + corners[k]));

    // Quad 64 opens a new batch and waits, so the number of draws stays at one until the explicit
    // flush.
    AddQuads(&atlas, 1, 64);
    EXPECT_EQ(renderer.Count("DrawBuffers("), 1);
    EXPECT_EQ(kv_draw_batcher.GetPendingQuads(), 1);

    kv_draw_batcher.Flush();
    ASSERT_EQ(renderer.drawn_buffers.size(), 2u);
    // The new batch must go into another buffer, or it would overwrite the vertices of the draw
    // just submitted.
    EXPECT_NE(renderer.drawn_buffers[0], renderer.drawn_buffers[1]);
    EXPECT_EQ(renderer.Count("DrawBuffers(4, 2)"), 1);
    EXPECT_EQ(renderer.triangles[1].vertices[0].x, 640.0f);
}

TEST_F(DrawBatcherTest, BatchesBreakOnlyWhenTheTextureChanges) {
    struct Case {
        const char *name;
        uintptr_t first_texture;
        uintptr_t second_texture;
        int draws;
    };
    // Ten quads alternate between two bitmaps. With one texture they share a single draw, although
    // the bitmaps are separate records of different sizes; with two textures every quad differs
    // from the one before it and there are ten draws.
    const Case cases[] = {
        {"two frames of one atlas", 0x100, 0x100, 1},
        {"two textures", 0x100, 0x200, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear();
        KvBitmap a = ResidentBitmap(c.first_texture);
        KvBitmap b = ResidentBitmap(c.second_texture, 32, 8);
        for (int n = 0; n < 10; n++)
            AddQuads(n % 2 ? &b : &a, 1, n);
        kv_draw_batcher.Flush();
        EXPECT_EQ(renderer.Count("DrawBuffers("), c.draws);
        size_t drawn = 0;
        for (const kvtest::RecordedTriangles &list : renderer.triangles) {
            // Every quad went out with the texture of its own bitmap.
            for (size_t v = 0; v < list.vertices.size(); v++) {
                int n = (int)(list.vertices[v].color & 0xffu);
                EXPECT_EQ(list.texture, (n % 2 ? b : a).hw.texture);
            }
            drawn += list.vertices.size();
        }
        // Ten quads of six vertices: none was lost or drawn twice at a batch break.
        EXPECT_EQ(drawn, 60u);
    }
}

TEST_F(DrawBatcherTest, BlendAndFilterReachTheRendererOnlyWhenTheyChange) {
    // These are the modes BeginFrame() has just set, so asking for them again must cost no
    // renderer call.
    kv_draw_batcher.SetBlend(KV_BLEND_NORMAL);
    kv_draw_batcher.SetPixelFilter(KV_FILTER_LINEAR);
    EXPECT_EQ(renderer.Count("SetBlendMode"), 0);
    EXPECT_EQ(renderer.Count("SetPixelFilter"), 0);

    // A change flushes what was drawn with the old mode first.
    KvBitmap atlas = ResidentBitmap(0x100);
    AddQuads(&atlas, 2);
    kv_draw_batcher.SetBlend(KV_BLEND_ADDITIVE);
    kv_draw_batcher.SetBlend(KV_BLEND_ADDITIVE);
    kv_draw_batcher.SetPixelFilter(KV_FILTER_POINT);
    // Two quads make 8 vertices and 4 triangles, and they leave before the blend mode changes. The
    // repeated additive request is silent, and the filter change brings no further draw because
    // nothing is pending by then.
    std::vector<std::string> expected = {"DrawBuffers(8, 4)", "SetBlendMode(1)",
                                         "SetPixelFilter(0)"};
    std::vector<std::string> calls;
    for (const std::string &call : renderer.calls)
        if (call.rfind("Set", 0) == 0 || call.rfind("DrawBuffers", 0) == 0) {
            // Texture bindings begin with "Set" too, but they are not what this test compares.
            if (call.rfind("SetTexture", 0) != 0)
                calls.push_back(call);
        }
    EXPECT_EQ(calls, expected);
    ASSERT_EQ(renderer.triangles.size(), 1u);
    EXPECT_EQ(renderer.triangles[0].blend_mode, KV_BLEND_NORMAL);

    // After the frame's state reset the first request goes through even if it is the mode the
    // renderer already has.
    kv_draw_batcher.ResetState();
    renderer.Clear();
    kv_draw_batcher.SetBlend(KV_BLEND_ADDITIVE);
    EXPECT_EQ(renderer.Count("SetBlendMode(1)"), 1);

    // A new frame sends both default modes again, whatever was set before, and starts its counts
    // at zero.
    renderer.Clear();
    kv_draw_batcher.BeginFrame();
    EXPECT_EQ(renderer.Count("SetBlendMode(0)"), 1);
    EXPECT_EQ(renderer.Count("SetPixelFilter(1)"), 1);
    EXPECT_EQ(kv_draw_batcher.GetBatches(), 0);
    EXPECT_EQ(kv_draw_batcher.GetTriangles(), 0);
}

TEST_F(DrawBatcherTest, ThirtyTwoFlushesBringTheRingBackToItsFirstBuffer) {
    KvBitmap atlas = ResidentBitmap(0x100);
    // 2048 quads fill 32 batches, so the ring index passes 31 and returns to 0.
    AddQuads(&atlas, 32 * 64);
    EXPECT_EQ(kv_draw_batcher.GetRingIndex(), 0);
    ASSERT_EQ(renderer.drawn_buffers.size(), 32u);
    // A set keeps each pointer once, so a size of 32 means that no buffer was reused within the
    // round.
    std::set<const KvVertexBuffer *> distinct(renderer.drawn_buffers.begin(),
                                              renderer.drawn_buffers.end());
    EXPECT_EQ(distinct.size(), 32u);

    AddQuads(&atlas, 64);
    ASSERT_EQ(renderer.drawn_buffers.size(), 33u);
    EXPECT_EQ(renderer.drawn_buffers[32], renderer.drawn_buffers[0]);
}

TEST_F(DrawBatcherTest, TriangleListsAreCheckedBeforeTheyReachTheRenderer) {
    // One more than the most vertices a call may have. Every vertex carries its own position in x,
    // so a drawn vertex tells which one it was.
    std::vector<KvVertex> vertices(32769);
    for (size_t i = 0; i < vertices.size(); i++) {
        memset(&vertices[i], 0, sizeof(KvVertex));
        vertices[i].x = (float)i;
    }
    std::vector<uint16_t> indices(32769);
    for (size_t i = 0; i < indices.size(); i++)
        indices[i] = (uint16_t)(i % 3);

    struct Case {
        const char *name;
        int vertex_count;
        int index_count;
        uint16_t last_index; // written at position index_count - 1 when the list is drawn
        int draws;
        int triangles;
        const char *warning;
    };
    // In the second row the last index is 32767, the highest one valid for 32768 vertices. Seven
    // indices make 7 / 3 = 2 whole triangles, and the seventh is left over. In the last row four
    // vertices allow indices 0 to 3, so a 4 at the end rejects the whole list and not just its
    // triangle.
    const Case cases[] = {
        {"too many vertices", 32769, 3, 2, 0, 0,
         "Too many vertices (32769) for DrawTriangles call. Maximum is 32768. Not drawing "
         "anything for this call."},
        {"the most vertices allowed", 32768, 3, 32767, 1, 1, nullptr},
        {"too many indices", 3, 32769, 2, 0, 0,
         "Too many indices (32769) for DrawTriangles call. Maximum is 32768. Not drawing "
         "anything for this call."},
        {"an index count of 7 draws two triangles", 4, 7, 0, 1, 2, nullptr},
        {"an index past the vertices", 4, 6, 4, 0, 0,
         "DrawBatcher::DrawTriangles index 4 at position 5 is outside the 4 vertices. Not "
         "drawing anything for this call."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear();
        log->Clear();
        // Sets the batch and triangle counts back to zero, so the checks below see this row's call
        // alone.
        kv_draw_batcher.BeginFrame();
        std::vector<uint16_t> list(indices.begin(), indices.begin() + c.index_count);
        list[c.index_count - 1] = c.last_index;
        kv_draw_batcher.DrawTriangles(nullptr, vertices.data(), c.vertex_count, list.data(),
                                      c.index_count);
        EXPECT_EQ(renderer.Count("DrawBuffers("), c.draws);
        EXPECT_EQ(kv_draw_batcher.GetTriangles(), c.triangles);
        EXPECT_EQ(kv_draw_batcher.GetBatches(), c.draws);
        if (c.warning) {
            EXPECT_EQ(log->Count(RecordingLog::POPUP, c.warning), 1);
        } else {
            EXPECT_EQ(log->Texts(RecordingLog::POPUP).size(), 0u);
            ASSERT_EQ(renderer.triangles.size(), 1u);
            EXPECT_EQ(renderer.triangles[0].vertices.size(), (size_t)(3 * c.triangles));
        }
    }
    EXPECT_EQ(renderer.triangles.size(), 0u); // the last case drew nothing

    // The drawn list is the caller's, index for index.
    renderer.Clear();
    uint16_t fan[6] = {0, 1, 2, 0, 2, 3};
    // Starts at vertex 100, so index 0 must give x = 100; indices applied to any other base would
    // show at once.
    kv_draw_batcher.DrawTriangles(nullptr, vertices.data() + 100, 4, fan, 6);
    ASSERT_EQ(renderer.triangles.size(), 1u);
    for (int k = 0; k < 6; k++)
        EXPECT_EQ(renderer.triangles[0].vertices[k].x, (float)(100 + fan[k]));
}

TEST_F(DrawBatcherTest, PendingQuadsAreDrawnBeforeALineOrATriangleList) {
    KvBitmap atlas = ResidentBitmap(0x100);
    KvVertex line[4]; // the first two are the line
    // Corners 0 and 1 of quad 0 lie at (0, 0) and (1, 0), which are the line's ends in the
    // expected call.
    MakeQuad(line, 0);
    uint16_t indices[3] = {0, 1, 0};

    AddQuads(&atlas, 2);
    kv_draw_batcher.DrawLine(&line[0], &line[1]);
    AddQuads(&atlas, 1, 2);
    kv_draw_batcher.DrawTriangles(&atlas, line, 2, indices, 3);

    // Drawing keeps the order of the calls: two quads, the line, one quad, then the list with its
    // 2 vertices and 1 triangle. Without the flushes the line would end up beneath quads that were
    // added before it.
    std::vector<std::string> expected = {"DrawBuffers(8, 4)", "DrawLine(0, 0, 1, 0)",
                                         "DrawBuffers(4, 2)", "DrawBuffers(2, 1)"};
    std::vector<std::string> draws;
    std::string bound, texture_before_line;
    // Walks the calls in order and remembers the latest texture binding, which gives the one in
    // force when the line was drawn.
    for (const std::string &call : renderer.calls) {
        if (call.rfind("SetTexture", 0) == 0)
            bound = call;
        if (call.rfind("DrawLine", 0) == 0)
            texture_before_line = bound;
        if (call.rfind("DrawLine", 0) == 0 || call.rfind("DrawBuffers", 0) == 0)
            draws.push_back(call);
    }
    EXPECT_EQ(draws, expected);
    EXPECT_EQ(texture_before_line, "SetTexture(0, (nil))"); // lines are drawn untextured
    ASSERT_EQ(renderer.triangles.size(), 3u);
    // The line unbinds the texture, so the quad after it must have the atlas bound again.
    for (const kvtest::RecordedTriangles &list : renderer.triangles)
        EXPECT_EQ(list.texture, atlas.hw.texture);
    // The two quad batches and the triangle list count; the line does not.
    EXPECT_EQ(kv_draw_batcher.GetBatches(), 3);
}

// Developer mode refuses a flush from another thread. The quads already in the batch wait for
// the renderer thread; a quad that would not fit, or would bind another texture under them, is
// dropped instead of being written past the buffer or drawn with the wrong texture.
TEST_F(DrawBatcherTest, AFlushRefusedOffTheRendererThreadKeepsItsQuadsAndDropsTheRest) {
    kv_state.developer_mode = true;
    KvBitmap atlas = ResidentBitmap(0x100);
    KvBitmap other = ResidentBitmap(0x200);
    struct Case {
        const char *name;
        int atlas_quads;
        int other_quads;
        int kept;
    };
    // Of 70 quads the first 64 fill the batch and 6 are dropped. In the second row the 3 atlas
    // quads stay, and the 2 that need another texture are dropped.
    const Case cases[] = {
        {"more than a batch", 70, 0, 64},
        {"another texture", 3, 2, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        renderer.Clear();
        log->Clear();
        std::thread drawing([&] {
            AddQuads(&atlas, c.atlas_quads);
            AddQuads(&other, c.other_quads, c.atlas_quads);
        });
        // The thread is joined before anything is read, so the batcher is never used by two
        // threads at once.
        drawing.join();

        EXPECT_EQ(renderer.Count("DrawBuffers("), 0);
        EXPECT_EQ(kv_draw_batcher.GetPendingQuads(), c.kept);
        // The number of refusals is left open, because every quad that needs a flush may report
        // one.
        EXPECT_GE(log->Count(RecordingLog::POPUP, "Call to Flush from non-renderer thread."), 1);

        // This runs on the thread SetUp() registered as the main one, so the flush is accepted and
        // sends what was kept.
        kv_draw_batcher.Flush();
        ASSERT_EQ(renderer.triangles.size(), 1u);
        EXPECT_EQ(renderer.triangles[0].vertices.size(), (size_t)(6 * c.kept));
        EXPECT_EQ(renderer.triangles[0].texture, atlas.hw.texture);
        // The last quad drawn is the last one kept (its corner 2 ends the list).
        EXPECT_EQ(renderer.triangles[0].vertices.back().x, (float)(10 * (c.kept - 1) + 2));
        EXPECT_EQ(kv_draw_batcher.GetPendingQuads(), 0);
    }
}

std::string g_readout;

// Formats the text the way a real call would and keeps it instead of drawing it. Text beyond 127
// characters is cut off, and the font is ignored, so a null one will do.
float RecordText(KvFont *, float, float, const char *format, ...) {
    char buffer[128];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    g_readout = buffer;
    return 0.0f;
}

TEST_F(DrawBatcherTest, TheDeveloperReadoutShowsTheFrameCountsBeforeItsOwnQuad) {
    g_readout.clear();
    // The core's function table takes plain functions, which lambdas without captures convert to.
    // Key 121 reports state 2 and every other key 0.
    kv->GetKeyState = [](int code) -> int32_t { return code == 121 ? 2 : 0; };
    kv->GetFont = [](const char *) -> KvFont * { return nullptr; };
    kv->DrawText = RecordText;

    KvBitmap atlas = ResidentBitmap(0x100);
    kv_draw_batcher.BeginFrame();
    AddQuads(&atlas, 3);
    kv_draw_batcher.EndFrame();
    EXPECT_EQ(g_readout, ""); // only in developer mode

    kv_state.developer_mode = true;
    renderer.Clear();
    kv_draw_batcher.BeginFrame();
    AddQuads(&atlas, 3);
    kv_draw_batcher.EndFrame();
    // Three quads of one texture are 1 batch and 6 triangles. The readout's own background quad
    // would make it 2 and 8, so the counts must be taken before that quad is drawn.
    EXPECT_EQ(g_readout, "1 batches, 6 triangles");
    ASSERT_EQ(renderer.triangles.size(), 2u);
    const KvVertex &corner = renderer.triangles[1].vertices[0];
    EXPECT_EQ(corner.x, 45.0f);
    EXPECT_EQ(corner.y, 5.0f);
    EXPECT_EQ(corner.color, 0xff000000u); // black, opaque
    // The background has no texture, so it cannot join the atlas batch and becomes the second
    // draw.
    EXPECT_EQ(renderer.triangles[1].texture, nullptr);
}

// Uses the null renderer, since the recording one stores every call and would itself allocate
// during the measurement.
class DrawBatcherAllocationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KVI_ResetState(nullptr);
        KVI_SetMainThread();
        KVI_SetRendImp(CreateRendImpNull());
        kv_draw_batcher.Reset();
        kv_state.renderer_ready = true;
    }
    void TearDown() override {
        kv_draw_batcher.DestroyBuffers();
        KVI_SetRendImp(nullptr);
    }
};

TEST_F(DrawBatcherAllocationTest, DrawingSpritesAllocatesNothing) {
    KvBitmap a = ResidentBitmap(0x100);
    KvBitmap b = ResidentBitmap(0x200);
    kv_draw_batcher.BeginFrame();
    // Counting starts after BeginFrame(), so whatever the batcher sets up for the frame is left
    // out, while EndFrame() is included.
    AllocationCounter::Start();
    for (int i = 0; i < 10000; i++)
        kv->DrawBitmap(i % 3 ? &a : &b, (float)i, 0.0f);
    kv_draw_batcher.EndFrame();
    EXPECT_EQ(0, AllocationCounter::Stop());
    // Every third sprite uses the other texture, so 10000 sprites form 6667 runs of equal texture.
    // The bound shows that the batches really were sent and that the zero above does not come from
    // drawing nothing.
    EXPECT_GT(kv_draw_batcher.GetBatches(), 6000);
}

} // namespace
