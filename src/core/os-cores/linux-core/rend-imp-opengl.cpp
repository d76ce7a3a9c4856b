#include "rend-imp-opengl.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <cstring>

#include "bitmap.h"
#include "core-state.h"
#include "display-loss.h"
#include "gl-window.h"
#include "korva-interface.h"
#include "korva-math.h"
#include "linux-platform.h"
#include "startup-trace.h"
#include "texture-packer.h"

namespace {

// Framebuffer-object entry points: the EXT ones where the extension is listed, else the core
// ones of OpenGL 3.0 / ARB_framebuffer_object, which share their object names with them.
struct FramebufferFunctions {
    PFNGLGENFRAMEBUFFERSEXTPROC gen = nullptr;
    PFNGLDELETEFRAMEBUFFERSEXTPROC del = nullptr;
    PFNGLBINDFRAMEBUFFEREXTPROC bind = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DEXTPROC texture_2d = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC check_status = nullptr;

    bool Loaded() const { return gen && del && bind && texture_2d && check_status; }
};
FramebufferFunctions fbo;

const int32_t kTestTextureSide = 1024;
// What one gathered draw holds at most: a screen of a few thousand sprites in one call, and the
// rest in calls of this size.
const int32_t kGatheredVertices = 65536;
const int32_t kGatheredIndices = kGatheredVertices / 4 * 6;

const char *GlErrorName(GLenum code) {
    switch (code) {
    case GL_NO_ERROR:
        return "GL_NO_ERROR";
    case GL_INVALID_ENUM:
        return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE:
        return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION:
        return "GL_INVALID_OPERATION";
    case GL_STACK_OVERFLOW:
        return "GL_STACK_OVERFLOW";
    case GL_STACK_UNDERFLOW:
        return "GL_STACK_UNDERFLOW";
    case GL_OUT_OF_MEMORY:
        return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION_EXT:
        return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default:
        return "UNKNOWN";
    }
}

// Logs the pending GL error, if any; true when there was one.
bool CheckGLError(const char *label) {
    GLenum code = glGetError();
    if (code == GL_NO_ERROR)
        return false;
    if (kv && kv->Log)
        kv->Log(KV_LOG_ERROR, "GL14::%s error %x (%s)\n", label, (unsigned)code, GlErrorName(code));
    return true;
}

const char *GlString(GLenum name) {
    const GLubyte *text = glGetString(name);
    return text ? reinterpret_cast<const char *>(text) : "";
}

// Whole words only: "GL_EXT_framebuffer_object" must not match "..._object_debug".
bool HasExtension(const char *extensions, const char *name) {
    size_t length = strlen(name);
    for (const char *at = strstr(extensions, name); at; at = strstr(at + 1, name)) {
        bool starts = at == extensions || at[-1] == ' ';
        bool ends = at[length] == ' ' || at[length] == '\0';
        if (starts && ends)
            return true;
    }
    return false;
}

int GlMajorVersion() {
    const char *version = GlString(GL_VERSION);
    return atoi(version);
}

int GlMinorVersion() {
    const char *dot = strchr(GlString(GL_VERSION), '.');
    return dot ? atoi(dot + 1) : 0;
}

// GL wants column-major matrices; Matrix4 is row-major.
void LoadTransposed(const Matrix4 *matrix) {
    GLfloat columns[16];
    for (int row = 0; row < 4; row++)
        for (int column = 0; column < 4; column++)
            columns[column * 4 + row] = matrix->m[row * 4 + column];
    glLoadMatrixf(columns);
}

template <typename Function> Function Lookup(const char *name) {
    return reinterpret_cast<Function>(LinuxGLProcAddress(name));
}

} // namespace

RendImpOpenGL14::RendImpOpenGL14()
    : texture_env_(GL_MODULATE), near_plane_(0.1f), middle_plane_(0.5f), far_plane_(200.0f),
      bound_texture_(0), render_target_(nullptr), kv_(nullptr), state_(nullptr), params_(nullptr),
      blend_mode_(-1), pixel_filter_(-1), bgra_arrays_(false), gathered_vertex_count_(0),
      gathered_index_count_(0), gathering_(false), draw_calls_(0) {}

// The single instance lives for the whole process, and GL objects need a current context to be
// deleted, so the records are simply forgotten.
RendImpOpenGL14::~RendImpOpenGL14() {
    for (RendImpTexture *texture : textures_)
        delete texture;
}

bool RendImpOpenGL14::ExtraQueryTrue() { return true; }
const char *RendImpOpenGL14::GetName() { return "OpenGL 1.4"; }
bool RendImpOpenGL14::UsesBGRAPixels() { return false; }
bool RendImpOpenGL14::UsesBGRAColors() { return true; }

bool RendImpOpenGL14::IsResolutionSupported(int32_t width, int32_t height) {
    KvInterface *table = kv_ ? kv_ : kv;
    if (table && table->Log)
        table->Log(KV_LOG_WARNING, "IsResolutionSupported %dx%d ?\n", width, height);
    const KvScreenInfo *screen = KVI_GetScreenInfo();
    return width <= screen->desktop_width && height <= screen->desktop_height;
}

int32_t RendImpOpenGL14::ScreenWidth() const { return params_ ? params_->width : 0; }
int32_t RendImpOpenGL14::ScreenHeight() const { return params_ ? params_->height : 0; }

// The platform draws the game straight into the window or, while the window scales it, into an
// offscreen backbuffer; that can change from one tick to the next, so it is asked for each time.
uint32_t RendImpOpenGL14::DefaultFramebuffer() const { return LinuxGetGameFramebuffer(); }

void RendImpOpenGL14::BindFramebuffer(uint32_t framebuffer) {
    if (fbo.bind)
        fbo.bind(GL_FRAMEBUFFER_EXT, framebuffer);
}

void RendImpOpenGL14::RebindCurrentTarget() {
    if (render_target_ && OwnsTexture(render_target_->hw.texture))
        BindFramebuffer(render_target_->hw.texture->framebuffer_id);
    else
        BindFramebuffer(DefaultFramebuffer());
}

bool RendImpOpenGL14::OwnsTexture(RendImpTexture *texture) const {
    return texture && textures_.count(texture) != 0;
}

void RendImpOpenGL14::DeleteTexture(RendImpTexture *texture) {
    if (!OwnsTexture(texture))
        return;
    DrawGathered();
    if (texture->texture_id) {
        GLuint id = texture->texture_id;
        glDeleteTextures(1, &id);
        // GL unbinds a deleted texture and may hand its name out again; a remembered id would
        // then skip the bind of the new texture.
        if (bound_texture_ == texture->texture_id)
            bound_texture_ = 0;
    }
    if (texture->framebuffer_id && fbo.del) {
        GLuint id = texture->framebuffer_id;
        fbo.del(1, &id);
    }
    if (render_target_ && render_target_->hw.texture == texture) {
        render_target_ = nullptr;
        BindFramebuffer(DefaultFramebuffer());
    }
    textures_.erase(texture);
    delete texture;
}

bool RendImpOpenGL14::LoadFramebufferFunctions(const char *extensions) {
    fbo = FramebufferFunctions();
    if (HasExtension(extensions, "GL_EXT_framebuffer_object")) {
        fbo.gen = Lookup<PFNGLGENFRAMEBUFFERSEXTPROC>("glGenFramebuffersEXT");
        fbo.del = Lookup<PFNGLDELETEFRAMEBUFFERSEXTPROC>("glDeleteFramebuffersEXT");
        fbo.bind = Lookup<PFNGLBINDFRAMEBUFFEREXTPROC>("glBindFramebufferEXT");
        fbo.texture_2d = Lookup<PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>("glFramebufferTexture2DEXT");
        fbo.check_status =
            Lookup<PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC>("glCheckFramebufferStatusEXT");
    } else if (GlMajorVersion() >= 3 || HasExtension(extensions, "GL_ARB_framebuffer_object")) {
        fbo.gen = Lookup<PFNGLGENFRAMEBUFFERSEXTPROC>("glGenFramebuffers");
        fbo.del = Lookup<PFNGLDELETEFRAMEBUFFERSEXTPROC>("glDeleteFramebuffers");
        fbo.bind = Lookup<PFNGLBINDFRAMEBUFFEREXTPROC>("glBindFramebuffer");
        fbo.texture_2d = Lookup<PFNGLFRAMEBUFFERTEXTURE2DEXTPROC>("glFramebufferTexture2D");
        fbo.check_status = Lookup<PFNGLCHECKFRAMEBUFFERSTATUSEXTPROC>("glCheckFramebufferStatus");
    }
    if (!fbo.Loaded())
        fbo = FramebufferFunctions();
    return fbo.Loaded();
}

bool RendImpOpenGL14::TestImplementation() {
    kv_->Log(KV_LOG_SYSTEM, "Testing OpenGL implementation...\n");
    const char *extensions = reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
    if (!extensions)
        return false;

    GLint max_texture_size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_texture_size);
    if (max_texture_size < kTestTextureSide) {
        kv_->Log(KV_LOG_WARNING, "GL implementation inadequate: 1024+ tex needed, got only %d\n",
                 (int)max_texture_size);
        return false;
    }
    kv_->Log(KV_LOG_SYSTEM, "GL implementation pass: max texture size %d (required 1024)\n",
             (int)max_texture_size);

    // Whether the implementation can hold a 1024 x 1024 RGBA texture is asked of its proxy
    // target: the answer without the 4 MB that a real texture would allocate, clear and copy
    // (a large part of the renderer's start on a software rasteriser).
    glGetError();
    glTexImage2D(GL_PROXY_TEXTURE_2D, 0, GL_RGBA, kTestTextureSide, kTestTextureSide, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    // A texture the implementation cannot hold leaves the proxy's width at 0.
    GLint proxy_width = 0;
    glGetTexLevelParameteriv(GL_PROXY_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &proxy_width);
    if (glGetError() != GL_NO_ERROR || proxy_width != kTestTextureSide) {
        kv_->Log(KV_LOG_WARNING, "GL implementation inadequate: no 32-bit RGBA textures\n");
        return false;
    }
    kv_->Print("GL implementation pass: 32-bit RGBA textures\n");

    // Render targets need framebuffer objects; without them CreateBitmap has nothing to call.
    if (!LoadFramebufferFunctions(extensions)) {
        kv_->Log(KV_LOG_WARNING, "GL implementation inadequate: no framebuffer objects\n");
        return false;
    }
    bgra_arrays_ = HasExtension(extensions, "GL_EXT_vertex_array_bgra") ||
                   HasExtension(extensions, "GL_ARB_vertex_array_bgra") || GlMajorVersion() > 3 ||
                   (GlMajorVersion() == 3 && GlMinorVersion() >= 2);
    kv_->Log(KV_LOG_SYSTEM, "OpenGL implementation ok.\n");
    return true;
}

bool RendImpOpenGL14::Init(KvInterface *table, KvState *state, KvVideoParams *params) {
    kv_ = table;
    state_ = state;
    params_ = params;
    if (!kv_ || !params_)
        return false;
    params_->renderer_ready = true;
    gathered_vertex_count_ = gathered_index_count_ = 0;
    if (!gathered_vertices_) {
        gathered_vertices_.reset(new KvVertex[(size_t)kGatheredVertices]);
        gathered_indices_.reset(new uint32_t[(size_t)kGatheredIndices]);
    }

    kv_->Print("GL vendor: '%s'\n", GlString(GL_VENDOR));
    kv_->Print("GL renderer: '%s'\n", GlString(GL_RENDERER));
    kv_->Print("GL version: '%s'\n", GlString(GL_VERSION));

    if (!TestImplementation()) {
        // Render-target creation must not believe in a renderer that never came up.
        params_->renderer_ready = false;
        Shutdown();
        return false;
    }

    // A new start: nothing is bound and the screen is the target, whatever the GL state says.
    bound_texture_ = 0;
    glBindTexture(GL_TEXTURE_2D, 0);
    render_target_ = nullptr;
    BindFramebuffer(DefaultFramebuffer());
    ResetState(ScreenWidth(), ScreenHeight());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);

    // Render targets made before this start (or lost with an earlier one) get their textures.
    KvProgram *program = state_ ? state_->program : nullptr;
    int count = KVI_GetBitmapSlotCount();
    for (int i = 0; i < count; i++) {
        KvBitmap *bitmap = KVI_GetBitmapSlot(i);
        if (!bitmap || !bitmap->name || !(bitmap->flags & KV_BITMAP_RENDER_TARGET))
            continue;
        CreateBitmap(bitmap);
        if (program && program->OnEvent) {
            KvEvent event;
            memset(&event, 0, sizeof(event));
            event.type = KV_EVENT_RENDER_TARGET;
            event.render_target = bitmap;
            program->OnEvent(event);
        }
    }

    LinuxStartupMark("renderer ready");
    kv_->Log(KV_LOG_SYSTEM, "OpenGL Init ok.\n");
    CheckGLError("Init");
    return true;
}

bool RendImpOpenGL14::Reinit(int32_t width, int32_t height, bool windowed) {
    DrawGathered();
    // The window change itself happens later, on the main thread.
    LinuxRequestDisplayMode(width, height, !windowed);
    // The core copies the new size into the parameters only after this returns.
    ResetState(width, height);
    return true;
}

void RendImpOpenGL14::Shutdown() { DrawGathered(); }
void RendImpOpenGL14::SetActive(bool) {}
// The platform presents what the frame drew.
void RendImpOpenGL14::EndFrame() { DrawGathered(); }
void RendImpOpenGL14::DrawLine(const KvVertex *a, const KvVertex *b) {
    if (!a || !b)
        return;
    DrawGathered();
    if (LinuxDisplayLost())
        return;
    // A line is one pixel wide in its colour whatever the transform scales. Its ends move half
    // a pixel in screen space, so that a line between whole coordinates runs along the centres
    // of one row or column of pixels instead of between two.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glTranslatef(0.5f, 0.5f, 0.0f);
    glMatrixMode(GL_MODELVIEW);
    // Lines are never textured: the batcher unbinds before a line, and a direct caller's texture
    // stays bound for the draws after it.
    const bool textured = glIsEnabled(GL_TEXTURE_2D);
    if (textured)
        glDisable(GL_TEXTURE_2D);
    const KvVertex *ends[2] = {a, b};
    glBegin(GL_LINES);
    for (const KvVertex *v : ends) {
        glColor4ub(v->color_bytes[2], v->color_bytes[1], v->color_bytes[0], v->color_bytes[3]);
        glVertex3f(v->x, v->y, v->z);
    }
    glEnd();
    if (textured)
        glEnable(GL_TEXTURE_2D);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    ++draw_calls_;
}

void RendImpOpenGL14::SetProjectionParameters(float near_plane, float middle_plane,
                                              float far_plane) {
    near_plane_ = near_plane;
    middle_plane_ = middle_plane;
    far_plane_ = far_plane;
}

void RendImpOpenGL14::LoadProjectionFor(int32_t width, int32_t height) {
    Matrix4 ortho;
    ortho.SetOrtho((float)(width > 0 ? width : 1), (float)(height > 0 ? height : 1), 0.0f, 0.0f);
    Matrix4 depth;
    depth.SetPerspective(middle_plane_, near_plane_, far_plane_);
    Matrix4 projection = depth * ortho;
    SetProjection(&projection);
}

void RendImpOpenGL14::ResetState(int32_t width, int32_t height) {
    DrawGathered();
    glViewport(0, 0, width, height);
    glDisable(GL_FOG);
    LoadProjectionFor(width, height);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    texture_env_ = GL_MODULATE;
    // Every draw reads client arrays: they stay enabled (but the colour array, which an opaque
    // white draw goes without, DrawArrays switches).
    if (bgra_arrays_) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    }

    // Forces NORMAL blending to be set afresh.
    blend_mode_ = KV_BLEND_ADDITIVE;
    SetBlendMode(KV_BLEND_NORMAL);

    pixel_filter_ = -1;
    if (kv_ && kv_->SetPixelFilter)
        kv_->SetPixelFilter(KV_FILTER_LINEAR);
}

void RendImpOpenGL14::BeginFrame(int32_t) {
    // Whether the display is still there, once a frame before its draws (which look only at
    // what this found): they would meet a broken connection inside the driver.
    LinuxCheckDisplay();
    // The platform presents between frames and may leave the window's framebuffer bound.
    if (!render_target_)
        BindFramebuffer(DefaultFramebuffer());
    ResetState(ScreenWidth(), ScreenHeight());
}

bool RendImpOpenGL14::SetRenderTarget(KvBitmap *target) {
    DrawGathered();
    if (target) {
        if (!(target->flags & KV_BITMAP_RENDER_TARGET) || !OwnsTexture(target->hw.texture))
            return false;
        BindFramebuffer(target->hw.texture->framebuffer_id);
        glViewport(0, 0, target->hw.texture_width, target->hw.texture_height);
        LoadProjectionFor(target->hw.texture_width, target->hw.texture_height);
        glMatrixMode(GL_MODELVIEW);
    } else {
        BindFramebuffer(DefaultFramebuffer());
        glViewport(0, 0, ScreenWidth(), ScreenHeight());
        LoadProjectionFor(ScreenWidth(), ScreenHeight());
    }
    glLoadIdentity();
    render_target_ = target;
    return true;
}

// Reads the target's picture back into the bitmap's pixels (allocated here when it has none),
// top row first, in the renderer's pixel order; screenshots and saved render targets need it.
bool RendImpOpenGL14::RefreshTargetBitmap(KvBitmap *bitmap) {
    if (!bitmap || !(bitmap->flags & KV_BITMAP_RENDER_TARGET) || !OwnsTexture(bitmap->hw.texture) ||
        !bitmap->hw.texture->framebuffer_id)
        return false;
    if (bitmap->image_width <= 0 || bitmap->image_height <= 0) {
        bitmap->image_width = bitmap->width;
        bitmap->image_height = bitmap->height;
    }
    const int32_t w = bitmap->image_width;
    const int32_t h = bitmap->image_height;
    if (w <= 0 || h <= 0 || w > bitmap->hw.texture_width || h > bitmap->hw.texture_height ||
        LinuxDisplayLost())
        return false;
    const size_t row_bytes = (size_t)w * 4u;
    DrawGathered();
    if (!bitmap->pixels) {
        bitmap->pixels = static_cast<uint8_t *>(malloc(row_bytes * (size_t)h));
        if (!bitmap->pixels) {
            kv_->Log(KV_LOG_WARNING,
                     "RendImpOpenGL14::RefreshTargetBitmap no memory for '%s' (%dx%d).\n",
                     bitmap->name ? bitmap->name : "", w, h);
            return false;
        }
    }

    BindFramebuffer(bitmap->hw.texture->framebuffer_id);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The picture fills the top rows of the target, which are the last rows of the framebuffer.
    glReadPixels(0, bitmap->hw.texture_height - h, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bitmap->pixels);
    RebindCurrentTarget();

    uint8_t *swap = static_cast<uint8_t *>(malloc(row_bytes));
    if (swap) {
        for (int32_t top = 0, bottom = h - 1; top < bottom; top++, bottom--) {
            uint8_t *a = bitmap->pixels + (size_t)top * row_bytes;
            uint8_t *b = bitmap->pixels + (size_t)bottom * row_bytes;
            memcpy(swap, a, row_bytes);
            memcpy(a, b, row_bytes);
            memcpy(b, swap, row_bytes);
        }
        free(swap);
    }
    return !CheckGLError("RefreshTargetBitmap") && swap;
}

bool RendImpOpenGL14::CreateBitmap(KvBitmap *bitmap) {
    if (!bitmap)
        return false;
    bitmap->flags |= KV_BITMAP_RENDER_TARGET;
    if (!params_ || !params_->renderer_ready)
        return false;
    if (bitmap->width <= 0 || bitmap->height <= 0) {
        kv_->Log(KV_LOG_WARNING,
                 "RendImpOpenGL14::CreateBitmap render target '%s' has size %dx%d.\n",
                 bitmap->name ? bitmap->name : "", bitmap->width, bitmap->height);
        return false;
    }
    DrawGathered();
    // Made again (a new start, the core's restore): the old texture and framebuffer go first.
    if (OwnsTexture(bitmap->hw.texture))
        DeleteTexture(bitmap->hw.texture);

    const int32_t texture_width = NextPowerOfTwo(bitmap->width);
    const int32_t texture_height = NextPowerOfTwo(bitmap->height);

    RendImpTexture *record = new RendImpTexture{0, 0, -1};
    textures_.insert(record);
    bitmap->hw.texture = record;

    glEnable(GL_TEXTURE_2D);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    record->filter = KV_FILTER_LINEAR;
    // Render targets have no alpha channel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, texture_width, texture_height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, nullptr);
    CheckGLError("CreateBitmap glGenTextures");
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    texture_env_ = GL_MODULATE;

    GLuint framebuffer = 0;
    fbo.gen(1, &framebuffer);
    fbo.bind(GL_FRAMEBUFFER_EXT, framebuffer);
    fbo.texture_2d(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, texture, 0);
    if (fbo.check_status(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        kv_->Popup(KV_LOG_WARNING, "glCheckFramebufferStatusOES failed (fb=%d color_tex=%d)\n",
                   (int)framebuffer, (int)texture);
    }

    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    // Creation happens also while something is drawn: what was bound stays bound.
    glBindTexture(GL_TEXTURE_2D, bound_texture_);
    RebindCurrentTarget();

    record->texture_id = texture;
    record->framebuffer_id = framebuffer;
    bitmap->hw.texture_width = texture_width;
    bitmap->hw.texture_height = texture_height;
    // Framebuffer rows run bottom to top: the picture is the texture's top rows, upside down.
    bitmap->hw.u0 = 0.0f;
    bitmap->hw.v0 = 1.0f;
    bitmap->hw.u1 = (float)bitmap->width / (float)texture_width;
    bitmap->hw.v1 = (float)(texture_height - bitmap->height) / (float)texture_height;
    bitmap->hw.on_gpu |= KV_BITMAP_ON_GPU;
    return true;
}

namespace {

// From this size on a padded texture is uploaded in pieces; below it the padded copy is cheaper
// than the GL calls the pieces take (glyphs, icons).
const size_t kPiecewiseUploadBytes = 256 * 1024;

bool UploadTextureRect(void *, const TextureRect &rect) {
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rect.row_pixels);
    glTexSubImage2D(GL_TEXTURE_2D, 0, rect.x, rect.y, rect.width, rect.height, GL_RGBA,
                    GL_UNSIGNED_BYTE, rect.pixels);
    return !CheckGLError("LoadBitmap glTexSubImage2D");
}

} // namespace

bool RendImpOpenGL14::LoadBitmap(KvBitmap *bitmap) {
    if (!bitmap || !bitmap->pixels)
        return false;
    BitmapTexturePacker packer;
    if (!BeginPacking(&packer, bitmap))
        return false;
    DrawGathered();
    if (OwnsTexture(bitmap->hw.texture))
        DeleteTexture(bitmap->hw.texture);

    RendImpTexture *record = new RendImpTexture{0, 0, -1};
    textures_.insert(record);
    bitmap->hw.texture = record;

    glGetError();
    CheckGLError("LoadBitmap before glGenTextures");
    GLuint texture = 0;
    glGenTextures(1, &texture);
    CheckGLError("LoadBitmap after glGenTextures");
    record->texture_id = texture;
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    record->filter = KV_FILTER_LINEAR;
    const GLint wrap = TilesAcrossEdges(bitmap) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    bool failed = false;
    const size_t texture_bytes = (size_t)packer.texture_width * (size_t)packer.texture_height * 4u;
    if ((packer.texture_width != bitmap->image_width ||
         packer.texture_height != bitmap->image_height) &&
        texture_bytes >= kPiecewiseUploadBytes) {
        // A large padded texture goes up in pieces over storage allocated without contents: a
        // texture-sized copy first would cost a second pass over memory the driver copies anyway.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, packer.texture_width, packer.texture_height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        failed = CheckGLError("LoadBitmap glTexImage2D");
        if (!failed) {
            failed = !SendTextureRects(&packer, UploadTextureRect, nullptr);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        }
    } else {
        FillTexture(&packer);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, packer.texture_width, packer.texture_height, 0,
                     GL_RGBA, GL_UNSIGNED_BYTE, packer.target);
        failed = CheckGLError("LoadBitmap glTexImage2D");
    }
    EndPacking(&packer);
    // Uploads happen also between draws: the texture SetTexture bound stays bound.
    glBindTexture(GL_TEXTURE_2D, bound_texture_);

    if (failed) {
        // A texture GL refused would draw as garbage; the bitmap stays off the GPU instead.
        DeleteTexture(record);
        bitmap->hw.texture = nullptr;
        return false;
    }
    bitmap->hw.on_gpu |= KV_BITMAP_ON_GPU;
    return true;
}

void RendImpOpenGL14::FreeBitmap(KvBitmapHardwareData *hw) {
    if (!hw || !(hw->on_gpu & KV_BITMAP_ON_GPU))
        return;
    hw->on_gpu &= (uint8_t)~KV_BITMAP_ON_GPU;
    DeleteTexture(hw->texture);
    hw->texture = nullptr;
}

void RendImpOpenGL14::ClearScreen(float r, float g, float b) {
    DrawGathered();
    // Without the display nothing is drawn (display-loss.h): a draw or a clear makes the driver
    // ask the server for the window's size, and the broken connection would fail inside it. The
    // socket is looked at by the clears, which come first in a frame; the draws look at what they
    // found.
    if (LinuxCheckDisplay())
        return;
    glClearColor(r, g, b, 1.0f);
    CheckGLError("bef ClearScreen");
    glClear(GL_COLOR_BUFFER_BIT);
    CheckGLError("ClearScreen");
}

void RendImpOpenGL14::ClearDepth(float depth) {
    DrawGathered();
    if (LinuxCheckDisplay())
        return;
    glClearDepth(depth);
    glClear(GL_DEPTH_BUFFER_BIT);
}

void RendImpOpenGL14::SetTransform(const Matrix4 *matrix) {
    DrawGathered();
    if (matrix)
        LoadTransposed(matrix);
}

void RendImpOpenGL14::SetProjection(const Matrix4 *matrix) {
    if (!matrix)
        return;
    DrawGathered();
    glMatrixMode(GL_PROJECTION);
    LoadTransposed(matrix);
    glMatrixMode(GL_MODELVIEW);
}

// The rectangle comes in pixels of the current target with y downward; GL counts rows from the
// bottom of the framebuffer, which for a render target is its texture, not the screen.
bool RendImpOpenGL14::SetScissor(int32_t x, int32_t y, int32_t width, int32_t height) {
    int32_t target_width = ScreenWidth();
    int32_t target_height = ScreenHeight();
    if (render_target_ && OwnsTexture(render_target_->hw.texture)) {
        target_width = render_target_->hw.texture_width;
        target_height = render_target_->hw.texture_height;
    }
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    DrawGathered();
    if (x > 0 || y > 0 || width < target_width || height < target_height) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, target_height - y - height, width, height);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
    return true;
}

void RendImpOpenGL14::DisableScissor() {
    DrawGathered();
    glDisable(GL_SCISSOR_TEST);
}

void RendImpOpenGL14::SetBlendMode(int32_t mode) {
    if (mode == blend_mode_)
        return;
    DrawGathered();
    GLenum source = GL_SRC_ALPHA;
    GLenum destination = GL_ONE_MINUS_SRC_ALPHA;
    GLint environment = GL_MODULATE;
    switch (mode) {
    case KV_BLEND_ADDITIVE:
        destination = GL_ONE;
        break;
    case KV_BLEND_REPLACE:
        source = GL_ONE;
        destination = GL_ZERO;
        environment = GL_REPLACE;
        break;
    case 3: // multiply-like: the background tints the picture
        source = GL_DST_COLOR;
        destination = GL_ONE_MINUS_SRC_ALPHA;
        break;
    case 4:
        source = GL_DST_COLOR;
        destination = GL_SRC_ALPHA;
        break;
    default: // NORMAL, and any unknown mode
        break;
    }
    glBlendFunc(source, destination);
    blend_mode_ = mode;
    if (environment != texture_env_) {
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, environment);
        texture_env_ = environment;
    }
}

void RendImpOpenGL14::SetPixelFilter(int32_t filter) { pixel_filter_ = filter; }

void RendImpOpenGL14::SetTexture(int32_t, RendImpTexture *texture) {
    // Copies of a bitmap record (sub-bitmaps, the program's own) keep naming a texture record
    // after the bitmap's texture was freed or remade by a new start; such a record is gone, so
    // the draw goes untextured instead of reading and writing freed memory.
    if (texture && !OwnsTexture(texture))
        texture = nullptr;
    uint32_t id = texture ? texture->texture_id : 0;
    if (id != bound_texture_) {
        DrawGathered();
        bound_texture_ = id;
        if (!texture) {
            glBindTexture(GL_TEXTURE_2D, 0);
            glDisable(GL_TEXTURE_2D);
        } else {
            glBindTexture(GL_TEXTURE_2D, id);
            glEnable(GL_TEXTURE_2D);
        }
    }
    // Checked also when the texture was already bound, so that a filter change between two
    // batches of the same texture takes effect.
    if (texture && texture->filter != pixel_filter_) {
        DrawGathered();
        if (pixel_filter_ == KV_FILTER_LINEAR || pixel_filter_ == KV_FILTER_POINT) {
            GLint gl_filter = pixel_filter_ == KV_FILTER_LINEAR ? GL_LINEAR : GL_NEAREST;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, gl_filter);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, gl_filter);
        }
        texture->filter = pixel_filter_;
    }
}

void RendImpOpenGL14::DrawBuffers(KvVertexBuffer *vertices, int32_t vertex_count,
                                  KvIndexBuffer *indices, int32_t triangle_count) {
    // The base checks the counts and calls DrawTriangles, which gathers while this is set.
    gathering_ = bgra_arrays_ && gathered_vertices_ != nullptr;
    RendImp::DrawBuffers(vertices, vertex_count, indices, triangle_count);
    gathering_ = false;
}

bool RendImpOpenGL14::Gather(const KvVertex *vertices, int32_t vertex_count,
                             const uint16_t *indices, int32_t index_count) {
    // Only the vertices the indices name are copied: the batcher's ring buffers are larger than
    // most batches.
    uint16_t highest = 0;
    for (int32_t i = 0; i < index_count; i++)
        highest = indices[i] > highest ? indices[i] : highest;
    const int32_t used = (int32_t)highest + 1;
    if (used > vertex_count || used > kGatheredVertices || index_count > kGatheredIndices)
        return false;
    if (gathered_vertex_count_ + used > kGatheredVertices ||
        gathered_index_count_ + index_count > kGatheredIndices)
        DrawGathered();

    KvVertex *to = &gathered_vertices_[(size_t)gathered_vertex_count_];
    memcpy(to, vertices, sizeof(KvVertex) * (size_t)used);
    uint32_t *index_to = &gathered_indices_[(size_t)gathered_index_count_];
    const uint32_t base = (uint32_t)gathered_vertex_count_;
    for (int32_t i = 0; i < index_count; i++)
        index_to[i] = base + indices[i];
    gathered_vertex_count_ += used;
    gathered_index_count_ += index_count;
    return true;
}

void RendImpOpenGL14::DrawGathered() {
    if (gathered_index_count_ == 0)
        return;
    DrawArrays(gathered_vertices_.get(), gathered_indices_.get(), true, gathered_index_count_);
    gathered_vertex_count_ = gathered_index_count_ = 0;
}

void RendImpOpenGL14::DrawArrays(const KvVertex *vertices, const void *indices, bool wide_indices,
                                 int32_t index_count) {
    // Every draw takes its colours from the array, opaque white ones too: one set of driver
    // state for all of them, which a software driver compiles once (the start's first frame
    // would otherwise compile a second for its first coloured draw; leaving the colours out of
    // white draws saves nothing measurable).
    glEnableClientState(GL_COLOR_ARRAY);
    // The colour bytes are B, G, R, A in memory, which GL_BGRA reads as they stand.
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(KvVertex), &vertices->color_bytes[0]);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(KvVertex), &vertices->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(KvVertex), &vertices->u);
    if (LinuxDisplayLost())
        return;
    glDrawElements(GL_TRIANGLES, index_count, wide_indices ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                   indices);
    ++draw_calls_;
}

void RendImpOpenGL14::DrawTriangles(const KvVertex *vertices, int32_t vertex_count,
                                    const uint16_t *indices, int32_t index_count) {
    if (!vertices || !indices || index_count <= 0)
        return;
    if (gathering_ && Gather(vertices, vertex_count, indices, index_count))
        return;
    DrawGathered();
    if (bgra_arrays_) {
        DrawArrays(vertices, indices, false, index_count);
        return;
    }
    glBegin(GL_TRIANGLES);
    for (int32_t i = 0; i < index_count; i++) {
        const KvVertex &v = vertices[indices[i]];
        glTexCoord2f(v.u, v.v);
        glColor4ub(v.color_bytes[2], v.color_bytes[1], v.color_bytes[0], v.color_bytes[3]);
        glVertex3f(v.x, v.y, v.z);
    }
    glEnd();
    ++draw_calls_;
}

void RendImpOpenGL14::SetDepthTest(bool enabled) {
    DrawGathered();
    if (enabled)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

void RendImpOpenGL14::SetDepthWrite(bool enabled) {
    DrawGathered();
    glDepthMask(enabled ? GL_TRUE : GL_FALSE);
}

void RendImpOpenGL14::SetCullMode(int32_t mode) {
    DrawGathered();
    switch (mode) {
    case 0:
        glDisable(GL_CULL_FACE);
        break;
    case 1:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT);
        break;
    case 2:
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        break;
    default:
        break;
    }
}

RendImp *CreateRendImpOpenGL() {
    static RendImpOpenGL14 *instance = new RendImpOpenGL14();
    return instance;
}

void RendImpOpenGLWarmUp() {
    // Two triangles over the whole target, in the renderer's vertex layout.
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}};
    KvVertex vertices[4];
    for (int i = 0; i < 4; i++) {
        vertices[i].x = corners[i][0];
        vertices[i].y = corners[i][1];
        vertices[i].z = 0.0f;
        vertices[i].color = 0x80FFFFFFu;
        vertices[i].u = 0.5f * (corners[i][0] + 1.0f);
        vertices[i].v = 0.5f * (corners[i][1] + 1.0f);
    }
    const uint32_t indices[6] = {0, 1, 2, 2, 1, 3};
    const uint8_t pixels[2 * 2 * 4] = {255, 0, 0, 255, 0, 255, 0, 128,
                                       0, 0, 255, 255, 255, 255, 255, 0};
    const bool bgra = GlMajorVersion() > 3 || (GlMajorVersion() == 3 && GlMinorVersion() >= 2) ||
                      HasExtension(GlString(GL_EXTENSIONS), "GL_EXT_vertex_array_bgra") ||
                      HasExtension(GlString(GL_EXTENSIONS), "GL_ARB_vertex_array_bgra");
    if (!bgra)
        return;

    // The renderer's textures: RGBA, linear filtering.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);

    // The state ResetState leaves.
    glEnable(GL_ALPHA_TEST);
    glEnable(GL_BLEND);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(KvVertex), &vertices[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(KvVertex), &vertices[0].u);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(KvVertex), &vertices[0].color_bytes[0]);
    glEnableClientState(GL_COLOR_ARRAY);

    struct Draw {
        bool textured;
        GLenum destination; // GL_ONE_MINUS_SRC_ALPHA: normal blending; GL_ONE: additive
    };
    const Draw draws[] = {
        {true, GL_ONE_MINUS_SRC_ALPHA},
        {true, GL_ONE},
        {false, GL_ONE_MINUS_SRC_ALPHA},
    };
    for (const Draw &draw : draws) {
        if (draw.textured)
            glEnable(GL_TEXTURE_2D);
        else
            glDisable(GL_TEXTURE_2D);
        glBlendFunc(GL_SRC_ALPHA, draw.destination);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, indices);
    }
    // The draws are compiled as they are issued, but only run when flushed.
    glFinish();

    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(4, GL_FLOAT, 0, nullptr);
    glTexCoordPointer(4, GL_FLOAT, 0, nullptr);
    glColorPointer(4, GL_FLOAT, 0, nullptr);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &texture);
    glGetError();
}
