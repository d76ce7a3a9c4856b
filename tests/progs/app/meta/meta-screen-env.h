// What the tests of the level sets, the hall, the talk screen, the previews and the postcard run
// on: the framework booted headless and started over a temporary tree with the templates (a
// font), the transition screen's UI and a timeline; a profile of the test's own made active; the
// platform's extension requests noted with their texts; screens preloaded for a test and
// forgotten afterwards (screens live for the run). The kv-level recorder runs from the end of the
// start-up on. Test thread only.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "boot-tree.h"
#include "data-man.h"
#include "framework-boot.h"
#include "game/character-head.h"
#include "kv-recorder.h"
#include "managers/achievement-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-hooks.h"
#include "meta/wardrobe.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

class MetaScreenTest : public ::testing::Test {
  protected:
    void TearDown() override {
        boottree::WaitForTimelineLoader();
        recorder.reset();
        for (Screen *screen : used_)
            boottree::ForgetScreen(screen);
        HeadMedium.Unload();
        g_Wardrobe.Clear();
        g_AchievementManager.Shutdown();
        for (const std::string &name : databases_)
            g_DataMan.UnloadDatabase(name.c_str());
        if (booted_)
            g_ActiveProfile = saved_profile_;
        ProgramRecord()->parms.developer_mode = false;
    }

    // The tree's framework files, the boot and its first frame; then the test's profile. The
    // timeline's events are the insides of their node tags.
    void Start(bool developer = false, const std::vector<std::string> &events = {},
               const std::string &features = "NO_MULTITHREADED_SAVING") {
        boot.Configure(features, "MOUSE", developer);
        const TempTree &tree = boot.core.tree;
        ASSERT_TRUE(boottree::WriteTemplates(tree));
        ASSERT_TRUE(boottree::WriteTransitionUI(tree));
        ASSERT_TRUE(boottree::WriteTimeline(tree, events));
        boot.core.platform.extension_hook = [this](const char *key, const char *parameter) {
            extensions.emplace_back(key ? key : "", parameter ? parameter : "");
        };
        ASSERT_TRUE(boot.Boot());
        boot.Frame();
        booted_ = true;
        // The screens take input as they do once the loading screen has preloaded them all.
        g_ScreenManager.all_screens_preloaded = true;
        saved_profile_ = g_ActiveProfile;
        profile.Create("63.xml");
        g_ActiveProfile = &profile;
        recorder.reset(new KvRecorder());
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
        used_.push_back(screen);
        ASSERT_TRUE(g_ScreenManager.PreloadScreen(screen));
    }
    // Preloaded and pushed on top (entered at once).
    void Push(Screen *screen) {
        Preload(screen);
        g_ScreenManager.PushScreen(screen, 0);
    }
    // Frames of the screen manager alone (no core frame), so fades and updates run.
    void Update(float seconds, float dt = 1.0f / 60.0f) {
        for (float t = 0.0f; t < seconds - 1e-6f; t += dt)
            g_ScreenManager.Update(dt);
    }

    // The platform requests of that key, their texts in order.
    std::vector<std::string> Requests(const std::string &key) const {
        std::vector<std::string> texts;
        for (const auto &request : extensions)
            if (request.first == key)
                texts.push_back(request.second);
        return texts;
    }

    std::vector<std::string> Texts(const std::string &row) const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls(row))
            texts.push_back(call.text);
        return texts;
    }
    std::vector<std::string> Logs(int level) const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder->Calls("Log"))
            if (call.numbers.at(0) == level)
                texts.push_back(call.text);
        return texts;
    }

    FrameworkBoot boot;
    Profile profile;
    std::unique_ptr<KvRecorder> recorder;
    std::vector<std::pair<std::string, std::string>> extensions;

  private:
    std::vector<Screen *> used_;
    std::vector<std::string> databases_;
    Profile *saved_profile_ = nullptr;
    bool booted_ = false;
};
