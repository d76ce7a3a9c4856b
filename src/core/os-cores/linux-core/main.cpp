// The baron executable: installs this platform and the program's record, then runs the
// application on the main thread.
#include "app-shell.h"
#include "core-state.h"
#include "linux-platform.h"
#include "startup-trace.h"

// The program's record, from the program linked into this executable.
KvProgram *GetKvProgram();

int main(int argc, char **argv) {
    LinuxStartupBegin();
    static LinuxPlatform platform;
    platform.Install();
    KVI_SetProgramSource(GetKvProgram);
    return LinuxRunApplication(LinuxReadOptions(argc, argv));
}
