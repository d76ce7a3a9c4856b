// sprites [--frames-warmup K] [N [F]]: runs the sprite benchmark program on the engine in a
// 1024 x 768 window and prints the result line of sprite-run.h. Frames are ticked back to back
// on this thread with vsync off, so the numbers are the engine's and the GL driver's, not the
// display's.
// Exit codes: 0 done, 1 the run failed, 2 bad arguments, 77 no display to open a window on.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "core-state.h"
#include "frame-driver.h"
#include "gl-window.h"
#include "heap-tuning.h"
#include "linux-platform.h"
#include "platform-state.h"
#include "sprite-bench.h"

namespace {

const int kExitNoDisplay = 77;

void Usage(const char *error) {
    fprintf(stderr, "sprites: %s\nusage: sprites %s\n", error, SpriteRunUsage());
}

} // namespace

int main(int argc, char **argv) {
    // As the game does, so that the figures are the game's.
    LinuxTuneHeap();
    SpriteRunOptions options;
    std::string error;
    if (!ParseSpriteRunArguments(argc, argv, &options, &error)) {
        Usage(error.c_str());
        return 2;
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "sprites: no display to run on (%s)\n", SDL_GetError());
        return kExitNoDisplay;
    }
    // Without a desktop SDL falls back to drivers that show nothing (or take over the console).
    const char *driver = SDL_GetCurrentVideoDriver();
    if (!driver || (strcmp(driver, "x11") != 0 && strcmp(driver, "wayland") != 0)) {
        fprintf(stderr, "sprites: no display to run on (video driver '%s')\n",
                driver ? driver : "");
        return kExitNoDisplay;
    }

    static LinuxPlatform platform;
    platform.Install();
    SpriteBenchSetup(options);
    KVI_SetProgramSource(SpriteBenchProgram);
    LinuxResetPlatformState();
    LinuxPlatformState *state = LinuxGetPlatformState();

    if (!LinuxPreInit()) {
        fputs("sprites: the engine did not take the program record.\n", stderr);
        LinuxShutdown();
        return 1;
    }
    const KvVideoParams *current = KVI_GetCurrentParams();
    GLWindow window;
    if (!window.Create("sprites", current->width, current->height)) {
        fputs("sprites: unable to open the window.\n", stderr);
        LinuxShutdown();
        return 1;
    }
    state->game_framebuffer = window.DrawFramebuffer();
    // This thread runs the frames and keeps the context between them.
    window.AttachFrameThread();
    window.LockContext();
    window.SetSwapInterval(0);
    bool initialised = LinuxInit();
    window.UnlockContext();
    SDL_ShowWindow(window.Window());
    if (!initialised)
        kv->RequestShutdown();

    while (!state->shutdown_complete) {
        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT && kv)
                kv->RequestShutdown();
        LinuxTick(&window);
    }

    window.DetachFrameThread();
    state->game_framebuffer = 0;
    window.Destroy();
    // No SDL_Quit: it closes the X display, which unloads the GL driver, and Mesa's software
    // driver leaves a few blocks behind when it is unloaded; the process ends here anyway.

    const std::vector<double> &frames = SpriteBenchFrameTimes();
    if (!initialised || SpriteBenchFailed() || (int)frames.size() < options.frame_count) {
        fprintf(stderr, "sprites: the run ended after %d of %d frames.\n", (int)frames.size(),
                options.frame_count);
        return 1;
    }
    printf("%s\n", SpriteRunReport("sprites", options, frames).c_str());
    return 0;
}
