/*
 * Pins down what a renderer inherits from the RendImp base class, how the null renderer answers,
 * and that the core can run on it. The drawing tests fill vertex and index buffers and read from a
 * recording renderer which call the default DrawBuffers made of them. The null tests use the one
 * shared instance from CreateRendImpNull, first alone and then under a booted core, where the
 * counters of the global batcher show what became of the drawing calls.
 */
#include "rend-imp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core-boot.h"
#include "core-state.h"
#include "draw-batcher.h"
#include "draw.h"
#include "recording-log.h"
#include "recording-renderer.h"

namespace {

// The vertex count passed in does not limit the draw: with 4 given, the call still goes out with
// the buffer's 256 vertices, and 2 triangles become 6 indices. Index 5 therefore reaches vertex 5.
TEST(RendImpDefaults, DrawBuffersDrawsThreeIndicesPerTriangleWhateverTheBufferHolds) {
    kvtest::RecordingRenderer renderer;
    KvVertexBuffer *vertices = renderer.CreateVertexBuffer(256);
    KvIndexBuffer *indices = renderer.CreateIndexBuffer(384);
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    KvVertex *v = renderer.LockVertexBuffer(vertices);
    uint16_t *idx = renderer.LockIndexBuffer(indices);
    // x equals the vertex number, so a recorded vertex shows which index fetched it.
    for (int i = 0; i < 256; i++) {
        v[i].x = (float)i;
        v[i].y = 0.0f;
    }
    for (int i = 0; i < 384; i++)
        idx[i] = (uint16_t)(i % 256);
    renderer.UnlockVertexBuffer(vertices);
    renderer.UnlockIndexBuffer(indices);

    renderer.DrawBuffers(vertices, 4, indices, 2);

    ASSERT_EQ(renderer.triangles.size(), 1u);
    ASSERT_EQ(renderer.triangles[0].vertices.size(), 6u);
    EXPECT_FLOAT_EQ(renderer.triangles[0].vertices[5].x, 5.0f);
    EXPECT_EQ(renderer.Count("DrawTriangles(256, 6)"), 1);

    renderer.DestroyVertexBuffer(vertices);
    renderer.DestroyIndexBuffer(indices);
}

// A triangle count the index buffer cannot hold draws the whole triangles it does hold, never
// indices past its end; one below 1 draws nothing.
TEST(RendImpDefaults, DrawBuffersNeverReadsPastTheIndexBuffer) {
    struct Case {
        int32_t index_entries;
        int32_t triangles;
        int drawn_indices; // -1: no draw call at all
    };
    // 385 entries hold 128 whole triangles, so the last entry stays unused. INT32_MAX triangles
    // would need three times as many indices, which overflows 32 bits unless the count is limited
    // or widened first.
    const Case cases[] = {
        {384, 128, 384},       {384, 129, 384}, {385, 200, 384},
        {384, INT32_MAX, 384}, {384, 0, -1},    {384, -5, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.triangles);
        kvtest::RecordingRenderer renderer;
        RecordingLog log;
        KvVertexBuffer *vertices = renderer.CreateVertexBuffer(256);
        KvIndexBuffer *indices = renderer.CreateIndexBuffer(c.index_entries);
        ASSERT_NE(vertices, nullptr);
        ASSERT_NE(indices, nullptr);
        memset(vertices->data, 0, sizeof(KvVertex) * 256);
        for (int i = 0; i < c.index_entries; i++)
            indices->data[i] = (uint16_t)(i % 256);

        renderer.DrawBuffers(vertices, 256, indices, c.triangles);
        if (c.drawn_indices < 0) {
            EXPECT_EQ(renderer.Count("DrawTriangles("), 0);
        } else {
            EXPECT_EQ(renderer.Count("DrawTriangles(256, " + std::to_string(c.drawn_indices) + ")"),
                      1);
            // One log line is due exactly when the request was cut: 128 triangles fit 384 entries
            // and stay quiet, 129 need 387 and are reported. The cast keeps the product for
            // INT32_MAX from overflowing.
            EXPECT_EQ(log.CountContaining(RecordingLog::LOG, "RendImp::DrawBuffers"),
                      (int64_t)c.triangles * 3 > c.index_entries ? 1 : 0);
        }
        renderer.DestroyVertexBuffer(vertices);
        renderer.DestroyIndexBuffer(indices);
    }
}

// The lock is a flag and not a count: after two locks a single unlock brings it back to 0. Locking
// again hands out the same memory, so pointers from the first lock stay usable.
TEST(RendImpDefaults, LockingTracksTheFlagAndKeepsThePointer) {
    RendImp *renderer = CreateRendImpNull();
    KvVertexBuffer *buffer = renderer->CreateVertexBuffer(64);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->count, 64);
    EXPECT_EQ(buffer->locked, 0);
    KvVertex *first = renderer->LockVertexBuffer(buffer);
    EXPECT_EQ(buffer->locked, 1);
    KvVertex *second = renderer->LockVertexBuffer(buffer);
    EXPECT_EQ(first, second);
    renderer->UnlockVertexBuffer(buffer);
    EXPECT_EQ(buffer->locked, 0);
    renderer->DestroyVertexBuffer(buffer);

    // A negative size is refused with a null pointer, which callers have to check for.
    EXPECT_EQ(renderer->CreateIndexBuffer(-1), nullptr);
}

TEST(RendImpNull, AnswersAsTheDoNothingRenderer) {
    RendImp *renderer = CreateRendImpNull();
    // Both calls return the same object, so no caller owns it and the test does not delete it.
    EXPECT_EQ(renderer, CreateRendImpNull());
    EXPECT_STREQ(renderer->GetName(), "Null");
    EXPECT_TRUE(renderer->ExtraQueryTrue());
    EXPECT_FALSE(renderer->ExtraQueryFalse());
    EXPECT_FALSE(renderer->IsThreadSafe());
    EXPECT_TRUE(renderer->IsResolutionSupported(123, 45));
    EXPECT_FALSE(renderer->UsesBGRAPixels());
    EXPECT_TRUE(renderer->UsesBGRAColors());
    EXPECT_TRUE(renderer->Init(nullptr, nullptr, nullptr));
    EXPECT_FALSE(renderer->Reinit(640, 480, true));
    EXPECT_TRUE(renderer->SetRenderTarget(nullptr));
    EXPECT_TRUE(renderer->SetScissor(0, 0, 10, 10));
    EXPECT_EQ(renderer->CallExtension("anything", ""), nullptr);
    Vector2 offset = renderer->GetProjectionOffset();
    EXPECT_EQ(offset.x, 0.0f);
    EXPECT_EQ(offset.y, 0.0f);
}

// The core on the null renderer: uploads succeed without a texture, and every drawing call goes
// through the batcher to a renderer that draws nothing, without a complaint.
TEST(RendImpNull, TakesUploadsWithoutTexturesAndEveryDrawingCall) {
    CoreBoot boot;
    ASSERT_TRUE(boot.WriteConfig(CoreBoot::Config()));
    ASSERT_TRUE(boot.Boot());
    ASSERT_EQ(CreateRendImpNull(), kv_state.rend_imp);
    boot.Frame(16);

    KvBitmap *image = kv->CreateBitmap("image", 4, 4, false);
    ASSERT_NE(image, nullptr);
    kv->RefreshBitmap(image);
    // Drawable does not imply that a texture exists: the null renderer accepts the upload and
    // leaves the pointer null.
    EXPECT_TRUE(KVI_IsBitmapDrawable(image));
    EXPECT_EQ(image->hw.texture, nullptr);

    RecordingLog log;
    // The log and the batcher's counters start here, so the checks at the end cover the calls
    // below and not the frame run during boot.
    kv_draw_batcher.BeginFrame();
    Vector2 a(0.0f, 0.0f), b(10.0f, 0.0f);
    ColorRGBA white(1.0f, 1.0f, 1.0f, 1.0f);
    KvVertex quad[4];
    for (int i = 0; i < 4; i++) {
        quad[i].x = (float)(i & 1);
        quad[i].y = (float)(i >> 1);
    }
    KV_InitQuadVertices(quad);
    const uint16_t indices[] = {0, 1, 2};
    kv->DrawBitmap(image, 1.0f, 2.0f);
    kv->DrawBitmapRS(image, 1.0f, 2.0f, 0.5f, 2.0f);
    kv->DrawBitmapLine(image, &a, &b, 1.0f, 2.0f, &white, &white);
    kv->DrawSubBitmap(image, 1.0f, 2.0f, 0.0f, 0.0f, 2.0f, 2.0f);
    kv->DrawRect(0.0f, 0.0f, 5.0f, 5.0f);
    kv->DrawQuad(image, quad);
    kv->DrawQuad(nullptr, quad);
    kv->DrawLine(0.0f, 0.0f, 5.0f, 5.0f);
    kv->DrawLineVertices(quad);
    kv->DrawVertices(image, quad, 4, indices, 3);
    EXPECT_EQ(kv_draw_batcher.GetPendingQuads(), 0); // the line flushed the seven quads
    // The seven quads make two triangles each and the three indices one more, 15 in all; the two
    // lines add none. The quads leave as one batch and the indexed triangle as the other.
    EXPECT_EQ(kv_draw_batcher.GetTriangles(), 2 * 7 + 1);
    EXPECT_EQ(kv_draw_batcher.GetBatches(), 2);
    EXPECT_TRUE(log.Lines().empty());

    kv->ReleaseBitmap(image);
}

} // namespace
