// The renderer interface the core drives, with the do-nothing renderer.
// Every operation runs on the renderer thread (the thread that runs the frame);
// the bitmap operations may also come from loader threads when the renderer
// answers true to IsThreadSafe.
#ifndef KORVA_REND_IMP_H
#define KORVA_REND_IMP_H

#include <cstdint>

#include "korva-interface.h"
#include "korva-math.h"

struct KvBitmapHardwareData;
struct KvState;

// Client-memory vertex buffer behind the default buffer operations.
struct KvVertexBuffer {
    // Number of vertices that data has room for, fixed when the buffer is created.
    int32_t count;
    uint8_t locked; // bookkeeping only: the memory stays valid while unlocked
    // Owned by the buffer: allocated with malloc and released by DestroyVertexBuffer.
    KvVertex *data;
};

// Client-memory index buffer behind the default buffer operations.
struct KvIndexBuffer {
    // Counts single indices, not triangles. DrawBuffers takes them three at a time and ignores a
    // remainder of one or two.
    int32_t count;
    uint8_t locked;
    // At 16 bits an index can name only vertices 0 to 65535, even if the vertex buffer is larger.
    uint16_t *data;
};

// A renderer must supply the pure virtual operations; the others have defaults that do nothing,
// give a fixed answer or, for the buffer operations, work in client memory. The defaults do not
// agree on success: Reinit and RefreshTargetBitmap answer false, CreateShader answers true. Check
// the default before leaving one out.
class RendImp {
  public:
    virtual ~RendImp();
    virtual bool ExtraQueryTrue() = 0;
    // False unless overridden, so a renderer has to opt in before loader threads may use its
    // bitmap operations.
    virtual bool IsThreadSafe();
    virtual const char *GetName() = 0;
    virtual bool IsResolutionSupported(int32_t width, int32_t height) = 0;
    virtual bool UsesBGRAPixels() = 0;
    // Answered separately from UsesBGRAPixels and may differ from it: the null renderer says false
    // there and inherits true here.
    virtual bool UsesBGRAColors();
    virtual bool ExtraQueryFalse();
    virtual bool Init(KvInterface *kv, KvState *state, KvVideoParams *params) = 0;
    virtual bool Reinit(int32_t width, int32_t height, bool windowed);
    virtual void Shutdown() = 0;
    virtual void SetActive(bool active) = 0;
    virtual bool SetRenderTarget(KvBitmap *target) = 0;
    virtual bool RefreshTargetBitmap(KvBitmap *bitmap);
    virtual bool CreateBitmap(KvBitmap *bitmap) = 0;
    virtual bool LoadBitmap(KvBitmap *bitmap) = 0;
    // Takes the hardware data rather than the bitmap, so an implementation cannot rely on reaching
    // the KvBitmap it came from.
    virtual void FreeBitmap(KvBitmapHardwareData *hw) = 0;
    virtual bool CreateShader(KvShader *shader);
    virtual void ExtraShaderHook(KvShader *shader);
    virtual void SetShader(KvShader *shader);
    virtual void SetShaderParameter(int32_t a, int32_t b, int32_t c);
    virtual void DrawWithShader(KvBitmap *bitmap, KvVertex quad[4]);
    virtual void BeginFrame(int32_t eye) = 0;
    virtual void EndFrame() = 0;
    virtual void ClearScreen(float r, float g, float b) = 0;
    virtual void ClearDepth(float depth);
    virtual void SetTransform(const Matrix4 *matrix) = 0;
    virtual void SetProjection(const Matrix4 *matrix) = 0;
    virtual bool SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) = 0;
    virtual void DisableScissor() = 0;
    virtual void SetBlendMode(int32_t mode) = 0;
    virtual void SetPixelFilter(int32_t filter) = 0;
    virtual void DrawLine(const KvVertex *a, const KvVertex *b) = 0;
    virtual const char *CallExtension(const char *name, const char *parameter);
    virtual void ExtraHookA();
    virtual void ExtraHookB();
    virtual void SetProjectionParameters(float near_plane, float middle_plane, float far_plane);
    // The last argument counts indices, three per triangle, unlike the triangle count of
    // DrawBuffers. The default DrawBuffers passes its work on to this method.
    virtual void DrawTriangles(const KvVertex *vertices, int32_t vertex_count,
                               const uint16_t *indices, int32_t index_count) = 0;
    virtual void SetDepthTest(bool enabled) = 0;
    virtual void SetDepthWrite(bool enabled) = 0;
    virtual void SetCullMode(int32_t mode) = 0;
    virtual void SetTexture(int32_t stage, RendImpTexture *texture) = 0;
    // The default ignores vertex_count and passes on the count stored in the vertex buffer. A
    // triangle_count below 1 or a missing buffer draws nothing.
    virtual void DrawBuffers(KvVertexBuffer *vertices, int32_t vertex_count, KvIndexBuffer *indices,
                             int32_t triangle_count);
    // The default buffer operations belong together. Creation uses malloc and calloc and
    // destruction uses free, so a renderer that allocates its buffers differently must override
    // both, and also DrawBuffers and the lock calls if the data is no longer plain client memory.
    // Returns null for a negative count or when memory runs out.
    virtual KvVertexBuffer *CreateVertexBuffer(int32_t vertex_count);
    // Null is accepted. Pointers obtained from LockVertexBuffer are invalid afterwards.
    virtual void DestroyVertexBuffer(KvVertexBuffer *buffer);
    // Gives direct access to the stored vertices, or null for a null buffer. Callers must stay
    // within the count given at creation, as nothing checks the writes.
    virtual KvVertex *LockVertexBuffer(KvVertexBuffer *buffer);
    virtual void UnlockVertexBuffer(KvVertexBuffer *buffer);
    // index_count is the number of indices, so 4 triangles need 12.
    virtual KvIndexBuffer *CreateIndexBuffer(int32_t index_count);
    virtual void DestroyIndexBuffer(KvIndexBuffer *buffer);
    virtual uint16_t *LockIndexBuffer(KvIndexBuffer *buffer);
    virtual void UnlockIndexBuffer(KvIndexBuffer *buffer);
    // The default is a zero offset.
    virtual Vector2 GetProjectionOffset();
};

// Accepts every call and draws nothing; uploads succeed with a null texture.
class RendImpNull : public RendImp {
  public:
    // The buffer operations are not overridden below, so buffers made through the null renderer
    // are real memory that callers can lock and fill as usual.
    bool ExtraQueryTrue() override;
    const char *GetName() override;
    bool IsResolutionSupported(int32_t width, int32_t height) override;
    bool UsesBGRAPixels() override;
    bool Init(KvInterface *kv, KvState *state, KvVideoParams *params) override;
    void Shutdown() override;
    void SetActive(bool active) override;
    bool SetRenderTarget(KvBitmap *target) override;
    bool RefreshTargetBitmap(KvBitmap *bitmap) override;
    // Answers true without changing the bitmap, so a caller must not take success as proof that a
    // texture exists.
    bool CreateBitmap(KvBitmap *bitmap) override;
    bool LoadBitmap(KvBitmap *bitmap) override;
    void FreeBitmap(KvBitmapHardwareData *hw) override;
    void BeginFrame(int32_t eye) override;
    void EndFrame() override;
    void ClearScreen(float r, float g, float b) override;
    void SetTransform(const Matrix4 *matrix) override;
    void SetProjection(const Matrix4 *matrix) override;
    bool SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void DisableScissor() override;
    void SetBlendMode(int32_t mode) override;
    void SetPixelFilter(int32_t filter) override;
    void DrawLine(const KvVertex *a, const KvVertex *b) override;
    void DrawTriangles(const KvVertex *vertices, int32_t vertex_count, const uint16_t *indices,
                       int32_t index_count) override;
    void SetDepthTest(bool enabled) override;
    void SetDepthWrite(bool enabled) override;
    void SetCullMode(int32_t mode) override;
    void SetTexture(int32_t stage, RendImpTexture *texture) override;
    // Nothing calls it; kept so the null renderer's operation list stays complete.
    virtual void StateHook();
};

// The process-wide null renderer, constructed on first use.
RendImp *CreateRendImpNull();

#endif // KORVA_REND_IMP_H
