/*
 * Stands in for a renderer by writing each drawing or resource call down as text and answering
 * from fields a test can set. Texture, blend mode and filter calls also update remembered state,
 * which DrawTriangles copies into its record, so a test can see what was in force at each draw.
 * Matrices, triangles and vertex buffers go into lists of their own, because the text holds only
 * their counts or nothing of them. Plain queries such as GetName leave no entry.
 */
#include "recording-renderer.h"

#include <cstdarg>
#include <cstdio>

#include "bitmap.h"

namespace kvtest {

void RecordingRenderer::Record(const char *format, ...) {
    // Longer texts are cut to 255 characters, which a very long bitmap name could reach.
    char text[256];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    calls.emplace_back(text);
}

RendImpTexture *RecordingRenderer::NextTexture() {
    // Steps before it returns, so the first handle is 0x1010, the next 0x1020, and none of these
    // is null.
    next_texture_ += 0x10;
    return reinterpret_cast<RendImpTexture *>(next_texture_);
}

// Empties the records only: the bound texture, blend mode, filter, handle counter and the test's
// answers carry over to the next draw.
void RecordingRenderer::Clear() {
    calls.clear();
    triangles.clear();
    transforms.clear();
    projections.clear();
    drawn_buffers.clear();
}

// "SetProjection" would also count SetProjectionParameters calls; end the prefix with "(" to count
// one method.
int RecordingRenderer::Count(const std::string &prefix) const {
    int n = 0;
    for (const std::string &call : calls)
        if (call.compare(0, prefix.size(), prefix) == 0)
            n++;
    return n;
}

bool RecordingRenderer::ExtraQueryTrue() { return true; }
bool RecordingRenderer::IsThreadSafe() { return thread_safe; }
const char *RecordingRenderer::GetName() { return "Recording"; }

bool RecordingRenderer::IsResolutionSupported(int32_t width, int32_t height) {
    Record("IsResolutionSupported(%d, %d)", width, height);
    return resolution_supported;
}

bool RecordingRenderer::UsesBGRAPixels() { return bgra_pixels; }
bool RecordingRenderer::UsesBGRAColors() { return bgra_colors; }

bool RecordingRenderer::Init(KvInterface *, KvState *, KvVideoParams *params) {
    Record("Init(%d, %d, %d)", params ? params->width : 0, params ? params->height : 0,
           params ? (int)params->windowed : 0);
    return init_result;
}

bool RecordingRenderer::Reinit(int32_t width, int32_t height, bool windowed) {
    Record("Reinit(%d, %d, %d)", width, height, (int)windowed);
    // Always refuses, whatever init_result says.
    return false;
}

void RecordingRenderer::Shutdown() { Record("Shutdown()"); }
void RecordingRenderer::SetActive(bool active) { Record("SetActive(%d)", (int)active); }

bool RecordingRenderer::SetRenderTarget(KvBitmap *target) {
    // A target without a name is recorded as "screen" too, just like a null one.
    Record("SetRenderTarget(%s)", target && target->name ? target->name : "screen");
    return true;
}

bool RecordingRenderer::RefreshTargetBitmap(KvBitmap *bitmap) {
    Record("RefreshTargetBitmap(%s)", bitmap && bitmap->name ? bitmap->name : "null");
    return true;
}

bool RecordingRenderer::CreateBitmap(KvBitmap *bitmap) {
    Record("CreateBitmap(%s)", bitmap && bitmap->name ? bitmap->name : "null");
    if (!bitmap)
        return false;
    bitmap->hw.texture = NextTexture();
    bitmap->hw.texture_width = bitmap->width;
    bitmap->hw.texture_height = bitmap->height;
    bitmap->hw.u0 = 0.0f;
    // The v range runs from 1 down to 0 here, the reverse of LoadBitmap's, so a created bitmap is
    // sampled upside down compared with a loaded one.
    bitmap->hw.v0 = 1.0f;
    bitmap->hw.u1 = 1.0f;
    bitmap->hw.v1 = 0.0f;
    bitmap->hw.on_gpu |= KV_BITMAP_ON_GPU;
    return true;
}

bool RecordingRenderer::LoadBitmap(KvBitmap *bitmap) {
    Record("LoadBitmap(%s)", bitmap && bitmap->name ? bitmap->name : "null");
    // The call is recorded before this check, so a refused load still shows in calls, while the
    // bitmap's fields stay as they were.
    if (!bitmap || !load_result)
        return false;
    bitmap->hw.texture = NextTexture();
    // Sizes come from the image's dimensions, where CreateBitmap takes the bitmap's own width and
    // height.
    bitmap->hw.texture_width = bitmap->image_width;
    bitmap->hw.texture_height = bitmap->image_height;
    bitmap->hw.u0 = 0.0f;
    bitmap->hw.v0 = 0.0f;
    bitmap->hw.u1 = 1.0f;
    bitmap->hw.v1 = 1.0f;
    return true;
}

void RecordingRenderer::FreeBitmap(KvBitmapHardwareData *hw) {
    // Only the handle is noted; hw keeps its texture, and the handle is not given out again.
    Record("FreeBitmap(%p)", hw ? (void *)hw->texture : nullptr);
}

void RecordingRenderer::BeginFrame(int32_t eye) { Record("BeginFrame(%d)", eye); }
void RecordingRenderer::EndFrame() { Record("EndFrame()"); }

void RecordingRenderer::ClearScreen(float r, float g, float b) {
    // %g drops trailing zeros, so 1.0, 0.5 and 0.0 read "ClearScreen(1, 0.5, 0)".
    Record("ClearScreen(%g, %g, %g)", r, g, b);
}

void RecordingRenderer::ClearDepth(float depth) { Record("ClearDepth(%g)", depth); }

void RecordingRenderer::SetTransform(const Matrix4 *matrix) {
    Record("SetTransform()");
    // A null matrix leaves a call but no entry, so the two lists can differ in length.
    if (matrix)
        transforms.push_back(*matrix);
}

void RecordingRenderer::SetProjection(const Matrix4 *matrix) {
    Record("SetProjection()");
    if (matrix)
        projections.push_back(*matrix);
}

bool RecordingRenderer::SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    Record("SetScissor(%d, %d, %d, %d)", x, y, width, height);
    return true;
}

void RecordingRenderer::DisableScissor() { Record("DisableScissor()"); }

void RecordingRenderer::SetBlendMode(int32_t mode) {
    blend_mode_ = mode;
    Record("SetBlendMode(%d)", mode);
}

void RecordingRenderer::SetPixelFilter(int32_t filter) {
    pixel_filter_ = filter;
    Record("SetPixelFilter(%d)", filter);
}

void RecordingRenderer::DrawLine(const KvVertex *a, const KvVertex *b) {
    Record("DrawLine(%g, %g, %g, %g)", a ? a->x : 0.0f, a ? a->y : 0.0f, b ? b->x : 0.0f,
           b ? b->y : 0.0f);
}

void RecordingRenderer::SetProjectionParameters(float near_plane, float middle_plane,
                                                float far_plane) {
    Record("SetProjectionParameters(%g, %g, %g)", near_plane, middle_plane, far_plane);
}

void RecordingRenderer::DrawTriangles(const KvVertex *vertices, int32_t vertex_count,
                                      const uint16_t *indices, int32_t index_count) {
    Record("DrawTriangles(%d, %d)", vertex_count, index_count);
    RecordedTriangles list;
    list.texture = bound_texture_;
    list.blend_mode = blend_mode_;
    list.pixel_filter = pixel_filter_;
    // Indices are resolved now, since the caller's arrays may change after the call: 0, 1, 2, 0,
    // 2, 3 over four vertices store six. Each index must lie within vertices; vertex_count is not
    // checked against it.
    for (int32_t i = 0; i < index_count; i++)
        list.vertices.push_back(vertices[indices[i]]);
    triangles.push_back(list);
}

void RecordingRenderer::SetDepthTest(bool enabled) { Record("SetDepthTest(%d)", (int)enabled); }
void RecordingRenderer::SetDepthWrite(bool enabled) { Record("SetDepthWrite(%d)", (int)enabled); }
void RecordingRenderer::SetCullMode(int32_t mode) { Record("SetCullMode(%d)", mode); }

void RecordingRenderer::SetTexture(int32_t stage, RendImpTexture *texture) {
    bound_texture_ = texture;
    // The look of %p depends on the C library, so compare handles through the triangles' texture
    // field.
    Record("SetTexture(%d, %p)", stage, (void *)texture);
}

void RecordingRenderer::DrawBuffers(KvVertexBuffer *vertices, int32_t vertex_count,
                                    KvIndexBuffer *indices, int32_t triangle_count) {
    Record("DrawBuffers(%d, %d)", vertex_count, triangle_count);
    // Keeps the pointer, not the contents, so the buffer must still exist if a test looks inside
    // it.
    drawn_buffers.push_back(vertices);
    // The base class then handles the draw; calls it makes on this object are recorded after the
    // DrawBuffers entry.
    RendImp::DrawBuffers(vertices, vertex_count, indices, triangle_count);
}

} // namespace kvtest
