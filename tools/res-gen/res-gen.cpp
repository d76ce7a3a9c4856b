// res-gen: draws and synthesises the game's own art and sounds at build time, so the resource
// tree holds no binary file that was not made here. Each command writes one asset (or, for a
// font, its source strip and description for mft-bake) and is deterministic: the same build
// gives the same bytes. The commands live one family to a file and register themselves
// (res-gen-kit.h); `res-gen` alone lists them.
//
// Exit status 0 when the file was written whole, 1 on failure, 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "res-gen-kit.h"

static int Usage() {
    fprintf(stderr, "usage:\n");
    for (const ResGenCommand *command : ResGenCommands())
        fprintf(stderr, "  res-gen %s %s\n", command->name, command->usage);
    return 2;
}

int main(int argc, char **argv) {
    if (argc < 3)
        return Usage();
    for (const ResGenCommand *command : ResGenCommands()) {
        if (strcmp(command->name, argv[1]) != 0)
            continue;
        std::vector<std::string> args(argv + 2, argv + argc);
        int status = command->run(args);
        return status == 2 ? Usage() : status;
    }
    return Usage();
}
