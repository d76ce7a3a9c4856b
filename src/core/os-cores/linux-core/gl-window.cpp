#include "gl-window.h"

#include <SDL_opengl.h>
#include <SDL_syswm.h>

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "display-loss.h"
#include "korva-interface.h"
#include "rend-imp-opengl.h"
#include "startup-trace.h"
#include "window-fit.h"

// Last: Xlib's macros (None, Bool, Status ...) would clash with names in the headers above.
#include <GL/glx.h>
#include <X11/Xutil.h>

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

// Errors of the private connection's set-up are answers, not reasons to end the process (Xlib's
// own handler exits). Main thread, which is the only one making X requests that can fail here.
int x_error_code = 0;
int RememberXError(Display *, XErrorEvent *event) {
    x_error_code = event->error_code;
    return 0;
}

bool HasWord(const char *list, const char *word) {
    size_t length = strlen(word);
    for (const char *at = list ? strstr(list, word) : nullptr; at; at = strstr(at + 1, word)) {
        bool starts = at == list || at[-1] == ' ';
        bool ends = at[length] == 0 || at[length] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// A double-buffered 8-bit RGB configuration for the visual, with a depth buffer of at least 16
// bits where the visual has one (the game draws straight into the window when the window shows
// it at its own size, and models draw with the depth test); null when there is none.
// The library narrows the list down: a driver offers hundreds of configurations, and every
// attribute asked of one of them costs a call through the GL dispatch.
GLXFBConfig ChooseConfig(Display *display, int screen, VisualID visual) {
    GLXFBConfig chosen = nullptr;
    for (int pass = 0; pass < 2 && !chosen; ++pass) {
        const int least_depth = pass == 0 ? 16 : 0;
        const int wanted[] = {GLX_X_RENDERABLE, True,        GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT,
                              GLX_RENDER_TYPE,  GLX_RGBA_BIT, GLX_DOUBLEBUFFER,  True,
                              GLX_RED_SIZE,     8,           GLX_GREEN_SIZE,    8,
                              GLX_BLUE_SIZE,    8,           GLX_DEPTH_SIZE,    least_depth,
                              None};
        int count = 0;
        GLXFBConfig *configs = glXChooseFBConfig(display, screen, wanted, &count);
        for (int i = 0; i < count && !chosen; ++i) {
            // The sizes asked for are least sizes.
            int id = 0, red = 0, green = 0, blue = 0;
            glXGetFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id);
            if ((VisualID)id != visual)
                continue;
            glXGetFBConfigAttrib(display, configs[i], GLX_RED_SIZE, &red);
            glXGetFBConfigAttrib(display, configs[i], GLX_GREEN_SIZE, &green);
            glXGetFBConfigAttrib(display, configs[i], GLX_BLUE_SIZE, &blue);
            if (red == 8 && green == 8 && blue == 8)
                chosen = configs[i];
        }
        if (configs)
            XFree(configs);
    }
    return chosen;
}

// The connection and context made ahead of the window (LinuxPrepareGL) for the screen's
// default visual, which the window gets; the thread making them.
struct PreparedGL {
    Display *display = nullptr;
    GLXContext context = nullptr;
    VisualID visual = 0;
};
std::thread preparer;
PreparedGL prepared;
// The preparing thread is done with the connection; set last by that thread.
std::mutex preparing_lock;
std::condition_variable preparing_changed;
bool preparing_done = false;
// Main thread: the visual the next game window is given, the one the context is (or is being)
// prepared for; 0 when unknown.
VisualID window_visual = 0;

// Main thread: waits for the preparing thread to be done. A thread that met the loss of the
// display waits in it for the end of the process, and the run ends here instead.
void WaitForPreparer() {
    if (!preparer.joinable())
        return;
    std::unique_lock<std::mutex> lock(preparing_lock);
    while (!preparing_changed.wait_for(lock, std::chrono::milliseconds(20),
                                       [] { return preparing_done; })) {
        lock.unlock();
        if (LinuxCheckDisplay())
            LinuxEndRunWithoutDisplay();
        lock.lock();
    }
    lock.unlock();
    preparer.join();
}

// Main thread: what was prepared, once its thread is done.
PreparedGL TakePrepared() {
    WaitForPreparer();
    PreparedGL taken = prepared;
    prepared = PreparedGL();
    return taken;
}

void Release(const PreparedGL &unused) {
    if (unused.context)
        glXDestroyContext(unused.display, unused.context);
    if (unused.display) {
        LinuxForgetConnection(unused.display);
        XCloseDisplay(unused.display);
    }
}

// Main thread: a connection whose window is gone stays open for the next window. Closing the
// last GL connection unloads the driver, which the next window would load again (and Mesa's
// drivers leave a few blocks behind when unloaded).
void KeepConnection(Display *display) {
    WaitForPreparer();
    if (prepared.display) {
        LinuxForgetConnection(display);
        XCloseDisplay(display);
        return;
    }
    // Without a context: the next window makes one for its own visual, the screen's default.
    prepared = PreparedGL();
    prepared.display = display;
    window_visual = XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
}

// SDL gives a window without GL of its own a DirectColor visual where the screen has one, not
// the default visual the context is prepared for; the window would then need a context of its
// own. A visual the user forces through SDL's environment stays. True when the hint was set.
bool HintWindowVisual() {
    if (!window_visual)
        return false;
    char id[32];
    snprintf(id, sizeof(id), "0x%lx", (unsigned long)window_visual);
    return SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_WINDOW_VISUALID, id, SDL_HINT_DEFAULT);
}

// The renderer's first draws in the new context, into a tiny offscreen target: the driver
// compiles its code for them here, while the core starts, instead of in the first frame. Only
// for a configuration that offers such targets (asking for one it does not offer is an X error).
void WarmUpDraws(Display *display, GLXFBConfig config, GLXContext context) {
    int drawables = 0;
    if (glXGetFBConfigAttrib(display, config, GLX_DRAWABLE_TYPE, &drawables) != Success ||
        !(drawables & GLX_PBUFFER_BIT))
        return;
    const int size[] = {GLX_PBUFFER_WIDTH, 4, GLX_PBUFFER_HEIGHT, 4, None};
    GLXPbuffer target = glXCreatePbuffer(display, config, size);
    if (!target)
        return;
    if (glXMakeContextCurrent(display, target, target, context)) {
        RendImpOpenGLWarmUp();
        glXMakeContextCurrent(display, None, None, nullptr);
    }
    glXDestroyPbuffer(display, target);
    LinuxStartupMark("GL draws warmed up");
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
    PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
    PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
};

struct GLWindow::Glx {
    Display *display = nullptr;
    ::Window window = 0;
    GLXContext context = nullptr;
};

GLWindow::GLWindow() : lock_([this] { Bind(); }, [this] { Unbind(); }) {}

GLWindow::~GLWindow() {
    Destroy();
    delete gl_;
}

void GLWindow::Bind() {
    // Making the context current talks to the server; without it GL calls do nothing.
    if (LinuxCheckDisplay())
        return;
    if (glx_) {
        if (!glXMakeCurrent(glx_->display, glx_->window, glx_->context))
            LogError("GLWindow::Bind unable to make the GL context current");
        return;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0)
        LogError("GLWindow::Bind unable to make the GL context current (%s)", SDL_GetError());
}

void GLWindow::Unbind() {
    if (LinuxDisplayLost())
        return;
    if (glx_)
        glXMakeCurrent(glx_->display, 0, nullptr);
    else
        SDL_GL_MakeCurrent(window_, nullptr);
}

bool GLWindow::CreatePrivateContext() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    const char *name = DisplayString(info.info.x11.display);
    PreparedGL ready = TakePrepared();
    if (ready.display && strcmp(DisplayString(ready.display), name) != 0) {
        Release(ready);
        ready = PreparedGL();
    }
    Display *display = ready.display ? ready.display : XOpenDisplay(name);
    if (!display)
        return false;
    ::Window window = info.info.x11.window;

    x_error_code = 0;
    int (*previous_handler)(Display *, XErrorEvent *) = XSetErrorHandler(RememberXError);
    GLXContext context = nullptr;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes)) {
        VisualID visual = XVisualIDFromVisual(attributes.visual);
        if (ready.context && ready.visual == visual) {
            context = ready.context;
            ready.context = nullptr;
        } else {
            GLXFBConfig config =
                ChooseConfig(display, XScreenNumberOfScreen(attributes.screen), visual);
            if (config)
                context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
        }
    }
    if (ready.context)
        glXDestroyContext(display, ready.context);
    XSync(display, False);
    XSetErrorHandler(previous_handler);
    if (!context || x_error_code != 0) {
        if (context)
            glXDestroyContext(display, context);
        KeepConnection(display);
        return false;
    }
    glx_ = new Glx();
    glx_->display = display;
    glx_->window = window;
    glx_->context = context;
    return true;
}

void GLWindow::DestroyContext() {
    if (glx_) {
        glXMakeCurrent(glx_->display, 0, nullptr);
        glXDestroyContext(glx_->display, glx_->context);
        KeepConnection(glx_->display);
        delete glx_;
        glx_ = nullptr;
    }
    if (context_) {
        SDL_GL_DeleteContext(context_);
        context_ = nullptr;
    }
}

void GLWindow::Fail(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vsnprintf(last_error_, sizeof(last_error_), format, args);
    va_end(args);
    LogError("%s", last_error_);
}

bool GLWindow::Create(const char *title, int width, int height) {
    if (window_)
        return true;
    last_error_[0] = 0;
    if (width <= 0 || height <= 0) {
        Fail("GLWindow::Create invalid size %dx%d", width, height);
        return false;
    }
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);

    // On X11 the window keeps the screen's default visual and the context is made for it
    // directly: SDL's own GL set-up (a probing context of its own) would only add to the start.
    // Where that visual has no GL config, or on another video driver, SDL makes the window and
    // the context.
    const char *driver = SDL_GetCurrentVideoDriver();
    bool x11 = driver && strcmp(driver, "x11") == 0;
    for (int attempt = x11 ? 0 : 1; attempt < 2 && !glx_; ++attempt) {
        if (window_)
            SDL_DestroyWindow(window_);
        Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE;
        if (attempt > 0)
            flags |= SDL_WINDOW_OPENGL;
        // SDL's own GL window picks its visual by the GL attributes.
        bool hinted = attempt == 0 && HintWindowVisual();
        window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, width, height, flags);
        if (hinted) {
            SDL_ResetHint(SDL_HINT_VIDEO_X11_WINDOW_VISUALID);
            if (!window_)
                window_ = SDL_CreateWindow(title ? title : "", SDL_WINDOWPOS_CENTERED,
                                           SDL_WINDOWPOS_CENTERED, width, height, flags);
        }
        if (!window_) {
            Fail("GLWindow::Create No OpenGL pixel format (%s)", SDL_GetError());
            return false;
        }
        if (attempt == 0)
            CreatePrivateContext();
    }
    if (!glx_) {
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            Fail("GLWindow::Create unable to create the GL context (%s)", SDL_GetError());
            Destroy();
            return false;
        }
    }
    Bind();
    // Swaps wait for the display where the driver allows it; the frame thread paces itself
    // where it does not.
    SetSwapInterval(1);
    bool ready = LoadFunctions() && CreateBackbuffer(width, height);
    if (ready)
        PrepareFrame();
    Unbind();
    if (!ready && !last_error_[0]) {
        // ResizeBackbuffer has logged the reason already.
        snprintf(last_error_, sizeof(last_error_),
                 "GLWindow::Create no %dx%d backbuffer could be made", width, height);
    }
    if (!ready) {
        Destroy();
        return false;
    }
    return true;
}

bool GLWindow::LoadFunctions() {
    if (GLMajorVersion() < 3 &&
        !HasWord((const char *)glGetString(GL_EXTENSIONS), "GL_ARB_framebuffer_object")) {
        Fail("GLWindow::LoadFunctions framebuffer objects with blitting are not available "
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
        {(void **)&gl_->FramebufferTexture2D, "glFramebufferTexture2D"},
        {(void **)&gl_->CheckFramebufferStatus, "glCheckFramebufferStatus"},
        {(void **)&gl_->GenRenderbuffers, "glGenRenderbuffers"},
        {(void **)&gl_->DeleteRenderbuffers, "glDeleteRenderbuffers"},
        {(void **)&gl_->BindRenderbuffer, "glBindRenderbuffer"},
        {(void **)&gl_->RenderbufferStorage, "glRenderbufferStorage"},
        {(void **)&gl_->BlitFramebuffer, "glBlitFramebuffer"},
    };
    for (const Entry &entry : entries) {
        *entry.slot = LinuxGLProcAddress(entry.name);
        if (!*entry.slot) {
            Fail("GLWindow::LoadFunctions %s is missing", entry.name);
            return false;
        }
    }
    return true;
}

bool GLWindow::CreateBackbuffer(int width, int height) {
    gl_->GenFramebuffers(1, &framebuffer_);
    gl_->GenRenderbuffers(1, &color_buffer_);
    gl_->GenRenderbuffers(1, &depth_buffer_);
    // A renderbuffer exists once bound; only then can it be attached, memory or not.
    gl_->BindRenderbuffer(GL_RENDERBUFFER, color_buffer_);
    gl_->BindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
    gl_->BindRenderbuffer(GL_RENDERBUFFER, 0);
    gl_->BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 color_buffer_);
    gl_->FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                 depth_buffer_);
    if (!ResizeBackbuffer(width, height))
        return false;
    glViewport(0, 0, width, height);
    return true;
}

bool GLWindow::AllocateBackbuffer() {
    if (storage_width_ == backbuffer_width_ && storage_height_ == backbuffer_height_)
        return true;
    gl_->BindRenderbuffer(GL_RENDERBUFFER, color_buffer_);
    gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, backbuffer_width_, backbuffer_height_);
    gl_->BindRenderbuffer(GL_RENDERBUFFER, depth_buffer_);
    gl_->RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, backbuffer_width_,
                             backbuffer_height_);
    gl_->BindRenderbuffer(GL_RENDERBUFFER, 0);
    // The framebuffer keeps its name, so whatever has it bound keeps drawing into it.
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    GLenum status = gl_->CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    bool complete = status == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        // New storage starts black, as the window does.
        GLfloat clear[4];
        GLboolean mask[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
        if (scissor)
            glEnable(GL_SCISSOR_TEST);
        storage_width_ = backbuffer_width_;
        storage_height_ = backbuffer_height_;
    } else {
        LogError("GLWindow::AllocateBackbuffer framebuffer incomplete (0x%x)", (unsigned)status);
        storage_width_ = storage_height_ = 0;
    }
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)bound);
    return complete;
}

void GLWindow::DeleteBackbuffer() {
    DropShownPicture();
    if (!gl_ || !framebuffer_)
        return;
    gl_->BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->DeleteFramebuffers(1, &framebuffer_);
    gl_->DeleteRenderbuffers(1, &color_buffer_);
    gl_->DeleteRenderbuffers(1, &depth_buffer_);
    framebuffer_ = color_buffer_ = depth_buffer_ = draw_framebuffer_ = 0;
    backbuffer_width_ = backbuffer_height_ = storage_width_ = storage_height_ = 0;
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
    backbuffer_width_ = width;
    backbuffer_height_ = height;
    // A game drawn straight into its window never touches the backbuffer: its memory is taken
    // once the window scales the game.
    int drawable_width = 0, drawable_height = 0;
    GetDrawableSize(&drawable_width, &drawable_height);
    bool direct = drawable_width == width && drawable_height == height;
    if (direct && storage_width_ == 0)
        return true;
    return AllocateBackbuffer();
}

void GLWindow::GetBackbufferSize(int *width, int *height) const {
    if (width)
        *width = backbuffer_width_;
    if (height)
        *height = backbuffer_height_;
}

void GLWindow::Destroy() {
    if (context_ || glx_) {
        lock_.Lock();
        DeleteBackbuffer();
        lock_.Unlock();
        DestroyContext();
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
    if (!gl_ || !framebuffer_ || !AllocateBackbuffer())
        return;
    GLint draw_binding = 0, read_binding = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
    // The blit is clipped by the scissor the game may have left on.
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        glDisable(GL_SCISSOR_TEST);

    int drawable_width = 0, drawable_height = 0;
    GetDrawableSize(&drawable_width, &drawable_height);
    WindowRect shown =
        PresentRect(backbuffer_width_, backbuffer_height_, drawable_width, drawable_height);
    bool same_size = shown.w == backbuffer_width_ && shown.h == backbuffer_height_;
    gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    if (shown.w != drawable_width || shown.h != drawable_height) {
        // The bars; the game's clear colour and colour mask are put back afterwards.
        GLfloat clear[4];
        GLboolean mask[4];
        glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
        glGetBooleanv(GL_COLOR_WRITEMASK, mask);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
        glColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    // GL counts rows from the bottom, the window from the top.
    int bottom = drawable_height - (shown.y + shown.h);
    gl_->BlitFramebuffer(0, 0, backbuffer_width_, backbuffer_height_, shown.x, bottom,
                         shown.x + shown.w, bottom + shown.h, GL_COLOR_BUFFER_BIT,
                         same_size ? GL_NEAREST : GL_LINEAR);

    gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_binding);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw_binding);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

void GLWindow::LockContext() { lock_.Lock(); }

void GLWindow::UnlockContext() { lock_.Unlock(); }

uint32_t GLWindow::PrepareFrame() {
    // Without the display the frame is not shown: it keeps where the last one was drawn.
    if (LinuxCheckDisplay())
        return draw_framebuffer_;
    int width = 0, height = 0;
    GetDrawableSize(&width, &height);
    // Drawn straight into the window, the frame needs no copy; the backbuffer is for scaling.
    bool direct = width == backbuffer_width_ && height == backbuffer_height_;
    // Without memory for the backbuffer the game is drawn unscaled rather than nowhere.
    draw_framebuffer_ = direct || !AllocateBackbuffer() ? 0 : framebuffer_;
    if (gl_)
        AskDriverForWindowSize();
    return draw_framebuffer_;
}

void GLWindow::AskDriverForWindowSize() {
    // The driver asks the server for the window's size at the first clear after a swap: an empty
    // clear has it do so here, between two frames, and not inside the game's first clear, where a
    // lost display would cut the frame short (display-loss.h).
    // Into the window's own framebuffer, which is always complete.
    GLint bound = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 0, 0);
    glClear(GL_DEPTH_BUFFER_BIT);
    glScissor(box[0], box[1], box[2], box[3]);
    if (!scissor)
        glDisable(GL_SCISSOR_TEST);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)bound);
}

void GLWindow::ClearToBlack() {
    // A clear makes the driver ask the server for the window's size.
    if (!gl_ || !framebuffer_ || LinuxDisplayLost())
        return;
    gl_->BindFramebuffer(GL_FRAMEBUFFER, draw_framebuffer_);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // A software driver clears on its own threads once flushed: the caller goes on meanwhile.
    glFlush();
}

void GLWindow::FillBlack() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_ || LinuxCheckDisplay() || !SDL_GetWindowWMInfo(window_, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return;
    Display *display = info.info.x11.display;
    ::Window window = info.info.x11.window;
    XSetWindowBackground(display, window, BlackPixel(display, DefaultScreen(display)));
    XClearWindow(display, window);
    XSetWindowBackgroundPixmap(display, window, None);
    XFlush(display);
}

void GLWindow::CopyPicture(uint32_t from, uint32_t to, unsigned window_buffer) {
    GLint draw_binding = 0, read_binding = 0, read_buffer = 0, draw_buffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw_binding);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_binding);
    GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, from);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
    if (from == 0) {
        glGetIntegerv(GL_READ_BUFFER, &read_buffer);
        glReadBuffer(window_buffer);
    }
    if (to == 0) {
        glGetIntegerv(GL_DRAW_BUFFER, &draw_buffer);
        glDrawBuffer(window_buffer);
    }
    gl_->BlitFramebuffer(0, 0, kept_width_, kept_height_, 0, 0, kept_width_, kept_height_,
                         GL_COLOR_BUFFER_BIT, GL_NEAREST);
    if (from == 0)
        glReadBuffer((GLenum)read_buffer);
    if (to == 0)
        glDrawBuffer((GLenum)draw_buffer);
    gl_->BindFramebuffer(GL_READ_FRAMEBUFFER, (GLuint)read_binding);
    gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)draw_binding);
    if (scissor)
        glEnable(GL_SCISSOR_TEST);
}

bool GLWindow::KeepShownPicture() {
    if (!gl_ || backbuffer_width_ <= 0 || backbuffer_height_ <= 0)
        return false;
    if (!kept_framebuffer_ || kept_width_ != backbuffer_width_ ||
        kept_height_ != backbuffer_height_) {
        DropShownPicture();
        kept_width_ = backbuffer_width_;
        kept_height_ = backbuffer_height_;
        // A texture, so that a picture read from the server can be put into it as it is.
        GLint texture = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
        glGenTextures(1, &kept_texture_);
        glBindTexture(GL_TEXTURE_2D, kept_texture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kept_width_, kept_height_, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
        glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        gl_->GenFramebuffers(1, &kept_framebuffer_);
        gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, kept_framebuffer_);
        gl_->FramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                  kept_texture_, 0);
        bool complete = gl_->CheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        gl_->BindFramebuffer(GL_DRAW_FRAMEBUFFER, (GLuint)bound);
        if (!complete) {
            LogError("GLWindow::KeepShownPicture no %dx%d framebuffer could be made", kept_width_,
                     kept_height_);
            DropShownPicture();
            return false;
        }
    }
    // The backbuffer keeps the last frame. A window drawn straight into shows it, and the server
    // has it; its front buffer cannot be read back, and what a swap leaves in its back buffer
    // depends on the driver (that is the last resort).
    if (draw_framebuffer_ == 0 && KeepPictureFromServer())
        return true;
    CopyPicture(draw_framebuffer_, kept_framebuffer_, GL_BACK);
    return true;
}

bool GLWindow::KeepPictureFromServer() {
    if (!glx_ || LinuxDisplayLost())
        return false;
    XImage *image = XGetImage(glx_->display, glx_->window, 0, 0, (unsigned)kept_width_,
                              (unsigned)kept_height_, AllPlanes, ZPixmap);
    if (!image)
        return false;
    bool rgb =
        image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 && image->blue_mask == 0xFF;
    std::vector<uint32_t> pixels;
    if (rgb) {
        // B, G, R, A in memory, rows from the bottom as GL counts them.
        pixels.resize((size_t)kept_width_ * (size_t)kept_height_);
        for (int y = 0; y < kept_height_; ++y) {
            uint32_t *row = &pixels[(size_t)(kept_height_ - 1 - y) * (size_t)kept_width_];
            for (int x = 0; x < kept_width_; ++x)
                row[x] = 0xFF000000u | (uint32_t)(XGetPixel(image, x, y) & 0xFFFFFF);
        }
    }
    XDestroyImage(image);
    if (!rgb)
        return false;
    GLint texture = 0, alignment = 4, row_length = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &row_length);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, kept_texture_);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kept_width_, kept_height_, GL_BGRA, GL_UNSIGNED_BYTE,
                    pixels.data());
    glBindTexture(GL_TEXTURE_2D, (GLuint)texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, row_length);
    return true;
}

void GLWindow::RestoreShownPicture() {
    if (!gl_ || !kept_framebuffer_) {
        ClearToBlack();
        return;
    }
    CopyPicture(kept_framebuffer_, draw_framebuffer_, GL_BACK);
}

void GLWindow::DropShownPicture() {
    if (!gl_)
        return;
    if (kept_framebuffer_)
        gl_->DeleteFramebuffers(1, &kept_framebuffer_);
    if (kept_texture_)
        glDeleteTextures(1, &kept_texture_);
    kept_framebuffer_ = kept_texture_ = 0;
    kept_width_ = kept_height_ = 0;
}

void GLWindow::Present() {
    // Without the display there is nobody to show the frame to, and the swap would only meet
    // the broken connection.
    if (!window_ || LinuxCheckDisplay())
        return;
    if (draw_framebuffer_ != 0)
        BlitToWindow();
    if (glx_)
        glXSwapBuffers(glx_->display, glx_->window);
    else
        SDL_GL_SwapWindow(window_);
}

void LinuxPrepareGL(bool warm_up_draws) {
    const char *name = getenv("DISPLAY");
    if (preparer.joinable() || !name || !name[0])
        return;
    // A connection kept from a window on another display is no use for this one: it is closed
    // once the new one is open (so the driver stays loaded).
    PreparedGL other;
    if (prepared.display) {
        if (strcmp(DisplayString(prepared.display), name) == 0) {
            LinuxWatchConnection(prepared.display);
            return;
        }
        other = prepared;
        prepared = PreparedGL();
    }
    // Xlib is used from two threads from now on; this must come before any other Xlib call.
    XInitThreads();
    // Opened here, so that the window's visual is known from the start.
    Display *display = XOpenDisplay(nullptr);
    Release(other);
    if (!display)
        return;
    // The first connection of the run tells whether the server has gone (display-loss.h).
    LinuxWatchConnection(display);
    LinuxStartupMark("GL connection opened");
    window_visual = XVisualIDFromVisual(DefaultVisual(display, DefaultScreen(display)));
    {
        std::lock_guard<std::mutex> lock(preparing_lock);
        preparing_done = false;
    }
    preparer = std::thread([display, warm_up_draws] {
        PreparedGL made;
        made.display = display;
        // Choosing the configuration loads the driver.
        int screen = DefaultScreen(display);
        made.visual = XVisualIDFromVisual(DefaultVisual(display, screen));
        if (GLXFBConfig config = ChooseConfig(display, screen, made.visual)) {
            made.context = glXCreateNewContext(display, config, GLX_RGBA_TYPE, nullptr, True);
            if (made.context && warm_up_draws)
                WarmUpDraws(display, config, made.context);
        }
        prepared = made;
        LinuxStartupMark("GL context prepared");
        std::lock_guard<std::mutex> lock(preparing_lock);
        preparing_done = true;
        preparing_changed.notify_all();
    });
}

void LinuxFinishPreparingGL() {
    PreparedGL unused = TakePrepared();
    if (unused.context)
        glXDestroyContext(unused.display, unused.context);
    if (unused.display)
        KeepConnection(unused.display);
}

void *LinuxGLProcAddress(const char *name) {
    // SDL answers when it loaded the GL library (its own contexts); the game window's direct
    // context on X11 goes without it.
    if (void *address = SDL_GL_GetProcAddress(name))
        return address;
    return (void *)glXGetProcAddressARB((const GLubyte *)name);
}

void GLWindow::SetSwapInterval(int interval) {
    if (!glx_) {
        SDL_GL_SetSwapInterval(interval);
        return;
    }
    const char *extensions = glXQueryExtensionsString(glx_->display, DefaultScreen(glx_->display));
    if (HasWord(extensions, "GLX_EXT_swap_control")) {
        auto swap_interval =
            (PFNGLXSWAPINTERVALEXTPROC)glXGetProcAddressARB((const GLubyte *)"glXSwapIntervalEXT");
        if (swap_interval)
            swap_interval(glx_->display, glx_->window, interval);
    } else if (HasWord(extensions, "GLX_MESA_swap_control")) {
        auto swap_interval = (PFNGLXSWAPINTERVALMESAPROC)glXGetProcAddressARB(
            (const GLubyte *)"glXSwapIntervalMESA");
        if (swap_interval)
            swap_interval((unsigned)interval);
    }
}

void GLWindow::GetDrawableSize(int *width, int *height) const {
    int w = 0, h = 0;
    if (glx_ && !LinuxDisplayLost()) {
        // Asked of the server on the context's own connection: SDL's idea of the size is kept
        // by the main thread.
        ::Window root;
        int x, y;
        unsigned int gw = 0, gh = 0, border, depth;
        if (XGetGeometry(glx_->display, glx_->window, &root, &x, &y, &gw, &gh, &border, &depth)) {
            w = (int)gw;
            h = (int)gh;
        }
    } else if (window_) {
        SDL_GL_GetDrawableSize(window_, &w, &h);
    }
    if (width)
        *width = w;
    if (height)
        *height = h;
}

void GLWindow::AttachFrameThread() { lock_.SetHomeThread(true); }

void GLWindow::DetachFrameThread() { lock_.SetHomeThread(false); }

void GLWindow::IdleUntil(TimePoint deadline) { lock_.IdleUntil(deadline); }

void GLWindow::WakeIdle() { lock_.Wake(); }
