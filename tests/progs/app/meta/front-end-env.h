// What the front-end screens' tests run on: the framework booted headless and started (its late
// start-up pushes the screen registered as "Loading") over a temporary tree that holds the
// templates with a font, the transition screen's UI and a timeline; each test writes the UI
// files, items and achievements it needs before it boots, and a screen it uses is forgotten
// afterwards (screens live for the run). The shared heads, the wardrobe and the achievement
// manager are emptied afterwards too, so that the next boot reads its own tree. The kv-level
// recorder runs from the end of the start-up on. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../game/game-files.h"
#include "boot-tree.h"
#include "data-man.h"
#include "framework-boot.h"
#include "game/character-head.h"
#include "game/wardrobe.h"
#include "kv-recorder.h"
#include "managers/program-record.h"
#include "screens/achievement-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

class FrontEndTest : public ::testing::Test {
  protected:
    void TearDown() override {
        boottree::WaitForTimelineLoader();
        recorder.reset();
        for (Screen *screen : used_)
            boottree::ForgetScreen(screen);
        HeadSmall.Unload();
        HeadMedium.Unload();
        g_Wardrobe.Clear();
        g_AchievementManager.Shutdown();
        for (const std::string &name : databases_)
            g_DataMan.UnloadDatabase(name.c_str());
        ProgramRecord()->parms.developer_mode = false;
    }

    // The tree's framework files and the boot; the first frame (the late start-up) is
    // FirstFrame's. The timeline's events are the insides of their node tags.
    void Boot(const std::string &features, const std::string &controls = "MOUSE",
              bool developer = false, const std::vector<std::string> &events = {}) {
        boot.Configure(features, controls, developer);
        const TempTree &tree = boot.core.tree;
        ASSERT_TRUE(boottree::WriteTemplates(tree));
        ASSERT_TRUE(boottree::WriteTransitionUI(tree));
        ASSERT_TRUE(boottree::WriteTimeline(tree, events));
        // The Baron's head and the game's sounds, which the front end's screens name.
        ASSERT_TRUE(WriteHeadPictures(tree));
        ASSERT_TRUE(WriteGameSounds(tree));
        // The data manager keeps what it read for the run: the boot reads this tree's timeline,
        // not the one an earlier boot left.
        g_DataMan.UnloadDatabase("timeline.xml");
        ASSERT_TRUE(boot.Boot());
    }
    void FirstFrame() {
        boot.Frame();
        recorder.reset(new KvRecorder());
    }
    void Start(const std::string &features, const std::string &controls = "MOUSE",
               bool developer = false, const std::vector<std::string> &events = {}) {
        Boot(features, controls, developer, events);
        FirstFrame();
    }

    bool Write(const std::string &relative, const std::string &text) {
        return boot.core.tree.WriteRes(relative, text);
    }

    // A framework database of these arrays, read afresh by the next request of the test.
    bool WriteDatabase(const std::string &relative, const std::string &arrays) {
        databases_.push_back(relative);
        g_DataMan.UnloadDatabase(relative.c_str());
        return Write(relative, "<?xml version=\"1.0\"?>\n<root>\n" + arrays + "</root>\n");
    }

    // The screen is preloaded now and forgotten after the test.
    void Preload(Screen *screen) {
        Use(screen);
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(screen));
    }
    void Use(Screen *screen) { used_.push_back(screen); }

    // Preloaded and pushed on top (entered at once).
    void Push(Screen *screen) {
        Preload(screen);
        g_ScreenManager.PushScreen(screen, 0);
    }

    std::vector<std::string> Texts(const std::string &row) const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls(row))
            texts.push_back(call.text);
        return texts;
    }

    // Log lines of that level, in order.
    std::vector<std::string> Logs(int level) const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls("Log"))
            if (call.numbers.at(0) == level)
                texts.push_back(call.text);
        return texts;
    }

    FrameworkBoot boot;
    std::unique_ptr<KvRecorder> recorder;

  private:
    std::vector<Screen *> used_;
    std::vector<std::string> databases_;
};
