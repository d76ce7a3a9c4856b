// The headless core running baron's own program on the resource tree the build assembles beside
// baron (KV_BARON_RES_DIR), with the game's hooks installed and the player's data in the test's
// temporary folder, and the check that a run's log names no missing file and no failure. Test
// thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core-boot.h"
#include "file-system.h"
#include "managers/program-hooks.h"
#include "physics/actor-behavior.h"
#include "startup/game-startup.h"

// Pre-initialisation and initialisation of the core over the assembled tree.
inline bool BootBaron(CoreBoot &core) {
    KVFS_SetBaseFoldersForTesting(KV_BARON_RES_DIR, core.tree.DataHome().c_str());
    KVFS_Init();
    KVFS_CreateUserFolders();
    InstallGameHooks();
    core.UseProgramSource(GetKvProgram);
    return core.Boot();
}

// The physics start-up's "DEFAULT" behaviour lives for the run; the registry's storage goes with
// the static destructors, before the leak check looks.
inline void ShutdownBaron(CoreBoot &core) {
    core.Shutdown();
    delete ActorBehavior::GetByName("DEFAULT");
}

// Fails the test for every word of a missing file or a failure that the log holds.
inline void ExpectNoFaultLogged(const std::string &log) {
    ASSERT_FALSE(log.empty());
    for (const char *fault : {"not found", "Not found", "missing", "Missing", "Unable to",
                              "Couldn't", "Could not", "could not", "failed", "Failed", "Error"})
        EXPECT_EQ(std::string::npos, log.find(fault)) << "'" << fault << "' in:\n" << log;
}
