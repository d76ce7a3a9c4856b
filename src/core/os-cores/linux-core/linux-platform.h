// The services the core asks of this platform: message box and log line (both to stderr), the
// desktop size, the window (its changes queued on the main thread), the cursor, the renderer and
// sound factories and the extension commands; and the calls the renderer makes back into the
// platform (the display-mode request and the backbuffer it draws into).
// The core calls the services from the main thread during start-up and from the frame thread
// afterwards; MessageBox and LogLine may come from any thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

class LinuxPlatform : public KvPlatform {
  public:
    typedef RendImp *(*RendImpFactory)();
    typedef SoundImp *(*SoundImpFactory)();
    // Hands a checked URL to the system; true when it was opened.
    typedef bool (*UrlHandler)(const char *url);

    // The OpenGL renderer, OpenAL sound and the desktop's URL handler.
    LinuxPlatform();
    LinuxPlatform(RendImpFactory rend_imp_factory, SoundImpFactory sound_imp_factory,
                  UrlHandler url_handler);
    ~LinuxPlatform() override;

    void Install();

    // Writes the text to stderr; no box appears on this platform. Answers 4.
    int MessageBox(int level, const char *text) override;
    void LogLine(const char *text) override;
    // "OpenURL", "IPHONE_OpenURL" and "ComposeMail" leave full screen, then open the URL
    // (a WARNING popup when that fails, not when it came too soon after the last one) and
    // answer null; "GameCenter" has no service (null). "EditValue: <what>", "OpenFileDialog"
    // and "SaveFileDialog" show a prompt over the game and answer with what the player typed,
    // or null for a cancel (prompt-view.h).
    const char *Extension(const char *key, const char *parameter) override;
    // The first call also zeroes the screen size.
    int GetDesktopInfo(KvScreenInfo *info) override;
    // The window exists before the core's initialisation: this reports it, sets its title and
    // requests the current mode. Always true.
    bool CreateWindow() override;
    // Logs "Destroy Window.\n"; the window itself stays until the run ends.
    void DestroyWindow() override;
    RendImp *CreateRendImp() override;
    // Leaves the cursor as it is and answers the name given.
    const char *SetCursor(const char *cursor_name) override;
    SoundImp *CreateSoundImp() override;

    // Converts the text (Latin-1) and opens it when it is an http, https or mailto URL, and no
    // URL was opened in the last LINUX_URL_INTERVAL_MS (a script calling in a loop would start a
    // process each time); a URL refused for that is a warning in the log, once until the next
    // URL opens.
    bool OpenURL(const char *text);

  private:
    enum class UrlResult { OPENED, FAILED, TOO_SOON };
    UrlResult Open(const char *text);

    RendImpFactory rend_imp_factory_;
    SoundImpFactory sound_imp_factory_;
    UrlHandler url_handler_;
    // The engine clock's time of the last URL handed to the system.
    bool url_opened_ = false;
    int32_t url_opened_ms_ = 0;
    bool too_soon_warned_ = false;
};

// The shortest time between two URLs handed to the system.
const int LINUX_URL_INTERVAL_MS = 1000;

// Called by the renderer's re-initialisation on the frame thread (and by window creation on the
// main thread): skip one engine frame, then resize the backbuffer and switch the window mode on
// the main thread. Nothing happens before the window controller exists.
void LinuxRequestDisplayMode(int32_t width, int32_t height, bool fullscreen);

// The framebuffer the game draws into, which the renderer uses as its default framebuffer: 0
// (the window's own, also before the window exists) or the offscreen backbuffer.
uint32_t LinuxGetGameFramebuffer();

// Measures the desktop of the given display into the platform state; false when SDL cannot.
bool LinuxUpdateScreenMetrics(int display);

// Latin-1 text to a UTF-8 URL with the characters a URL cannot hold percent-escaped (spaces,
// quotes, angle brackets, controls, bytes beyond ASCII ...).
std::string LinuxEscapeURL(const char *latin1);
// Only web pages and mail: http://, https:// or mailto: (any case) followed by something.
bool LinuxIsOpenableURL(const std::string &url);
// The desktop's default handler (SDL_OpenURL, which starts it without a shell).
bool LinuxSystemOpenURL(const char *url);
