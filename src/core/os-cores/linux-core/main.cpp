// The baron executable: installs this platform and the program's record, then runs the
// application on the main thread.
#include "app-shell.h"
#include "core-state.h"
#include "linux-platform.h"

// The program's record, from the program linked into this executable.
KvProgram *GetKvProgram();

int main(int, char **) {
    static LinuxPlatform platform;
    platform.Install();
    KVI_SetProgramSource(GetKvProgram);
    return LinuxRunApplication();
}
