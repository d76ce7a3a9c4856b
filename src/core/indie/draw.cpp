/*
 * Implements the 2D drawing calls of the interface table on top of one shared draw state and the
 * draw batcher. Setters for colour, alpha and depth write into a shared quad; bitmap and rectangle
 * calls then fill in only positions and texture coordinates, run active vertex callbacks on a copy
 * and add the result to the batch. Transforms, projections, scissors and render targets are stacks
 * whose top is sent to the renderer. Since the renderer applies such state to a whole draw,
 * pending quads are flushed before it changes. KVI_ResetDrawState has to run before the stacks are
 * used, because it sets their empty values.
 */
#include "draw.h"

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "core-state.h"
#include "display.h"
#include "draw-batcher.h"
#include "rend-imp.h"
#include "report.h"
#include "threads.h"

namespace {

// The one state behind the calls below, used without a lock. Its quad keeps the current colour and
// depth from call to call, so code that borrows the quad must leave both as they were.
KvDrawState draw_state;
const Matrix4 identity_matrix;

RendImp *Renderer() { return kv_state.rend_imp; }

uint8_t PackByte(float c) { return (uint8_t)KV_PackColorByte(c); }

// Scissor corners come from scripts: their sums, spans and scaled values are kept inside the int
// range (truncated toward zero as before) instead of wrapping around to the other side.
int32_t Span(int32_t from, int32_t to) { return KV_ClampToInt32((int64_t)to - (int64_t)from); }

// Stamps the current colour on all four corners, so the drawing calls need not touch colour at
// all.
void CopyPackedColorToQuad() {
    for (int i = 0; i < 4; i++)
        memcpy(draw_state.quad[i].color_bytes, draw_state.packed, 4);
}

// Also true when only a null barrier is on the stack. No callback runs then, and the quad is
// submitted from an unchanged copy.
bool CallbacksActive() { return draw_state.callback_top >= 0; }

// Callbacks work on a copy, so a callback that changes colour or depth does not leave its change
// in the shared quad for every later call.
void SubmitSharedQuad(KvBitmap *bitmap) {
    if (CallbacksActive()) {
        KvVertex copy[4];
        memcpy(copy, draw_state.quad, sizeof(copy));
        KVI_RunVertexCallbacks(copy, 4);
        kv_draw_batcher.AddQuad(bitmap, copy);
        return;
    }
    kv_draw_batcher.AddQuad(bitmap, draw_state.quad);
}

// Leaves depth and colour alone; KV_SetDepth and the colour setters keep them up to date in the
// shared quad.
void SetQuadCorner(KvVertex *quad, int i, float x, float y, float u, float v) {
    quad[i].x = x;
    quad[i].y = y;
    quad[i].u = u;
    quad[i].v = v;
}

// Corners run top-left, top-right, bottom-left, bottom-right, the order the batcher's index
// pattern expects. The u0 to u1 and v0 to v1 range can be a part of a larger texture, so it need
// not span 0 to 1.
void SetBitmapTexCoords(KvVertex *quad, const KvBitmap *bitmap) {
    const KvBitmapHardwareData &hw = bitmap->hw;
    quad[0].u = hw.u0;
    quad[0].v = hw.v0;
    quad[1].u = hw.u1;
    quad[1].v = hw.v0;
    quad[2].u = hw.u0;
    quad[2].v = hw.v1;
    quad[3].u = hw.u1;
    quad[3].v = hw.v1;
}

// Each stack entry already contains the product of the entries below it, so the top one alone is
// the full transform. An index of -1 means an empty stack and gives the identity.
const Matrix4 &CurrentTransform() {
    return draw_state.transform_top >= 0 ? draw_state.transforms[draw_state.transform_top]
                                         : identity_matrix;
}

void SendCurrentTransform() {
    if (Renderer())
        Renderer()->SetTransform(&CurrentTransform());
}

// A colour word 0xAARRGGBB laid out in the renderer's byte order.
uint32_t ToRendererOrder(uint32_t argb) {
    if (KVI_RendererUsesBGRAColors())
        return argb;
    // Alpha and green stay in place while red and blue change places: 0x80112233 becomes
    // 0x80332211.
    return (argb & 0xff00ff00u) | ((argb >> 16) & 0xffu) | ((argb & 0xffu) << 16);
}

} // namespace

KvDrawState *KVI_GetDrawState() { return &draw_state; }

void KVI_ResetDrawState() {
    draw_state.r = draw_state.g = draw_state.b = draw_state.a = 1.0f;
    // All bytes at 0xff give opaque white, matching the four float components set just above.
    memset(draw_state.packed, 0xff, sizeof(draw_state.packed));
    for (int i = 0; i < KV_TRANSFORM_STACK_SIZE; i++)
        draw_state.transforms[i].SetIdentity();
    for (int i = 0; i < KV_PROJECTION_STACK_SIZE; i++)
        draw_state.projections[i].SetIdentity();
    // The tops are indices, so -1 marks an empty stack, and the first push lands on entry 0.
    draw_state.transform_top = -1;
    draw_state.projection_top = -1;
    memset(draw_state.scissors, 0, sizeof(draw_state.scissors));
    draw_state.scissor_top = -1;
    memset(draw_state.callbacks, 0, sizeof(draw_state.callbacks));
    draw_state.callback_top = -1;
    draw_state.callback_first_active = 0;
    draw_state.near_plane = 0.1f;
    draw_state.middle_plane = 0.5f;
    draw_state.far_plane = 1.0f;
    draw_state.depth = 0.5f;
    memset(draw_state.quad, 0, sizeof(draw_state.quad));
    memset(draw_state.draw_quad, 0, sizeof(draw_state.draw_quad));
    for (int i = 0; i < 4; i++) {
        // Depth and colour of the shared quad have to match the depth and packed colour set above,
        // because bitmap and rectangle calls take them from the quad.
        draw_state.quad[i].z = 0.5f;
        draw_state.quad[i].color = 0xffffffffu;
    }
    draw_state.render_target = nullptr;
    draw_state.render_target_stack.Clear();
    // The screen's base entry is there from the start, so a pop can never remove it.
    draw_state.render_target_stack.Add(nullptr);
    draw_state.saved_zoom = 1.0f;
    draw_state.target_transform_pushed = false;
}

void KVI_InitRenderTargets() {
    // The base entry is added only when it is missing, so a repeated call does not make the stack
    // deeper.
    if (draw_state.render_target_stack.Count() == 0)
        draw_state.render_target_stack.Add(nullptr);
    draw_state.render_target = nullptr;
}

int32_t KVI_GetTransformStackDepth() { return draw_state.transform_top + 1; }

// Only reports the surplus. The entries stay on the stack, so this does not repair unbalanced
// calls.
void KVI_CheckTransformStackAtFrameEnd() {
    int32_t depth = KVI_GetTransformStackDepth();
    if (depth > 0)
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "Transform stack is not empty at frame end: there are %d more kv->PushTransform "
            "calls than kv->PopTransform calls.",
            depth);
}

void KVI_FillDrawInterface(KvInterface *table) {
    table->PushTransform = KV_PushTransform;
    table->PopTransform = KV_PopTransform;
    table->GetTransform = KV_GetTransform;
    table->PushProjectionTransform = KV_PushProjectionTransform;
    table->PopProjectionTransform = KV_PopProjectionTransform;
    table->GetProjectionTransform = KV_GetProjectionTransform;
    table->PushVertexCallback = KV_PushVertexCallback;
    table->PopVertexCallback = KV_PopVertexCallback;
    table->RemoveVertexCallback = KV_RemoveVertexCallback;
    table->ApplyVertexCallbacks = KV_ApplyVertexCallbacks;

    table->ClearScreen = KV_ClearScreen;
    table->SetScissorRectangle = KV_SetScissorRectangle;
    table->ClearScissorRectangle = KV_ClearScissorRectangle;
    table->PushScissorRectangle = KV_PushScissorRectangle;
    table->PopScissorRectangle = KV_PopScissorRectangle;
    table->PushRenderTarget = KV_PushRenderTarget;
    table->PopRenderTarget = KV_PopRenderTarget;
    table->GetRenderTarget = KV_GetRenderTarget;
    table->SetBlend = KV_SetBlend;
    table->SetPixelFilter = KV_SetPixelFilter;
    // The byte order is chosen once, when the table is filled. If the answer of KVI_UsesBGRAColors
    // changed later, the table would have to be filled again for SetColor to follow.
    table->SetColor = KVI_UsesBGRAColors() ? KVI_SetColorBGRA : KVI_SetColorRGBA;
    table->SetAlpha = KV_SetAlpha;

    table->DrawBitmap = KV_DrawBitmap;
    table->DrawBitmapRS = KV_DrawBitmapRS;
    table->DrawBitmapLine = KV_DrawBitmapLine;
    table->DrawSubBitmap = KV_DrawSubBitmap;
    table->DrawRect = KV_DrawRect;
    table->DrawLine = KV_DrawLine;
    table->DrawLineVertices = KV_DrawLineVertices;
    table->DrawQuad = KV_DrawQuad;
    table->DrawVertices = KV_DrawVertices;

    table->SetProjectionParameters = KV_SetProjectionParameters;
    table->SetDepth = KV_SetDepth;
    table->GetDepth = KV_GetDepth;
    table->ClearDepth = KV_ClearDepth;
    table->SetRenderStateb = KV_SetRenderStateb;
    table->SetRenderStatef = KV_SetRenderStatef;
    table->SetRenderStatei = KV_SetRenderStatei;
}

// ---------------------------------------------------------------------------
// Colour, state and depth
// ---------------------------------------------------------------------------

void KVI_SetColorRGBA(float r, float g, float b) {
    // The floats are kept as given, and only the packed bytes go through the conversion. The
    // fourth byte belongs to KV_SetAlpha and is left alone, so a colour change keeps the current
    // alpha.
    draw_state.r = r;
    draw_state.g = g;
    draw_state.b = b;
    draw_state.packed[0] = PackByte(r);
    draw_state.packed[1] = PackByte(g);
    draw_state.packed[2] = PackByte(b);
    CopyPackedColorToQuad();
}

// Same as the RGBA setter with the outer bytes exchanged: pure red fills byte 2 here and byte 0
// there.
void KVI_SetColorBGRA(float r, float g, float b) {
    draw_state.r = r;
    draw_state.g = g;
    draw_state.b = b;
    draw_state.packed[0] = PackByte(b);
    draw_state.packed[1] = PackByte(g);
    draw_state.packed[2] = PackByte(r);
    CopyPackedColorToQuad();
}

void KV_SetAlpha(float alpha) {
    // The clamped value is kept as well as its byte, because KV_DrawBitmap and KV_DrawRect skip
    // their work when it is not above zero.
    draw_state.a = KV_Clamp01(alpha);
    draw_state.packed[3] = PackByte(draw_state.a);
    CopyPackedColorToQuad();
}

void KV_SetBlend(KvBlendMode mode) { kv_draw_batcher.SetBlend(mode); }

void KV_SetPixelFilter(KvPixelFilter filter) { kv_draw_batcher.SetPixelFilter(filter); }

// Needs no flush, unlike the renderer states below: depth travels in each vertex, and pending
// quads already hold their own copy.
void KV_SetDepth(float z) {
    draw_state.depth = z;
    for (int i = 0; i < 4; i++)
        draw_state.quad[i].z = z;
}

float KV_GetDepth() { return draw_state.depth; }

void KV_ClearDepth(float depth) {
    // Quads added before the clear must be drawn against the old depth values. Left pending, they
    // would be drawn after the clear and be tested against the new ones.
    kv_draw_batcher.Flush();
    if (Renderer())
        Renderer()->ClearDepth(depth);
}

void KV_ClearScreen(float r, float g, float b) {
    // Without this flush, quads drawn before the clear would appear on top of the cleared screen.
    kv_draw_batcher.Flush();
    if (Renderer())
        Renderer()->ClearScreen(r, g, b);
}

void KV_SetProjectionParameters(float near_plane, float middle_plane, float far_plane) {
    kv_draw_batcher.Flush();
    // The near plane is raised to at least 0.1, and the far plane is then kept from falling below
    // it: near 2 with far 1 gives far 2. The middle plane is taken as given. The order matters,
    // since the far limit uses the corrected near value.
    near_plane = KV_Max(near_plane, 0.1f);
    far_plane = KV_Max(far_plane, near_plane);
    draw_state.near_plane = near_plane;
    draw_state.middle_plane = middle_plane;
    draw_state.far_plane = far_plane;
    if (Renderer())
        Renderer()->SetProjectionParameters(near_plane, middle_plane, far_plane);
}

void KV_SetRenderStateb(int32_t state, bool value) {
    // Depth test and depth write affect whole draws, so quads added under the old setting go out
    // first.
    kv_draw_batcher.Flush();
    if (state == KV_RENDER_STATE_DEPTH_TEST) {
        if (Renderer())
            Renderer()->SetDepthTest(value);
    } else if (state == KV_RENDER_STATE_DEPTH_WRITE) {
        if (Renderer())
            Renderer()->SetDepthWrite(value);
    } else {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "SetRenderStateb (%d, %s) state not supported with this method.", state,
                        value ? "true" : "false");
    }
}

void KV_SetRenderStatef(int32_t state, float value) {
    // No state is handled as a float, so each call ends in the warning and changes nothing.
    KVI_ReportPopup(KV_LOG_WARNING,
                    "SetRenderStatef (%d, %g) state not supported with this method.", state,
                    (double)value);
}

void KV_SetRenderStatei(int32_t state, int32_t value) {
    kv_draw_batcher.Flush();
    if (state == KV_RENDER_STATE_CULL_MODE) {
        if (Renderer())
            Renderer()->SetCullMode(value);
    } else {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "SetRenderStatei (%d, %d) state not supported with this method.", state,
                        value);
    }
}

// ---------------------------------------------------------------------------
// Transform and projection stacks
// ---------------------------------------------------------------------------

void KV_PushTransform(const Matrix4 *matrix) {
    // A push on a full stack is dropped without a message, and a matching pop would then remove an
    // earlier entry. A caller that must know compares the depth before and after, as
    // KVI_SwitchRenderTarget does.
    if (draw_state.transform_top >= KV_TRANSFORM_STACK_SIZE - 1)
        return;
    kv_draw_batcher.Flush();
    Matrix4 top;
    if (!matrix) {
        // A null matrix does not mean "no change": it starts over from the identity and hides the
        // transforms below until it is popped.
        top.SetIdentity();
    } else if (draw_state.transform_top < 0) {
        top = *matrix;
    } else {
        // The new matrix acts first, then everything below it.
        top.Multiply(draw_state.transforms[draw_state.transform_top], *matrix);
    }
    draw_state.transforms[++draw_state.transform_top] = top;
    SendCurrentTransform();
}

void KV_PopTransform() {
    if (draw_state.transform_top < 0) {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "Calling KV_PopTransform() too many times! Check your code!");
        return;
    }
    // The index moves before the flush, yet pending quads are still drawn with the old matrix,
    // because the renderer keeps it until SendCurrentTransform runs.
    draw_state.transform_top--;
    if (Renderer()) {
        kv_draw_batcher.Flush();
        SendCurrentTransform();
    }
}

void KV_GetTransform(Matrix4 *out) {
    if (out)
        *out = CurrentTransform();
}

// Worked out anew on each call from the planes, the current target and the renderer's offset, so
// nothing has to be refreshed when one of them changes.
Matrix4 KVI_GetDefaultProjection() {
    Matrix4 perspective;
    perspective.SetPerspective(draw_state.middle_plane, draw_state.near_plane,
                               draw_state.far_plane);
    float width, height;
    if (draw_state.render_target) {
        // A bitmap target is measured by its texture and not by its own width and height, which
        // KV_SetScissorRectangle uses for its limits.
        width = (float)draw_state.render_target->hw.texture_width;
        height = (float)draw_state.render_target->hw.texture_height;
    } else {
        width = (float)KVI_GetCurrentParams()->width;
        height = (float)KVI_GetCurrentParams()->height;
    }
    Vector2 offset = Renderer() ? Renderer()->GetProjectionOffset() : Vector2(0.0f, 0.0f);
    Matrix4 ortho;
    ortho.SetOrtho(width, height, offset.x, offset.y);
    return perspective * ortho;
}

void KV_PushProjectionTransform(const Matrix4 *matrix) {
    if (draw_state.projection_top >= KV_PROJECTION_STACK_SIZE - 1)
        return;
    kv_draw_batcher.Flush();
    // Unlike transforms, projections are not multiplied with the entry below; the new one replaces
    // it. For a null matrix the default is computed now and stored, so later plane changes do not
    // alter this entry.
    Matrix4 top = matrix ? *matrix : KVI_GetDefaultProjection();
    draw_state.projections[++draw_state.projection_top] = top;
    if (Renderer())
        Renderer()->SetProjection(&top);
}

void KV_PopProjectionTransform() {
    if (draw_state.projection_top < 0) {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "Calling KV_PopProjectionTransform() too many times! Check your code!");
        return;
    }
    draw_state.projection_top--;
    if (Renderer()) {
        kv_draw_batcher.Flush();
        Matrix4 top;
        // With the stack empty again this yields the default projection, so the renderer always
        // gets a usable matrix back and not the popped one.
        KV_GetProjectionTransform(&top);
        Renderer()->SetProjection(&top);
    }
}

void KV_GetProjectionTransform(Matrix4 *out) {
    if (!out)
        return;
    *out = draw_state.projection_top >= 0 ? draw_state.projections[draw_state.projection_top]
                                          : KVI_GetDefaultProjection();
}

// ---------------------------------------------------------------------------
// Vertex callbacks
// ---------------------------------------------------------------------------

void KV_PushVertexCallback(KvVertexCallback callback, int32_t value) {
    if (draw_state.callback_top >= KV_VERTEX_CALLBACK_STACK_SIZE - 1)
        return;
    draw_state.callback_top++;
    draw_state.callbacks[draw_state.callback_top].function = callback;
    draw_state.callbacks[draw_state.callback_top].value = value;
    // A null callback acts as a barrier: entries below it stay on the stack but do not run. With a
    // callback at 0, null at 1 and another callback at 2, the first active index is 2 and only the
    // last one runs.
    if (!callback)
        draw_state.callback_first_active = draw_state.callback_top + 1;
}

void KV_PopVertexCallback() {
    if (draw_state.callback_top < 0)
        return;
    draw_state.callback_top--;
    // The barrier sits at callback_first_active - 1, so the top falling below that index means it
    // was just popped. With a callback at 0 and null at 1, the pop leaves top 0 below barrier
    // index 1; the search finds no other null, and entry 0 is active again.
    if (draw_state.callback_top < draw_state.callback_first_active - 1) {
        // The barrier that hid the lower entries is gone: the next one down takes over.
        int32_t first = 0;
        for (int32_t i = draw_state.callback_top; i >= 0; i--) {
            if (!draw_state.callbacks[i].function) {
                first = i + 1;
                break;
            }
        }
        draw_state.callback_first_active = first;
    }
}

bool KV_RemoveVertexCallback(KvVertexCallback callback, int32_t value) {
    // Only entries above the barrier are searched, from the oldest up, and the first match of both
    // function and value goes. A pair pushed twice therefore needs two calls. Barriers cannot be
    // removed this way, only popped.
    for (int32_t i = draw_state.callback_first_active; i <= draw_state.callback_top; i++) {
        if (draw_state.callbacks[i].function == callback &&
            draw_state.callbacks[i].value == value) {
            // Closing the gap keeps the remaining callbacks in the order they run. Entries below
            // the first active index do not move, so that index stays valid.
            for (int32_t j = i; j < draw_state.callback_top; j++)
                draw_state.callbacks[j] = draw_state.callbacks[j + 1];
            draw_state.callback_top--;
            return true;
        }
    }
    return false;
}

void KV_ApplyVertexCallbacks(KvVertex *vertex) {
    if (vertex)
        KVI_RunVertexCallbacks(vertex, 1);
}

void KVI_RunVertexCallbacks(KvVertex *vertices, int32_t count) {
    // Runs from the oldest active entry to the newest, so each callback sees the changes of the
    // one before. The vertices are changed in place; callers that need the originals must pass a
    // copy.
    for (int32_t i = draw_state.callback_first_active; i <= draw_state.callback_top; i++) {
        const KvVertexCallbackEntry &entry = draw_state.callbacks[i];
        if (entry.function)
            entry.function(vertices, count, entry.value);
    }
}

// ---------------------------------------------------------------------------
// Scissor
// ---------------------------------------------------------------------------

bool KV_SetScissorRectangle(int x, int y, int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    kv_draw_batcher.Flush();

    int limit_width, limit_height;
    // A bitmap target is limited by its own size and skips the autoscale and zoom steps, which
    // apply to the screen only.
    if (draw_state.render_target) {
        limit_width = draw_state.render_target->width;
        limit_height = draw_state.render_target->height;
    } else {
        const KvScreenInfo *screen = KVI_GetScreenInfo();
        const KvDisplayState *display = KVI_GetDisplayState();
        if (KVI_GetProgram()) {
            if (kv_state.autoscale) {
                // Positions are scaled and shifted, sizes only scaled: with offset 100 and scale
                // 0.5, x 40 becomes 120 and width 200 becomes 100.
                x = KV_FloatToInt32(display->autoscale_offset_x +
                                    (float)x * display->autoscale_scale_x);
                y = KV_FloatToInt32(display->autoscale_offset_y +
                                    (float)y * display->autoscale_scale_y);
                width = KV_FloatToInt32((float)width * display->autoscale_scale_x);
                height = KV_FloatToInt32((float)height * display->autoscale_scale_y);
            }
            // Tested after autoscaling, so it compares rectangles in screen pixels. A rectangle
            // covering the whole screen is left unzoomed and keeps covering it.
            bool whole_screen =
                x == 0 && y == 0 && width == screen->width && height == screen->height;
            if (!KV_NearlyEqual(display->zoom, 1.0f) && !whole_screen) {
                // Works on the values autoscale produced, so the two steps cannot be exchanged.
                // With zoom 2 and offset -50, x 100 becomes 150 and width 80 becomes 160.
                x = KV_FloatToInt32((float)display->zoom_offset_x + (float)x * display->zoom);
                y = KV_FloatToInt32((float)display->zoom_offset_y + (float)y * display->zoom);
                width = KV_FloatToInt32((float)width * display->zoom);
                height = KV_FloatToInt32((float)height * display->zoom);
            }
        }
        limit_width = screen->width;
        limit_height = screen->height;
        // When the program is turned against the screen, the limits swap too: a 1280 by 720 screen
        // allows 720 by 1280.
        if (screen->orientation != KVI_GetProgramOrientation())
            KV_Swap(limit_width, limit_height);
    }

    if (x < 0) {
        // The part left of the edge is cut off and the right edge stays where it was: x -20 with
        // width 100 becomes x 0 with width 80. The width has to be changed first, while x still
        // holds the negative value.
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    if (width > limit_width)
        width = limit_width;
    if (height > limit_height)
        height = limit_height;

    RendImp *rend = Renderer();
    if (rend && kv_state.renderer_ready && rend->SetScissor(x, y, width, height)) {
        SendCurrentTransform();
        return true;
    }
    return false;
}

// Turns clipping off in the renderer but leaves the scissor stack as it is; KV_PopScissorRectangle
// calls this when its last entry has gone.
void KV_ClearScissorRectangle() {
    kv_draw_batcher.Flush();
    RendImp *rend = Renderer();
    if (rend && kv_state.renderer_ready) {
        rend->DisableScissor();
        SendCurrentTransform();
    }
}

int KV_PushScissorRectangle(int x, int y, int width, int height) {
    if (draw_state.scissor_top >= KV_SCISSOR_STACK_SIZE - 1) {
        return KVI_ReportPopup(
            KV_LOG_ERROR,
            "KV_PushScissorRectangle: scissor rectangle stack overflow (%d): make sure "
            "each push operation matches pop in each frame.",
            KV_SCISSOR_STACK_SIZE);
    }
    // Entries hold edges instead of sizes, so nesting is a plain maximum and minimum. Inside an
    // entry from 0 to 100, a push at x 50 with width 100 spans 50 to 150 and is cut to 50 to 100.
    ScissorRect entry = {x, y, KV_ClampToInt32((int64_t)x + width),
                         KV_ClampToInt32((int64_t)y + height)};
    if (draw_state.scissor_top >= 0) {
        const ScissorRect &top = draw_state.scissors[draw_state.scissor_top];
        entry.left = KV_Max(entry.left, top.left);
        entry.top = KV_Max(entry.top, top.top);
        entry.right = KV_Min(entry.right, top.right);
        entry.bottom = KV_Min(entry.bottom, top.bottom);
    }
    // The stored edges are the caller's values before autoscale and zoom. KV_SetScissorRectangle
    // applies both each time, so storing scaled edges would scale them twice when a pop restores
    // them.
    draw_state.scissors[++draw_state.scissor_top] = entry;
    return KV_SetScissorRectangle(entry.left, entry.top, Span(entry.left, entry.right),
                                  Span(entry.top, entry.bottom));
}

void KV_PopScissorRectangle() {
    draw_state.scissor_top--;
    // One pop too many brings the index to -2. It is set back to -1 so that the next push still
    // lands on entry 0.
    if (draw_state.scissor_top < -1) {
        draw_state.scissor_top = -1;
        KVI_ReportPopup(
            KV_LOG_ERROR,
            "KV_PopScissorRectangle: too many pop operations called! Make sure only one pop "
            "is called per each push each frame.");
        return;
    }
    if (draw_state.scissor_top == -1) {
        KV_ClearScissorRectangle();
        return;
    }
    // This entry was already cut to those below it when it was pushed, so it can be applied alone.
    const ScissorRect &top = draw_state.scissors[draw_state.scissor_top];
    KV_SetScissorRectangle(top.left, top.top, Span(top.left, top.right), Span(top.top, top.bottom));
}

// ---------------------------------------------------------------------------
// Render targets
// ---------------------------------------------------------------------------

bool KVI_SwitchRenderTarget(KvBitmap *target) {
    if (target == draw_state.render_target)
        return true;
    bool result = false;
    RendImp *rend = Renderer();
    if (rend && kv_state.renderer_ready) {
        // Pending quads belong to the old target and would land in the new one if they were
        // flushed after the switch.
        kv_draw_batcher.Flush();
        result = rend->SetRenderTarget(target);
    }
    // Zoom and transform change only when going from the screen to a bitmap or back. Going from
    // one bitmap to another runs neither branch, so the saved screen zoom is not overwritten by
    // the 1.0 in use meanwhile.
    if (!draw_state.render_target && target) {
        // Drawing into a bitmap starts from the identity and ignores the overlay zoom.
        draw_state.saved_zoom = KVI_GetOverlayZoom();
        KVI_SetOverlayZoom(1.0f);
        // The push is dropped when the transform stack is full. Comparing depths records whether
        // it took place, so the way back does not pop an entry that belongs to the program.
        int32_t depth = KVI_GetTransformStackDepth();
        KV_PushTransform(nullptr);
        draw_state.target_transform_pushed = KVI_GetTransformStackDepth() > depth;
    } else if (draw_state.render_target && !target) {
        KVI_SetOverlayZoom(draw_state.saved_zoom);
        if (draw_state.target_transform_pushed)
            KV_PopTransform();
        draw_state.target_transform_pushed = false;
    }
    draw_state.render_target = target;
    if (Renderer())
        SendCurrentTransform();
    return result;
}

int KV_PushRenderTarget(KvBitmap *target) {
    // The result of the switch is not passed on. The return value is the index of the new entry,
    // which equals the nesting depth: 1 for the first push above the screen's base entry.
    KVI_SwitchRenderTarget(target);
    draw_state.render_target_stack.Add(target);
    return draw_state.render_target_stack.Count() - 1;
}

int KV_PopRenderTarget() {
    DynArray<KvBitmap *> &stack = draw_state.render_target_stack;
    // Entry 0 stands for the screen, so a pop needs at least two entries: the current target and
    // the one to return to.
    if (stack.Count() < 2) {
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "PopRenderTarget: Render Target Stack is empty! You're calling PopRenderTarget() "
            "too many times. Make sure you're calling same amount of PushRenderTarget and "
            "PopRenderTarget calls during a render frame.");
        return 0;
    }
    kv_draw_batcher.Flush();
    // The target to return to lies just below the top, so with 3 entries it is entry 1. It is read
    // before the top is removed, which is why the index is Count() - 2.
    bool switched = KVI_SwitchRenderTarget(stack[stack.Count() - 2]);
    stack.RemoveLast();
    return switched ? 1 : 0;
}

void KVI_ForgetRenderTarget(KvBitmap *bitmap) {
    // Only the frame thread owns the stack; a release elsewhere cannot be the frame's target.
    if (!bitmap || !KVI_IsMainThread())
        return;
    // The switch comes first, while the bitmap's record still exists, so pending quads reach it
    // and the renderer stops using it.
    if (draw_state.render_target == bitmap)
        KVI_SwitchRenderTarget(nullptr);
    // The entries stay, so the program's pushes and pops still pair up; popping back to one of
    // them now lands on the screen instead of a freed record.
    DynArray<KvBitmap *> &stack = draw_state.render_target_stack;
    bool below_top = false;
    // The whole stack is searched without stopping at a match, since the same bitmap can have been
    // pushed more than once.
    for (int i = 0; i < stack.Count(); i++) {
        if (stack[i] != bitmap)
            continue;
        stack[i] = nullptr;
        // The top entry was the current target, which the release has reported already.
        below_top = below_top || i < stack.Count() - 1;
    }
    if (below_top)
        KVI_ReportPopup(KV_LOG_WARNING,
                        "KV_ReleaseBitmap: Render target bitmap '%s' is released while it is on "
                        "the render-target stack; the screen takes its place there. Please pop "
                        "it with PopRenderTarget before releasing it.",
                        bitmap->name ? bitmap->name : "");
}

KvBitmap *KV_GetRenderTarget() {
    const DynArray<KvBitmap *> &stack = draw_state.render_target_stack;
    // Answers from the stack, where a lone base entry means the screen and gives null. An entry
    // cleared by KVI_ForgetRenderTarget gives null as well.
    return stack.Count() >= 2 ? stack[stack.Count() - 1] : nullptr;
}

// ---------------------------------------------------------------------------
// Drawing calls
// ---------------------------------------------------------------------------

void KV_DrawBitmap(KvBitmap *bitmap, float x, float y) {
    // Written as a negated comparison so that an alpha that is not a number is turned away along
    // with zero.
    if (!KVI_IsBitmapDrawable(bitmap) || !(draw_state.a > 0.0f))
        return;
    float w = (float)bitmap->width;
    float h = (float)bitmap->height;
    KvVertex *quad = draw_state.quad;
    // The zero texture coordinates are placeholders; SetBitmapTexCoords overwrites them before the
    // quad is submitted.
    SetQuadCorner(quad, 0, x, y, 0.0f, 0.0f);
    SetQuadCorner(quad, 1, x + w, y, 0.0f, 0.0f);
    SetQuadCorner(quad, 2, x, y + h, 0.0f, 0.0f);
    SetQuadCorner(quad, 3, x + w, y + h, 0.0f, 0.0f);
    SetBitmapTexCoords(quad, bitmap);
    SubmitSharedQuad(bitmap);
}

void KVI_PlaceRotatedBitmapQuad(KvVertex *quad, const KvBitmap *bitmap, float x, float y,
                                float angle, float scale) {
    // Half extents, because x and y name the centre and the quad turns around it. At scale 1,
    // width 5 and x 10 the centre moves to 9.5, so the unrotated quad covers 7 to 12 instead of
    // 7.5 to 12.5.
    float hw = 0.5f * scale * (float)bitmap->width;
    float hh = 0.5f * scale * (float)bitmap->height;
    // Odd sizes land on whole pixels when centred.
    if (bitmap->width & 1)
        x -= 0.5f * scale;
    if (bitmap->height & 1)
        y -= 0.5f * scale;
    float s = (float)sin((double)angle);
    float c = (float)cos((double)angle);
    const float dx[4] = {-hw, hw, -hw, hw};
    const float dy[4] = {-hh, -hh, hh, hh};
    for (int i = 0; i < 4; i++) {
        // Rotates each corner offset by the angle in radians, then adds the centre. A quarter turn
        // carries the offset (hw, 0) to (0, hw), that is, from the right towards larger y.
        quad[i].x = x + dx[i] * c - dy[i] * s;
        quad[i].y = y + dx[i] * s + dy[i] * c;
    }
    SetBitmapTexCoords(quad, bitmap);
}

void KV_DrawBitmapRS(KvBitmap *bitmap, float x, float y, float angle, float scale) {
    if (!KVI_IsBitmapDrawable(bitmap))
        return;
    KVI_PlaceRotatedBitmapQuad(draw_state.quad, bitmap, x, y, angle, scale);
    SubmitSharedQuad(bitmap);
}

void KV_DrawBitmapLine(KvBitmap *bitmap, const Vector2 *a, const Vector2 *b, float width_a,
                       float width_b, const ColorRGBA *color_a, const ColorRGBA *color_b) {
    if (!KVI_IsBitmapDrawable(bitmap) || !a || !b || !color_a || !color_b)
        return;
    Vector2 d = *a - *b;
    // The direction turned by 90 degrees, so the line's width extends equally to both sides. From
    // (0, 0) to (10, 0) the unit normal is (0, -1); a width of 4 puts the corners at y 2 and y -2
    // at both ends. The bitmap's top edge lies at the first point and its bottom edge at the
    // second.
    Vector2 n(-d.y, d.x);
    n.Normalize();
    Vector2 na = n * (0.5f * width_a);
    Vector2 nb = n * (0.5f * width_b);
    // The two end colours belong to this line only: it is drawn from a copy, so the shared
    // quad keeps the current colour for the calls that follow.
    KvVertex quad[4];
    memcpy(quad, draw_state.quad, sizeof(quad));
    Vector2 corners[4] = {*a - na, *a + na, *b - nb, *b + nb};
    for (int i = 0; i < 4; i++) {
        quad[i].x = corners[i].x;
        quad[i].y = corners[i].y;
    }
    SetBitmapTexCoords(quad, bitmap);
    uint32_t ca = ToRendererOrder(color_a->ToARGB());
    uint32_t cb = ToRendererOrder(color_b->ToARGB());
    quad[0].color = ca;
    quad[1].color = ca;
    quad[2].color = cb;
    quad[3].color = cb;
    // The quad is already a private copy, so the callbacks can work on it directly. They run after
    // the end colours are set and can change those too.
    if (CallbacksActive())
        KVI_RunVertexCallbacks(quad, 4);
    kv_draw_batcher.AddQuad(bitmap, quad);
}

void KV_DrawSubBitmap(KvBitmap *bitmap, float x, float y, float source_left, float source_top,
                      float source_right, float source_bottom) {
    if (!KVI_IsBitmapDrawable(bitmap))
        return;
    const KvBitmapHardwareData &hw = bitmap->hw;
    float inv_w = 1.0f / (float)bitmap->width;
    float inv_h = 1.0f / (float)bitmap->height;
    // Maps source pixels into the bitmap's part of the texture. For a 64 pixel wide bitmap at u
    // 0.25 to 0.5, source_left 16 gives 0.25 + 16/64 * 0.25 = 0.3125. The source edges are not
    // limited here, so values outside the bitmap address texture outside its part.
    float ul = hw.u0 + source_left * inv_w * (hw.u1 - hw.u0);
    float ur = hw.u0 + source_right * inv_w * (hw.u1 - hw.u0);
    float vt = hw.v0 + source_top * inv_h * (hw.v1 - hw.v0);
    float vb = hw.v0 + source_bottom * inv_h * (hw.v1 - hw.v0);
    // The quad is as large as the source rectangle, so the part is drawn unscaled before
    // transforms apply.
    float sw = source_right - source_left;
    float sh = source_bottom - source_top;
    KvVertex *quad = draw_state.quad;
    SetQuadCorner(quad, 0, x, y, ul, vt);
    SetQuadCorner(quad, 1, x + sw, y, ur, vt);
    SetQuadCorner(quad, 2, x, y + sh, ul, vb);
    SetQuadCorner(quad, 3, x + sw, y + sh, ur, vb);
    SubmitSharedQuad(bitmap);
}

void KV_DrawRect(float x, float y, float width, float height) {
    if (!(draw_state.a > 0.0f))
        return;
    KvVertex *quad = draw_state.quad;
    // All corners share one texture coordinate, so no texture detail can vary across the
    // rectangle.
    SetQuadCorner(quad, 0, x, y, 0.5f, 0.5f);
    SetQuadCorner(quad, 1, x + width, y, 0.5f, 0.5f);
    SetQuadCorner(quad, 2, x, y + height, 0.5f, 0.5f);
    SetQuadCorner(quad, 3, x + width, y + height, 0.5f, 0.5f);
    SubmitSharedQuad(nullptr);
}

void KV_DrawLine(float x0, float y0, float x1, float y1) {
    KvVertex line[2];
    for (int i = 0; i < 2; i++) {
        line[i].z = draw_state.depth;
        // The line has vertices of its own, so it has to take the current depth and colour
        // explicitly. Vertex callbacks are not applied to it.
        memcpy(line[i].color_bytes, draw_state.packed, 4);
        line[i].u = 0.0f;
        line[i].v = 0.0f;
    }
    line[0].x = x0;
    line[0].y = y0;
    line[1].x = x1;
    line[1].y = y1;
    kv_draw_batcher.DrawLine(&line[0], &line[1]);
}

void KV_DrawLineVertices(const KvVertex *two_vertices) {
    if (!two_vertices)
        return;
    // Passed on as they are: the caller supplies depth and colour, the colour already in the
    // renderer's byte order.
    kv_draw_batcher.DrawLine(&two_vertices[0], &two_vertices[1]);
}

void KV_DrawQuad(KvBitmap *bitmap, const KvVertex *four_vertices) {
    if (!four_vertices)
        return;
    // A separate buffer keeps the caller's array unchanged and the shared quad's colour and depth
    // intact.
    KvVertex *quad = draw_state.draw_quad;
    memcpy(quad, four_vertices, sizeof(draw_state.draw_quad));
    if (!KVI_RendererUsesBGRAColors()) {
        // Callers write colours as 0xAARRGGBB words.
        for (int i = 0; i < 4; i++)
            KV_Swap(quad[i].color_bytes[0], quad[i].color_bytes[2]);
    }
    if (bitmap) {
        if (!KVI_IsBitmapDrawable(bitmap))
            return;
        const KvBitmapHardwareData &hw = bitmap->hw;
        for (int i = 0; i < 4; i++) {
            // The caller's coordinates run from 0 to 1 across the bitmap and are mapped into its
            // part of the texture: 0.5 in a part from 0.25 to 0.5 becomes 0.375. Without a bitmap
            // they stay as given.
            quad[i].u = hw.u0 + quad[i].u * (hw.u1 - hw.u0);
            quad[i].v = hw.v0 + quad[i].v * (hw.v1 - hw.v0);
        }
    }
    // No further copy is needed, since this buffer is filled again on each call.
    if (CallbacksActive())
        KVI_RunVertexCallbacks(quad, 4);
    kv_draw_batcher.AddQuad(bitmap, quad);
}

void KV_DrawVertices(KvBitmap *bitmap, const KvVertex *vertices, int32_t vertex_count,
                     const uint16_t *indices, int32_t index_count) {
    // Unlike KV_DrawQuad, this runs no vertex callbacks, swaps no colour bytes and maps no texture
    // coordinates, so the caller has to prepare all three.
    kv_draw_batcher.DrawTriangles(bitmap, vertices, vertex_count, indices, index_count);
}
