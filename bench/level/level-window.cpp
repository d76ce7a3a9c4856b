#include "level-window.h"

#include <SDL.h>
#include <SDL_opengl.h>

#include "app-shell.h"
#include "core-boot.h"
#include "library-pin.h"
#include "platform-state.h"
#include "rend-imp-opengl.h"

LevelWindow::~LevelWindow() { Close(); }

LevelWindow::OpenResult LevelWindow::Open(CoreBoot &core, int width, int height,
                                          std::string *error) {
    bool started = false;
    // The renderer's draws are warmed up as the game has them warmed: ahead of the first frame.
    if (!LinuxStartVideo(true, &started, error)) {
        LinuxFinishPreparingGL();
        return kNoDisplay;
    }
    LinuxResetPlatformState();
    if (!window_.Create("level", width, height)) {
        *error = std::string("unable to open the window: ") + window_.LastError();
        LinuxFinishPreparingGL();
        return kFailed;
    }
    // Mesa's driver stays mapped for the leak report's stacks (the process ends without
    // SDL_Quit, as the sprite benchmark does).
    kvtest::KeepLoadedLibrariesMapped();
    open_ = true;
    window_.AttachFrameThread();
    attached_ = true;
    window_.LockContext();
    // Drawing is timed without waiting for the display.
    window_.SetSwapInterval(0);
    window_.UnlockContext();
    SDL_ShowWindow(window_.Window());
    core.platform.rend_imp_factory = CreateRendImpOpenGL;
    return kOpened;
}

void LevelWindow::Lock() {
    window_.LockContext();
    LinuxGetPlatformState()->game_framebuffer = window_.PrepareFrame();
}

void LevelWindow::Unlock() { window_.UnlockContext(); }

void LevelWindow::FinishDrawing() { glFinish(); }

void LevelWindow::Present() {
    window_.Present();
    // The window's events are read so that the X server does not take it for a hung client.
    SDL_PumpEvents();
}

void LevelWindow::Close() {
    if (!open_)
        return;
    if (attached_)
        window_.DetachFrameThread();
    attached_ = false;
    LinuxGetPlatformState()->game_framebuffer = 0;
    window_.Destroy();
    LinuxFinishPreparingGL();
    open_ = false;
}
