#include "gl-window.h"

#include <SDL_opengl.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "korva-interface.h"

namespace {

// Into the engine's log once it exists, else to stderr.
void LogError(const char *format, ...) __attribute__((format(printf, 1, 2)));
void LogError(const char *format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    if (kv && kv->Log)
        kv->Log(KV_LOG_ERROR, "%s", text);
    else
        fprintf(stderr, "%s\n", text);
}

int GLMajorVersion() {
    const char *version = (const char *)glGetString(GL_VERSION);
    return version ? atoi(version) : 0;
}

} // namespace

struct GLWindow::Functions {
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
};

GLWindow::GLWindow() : lock_([this] { Bind(); }, [this] { Unbind(); }) {}

GLWindow::~GLWindow() {
    Destroy();
    delete gl_;
}

void GLWindow::Bind() {
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
        LogError("GLWindow::Bind unable to make the GL context current (%s)", SDL_GetError());
}

void GLWindow::Unbind() { SDL_GL_MakeCurrent(window_, nullptr); }

bool GLWindow::Create(const char *title, int width, int height) {
    if (window_)
        return true;
    if (width <= 0 || height <= 0) {
        LogError("GLWindow::Create invalid size %dx%d", width, height);
        return false;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window_) {
        LogError("GLWindow::Create No OpenGL pixel format (%s)", SDL_GetError());
        return false;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        LogError("GLWindow::Create unable to create the GL context (%s)", SDL_GetError());
        Destroy();
        return false;
    }
    // Swaps wait for the display where the driver allows it; the frame thread paces itself
    // where it does not.
    SDL_GL_SetSwapInterval(1);
    bool ready = LoadFunctions() && CreateBackbuffer(width, height);
    SDL_GL_MakeCurrent(window_, nullptr);
    if (!ready) {
        Destroy();
        return false;
    }
    return true;
}

bool GLWindow::LoadFunctions() {
    if (GLMajorVersion() < 3 && !SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object")) {
        LogError("GLWindow::LoadFunctions framebuffer objects with blitting are not available "
                 "(GL %s)",
                 (const char *)glGetString(GL_VERSION));
        return false;
    }
    if (!gl_)
        gl_ = new Functions();
    struct Entry {
        void **slot;
        const char *name;
    };
    const Entry entries[] = {
        {(void **)&gl_->GenFramebuffers, "glGenFramebuffers"},
        {(void **)&gl_->DeleteFramebuffers, "glDeleteFramebuffers"},
        {(void **)&gl_->BindFramebuffer, "glBindFramebuffer"},
        {(void **)&gl_->FramebufferRenderbuffer, "glFramebufferRenderbuffer"},
        {(void **)&gl_->CheckFramebufferStatus, "glCheckFramebufferStatus"},
        {(void **)&gl_->GenRenderbuffers, "glGenRenderbuffers"},
        {(void **)&gl_->DeleteRenderbuffers, "glDeleteRenderbuffers"},
        {(void **)&gl_->BindRenderbuffer, "glBindRenderbuffer"},
        {(void **)&gl_->RenderbufferStorage, "glRenderbufferStorage"},
        {(void **)&gl_->BlitFramebuffer, "glBlitFramebuffer"},
    };
    for (const Entry &entry : entries) {
        *entry.slot = SDL_GL_GetProcAddress(entry.name);
        if (!*entry.slot) {
            LogError("GLWindow::LoadFunctions %s is missing", entry.name);
            return false;
        }
    }
    return true;
}

bool GLWindow::CreateBackbuffer(int width, int height) {
    gl_->GenFramebuffers(1, &framebuffer_);
    gl_->GenRenderbuffers(1, &color_buffer_);
    gl_->GenRenderbuffers(1, &depth_buffer_);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (!ResizeBackbuffer(width, height))
        return false;
    gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 color_buffer_);
    gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                 depth_buffer_);
    GLenum status = gl_->CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        LogError("GLWindow::CreateBackbuffer framebuffer incomplete (0x%x)", (unsigned)status);
        return false;
    }
    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

void GLWindow::DeleteBackbuffer() {
    if (!gl_ || !framebuffer_)
        return;
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->DeleteFramebuffers(1, &framebuffer_);
    gl_->DeleteRenderbuffers(1, &color_buffer_);
    gl_->DeleteRenderbuffers(1, &depth_buffer_);
    framebuffer_ = color_buffer_ = depth_buffer_ = 0;
    backbuffer_width_ = backbuffer_height_ = 0;
}

bool GLWindow::ResizeBackbuffer(int width, int height) {
    if (!gl_ || !framebuffer_)
        return false;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
    if (width <= 0 || height <= 0 || width > limit || height > limit) {
        LogError("GLWindow::ResizeBackbuffer %dx%d outside 1..%d", width, height, (int)limit);
        return false;
    }
    // The framebuffer keeps its name, so the renderer's binding of it stays valid.
    gl_->BindRenderbuffer(GL_RENDERBUFFER, color_buffer_);
    gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    gl_->BindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
    gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
    gl_->BindRenderbuffer(GL_RENDERBUFFER, 0);
    backbuffer_width_ = width;
    backbuffer_height_ = height;
    return true;
}

void GLWindow::GetBackbufferSize(int *width, int *height) const {
    if (width)
        *width = backbuffer_width_;
    if (height)
        *height = backbuffer_height_;
}

void GLWindow::Destroy() {
    if (context_) {
        lock_.Lock();
        DeleteBackbuffer();
        lock_.Unlock();
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
}

int GLWindow::RefreshRate() const {
    if (!window_)
        return 0;
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0)
        return mode.refresh_rate;
    return 0;
}

void GLWindow::BlitToWindow() {
    if (!gl_ || !framebuffer_)
        return;
    GLint draw_binding = 0, read_binding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
    // The blit is clipped by the scissor the game may have left on.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        glDisable(GL_SCISSOR_TEST);

    int drawable_width = 0, drawable_height = 0;
    SDL_GL_GetDrawableSize(window_, &drawable_width, &drawable_height);
    bool same_size = drawable_width == backbuffer_width_ && drawable_height == backbuffer_height_;
    gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_->BlitFramebuffer(0, 0, backbuffer_width_, backbuffer_height_, 0, 0, drawable_width,
                         drawable_height, GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);

    gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_binding);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw_binding);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void GLWindow::LockContext() { lock_.Lock(); }

void GLWindow::UnlockContext() { lock_.Unlock(); }

void GLWindow::ClearToBlack() {
    if (!gl_ || !framebuffer_)
        return;
    gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

void GLWindow::Present() {
    if (!window_)
        return;
    BlitToWindow();
    SDL_GL_SwapWindow(window_);
}

void GLWindow::AttachFrameThread() { lock_.SetHomeThread(true); }

void GLWindow::DetachFrameThread() { lock_.SetHomeThread(false); }

void GLWindow::IdleUntil(TimePoint deadline) { lock_.IdleUntil(deadline); }

void GLWindow::WakeIdle() { lock_.Wake(); }
