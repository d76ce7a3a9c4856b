// The renderer of this platform: fixed-function OpenGL (Mesa, compatibility profile) with
// framebuffer objects for render targets. It draws indexed triangles and one-pixel lines,
// uploads bitmaps as power-of-two RGBA textures through the texture packer and keeps a little
// GL state of its own so that redundant binds and blend changes are skipped. The draw batcher's
// batches that follow one another with nothing changed between them reach GL as one draw: they
// are gathered here and drawn before the next change of state, read-back or frame end (a GL
// driver's cost is largely per draw call). Every call comes on the thread that holds the GL
// context (the frame thread; the main thread during Init), under the platform's context lock.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "rend-imp.h"

// The renderer's record of one texture, pointed to by a bitmap's hardware data.
struct RendImpTexture {
    uint32_t texture_id;
    uint32_t framebuffer_id; // render targets only, else 0
    int32_t filter;          // the filter last set on the texture: -1 none, 0 nearest, 1 linear
};

class RendImpOpenGL14 : public RendImp {
  public:
    RendImpOpenGL14();
    ~RendImpOpenGL14() override;

    bool ExtraQueryTrue() override;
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
    // The batcher's path: gathered with the batches before it (see above).
    void DrawBuffers(KvVertexBuffer *vertices, int32_t vertex_count, KvIndexBuffer *indices,
                     int32_t triangle_count) override;

    // The blend mode and pixel filter last applied; the core's draw state on other platforms.
    int32_t GetAppliedBlendMode() const { return blend_mode_; }
    int32_t GetAppliedPixelFilter() const { return pixel_filter_; }
    KvBitmap *GetRenderTarget() const { return render_target_; }
    // GL draw calls made since the renderer was made, and the triangles gathered for the next.
    int64_t GetDrawCalls() const { return draw_calls_; }
    int32_t GetGatheredIndices() const { return gathered_index_count_; }

  private:
    // Viewport, matrices and the fixed GL state for a screen of that size.
    void ResetState(int32_t width, int32_t height);
    void LoadProjectionFor(int32_t width, int32_t height);
    bool TestImplementation();
    bool LoadFramebufferFunctions(const char *extensions);
    // The framebuffer that stands for the screen: the platform's backbuffer.
    uint32_t DefaultFramebuffer() const;
    void BindFramebuffer(uint32_t framebuffer);
    // The framebuffer of the current target, so work on other textures leaves it bound.
    void RebindCurrentTarget();
    bool OwnsTexture(RendImpTexture *texture) const;
    // Adds the triangles to the gathered draw; false when they do not fit (or name vertices the
    // list does not have) and must be drawn on their own.
    bool Gather(const KvVertex *vertices, int32_t vertex_count, const uint16_t *indices,
                int32_t index_count);
    // Draws what was gathered; first thing in every call that changes GL state or reads pixels.
    void DrawGathered();
    void DrawArrays(const KvVertex *vertices, const void *indices, bool wide_indices,
                    int32_t index_count);
    void DeleteTexture(RendImpTexture *texture);
    int32_t ScreenWidth() const;
    int32_t ScreenHeight() const;

    int32_t texture_env_; // GL_TEXTURE_ENV_MODE last set: GL_MODULATE or GL_REPLACE
    float near_plane_;
    float middle_plane_;
    float far_plane_;
    uint32_t bound_texture_; // what SetTexture last bound (0 none)
    KvBitmap *render_target_;
    KvInterface *kv_;
    KvState *state_;
    KvVideoParams *params_;
    int32_t blend_mode_;
    int32_t pixel_filter_;
    bool bgra_arrays_; // vertex colours can go to GL as a BGRA client array
    // The gathered draw: its vertices and its indices (rebased onto them, so 32-bit). Allocated
    // once at Init and left uninitialised: memory is only touched as draws fill it.
    std::unique_ptr<KvVertex[]> gathered_vertices_;
    std::unique_ptr<uint32_t[]> gathered_indices_;
    int32_t gathered_vertex_count_;
    int32_t gathered_index_count_;
    bool gathering_; // DrawTriangles is called from DrawBuffers
    int64_t draw_calls_;
    // Every record this renderer made and has not freed: hardware data is copied by value
    // around the core, so a stale pointer must never reach glDelete*.
    std::unordered_set<RendImpTexture *> textures_;
};

// The platform's renderer: one instance, created on the first call and never destroyed.
RendImp *CreateRendImpOpenGL();

// On the thread where a GL context is current, into whatever it draws on (a tiny offscreen
// target will do): draws a few triangles in each of the states the renderer's everyday draws
// use (textured with a colour array and without one, normal and additive blending, untextured),
// then puts the state it changed back to GL's defaults. A software rasteriser compiles its code
// for a state at the first draw in it, so a context that later draws the game's first frame
// has that done already. Any thread, with no other thread using the context meanwhile.
void RendImpOpenGLWarmUp();
