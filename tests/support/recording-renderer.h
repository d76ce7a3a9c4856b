// A renderer double that records every call it receives, so drawing can be
// checked without a GPU. Single-threaded: use it from the test's own thread.
#ifndef KORVA_TEST_RECORDING_RENDERER_H
#define KORVA_TEST_RECORDING_RENDERER_H

#include <string>
#include <vector>

#include "rend-imp.h"

namespace kvtest {

// One drawn triangle list, as the renderer received it.
struct RecordedTriangles {
    std::vector<KvVertex> vertices; // the vertices the indices name, in index order
    RendImpTexture *texture;        // bound when the list was drawn
    int32_t blend_mode;
    int32_t pixel_filter;
};

class RecordingRenderer : public RendImp {
  public:
    // Every call as "Name(arg, arg)" in order.
    std::vector<std::string> calls;
    std::vector<RecordedTriangles> triangles;
    std::vector<Matrix4> transforms;
    std::vector<Matrix4> projections;
    // The vertex buffer of every DrawBuffers call, in order.
    std::vector<const KvVertexBuffer *> drawn_buffers;

    // Answers the tests can change.
    bool bgra_colors = true;
    bool bgra_pixels = false;
    bool thread_safe = false;
    bool init_result = true;
    bool load_result = true;
    bool resolution_supported = true;

    // Texture record handed out by LoadBitmap/CreateBitmap: a distinct fake
    // pointer per upload, never dereferenced.
    RendImpTexture *NextTexture();

    void Clear();
    // Calls whose text starts with `prefix`.
    int Count(const std::string &prefix) const;

    bool ExtraQueryTrue() override;
    bool IsThreadSafe() override;
    const char *GetName() override;
    bool IsResolutionSupported(int32_t width, int32_t height) override;
    bool UsesBGRAPixels() override;
    bool UsesBGRAColors() override;
    bool Init(KvInterface *kv, KvState *state, KvVideoParams *params) override;
    bool Reinit(int32_t width, int32_t height, bool windowed) override;
    void Shutdown() override;
    void SetActive(bool active) override;
    bool SetRenderTarget(KvBitmap *target) override;
    bool RefreshTargetBitmap(KvBitmap *bitmap) override;
    bool CreateBitmap(KvBitmap *bitmap) override;
    bool LoadBitmap(KvBitmap *bitmap) override;
    void FreeBitmap(KvBitmapHardwareData *hw) override;
    void BeginFrame(int32_t eye) override;
    void EndFrame() override;
    void ClearScreen(float r, float g, float b) override;
    void ClearDepth(float depth) override;
    void SetTransform(const Matrix4 *matrix) override;
    void SetProjection(const Matrix4 *matrix) override;
    bool SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void DisableScissor() override;
    void SetBlendMode(int32_t mode) override;
    void SetPixelFilter(int32_t filter) override;
    void DrawLine(const KvVertex *a, const KvVertex *b) override;
    void SetProjectionParameters(float near_plane, float middle_plane, float far_plane) override;
    void DrawTriangles(const KvVertex *vertices, int32_t vertex_count, const uint16_t *indices,
                       int32_t index_count) override;
    void SetDepthTest(bool enabled) override;
    void SetDepthWrite(bool enabled) override;
    void SetCullMode(int32_t mode) override;
    void SetTexture(int32_t stage, RendImpTexture *texture) override;
    void DrawBuffers(KvVertexBuffer *vertices, int32_t vertex_count, KvIndexBuffer *indices,
                     int32_t triangle_count) override;

  private:
    void Record(const char *format, ...);
    RendImpTexture *bound_texture_ = nullptr;
    int32_t blend_mode_ = 0;
    int32_t pixel_filter_ = 1;
    uintptr_t next_texture_ = 0x1000;
};

} // namespace kvtest

#endif // KORVA_TEST_RECORDING_RENDERER_H
