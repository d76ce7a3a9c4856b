// What the screen tests run on: the bitmap test core (a temporary resource tree searched through
// "res://", a recording renderer and log) with the kv-level recorder over it, the stubs reset,
// the real screen manager as the components' host with the UI Lua functions registered and a
// 1024 x 768 virtual screen at the reference size, and screens the test makes. Each test starts
// with an empty stack and leaves no screen of its own behind: the screens it makes through the
// environment, the ones scripts make with CreateScreen and the UI sets loaded during the test go
// with it, so the registry holds only the program's own screens again. Also a screen that
// records what is asked of it and a component that records its calls. Test thread, except where
// a test says otherwise.
#pragma once

#include <gtest/gtest.h>
#include <lua.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "components/ui-comp.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "lua/lua-manager.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "screen-manager-test-access.h"
#include "screens/screen-manager.h"
#include "screens/screen-template.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

// A screen whose Load loads its UI file (when it has one) and answers load_result; it counts
// its loads and records the custom-drawn components and the localisation updates.
class TestScreen : public Screen {
  public:
    explicit TestScreen(const std::string &screen_name, const std::string &file = "")
        : ui_file(file) {
        SetName(screen_name.c_str());
    }

    bool Load() override {
        load_calls++;
        if (!ui_file.empty())
            LoadUI(ui_file.c_str());
        return load_result;
    }
    void Unload() override { unload_calls++; }
    void OnDrawComp(UIComp *comp) override { custom_drawn.push_back(comp->GetName()); }
    void OnUpdateLocalizations() override { localizations++; }

    std::string ui_file;
    std::atomic<bool> load_result{true};
    std::atomic<int> load_calls{0};
    int unload_calls = 0;
    int localizations = 0;
    std::vector<std::string> custom_drawn;
};

// A plain component that records its draws, resource actions, localisation updates and loaded
// call in a log shared by all of them ("Draw Logo", "Load Logo", "Release Logo", "Localize Logo",
// "Loaded Logo").
class RecordingComp : public UIComp {
  public:
    RecordingComp(const std::string &comp_name, std::vector<std::string> *calls)
        : calls_(calls) {
        SetName(comp_name.c_str());
        SetSize(10.0f, 10.0f);
    }

    void Draw() override { Record("Draw"); }
    void ManageResources(int action) override {
        Record(action == UICOMP_RESOURCES_LOAD ? "Load" : "Release");
    }
    void OnUpdateLocalizations() override { Record("Localize"); }
    void OnLoaded() override { Record("Loaded"); }

  private:
    void Record(const char *what) { calls_->push_back(std::string(what) + " " + GetName()); }
    std::vector<std::string> *calls_;
};

class ScreenTestEnv {
  public:
    ScreenTestEnv() {
        FrameworkStubs::Reset();
        KvVideoParams &video = ProgramRecord()->parms;
        video.width = 1024;
        video.height = 768;
        video.developer_mode = false;
        static bool registered = false;
        if (!registered) {
            g_ScreenManager.RegisterLuaFunctions();
            registered = true;
        }
        ScreenManager &m = g_ScreenManager;
        m.SetScreenCentered(true);
        ScreenManagerTestAccess(m).size.reference_width = 1024;
        ScreenManagerTestAccess(m).size.reference_height = 768;
        m.SetScreenSize(1024, 768);
        ScreenManagerTestAccess(m).templates = nullptr;
        ScreenManagerTestAccess(m).last_create_set = nullptr;
        m.SetAllScreensPreloaded(false);
        ScreenManagerTestAccess(m).skip_next_frame_time = false;
        ScreenManagerTestAccess(m).edit_mode = ScreenManagerTestAccess(m).resolution_menu =
            ScreenManagerTestAccess(m).display_changed = false;
        ScreenManagerTestAccess(m).selected_comp = ScreenManagerTestAccess(m).isolated_comp =
            ScreenManagerTestAccess(m).highlighted_comp = nullptr;
        ClearStack();
        Screen::GetAllScreens(&registered_before_);
    }

    ~ScreenTestEnv() {
        ClearStack();
        // Screens that scripts made during the test are the test's too.
        DynArray<Screen *> registered;
        Screen::GetAllScreens(&registered);
        for (int i = 0; i < registered.Count(); i++) {
            ScreenTemplate *made = dynamic_cast<ScreenTemplate *>(registered[i]);
            if (made && !registered_before_.Contains(made))
                lua_screens_.push_back(made);
        }
        // Before the core goes: the components hold its bitmaps and fonts.
        for (TestScreen *screen : screens_)
            delete screen->DetachUISet();
        for (ScreenTemplate *screen : lua_screens_)
            delete screen->DetachUISet();
        for (UISet *set : sets_)
            delete set;
        delete g_ScreenManager.GetTemplates();
        ScreenManagerTestAccess(g_ScreenManager).templates = nullptr;
        ScreenManagerTestAccess(g_ScreenManager).last_create_set = nullptr;
        // The screens leave the registry as they go.
        for (TestScreen *screen : screens_)
            delete screen;
        for (ScreenTemplate *screen : lua_screens_)
            delete screen;
        ProgramRecord()->parms.developer_mode = false;
    }

    ScreenTestEnv(const ScreenTestEnv &) = delete;
    ScreenTestEnv &operator=(const ScreenTestEnv &) = delete;

    bool Write(const std::string &relative, const std::string &text) {
        return core.tree.WriteRes(relative, text);
    }

    // A registered screen that goes, with its UI set, at the end of the test.
    TestScreen *MakeScreen(const std::string &name, const std::string &ui_file = "") {
        TestScreen *screen = new TestScreen(name, ui_file);
        screens_.push_back(screen);
        return screen;
    }

    // Takes a screen of a subclass of TestScreen into the same care.
    void Adopt(TestScreen *screen) { screens_.push_back(screen); }

    // A set made by the screen manager's UI loading for no screen (the first is the templates
    // set), deleted with the test.
    UISet *LoadFreeSet(const std::string &file) {
        UISet *set = g_ScreenManager.GetUISetForScreen(file.c_str(), nullptr);
        if (set != g_ScreenManager.GetTemplates())
            sets_.push_back(set);
        return set;
    }

    // Loads the templates set from a file of that text.
    UISet *LoadTemplates(const std::string &text) {
        EXPECT_TRUE(Write("ui/templates.lua", text));
        return g_ScreenManager.GetUISetForScreen("ui/templates.lua", nullptr);
    }

    // Runs Lua in a set's state; fails the test when the text does not compile.
    void Run(UISet *set, const std::string &code) {
        EXPECT_TRUE(g_LuaManager.ExecLuaString(set->GetLua(), code.c_str())) << code;
    }

    std::vector<std::string> Texts(RecordingLog::Kind kind) const { return core.log->Texts(kind); }
    std::vector<std::string> Popups() const { return Texts(RecordingLog::POPUP); }
    int PopupCount(const std::string &text) const {
        return core.log->Count(RecordingLog::POPUP, text);
    }
    int PrintCount(const std::string &text) const {
        return core.log->Count(RecordingLog::PRINT, text);
    }

    BitmapTestEnv core;
    KvRecorder recorder; // after the core is up: it wraps the rows the core filled in

  private:
    // No screen stays stacked, nor any cursor on a component of one, from one test to the next.
    static void ClearStack() {
        ScreenManager &m = g_ScreenManager;
        ScreenManagerTestAccess(m).stack.Clear();
        ScreenManagerTestAccess(m).overlay_screens.Clear();
        m.ResetCursors();
    }

    std::vector<TestScreen *> screens_;
    std::vector<ScreenTemplate *> lua_screens_;
    std::vector<UISet *> sets_;
    DynArray<Screen *> registered_before_;
};

// The localisation manager's entries the run recorded, as the new-strings file shows them: "@" for
// an empty line, "-- <comment>" for a comment, the source text for a recorded string (the
// language file's own entries are left out).
inline std::vector<std::string> LocalizationEntries() {
    std::vector<std::string> shown;
    for (int i = 0; i < g_LocalizationManager.GetNumberOfEntries(); i++) {
        const TranslationEntry *entry = g_LocalizationManager.GetEntry(i);
        if (entry->from_file)
            continue;
        if (!entry->section)
            shown.push_back(entry->from ? entry->from : "");
        else if (KV_StrEqual(entry->section, "@"))
            shown.push_back("@");
        else
            shown.push_back(std::string("-- ") + entry->section);
    }
    return shown;
}

// Runs the code in the state (it must compile) and gives its global `result` as Lua's tostring
// shows it.
inline std::string LuaResult(lua_State *state, const std::string &code) {
    EXPECT_TRUE(g_LuaManager.ExecLuaString(state, ("result = nil\n" + code).c_str())) << code;
    lua_getglobal(state, "tostring");
    lua_getglobal(state, "result");
    lua_call(state, 1, 1);
    std::string shown = lua_tostring(state, -1);
    lua_pop(state, 1);
    return shown;
}

// The texts of a recorder's calls of one row.
inline std::vector<std::string> RowTexts(const KvRecorder &recorder, const std::string &row) {
    std::vector<std::string> texts;
    for (const KvRecorder::Call &call : recorder.Calls(row))
        texts.push_back(call.text);
    return texts;
}
