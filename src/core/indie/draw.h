// The 2D drawing front end: the drawing calls of the interface table, the drawing state they
// share (colour, alpha, depth), the transform, projection, vertex-callback, scissor and
// render-target stacks, the render-state calls, and the inline drawing helpers the program
// calls directly. Everything ends up in the draw batcher as quads, lines or triangle lists.
// Renderer thread only (the thread that runs the frame); nothing here takes a lock.
#pragma once

#include <math.h>
#include <stdint.h>

#include "bitmap.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "korva-types.h"

const int32_t KV_TRANSFORM_STACK_SIZE = 32;
const int32_t KV_PROJECTION_STACK_SIZE = 32;
const int32_t KV_SCISSOR_STACK_SIZE = 32;
const int32_t KV_VERTEX_CALLBACK_STACK_SIZE = 16;

// States of kv->SetRenderStateb and kv->SetRenderStatei.
enum : int32_t {
    KV_RENDER_STATE_DEPTH_TEST = 10,
    KV_RENDER_STATE_DEPTH_WRITE = 11,
    KV_RENDER_STATE_CULL_MODE = 12,
};

// One scissor-stack entry in the caller's coordinates; right and bottom are exclusive.
struct ScissorRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// A null function is a barrier: it hides every entry below it.
struct KvVertexCallbackEntry {
    KvVertexCallback function;
    int32_t value;
};

struct KvDrawState {
    float r, g, b, a; // r, g, b as given; a clamped to 0..1
    // The current colour in the renderer's byte order, also in every shared-quad vertex.
    uint8_t packed[4];

    Matrix4 transforms[KV_TRANSFORM_STACK_SIZE];
    int32_t transform_top; // -1: empty, the identity applies
    Matrix4 projections[KV_PROJECTION_STACK_SIZE];
    int32_t projection_top; // -1: empty, the default projection applies
    ScissorRect scissors[KV_SCISSOR_STACK_SIZE];
    int32_t scissor_top;
    KvVertexCallbackEntry callbacks[KV_VERTEX_CALLBACK_STACK_SIZE];
    int32_t callback_top;
    int32_t callback_first_active;

    float near_plane, middle_plane, far_plane;
    float depth;

    // The quad the bitmap and rectangle calls fill; its z and colour follow the state.
    KvVertex quad[4];
    // Where kv->DrawQuad copies the caller's quad.
    KvVertex draw_quad[4];

    KvBitmap *render_target; // null: the screen
    // First entry: the screen (null), pushed by the reset; never popped.
    DynArray<KvBitmap *> render_target_stack;
    float saved_zoom; // the display zoom while a render target is active
    // The switch from the screen pushed its identity transform (a full stack takes none), so the
    // switch back pops only what it pushed.
    bool target_transform_pushed;
};

// The drawing state of this run.
KvDrawState *KVI_GetDrawState();
// Positions and texture coordinates of a bitmap's quad centred on (x, y), turned by angle
// (radians) and scaled; z and colour are left as they are.
void KVI_PlaceRotatedBitmapQuad(KvVertex *quad, const KvBitmap *bitmap, float x, float y,
                                float angle, float scale);

// Called by the core state reset: identity stacks, white, depth 0.5, projection parameters
// 0.1/0.5/1.0, the screen as the only render target.
void KVI_ResetDrawState();
// Writes the drawing rows of the interface table; kv->SetColor follows KVI_UsesBGRAColors.
void KVI_FillDrawInterface(KvInterface *table);

// Start of initialisation: the screen becomes the current target with the base entry in place.
void KVI_InitRenderTargets();
// Entries left on the transform stack, and the frame-end report of a stack that is not empty.
int32_t KVI_GetTransformStackDepth();
void KVI_CheckTransformStackAtFrameEnd();

// Colour, state and depth
void KVI_SetColorRGBA(float r, float g, float b);
void KVI_SetColorBGRA(float r, float g, float b);
void KV_SetAlpha(float alpha);
void KV_SetBlend(KvBlendMode mode);
void KV_SetPixelFilter(KvPixelFilter filter);
void KV_SetDepth(float z);
float KV_GetDepth();
void KV_ClearDepth(float depth);
void KV_ClearScreen(float r, float g, float b);
void KV_SetProjectionParameters(float near_plane, float middle_plane, float far_plane);
void KV_SetRenderStateb(int32_t state, bool value);
void KV_SetRenderStatef(int32_t state, float value);
void KV_SetRenderStatei(int32_t state, int32_t value);

// Stacks
void KV_PushTransform(const Matrix4 *matrix);
void KV_PopTransform();
void KV_GetTransform(Matrix4 *out);
void KV_PushProjectionTransform(const Matrix4 *matrix);
void KV_PopProjectionTransform();
void KV_GetProjectionTransform(Matrix4 *out);
Matrix4 KVI_GetDefaultProjection();
void KV_PushVertexCallback(KvVertexCallback callback, int32_t value);
void KV_PopVertexCallback();
bool KV_RemoveVertexCallback(KvVertexCallback callback, int32_t value);
void KV_ApplyVertexCallbacks(KvVertex *vertex);
void KVI_RunVertexCallbacks(KvVertex *vertices, int32_t count);
bool KV_SetScissorRectangle(int x, int y, int width, int height);
void KV_ClearScissorRectangle();
int KV_PushScissorRectangle(int x, int y, int width, int height);
void KV_PopScissorRectangle();
bool KVI_SwitchRenderTarget(KvBitmap *target);
int KV_PushRenderTarget(KvBitmap *target);
int KV_PopRenderTarget();
KvBitmap *KV_GetRenderTarget();
// Called when a bitmap's record is about to be freed: every render-target stack entry naming it
// becomes the screen, and a current target goes back to the screen first.
void KVI_ForgetRenderTarget(KvBitmap *bitmap);

// Drawing
void KV_DrawBitmap(KvBitmap *bitmap, float x, float y);
void KV_DrawBitmapRS(KvBitmap *bitmap, float x, float y, float angle, float scale);
void KV_DrawBitmapLine(KvBitmap *bitmap, const Vector2 *a, const Vector2 *b, float width_a,
                       float width_b, const ColorRGBA *color_a, const ColorRGBA *color_b);
void KV_DrawSubBitmap(KvBitmap *bitmap, float x, float y, float source_left, float source_top,
                      float source_right, float source_bottom);
void KV_DrawRect(float x, float y, float width, float height);
void KV_DrawLine(float x0, float y0, float x1, float y1);
void KV_DrawLineVertices(const KvVertex *two_vertices);
void KV_DrawQuad(KvBitmap *bitmap, const KvVertex *four_vertices);
void KV_DrawVertices(KvBitmap *bitmap, const KvVertex *vertices, int32_t vertex_count,
                     const uint16_t *indices, int32_t index_count);

// True when the drawing calls draw this bitmap: loaded, and its texture resident.
inline bool KVI_IsBitmapDrawable(const KvBitmap *bitmap) {
    return bitmap && bitmap->load_state == KV_BITMAP_LOADED &&
           (bitmap->hw.on_gpu & KV_BITMAP_ON_GPU) != 0;
}

// ---------------------------------------------------------------------------
// Helpers the program and the screens call directly; they draw through the interface table.
// ---------------------------------------------------------------------------

// The state every frame starts and ends with. Text rows are skipped while the table has none.
inline void KV_ResetDrawState() {
    if (kv->SetTextTransform)
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    if (kv->SetTextAlign)
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

// Depth and white for every vertex, texture corners in quad order; positions stay as they are.
inline void KV_InitQuadVertices(KvVertex quad[4]) {
    float z = kv->GetDepth();
    for (int i = 0; i < 4; i++) {
        quad[i].z = z;
        quad[i].color = 0xffffffffu;
        quad[i].u = (float)(i & 1);
        quad[i].v = (float)(i >> 1);
    }
}

// A stretched bitmap in white at the given alpha; the current colour and alpha do not apply.
inline void DrawBitmapQuad(KvBitmap *bitmap, float x, float y, float width, float height,
                           float alpha) {
    KvVertex quad[4];
    uint32_t color = 0x00ffffffu | (((uint32_t)(int)(255.0f * alpha) & 0xffu) << 24);
    float z = kv->GetDepth();
    for (int i = 0; i < 4; i++) {
        quad[i].x = x + ((i & 1) ? width : 0.0f);
        quad[i].y = y + ((i >> 1) ? height : 0.0f);
        quad[i].z = z;
        quad[i].color = color;
        quad[i].u = (float)(i & 1);
        quad[i].v = (float)(i >> 1);
    }
    kv->DrawQuad(bitmap, quad);
}

inline void KV_DrawRectOutline(float x, float y, float width, float height) {
    kv->DrawLine(x, y, x + width, y);
    kv->DrawLine(x, y, x, y + height);
    kv->DrawLine(x + width, y, x + width, y + height);
    kv->DrawLine(x, y + height, x + width, y + height);
}

// More segments for larger radii; the scale trades smoothness for lines.
inline void KV_DrawEllipse(float x, float y, float rx, float ry, float scale) {
    int n = (int)(scale * (10.0f + 0.5f * KV_Max(rx, ry)));
    if (n <= 0)
        return;
    float step = (float)(2.0 * kPiDouble / (double)n);
    float px = x + rx;
    float py = y;
    for (int i = 1; i <= n; i++) {
        float a = (float)i * step;
        float nx = x + rx * (float)cos(a);
        float ny = y + ry * (float)sin(a);
        kv->DrawLine(px, py, nx, ny);
        px = nx;
        py = ny;
    }
}

inline void KV_DrawCircle(float x, float y, float radius, float scale) {
    KV_DrawEllipse(x, y, radius, radius, scale);
}

inline void DrawLineVector2(Vector2 a, Vector2 b) { kv->DrawLine(a.x, a.y, b.x, b.y); }

// The kv->DrawBitmap quad with every corner p moved to m (p - origin) + origin, in the current
// colour and alpha.
inline void KV_DrawBitmapTransformed(KvBitmap *bitmap, float x, float y, const Matrix2 *m,
                                     const Vector2 *origin) {
    if (!KVI_IsBitmapDrawable(bitmap) || !m || !origin)
        return;
    const KvDrawState *state = KVI_GetDrawState();
    uint32_t color = ColorRGBA(state->r, state->g, state->b, state->a).ToARGB();
    float w = (float)bitmap->width;
    float h = (float)bitmap->height;
    float z = kv->GetDepth();
    KvVertex quad[4];
    for (int i = 0; i < 4; i++) {
        Vector2 p(x + ((i & 1) ? w : 0.0f), y + ((i >> 1) ? h : 0.0f));
        Vector2 moved;
        Matrix2::Transform(moved, p - *origin, *m);
        quad[i].x = moved.x + origin->x;
        quad[i].y = moved.y + origin->y;
        quad[i].z = z;
        quad[i].color = color;
        quad[i].u = (float)(i & 1);
        quad[i].v = (float)(i >> 1);
    }
    kv->DrawQuad(bitmap, quad);
}

// A record that draws the given part of the source: its texture rectangle is the sub-rectangle
// (mapped as kv->DrawSubBitmap maps it), and it points back to the source. It owns nothing.
inline KvBitmap KV_MakeSubBitmap(const KvBitmap *source, float left, float top, float right,
                                 float bottom) {
    KvBitmap sub = *source;
    float w = (float)source->width;
    float h = (float)source->height;
    float u0 = source->hw.u0, v0 = source->hw.v0, u1 = source->hw.u1, v1 = source->hw.v1;
    sub.width = (int32_t)(right - left);
    sub.height = (int32_t)(bottom - top);
    sub.hw.u0 = u0 + left * (1.0f / w) * (u1 - u0);
    sub.hw.u1 = u0 + right * (1.0f / w) * (u1 - u0);
    sub.hw.v0 = v0 + top * (1.0f / h) * (v1 - v0);
    sub.hw.v1 = v0 + bottom * (1.0f / h) * (v1 - v0);
    sub.same_as = const_cast<KvBitmap *>(source);
    sub.atlas = const_cast<KvBitmap *>(source);
    return sub;
}
