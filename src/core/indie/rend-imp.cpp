// Defaults of the renderer interface and the null renderer.
#include "rend-imp.h"

#include <cstdlib>

#include "korva-interface.h"
#include "report.h"

RendImp::~RendImp() {}
bool RendImp::IsThreadSafe() { return false; }
bool RendImp::UsesBGRAColors() { return true; }
bool RendImp::ExtraQueryFalse() { return false; }
// The default reports failure, so a renderer that can change its size or window mode in place has
// to override this.
bool RendImp::Reinit(int32_t, int32_t, bool) { return false; }
bool RendImp::RefreshTargetBitmap(KvBitmap *) { return false; }
// Answers success without touching the shader, so a renderer that leaves out shader support does
// not make shader creation fail.
bool RendImp::CreateShader(KvShader *) { return true; }
void RendImp::ExtraShaderHook(KvShader *) {}
void RendImp::SetShader(KvShader *) {}
void RendImp::SetShaderParameter(int32_t, int32_t, int32_t) {}
void RendImp::DrawWithShader(KvBitmap *, KvVertex[4]) {}
void RendImp::ClearDepth(float) {}
const char *RendImp::CallExtension(const char *, const char *) { return nullptr; }
void RendImp::ExtraHookA() {}
void RendImp::ExtraHookB() {}
void RendImp::SetProjectionParameters(float, float, float) {}

// The vertex count is not used: the index buffer names the vertices it needs. The triangle
// count comes from the caller, so it is held to the triangles the index buffer holds.
void RendImp::DrawBuffers(KvVertexBuffer *vertices, int32_t, KvIndexBuffer *indices,
                          int32_t triangle_count) {
    if (!vertices || !indices || !indices->data || triangle_count < 1)
        return;
    // Widened before multiplying, because a triangle count above 715827882 would overflow 32 bits
    // when tripled.
    int64_t index_count = (int64_t)triangle_count * 3;
    // Rounds down to whole triangles: a buffer of 10 indices offers 9. A request for 5 triangles
    // (15 indices) is then cut to 9 indices, and 3 triangles are drawn.
    int32_t available = indices->count / 3 * 3;
    if (index_count > available) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "RendImp::DrawBuffers triangle count (%d) beyond the index buffer's %d "
                      "indices; drawing %d triangles.",
                      triangle_count, indices->count, available / 3);
        index_count = available;
    }
    // A buffer with fewer than 3 indices leaves 0 here and draws nothing. The narrowing cast loses
    // nothing, as index_count is by now at most available.
    if (index_count > 0)
        DrawTriangles(vertices->data, vertices->count, indices->data, (int32_t)index_count);
}

KvVertexBuffer *RendImp::CreateVertexBuffer(int32_t vertex_count) {
    if (vertex_count < 0)
        return nullptr;
    // calloc leaves locked at 0, so a new buffer starts unlocked.
    KvVertexBuffer *buffer = static_cast<KvVertexBuffer *>(calloc(1, sizeof(KvVertexBuffer)));
    if (!buffer)
        return nullptr;
    buffer->count = vertex_count;
    // The extra byte keeps the size above 0 for an empty buffer. malloc(0) may return null, which
    // the check below would take for a failed allocation. The vertices are uninitialised until the
    // caller writes them.
    buffer->data = static_cast<KvVertex *>(malloc(sizeof(KvVertex) * (size_t)vertex_count + 1));
    if (!buffer->data) {
        // The record goes too, so the caller gets either a complete buffer or null, with nothing
        // left allocated.
        free(buffer);
        return nullptr;
    }
    return buffer;
}

void RendImp::DestroyVertexBuffer(KvVertexBuffer *buffer) {
    if (!buffer)
        return;
    // The vertices must go first, because the only pointer to them is in the record freed next.
    free(buffer->data);
    free(buffer);
}

KvVertex *RendImp::LockVertexBuffer(KvVertexBuffer *buffer) {
    if (!buffer)
        return nullptr;
    // The flag is set, not counted: after two locks a single unlock clears it. Locking a locked
    // buffer is not refused and returns the same pointer.
    buffer->locked = 1;
    return buffer->data;
}

void RendImp::UnlockVertexBuffer(KvVertexBuffer *buffer) {
    if (buffer)
        buffer->locked = 0;
}

KvIndexBuffer *RendImp::CreateIndexBuffer(int32_t index_count) {
    // A negative count would turn into a huge size in the size_t cast below. Zero is allowed and
    // gives an empty buffer.
    if (index_count < 0)
        return nullptr;
    KvIndexBuffer *buffer = static_cast<KvIndexBuffer *>(calloc(1, sizeof(KvIndexBuffer)));
    if (!buffer)
        return nullptr;
    buffer->count = index_count;
    // One spare byte, for the same reason as in CreateVertexBuffer.
    buffer->data = static_cast<uint16_t *>(malloc(sizeof(uint16_t) * (size_t)index_count + 1));
    if (!buffer->data) {
        free(buffer);
        return nullptr;
    }
    return buffer;
}

void RendImp::DestroyIndexBuffer(KvIndexBuffer *buffer) {
    if (!buffer)
        return;
    free(buffer->data);
    free(buffer);
}

uint16_t *RendImp::LockIndexBuffer(KvIndexBuffer *buffer) {
    if (!buffer)
        return nullptr;
    buffer->locked = 1;
    // This is the buffer's own memory, not a copy, so indices written through it are what the next
    // DrawBuffers reads.
    return buffer->data;
}

void RendImp::UnlockIndexBuffer(KvIndexBuffer *buffer) {
    if (buffer)
        buffer->locked = 0;
}

Vector2 RendImp::GetProjectionOffset() { return Vector2(0.0f, 0.0f); }

bool RendImpNull::ExtraQueryTrue() { return true; }
const char *RendImpNull::GetName() { return "Null"; }
bool RendImpNull::IsResolutionSupported(int32_t, int32_t) { return true; }
bool RendImpNull::UsesBGRAPixels() { return false; }
bool RendImpNull::Init(KvInterface *, KvState *, KvVideoParams *) { return true; }
void RendImpNull::Shutdown() {}
void RendImpNull::SetActive(bool) {}
bool RendImpNull::SetRenderTarget(KvBitmap *) { return true; }
// Overrides the base default, which would report failure.
bool RendImpNull::RefreshTargetBitmap(KvBitmap *) { return true; }

bool RendImpNull::CreateBitmap(KvBitmap *) { return true; }

bool RendImpNull::LoadBitmap(KvBitmap *) { return true; }
// Nothing to release, since CreateBitmap and LoadBitmap above attach no hardware data.
void RendImpNull::FreeBitmap(KvBitmapHardwareData *) {}
void RendImpNull::BeginFrame(int32_t) {}
void RendImpNull::EndFrame() {}
void RendImpNull::ClearScreen(float, float, float) {}
void RendImpNull::SetTransform(const Matrix4 *) {}
void RendImpNull::SetProjection(const Matrix4 *) {}
bool RendImpNull::SetScissor(int32_t, int32_t, int32_t, int32_t) { return true; }
void RendImpNull::DisableScissor() {}
void RendImpNull::SetBlendMode(int32_t) {}
void RendImpNull::SetPixelFilter(int32_t) {}
void RendImpNull::DrawLine(const KvVertex *, const KvVertex *) {}
// The inherited DrawBuffers ends here, so with the null renderer it still checks its arguments and
// logs an excessive triangle count before nothing is drawn.
void RendImpNull::DrawTriangles(const KvVertex *, int32_t, const uint16_t *, int32_t) {}
void RendImpNull::SetDepthTest(bool) {}
void RendImpNull::SetDepthWrite(bool) {}
void RendImpNull::SetCullMode(int32_t) {}
void RendImpNull::SetTexture(int32_t, RendImpTexture *) {}
void RendImpNull::StateHook() {}

RendImp *CreateRendImpNull() {
    // A function-local static is constructed once even if several threads make the first call. The
    // object is not on the heap, so callers must not delete it.
    static RendImpNull instance;
    return &instance;
}
