// The services the core asks of the platform layer hosting it: message box, system log line,
// extension commands, desktop size, window, cursor and the renderer and sound factories.
// The platform installs its implementation once, before pre-initialisation; the core then calls
// it from the main thread (start-up, window) and from the frame thread (message boxes at frame
// end, log lines from any thread that logs).
#pragma once

#include "korva-interface.h"

class RendImp;
class SoundImp;

class KvPlatform {
  public:
    virtual ~KvPlatform() {}

    // Shows a text the user must see (fatal start-up texts, popups); returns the box's answer.
    virtual int MessageBox(int level, const char *text) = 0;
    // Writes one line to the system log.
    virtual void LogLine(const char *text) = 0;
    // Answers an extension key first; null hands the key on to the core.
    virtual const char *Extension(const char *key, const char *parameter) = 0;
    // Fills the desktop size (and clears the can-rotate flag).
    virtual int GetDesktopInfo(KvScreenInfo *info) = 0;
    virtual bool CreateWindow() = 0;
    virtual void DestroyWindow() = 0;
    // The platform's renderer, created on the first call and the same object afterwards.
    virtual RendImp *CreateRendImp() = 0;
    virtual const char *SetCursor(const char *cursor_name) = 0;
    // The platform's sound implementation, created on the first call; null when it has none.
    virtual SoundImp *CreateSoundImp() = 0;
};

// Installs the platform (null removes it). The object must outlive the run.
void KVI_InstallPlatform(KvPlatform *platform);
KvPlatform *KVI_GetPlatform();

// Core-side calls. Without an installed platform they do nothing and answer as a platform
// without the service would: 0, null or false.
int KVI_PlatformMessageBox(int level, const char *text);
void KVI_PlatformLogLine(const char *text);
const char *KVI_PlatformExtension(const char *key, const char *parameter);
int KVI_PlatformGetDesktopInfo(KvScreenInfo *info);
bool KVI_PlatformCreateWindow();
void KVI_PlatformDestroyWindow();
RendImp *KVI_PlatformCreateRendImp();
SoundImp *KVI_PlatformCreateSoundImp();
// kv->SetCursor: the platform's answer, or the name itself without a platform.
const char *KVI_PlatformSetCursor(const char *cursor_name);
