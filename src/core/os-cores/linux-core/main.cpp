// The baron executable: installs this platform, the game's hooks into the framework and the
// framework's program record, then runs the application on the main thread.
#include "app-shell.h"
#include "core-state.h"
#include "heap-tuning.h"
#include "linux-platform.h"
#include "managers/program-hooks.h"
#include "startup-trace.h"
#include "startup/game-startup.h"

int main(int argc, char **argv) {
    LinuxStartupBegin();
    LinuxTuneHeap();
    static LinuxPlatform platform;
    platform.Install();
    InstallGameHooks();
    KVI_SetProgramSource(GetKvProgram);
    return LinuxRunApplication(LinuxReadOptions(argc, argv));
}
