/*
 * Collects textured quads in a locked vertex buffer and draws them together, so that many small
 * drawing calls cost few renderer calls. Quads go into the current ring buffer; a full batch,
 * another texture, a changed blend or filter, a line, a triangle list or the end of the frame
 * flushes it. The flush unlocks the buffer, draws it with one shared index buffer, then locks the
 * next in the ring. Triangle lists bypass the batch and use a buffer pair of their own.
 * CreateBuffers has to succeed first, because without a locked buffer quads are ignored.
 */
#include "draw-batcher.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "bitmap.h"
#include "core-state.h"
#include "draw.h"
#include "threads.h"

DrawBatcher kv_draw_batcher;

namespace {

const int32_t kOverlayKey = 121; // F10
const char *const kOverlayFont = "core/console.mft";

void Warn(const char *format, ...) KV_PRINTF_FORMAT(1, 2);
void Warn(const char *format, ...) {
    if (!kv || !kv->Popup)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to the 511 characters that fit before the terminator. The finished
    // text is then passed through "%s", so a percent sign in it is not read as a format a second
    // time.
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    kv->Popup(KV_LOG_WARNING, "%s", text);
}

RendImp *Renderer() { return kv_state.rend_imp; }

} // namespace

// ring_() sets all the ring pointers to null. DestroyBuffers depends on that, since CreateBuffers
// calls it even on the first start, when there is nothing to give back.
DrawBatcher::DrawBatcher()
    : blend_(-1), pixel_filter_(-1), texture_(nullptr), ring_(), quad_indices_(nullptr),
      triangle_indices_(nullptr), triangle_vertices_(nullptr), pending_quads_(0), ring_index_(0),
      locked_memory_(nullptr), triangles_(0), batches_(0), buffer_owner_(nullptr) {}

void KVI_ResetDrawBatcherState() { kv_draw_batcher = DrawBatcher(); }

void DrawBatcher::Reset() {
    RendImp *rend = Renderer();
    blend_ = KV_BLEND_NORMAL;
    pixel_filter_ = KV_FILTER_LINEAR;
    texture_ = nullptr;
    if (rend) {
        // The three values are sent directly, not through SetBlend and its siblings, which skip
        // the renderer call when the remembered value already matches.
        rend->SetBlendMode(blend_);
        rend->SetPixelFilter(pixel_filter_);
        rend->SetTexture(0, nullptr);
    }
    CreateBuffers();
}

void DrawBatcher::CreateBuffers() {
    // Buffers of an earlier start go back first; a second set would only leak.
    DestroyBuffers();
    RendImp *rend = Renderer();
    ring_index_ = 0;
    pending_quads_ = 0;
    if (!rend)
        return;
    buffer_owner_ = rend;
    for (int i = 0; i < RING_SIZE; i++)
        ring_[i] = rend->CreateVertexBuffer(VERTICES_PER_BATCH);
    quad_indices_ = rend->CreateIndexBuffer(QUAD_INDEX_COUNT);
    triangle_indices_ = rend->CreateIndexBuffer(MAX_TRIANGLE_INDICES);
    triangle_vertices_ = rend->CreateVertexBuffer(MAX_TRIANGLE_VERTICES);

    if (quad_indices_) {
        uint16_t *indices = rend->LockIndexBuffer(quad_indices_);
        if (indices) {
            for (int k = 0; k < QUADS_PER_BATCH; k++) {
                // Corners 1 and 2 form the edge shared by both triangles. Quad 2 starts at vertex
                // 8 and gets the indices 8, 9, 10 and 9, 11, 10; the last quad, 63, ends at vertex
                // 255. The pattern never changes, so it is written once and serves each ring
                // buffer.
                uint16_t base = (uint16_t)(4 * k);
                uint16_t *out = indices + 6 * k;
                out[0] = base;
                out[1] = (uint16_t)(base + 1);
                out[2] = (uint16_t)(base + 2);
                out[3] = (uint16_t)(base + 1);
                out[4] = (uint16_t)(base + 3);
                out[5] = (uint16_t)(base + 2);
            }
        }
        rend->UnlockIndexBuffer(quad_indices_);
    }

    // Without the whole set the batcher takes no quads rather than write through a null buffer.
    bool complete = quad_indices_ && triangle_indices_ && triangle_vertices_;
    for (int i = 0; i < RING_SIZE; i++)
        complete = complete && ring_[i];
    // From here on the buffer at ring_index_ stays locked between flushes, so AddQuad can write at
    // once. A null pointer here is what makes AddQuad ignore its quads.
    locked_memory_ = complete ? rend->LockVertexBuffer(ring_[0]) : nullptr;
    if (!complete && kv && kv->Log)
        kv->Log(KV_LOG_ERROR, "DrawBatcher::CreateBuffers the renderer refused a buffer; "
                              "nothing will be drawn.");
}

void DrawBatcher::DestroyBuffers() {
    // Pending quads are discarded, not drawn. Each pointer is cleared after its buffer is given
    // back, so a second call destroys nothing twice.
    RendImp *rend = buffer_owner_ ? buffer_owner_ : Renderer();
    locked_memory_ = nullptr;
    pending_quads_ = 0;
    if (!rend)
        return;
    for (int i = 0; i < RING_SIZE; i++) {
        if (ring_[i]) {
            rend->DestroyVertexBuffer(ring_[i]);
            ring_[i] = nullptr;
        }
    }
    if (quad_indices_) {
        rend->DestroyIndexBuffer(quad_indices_);
        quad_indices_ = nullptr;
    }
    if (triangle_indices_) {
        rend->DestroyIndexBuffer(triangle_indices_);
        triangle_indices_ = nullptr;
    }
    if (triangle_vertices_) {
        rend->DestroyVertexBuffer(triangle_vertices_);
        triangle_vertices_ = nullptr;
    }
    buffer_owner_ = nullptr;
}

void DrawBatcher::BeginFrame() {
    triangles_ = 0;
    batches_ = 0;
    ResetState();
}

void DrawBatcher::ResetState() {
    // The forced values make the next SetBlend and SetPixelFilter reach the renderer even if they
    // ask for the mode it already has. The filter request at the end of this method is the first
    // to use this, so kv has to be installed by now.
    blend_ = FORCE_STATE;
    pixel_filter_ = FORCE_STATE;
    SetTexture(nullptr);
    KV_ResetDrawState();
    kv->SetPixelFilter(KV_FILTER_LINEAR);
}

void DrawBatcher::EndFrame() {
    Flush();
    KV_ResetDrawState();
    if (!kv_state.developer_mode || !kv->GetKeyState || !kv->GetKeyState(kOverlayKey))
        return;

    // The counts of the frame as the program drew it, before this readout adds its own.
    int32_t batches = batches_;
    int32_t triangles = triangles_;
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->DrawRect(45.0f, 5.0f, 400.0f, 30.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    if (kv->SetTextboxWidth)
        kv->SetTextboxWidth(0.0f);
    if (kv->GetFont && kv->DrawText)
        kv->DrawText(kv->GetFont(kOverlayFont), 50.0f, 10.0f, "%d batches, %d triangles", batches,
                     triangles);
    // The readout's own quads are still pending at this point and would miss the frame without a
    // second flush.
    Flush();
}

void DrawBatcher::SetBlend(int32_t mode) {
    if (mode == blend_)
        return;
    // Pending quads were added under the old mode, and the renderer applies a mode to a whole
    // draw, so they have to go out before it changes. The same order holds for the filter and the
    // texture below.
    Flush();
    blend_ = mode;
    if (Renderer())
        Renderer()->SetBlendMode(mode);
}

void DrawBatcher::SetPixelFilter(int32_t filter) {
    if (filter == pixel_filter_)
        return;
    Flush();
    pixel_filter_ = filter;
    if (Renderer())
        Renderer()->SetPixelFilter(filter);
}

void DrawBatcher::SetTexture(KvBitmap *bitmap) {
    RendImpTexture *texture = bitmap ? bitmap->hw.texture : nullptr;
    if (texture == texture_)
        return;
    Flush();
    texture_ = texture;
    if (Renderer())
        Renderer()->SetTexture(0, texture);
}

void DrawBatcher::AddQuad(KvBitmap *bitmap, const KvVertex *quad) {
    RendImpTexture *texture = bitmap ? bitmap->hw.texture : nullptr;
    if (pending_quads_ >= QUADS_PER_BATCH || (pending_quads_ > 0 && texture != texture_)) {
        // Only a refused flush (developer mode, wrong thread) keeps these quads pending; the
        // warning has been given, and this quad has no room in the buffer or would bind another
        // texture under them, so it is dropped.
        Flush();
        if (pending_quads_ > 0)
            return;
    }
    // By now either nothing is pending or the texture is the same, so this binds a new texture
    // without splitting a batch.
    SetTexture(bitmap);
    if (!locked_memory_ || !quad)
        return;
    // The offset counts vertices, not bytes: with 3 quads pending, the new one fills vertices 12
    // to 15.
    memcpy(locked_memory_ + 4 * pending_quads_, quad, 4 * sizeof(KvVertex));
    pending_quads_++;
    if (pending_quads_ == QUADS_PER_BATCH)
        Flush();
}

void DrawBatcher::DrawLine(const KvVertex *a, const KvVertex *b) {
    // Earlier quads go out first so that the line lands on top of them. Lines are not included in
    // the triangle and batch counts.
    Flush();
    SetTexture(nullptr);
    if (Renderer() && a && b)
        Renderer()->DrawLine(a, b);
}

void DrawBatcher::DrawTriangles(KvBitmap *bitmap, const KvVertex *vertices, int32_t vertex_count,
                                const uint16_t *indices, int32_t index_count) {
    Flush();
    SetTexture(bitmap);
    if (vertex_count > MAX_TRIANGLE_VERTICES) {
        Warn("Too many vertices (%d) for DrawTriangles call. Maximum is %d. Not drawing anything "
             "for this call.",
             vertex_count, MAX_TRIANGLE_VERTICES);
        return;
    }
    if (index_count > MAX_TRIANGLE_INDICES) {
        Warn("Too many indices (%d) for DrawTriangles call. Maximum is %d. Not drawing anything "
             "for this call.",
             index_count, MAX_TRIANGLE_INDICES);
        return;
    }
    // Left-over indices are ignored: 7 indices give 2 triangles, and only the first 6 are checked
    // and drawn.
    int32_t triangle_count = index_count / 3;
    if (vertex_count <= 0 || triangle_count <= 0)
        return;
    if (!vertices || !indices) {
        Warn("DrawBatcher::DrawTriangles got no %s for %d vertices and %d indices. Not drawing "
             "anything for this call.",
             vertices ? "indices" : "vertices", vertex_count, index_count);
        return;
    }
    // The renderer follows every index into the vertex list, so one past the end would read
    // outside the caller's data.
    for (int32_t i = 0; i < triangle_count * 3; i++) {
        // Valid indices run from 0 to vertex_count - 1, so with 4 vertices an index of 4 already
        // rejects the whole list.
        if (indices[i] >= vertex_count) {
            Warn("DrawBatcher::DrawTriangles index %d at position %d is outside the %d vertices. "
                 "Not drawing anything for this call.",
                 (int)indices[i], i, vertex_count);
            return;
        }
    }
    RendImp *rend = Renderer();
    if (!rend || !triangle_indices_ || !triangle_vertices_)
        return;

    uint16_t *index_memory = rend->LockIndexBuffer(triangle_indices_);
    if (index_memory)
        memcpy(index_memory, indices, sizeof(uint16_t) * (size_t)index_count);
    rend->UnlockIndexBuffer(triangle_indices_);
    KvVertex *vertex_memory = rend->LockVertexBuffer(triangle_vertices_);
    if (vertex_memory)
        memcpy(vertex_memory, vertices, sizeof(KvVertex) * (size_t)vertex_count);
    rend->UnlockVertexBuffer(triangle_vertices_);
    if (!index_memory || !vertex_memory)
        return;

    rend->DrawBuffers(triangle_vertices_, vertex_count, triangle_indices_, triangle_count);

    locked_memory_ = rend->LockVertexBuffer(ring_[ring_index_]);
    triangles_ += triangle_count;
    batches_ += 1;
    Flush();
}

void DrawBatcher::Flush() {
    if (kv_state.developer_mode && !KVI_IsMainThread()) {
        Warn("Call to Flush from non-renderer thread.");
        return;
    }
    if (pending_quads_ == 0)
        return;
    RendImp *rend = Renderer();
    KvVertexBuffer *buffer = ring_[ring_index_];
    // The quads are dropped here instead of kept, so the count cannot stay at its limit when there
    // is nothing to draw with.
    if (!rend || !buffer) {
        pending_quads_ = 0;
        return;
    }
    // Each quad is two triangles over four vertices: 10 pending quads add 20 triangles and 1
    // batch, and draw 40 vertices.
    triangles_ += 2 * pending_quads_;
    batches_ += 1;
    rend->UnlockVertexBuffer(buffer);
    rend->SetTexture(0, texture_);
    rend->DrawBuffers(buffer, 4 * pending_quads_, quad_indices_, 2 * pending_quads_);
    // The next batch goes into a different buffer from the one just handed to the renderer. After
    // index 31 the ring returns to 0, so a buffer is written again only after 32 flushes.
    ring_index_ = (ring_index_ + 1) % RING_SIZE;
    locked_memory_ = rend->LockVertexBuffer(ring_[ring_index_]);
    pending_quads_ = 0;
}
