// What the stack and update tests share: screens, components and event scripts that note what
// they are asked in one list, in order, and a fixture that makes such screens preloaded. Test
// thread.
#pragma once

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>

#include <string>
#include <vector>

#include "screen-test-access.h"
#include "screen-test-env.h"
#include "ui-comp-test-access.h"

// Everything the recording screens, their components and their event scripts were asked, in order.

inline std::vector<std::string> calls;

inline int LuaNote(lua_State *L) {
    calls.push_back(std::string("Lua ") + luaL_checkstring(L, 1));
    return 0;
}

class FlowScreen : public TestScreen {
  public:
    using TestScreen::TestScreen;
    void OnEnter() override { calls.push_back("OnEnter"); }
    void OnEntered() override { calls.push_back("OnEntered"); }
    void OnLeave() override { calls.push_back("OnLeave"); }
    void OnLeft() override { calls.push_back("OnLeft"); }
    void Update(float dt) override { calls.push_back("Update " + std::to_string((int)(dt * 1000))); }
    bool OnScreenMessage(Screen *, const char *message, const char *value) override {
        calls.push_back(std::string("Message ") + message + "=" + value);
        return true;
    }
    OwnedString GetScreenMessage(const char *message) override {
        return OwnedString(answer.empty() || std::string(message) != "ask" ? "" : answer.c_str());
    }
    std::string answer;
};

class FlowComp : public RecordingComp {
  public:
    FlowComp(const std::string &comp_name) : RecordingComp(comp_name, &calls) {}
    void OnScreenEnter(Screen *) override {
        calls.push_back(std::string("Comp enter ") + GetName());
    }
    void OnScreenLeave(Screen *) override {
        calls.push_back(std::string("Comp leave ") + GetName());
    }
    void Update(float dt) override {
        calls.push_back(std::string("Comp update ") + std::to_string((int)(dt * 1000)));
        RecordingComp::Update(dt);
    }
};

class ScreenFlowTest : public ::testing::Test {
  protected:
    void SetUp() override { calls.clear(); }

    // A preloaded screen, with a UI set of one component released on leave and an event script
    // of that text when one is given.
    FlowScreen *Make(const std::string &name, const std::string &script = "") {
        FlowScreen *screen = new FlowScreen(name);
        env.Adopt(screen);
        if (!script.empty()) {
            std::string file = "ui/" + name + "-events.lua";
            EXPECT_TRUE(env.Write(file, script));
            UISet *set = new UISet(("ui/" + name + ".lua").c_str());
            screen->AttachUISet(set);
            lua_register(set->GetLua(), "Note", LuaNote);
            FlowComp *comp = new FlowComp("Logo");
            UICompTestAccess(comp).cache_mode = UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
            set->AddComp(comp);
            set->SetEventScript(file.c_str());
        }
        ScreenTestAccess(screen).preloaded = true;
        return screen;
    }

    std::vector<Screen *> Stack() const {
        std::vector<Screen *> screens;
        for (int i = 0; i < g_ScreenManager.GetStack().Count(); i++)
            screens.push_back(g_ScreenManager.GetStack()[i]);
        return screens;
    }

    ScreenTestEnv env;
    ScreenManager &m = g_ScreenManager;
};

