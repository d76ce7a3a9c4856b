// The baron executable: the game installed into its framework, whose program record the core
// runs, on the Linux platform.
#include "linux-main.h"
#include "program/program-hooks.h"
#include "startup/game-startup.h"

int main(int argc, char **argv) {
    return LinuxRunProgram(argc, argv, LinuxProgram{InstallGameHooks, GetKvProgram});
}
