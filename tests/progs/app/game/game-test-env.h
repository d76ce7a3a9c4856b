// What the game's and the meta screens' tests run on: the framework booted headless over a
// temporary tree (Lua, profiles, localisation, the real audio and achievement managers), a
// profile of the test's own made active, the kv-level recorder from the end of the boot on, and
// the wardrobe emptied afterwards. A test writes its data files with
// WriteDatabase before it uses them. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data-man.h"
#include "framework-boot.h"
#include "game/wardrobe.h"
#include "kv-recorder.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "test-bitmap.h"
#include "written-databases.h"

class GameTestEnv {
  public:
    GameTestEnv() {
        boot.Configure("NO_MULTITHREADED_SAVING");
        booted = boot.Boot();
        EXPECT_TRUE(booted);
        saved_profile_ = g_ActiveProfile;
        profile.Create("63.xml");
        g_ActiveProfile = &profile;
        recorder.reset(new KvRecorder());
    }

    ~GameTestEnv() {
        recorder.reset();
        g_ActiveProfile = saved_profile_;
        g_Wardrobe.Clear();
    }

    GameTestEnv(const GameTestEnv &) = delete;
    GameTestEnv &operator=(const GameTestEnv &) = delete;

    // A framework database at res://<relative> holding the arrays, read afresh on its next
    // request.
    bool WriteDatabase(const std::string &relative, const std::string &arrays) {
        return databases_.Write(relative, arrays);
    }

    // A PNG of one colour at res://<relative>.
    bool WriteImage(const std::string &relative, int width, int height) const {
        return WriteImageFile(boot.core.tree.ResPath(relative), width, height,
                              Rgba{200, 90, 60, 255});
    }

    // Log lines of that level, in order.
    std::vector<std::string> Logs(int level) const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls("Log"))
            if (call.numbers.at(0) == level)
                texts.push_back(call.text);
        return texts;
    }

    // The calls of one row, with the bitmap, sound or font name in their text.
    std::vector<KvRecorder::Call> Calls(const std::string &row) const {
        return recorder->Calls(row);
    }

    FrameworkBoot boot;
    bool booted = false;
    Profile profile;
    std::unique_ptr<KvRecorder> recorder;

  private:
    Profile *saved_profile_ = nullptr;
    WrittenDatabases databases_{boot.core.tree};
};
