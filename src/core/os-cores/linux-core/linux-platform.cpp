/*
 * Answers what the core asks of its platform: log lines, opening URLs, the desktop's size, window
 * changes, and a renderer and sound back end made by the factories given at construction. Work on
 * the window is handed to the main thread as closures, which look the window controller up again
 * when they run. Both ways of opening a URL share one path that escapes the text, checks its
 * scheme, limits the rate and only then calls the handler.
 */
#include "linux-platform.h"

#include <SDL.h>
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core-state.h"
#include "game-center.h"
#include "main-thread-queue.h"
#include "platform-state.h"
#include "prompt-view.h"
#include "rend-imp-opengl.h"
#include "sound-imp-openal.h"
#include "threads.h"

namespace {

// One line on stderr, whether or not the text brings its own line end.
void WriteLine(const char *text) {
    // Null prints an empty line.
    if (!text)
        text = "";
    size_t length = strlen(text);
    bool has_end = length > 0 && text[length - 1] == '\n';
    // The text is passed as an argument and not as the format, so a '%' in it is printed as it
    // stands.
    fprintf(stderr, has_end ? "%s" : "%s\n", text);
}

bool HasPrefixIgnoringCase(const std::string &text, const char *prefix) {
    return strncasecmp(text.c_str(), prefix, strlen(prefix)) == 0;
}

} // namespace

LinuxPlatform::LinuxPlatform()
    : LinuxPlatform(CreateRendImpOpenGL, CreateSoundImpOpenAL, LinuxSystemOpenURL) {}

// Null is accepted for each argument: the matching Create method then returns null, and Open
// reports failure.
LinuxPlatform::LinuxPlatform(RendImpFactory rend_imp_factory, SoundImpFactory sound_imp_factory,
                             UrlHandler url_handler)
    : rend_imp_factory_(rend_imp_factory), sound_imp_factory_(sound_imp_factory),
      url_handler_(url_handler) {}

LinuxPlatform::~LinuxPlatform() {
    // Uninstalls only itself; if another platform has been installed since, that one stays.
    if (KVI_GetPlatform() == this)
        KVI_InstallPlatform(nullptr);
}

void LinuxPlatform::Install() { KVI_InstallPlatform(this); }

int LinuxPlatform::MessageBox(int level, const char *text) {
    (void)level;
    // No dialog is shown and nobody is asked: the answer is 4 whatever the level.
    WriteLine(text);
    return 4;
}

void LinuxPlatform::LogLine(const char *text) { WriteLine(text); }

const char *LinuxPlatform::Extension(const char *key, const char *parameter) {
    if (!key)
        return nullptr;
    if (!strcmp(key, "ComposeMail") || !strcmp(key, "OpenURL") || !strcmp(key, "IPHONE_OpenURL")) {
        // The game leaves full screen before the browser or mail program comes to the front.
        KvProgram *program = KVI_GetProgram();
        if (program && !program->parms.windowed) {
            program->parms.windowed = true;
            // Copied after the flag is set, so the parameters passed on already ask for a window.
            KvVideoParams params = program->parms;
            kv->ReinitializeWithParameters(params);
        }
        // Only a real failure brings the popup. A request that came too soon is dropped with at
        // most a log line.
        if (Open(parameter) == UrlResult::FAILED)
            kv->Popup(KV_LOG_WARNING, "Unable to open Mail Application. Sorry.\n");
        return nullptr;
    }
    if (!strcmp(key, "GameCenter"))
        return GameCenterExtension(parameter);
    if (LinuxIsPromptKey(key))
        return LinuxPromptExtension(key, parameter);
    return nullptr;
}

// Too soon and failed both come out as false here; Extension calls Open directly to tell them
// apart.
bool LinuxPlatform::OpenURL(const char *text) { return Open(text) == UrlResult::OPENED; }

LinuxPlatform::UrlResult LinuxPlatform::Open(const char *text) {
    if (!text)
        return UrlResult::FAILED;
    // The check below and the handler both see this escaped form, so what was checked is exactly
    // what is opened.
    std::string url = LinuxEscapeURL(text);
    if (!LinuxIsOpenableURL(url)) {
        if (kv)
            kv->Log(
                KV_LOG_WARNING,
                "LinuxPlatform::OpenURL refused '%s': only http, https and mailto URLs are opened.",
                url.c_str());
        return UrlResult::FAILED;
    }
    int32_t now = KV_GetTime();
    // The flag lets the first URL through whatever the clock reads. A refused request does not
    // restart the interval, since the time is set only further down.
    if (url_opened_ && (uint32_t)(now - url_opened_ms_) < (uint32_t)LINUX_URL_INTERVAL_MS) {
        if (kv && !too_soon_warned_)
            kv->Log(KV_LOG_WARNING,
                    "LinuxPlatform::OpenURL refused '%s': one URL is opened in %d ms at most.",
                    url.c_str(), LINUX_URL_INTERVAL_MS);
        // Keeps a burst of requests to one warning until an attempt gets past the interval again.
        too_soon_warned_ = true;
        return UrlResult::TOO_SOON;
    }
    if (!url_handler_)
        return UrlResult::FAILED;
    // Counted from the attempt: a handler that fails still started something.
    url_opened_ = true;
    url_opened_ms_ = now;
    too_soon_warned_ = false;
    return url_handler_(url.c_str()) ? UrlResult::OPENED : UrlResult::FAILED;
}

int LinuxPlatform::GetDesktopInfo(KvScreenInfo *info) {
    if (!info)
        return 0;
    LinuxPlatformState *state = LinuxGetPlatformState();
    // The width and height are zeroed on the first call only; later calls leave the caller's
    // values in place.
    if (!state->desktop_info_given) {
        state->desktop_info_given = true;
        info->width = 0;
        info->height = 0;
    }
    info->can_rotate = false;
    // A negative last_display falls back to display 0. If measuring fails, the sizes stored
    // earlier are still handed out, with 0 as the result.
    bool measured = LinuxUpdateScreenMetrics(state->last_display >= 0 ? state->last_display : 0);
    info->desktop_width = state->desktop_width;
    info->desktop_height = state->desktop_height;
    return measured ? 1 : 0;
}

bool LinuxPlatform::CreateWindow() {
    const KvVideoParams *current = KVI_GetCurrentParams();
    const KvScreenInfo *screen = KVI_GetScreenInfo();
    kv->Print("Window already created. Resizing to %dx%d.\n", current->width, current->height);
    kv->Print("Desktop resolution %d x %d", screen->desktop_width, screen->desktop_height);
    LinuxWindowController *controller = LinuxGetPlatformState()->controller;
    KvProgram *program = KVI_GetProgram();
    if (controller && program) {
        // Captured as a copy, so the closure does not depend on the program record when it runs.
        std::string title = program->title;
        LinuxRunOnMainThread([title] {
            if (LinuxWindowController *c = LinuxGetPlatformState()->controller)
                c->SetWindowTitle(title.c_str());
        });
    }
    // Ends in a request for a size and mode rather than a new window. The result is true even when
    // there is no controller to carry it out.
    LinuxRequestDisplayMode(current->width, current->height, !current->windowed);
    return true;
}

void LinuxPlatform::DestroyWindow() { kv->Log(KV_LOG_SYSTEM, "Destroy Window.\n"); }

RendImp *LinuxPlatform::CreateRendImp() {
    return rend_imp_factory_ ? rend_imp_factory_() : nullptr;
}

const char *LinuxPlatform::SetCursor(const char *cursor_name) { return cursor_name; }

SoundImp *LinuxPlatform::CreateSoundImp() {
    return sound_imp_factory_ ? sound_imp_factory_() : nullptr;
}

void LinuxRequestDisplayMode(int32_t width, int32_t height, bool fullscreen) {
    LinuxPlatformState *state = LinuxGetPlatformState();
    if (!state->controller)
        return;
    state->skip_frames = 1;
    // Set before the resize is queued, because that closure carries no size of its own.
    state->requested_width = width;
    state->requested_height = height;
    // Looked up again when the work runs: the run may have ended meanwhile.
    LinuxRunOnMainThread([] {
        if (LinuxWindowController *c = LinuxGetPlatformState()->controller)
            c->ResizeBackbuffer();
    });
    // Remembers how many toggles had been done when the mode was requested. If the count was 3 and
    // a toggle makes it 4 before the closure runs, the controller is told that the request is no
    // longer current.
    uint32_t toggles_done = state->toggles_done;
    LinuxRunOnMainThread([fullscreen, toggles_done] {
        LinuxPlatformState *state = LinuxGetPlatformState();
        LinuxWindowController *c = state->controller;
        if (!c)
            return;
        bool current = toggles_done == state->toggles_done;
        if (fullscreen)
            c->GoFullscreenMode(current);
        else
            c->GoWindowedMode(current);
    });
}

uint32_t LinuxGetGameFramebuffer() { return LinuxGetPlatformState()->game_framebuffer; }

bool LinuxUpdateScreenMetrics(int display) {
    SDL_DisplayMode mode;
    // On failure it returns before touching the state, so the last good measurements remain.
    if (SDL_GetDesktopDisplayMode(display, &mode) != 0)
        return false;
    LinuxPlatformState *state = LinuxGetPlatformState();
    state->desktop_width = mode.w;
    state->desktop_height = mode.h;
    state->backing_scale = 1.0f;
    return true;
}

std::string LinuxEscapeURL(const char *latin1) {
    static const char HEX[] = "0123456789ABCDEF";
    std::string url;
    if (!latin1)
        return url;
    for (const unsigned char *p = (const unsigned char *)latin1; *p; ++p) {
        unsigned char c = *p;
        // '%' counts as legal, so text that is already escaped keeps its "%20" and is not escaped
        // twice. A plain space becomes "%20" below.
        bool legal = c > 0x20 && c < 0x7F && !strchr("\"<>\\^`{|}", c);
        if (legal) {
            url += (char)c;
            continue;
        }
        // Each Latin-1 byte is one character; beyond ASCII it takes two UTF-8 bytes.
        unsigned char utf8[2];
        int count = 1;
        if (c < 0x80) {
            utf8[0] = c;
        } else {
            // For 'é' (E9) the top two bits give C3 and the low six give A9, so the URL gets
            // "%C3%A9".
            utf8[0] = (unsigned char)(0xC0 | (c >> 6));
            utf8[1] = (unsigned char)(0x80 | (c & 0x3F));
            count = 2;
        }
        for (int i = 0; i < count; ++i) {
            url += '%';
            url += HEX[utf8[i] >> 4];
            url += HEX[utf8[i] & 0x0F];
        }
    }
    return url;
}

bool LinuxIsOpenableURL(const std::string &url) {
    const char *const schemes[] = {"http://", "https://", "mailto:"};
    for (const char *scheme : schemes)
        if (url.size() > strlen(scheme) && HasPrefixIgnoringCase(url, scheme))
            return true;
    return false;
}

// SDL returns 0 when the request was launched, which does not say that the page was loaded.
bool LinuxSystemOpenURL(const char *url) { return SDL_OpenURL(url) == 0; }
