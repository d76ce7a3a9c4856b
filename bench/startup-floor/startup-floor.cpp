// startup-floor [width height]: the least a start of the game can take on this machine. It opens
// the game's window with its GL context through the platform layer's own code (SDL video with
// the context prepared ahead, then the window, as baron does), shows it as baron shows its
// window (filled black by the X server), clears it to black, presents that one frame and exits;
// the window is 1024 x 768 (the game's size) unless given. Prints the start-up trace as
// baron --exit-after-first-frame does, so bench/compare-runs can set the two side by side.
// Exit codes: 0 done, 1 the window could not be opened, 2 bad arguments, 77 no display to open
// a window on.
#include <SDL.h>

#include <cstdio>
#include <string>

#include "app-shell.h"
#include "bench-arguments.h"
#include "gl-window.h"
#include "startup-trace.h"

namespace {

const int kExitNoDisplay = 77;
const int kMaxSize = 16384;

} // namespace

int main(int argc, char **argv) {
    LinuxStartupBegin();
    int width = 1024, height = 768;
    if (argc != 1 && (argc != 3 || !ParseWholeNumber(argv[1], 1, kMaxSize, &width) ||
                      !ParseWholeNumber(argv[2], 1, kMaxSize, &height))) {
        fprintf(stderr, "usage: startup-floor [width height] (each from 1 to %d)\n", kMaxSize);
        return 2;
    }
    bool started = false;
    std::string error;
    // No warm-up: the floor draws nothing but its clear.
    if (!LinuxStartVideo(false, &started, &error)) {
        fprintf(stderr, "startup-floor: no display to run on (%s)\n", error.c_str());
        LinuxFinishPreparingGL();
        if (started)
            SDL_Quit();
        return kExitNoDisplay;
    }
    int code = 0;
    {
        GLWindow window;
        if (window.Create("startup-floor", width, height)) {
            LinuxStartupMark("window created");
            SDL_ShowWindow(window.Window());
            SDL_RaiseWindow(window.Window());
            window.FillBlack();
            LinuxStartupMark("window shown");
            window.LockContext();
            window.PrepareFrame();
            window.ClearToBlack();
            window.Present();
            window.UnlockContext();
            LinuxStartupMark("first frame presented");
        } else {
            fprintf(stderr, "startup-floor: unable to open the window: %s\n", window.LastError());
            code = 1;
        }
    }
    LinuxFinishPreparingGL();
    SDL_Quit();
    LinuxStartupMark("run ended");
    fputs(LinuxStartupReport().c_str(), stdout);
    return code;
}
