/*
 * Starts the services in a fixed order, then hands over to the application loop.
 */
#include "linux-main.h"

#include "app-shell.h"
#include "core-state.h"
#include "heap-tuning.h"
#include "linux-platform.h"
#include "startup-trace.h"

int LinuxRunProgram(int argc, char **argv, const LinuxProgram &program) {
    LinuxStartupBegin();
    LinuxTuneHeap();
    // Static, so the installed platform stays valid after this function returns.
    static LinuxPlatform platform;
    platform.Install();
    if (program.install)
        program.install();
    KVI_SetProgramSource(program.get_record);
    return LinuxRunApplication(LinuxReadOptions(argc, argv));
}
