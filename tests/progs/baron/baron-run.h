// The baron tests' helpers over the program driver (program-driver.h): the one-order features,
// the item worn, the level's end screens and the fixture of a player's runs over a linked tree.
// Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "baron-core.h"
#include "game/wardrobe.h"
#include "program-driver.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "temp-tree.h"

// The screens preloaded one a frame on the frame thread and the profiles saved on it: one run, one
// order.
inline const char kOneOrderFeatures[] = "NO_MULTITHREADED_LOADING,NO_MULTITHREADED_SAVING";

inline const char *Worn() {
    const char *id = g_Wardrobe.GetActiveItemId();
    return id != nullptr ? id : "(none)";
}

// The level's end screens, made from their UI files when the game has not registered them, so
// that they can be shown over a level.
inline void MakeEndScreens() {
    for (const char *name : {"LevelCompleted", "LevelFailed"})
        if (Screen::FindScreen(name) == nullptr)
            g_ScreenManager.CreateScreen(name, KV_StrEqual(name, "LevelCompleted")
                                                   ? "ui/level-completed.lua"
                                                   : "ui/level-failed.lua");
}

// One run of baron over a linked tree, with the player's data in the run's own folder.
using BaronRun = ProgramDriver;

// The tests of a player's runs, each test over a tree of its own: the assembled one linked, with
// the one-order features.
class BaronPlayerTreeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tree = scratch.Root() + "/res-player";
        ASSERT_TRUE(LinkAssembledTree(tree, BaronDeveloperXml(kOneOrderFeatures)));
    }

    TempTree scratch;
    std::string tree;
};
