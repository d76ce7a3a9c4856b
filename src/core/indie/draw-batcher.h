// The draw batcher: gathers the quads of the 2D drawing calls into batches of up to 64 and hands
// each batch to the renderer as one indexed draw, changing blend mode, pixel filter and texture
// only when a caller asks for a different one. One global instance, kv_draw_batcher.
// Renderer thread only (the thread that runs the frame); it takes no lock. In developer mode a
// flush from another thread is refused with a warning.
#pragma once

#include <cstdint>

#include "korva-interface.h"
#include "rend-imp.h"

class DrawBatcher {
  public:
    static const int32_t QUADS_PER_BATCH = 64;
    static const int32_t VERTICES_PER_BATCH = QUADS_PER_BATCH * 4;
    static const int32_t QUAD_INDEX_COUNT = QUADS_PER_BATCH * 6;
    static const int32_t RING_SIZE = 32;
    static const int32_t MAX_TRIANGLE_VERTICES = 32768;
    static const int32_t MAX_TRIANGLE_INDICES = 32768;
    // Blend and filter value after a state reset: no real mode, so the next request goes through.
    static const int32_t FORCE_STATE = 16;

    DrawBatcher();

    // After each successful renderer initialisation: sends NORMAL, LINEAR and no texture, then
    // creates the buffers.
    void Reset();
    void CreateBuffers();
    // Before the renderer shuts down.
    void DestroyBuffers();

    // Once per eye pass, after RendImp::BeginFrame.
    void BeginFrame();
    // After all passes, before RendImp::EndFrame: final flush and the developer batch readout.
    void EndFrame();
    void ResetState();

    void SetBlend(int32_t mode);
    void SetPixelFilter(int32_t filter);
    // Bitmaps are compared by their texture, so frames of one atlas stay in one batch.
    void SetTexture(KvBitmap *bitmap);

    // Copies the four vertices (top-left, top-right, bottom-left, bottom-right) into the batch.
    void AddQuad(KvBitmap *bitmap, const KvVertex *quad);
    void DrawLine(const KvVertex *a, const KvVertex *b);
    // Vertices as they are: texture coordinates in the texture's own space, colours in the
    // renderer's byte order. Lists that are too large or name vertices they do not have are
    // dropped with a warning.
    void DrawTriangles(KvBitmap *bitmap, const KvVertex *vertices, int32_t vertex_count,
                       const uint16_t *indices, int32_t index_count);
    void Flush();

    // What the frame has cost so far, and where the ring stands.
    int32_t GetTriangles() const { return triangles_; }
    int32_t GetBatches() const { return batches_; }
    int32_t GetPendingQuads() const { return pending_quads_; }
    int32_t GetRingIndex() const { return ring_index_; }
    int32_t GetBlend() const { return blend_; }
    int32_t GetPixelFilter() const { return pixel_filter_; }
    bool HasBuffers() const { return locked_memory_ != nullptr; }

  private:
    int32_t blend_;
    int32_t pixel_filter_;
    RendImpTexture *texture_;
    KvVertexBuffer *ring_[RING_SIZE];
    KvIndexBuffer *quad_indices_;
    KvIndexBuffer *triangle_indices_;
    KvVertexBuffer *triangle_vertices_;
    int32_t pending_quads_;
    int32_t ring_index_;
    KvVertex *locked_memory_;
    int32_t triangles_;
    int32_t batches_;
    // The renderer that created the buffers; they go back to it even when the installed
    // renderer has been forgotten meanwhile.
    RendImp *buffer_owner_;
};

extern DrawBatcher kv_draw_batcher;

// Called by the core state reset: a new run starts with no buffers. Buffers of an earlier run are
// forgotten, not destroyed: the renderer that made them belongs to that run, which has to shut
// it down (KVI_ShutdownRendImp) to get them back.
void KVI_ResetDrawBatcherState();
