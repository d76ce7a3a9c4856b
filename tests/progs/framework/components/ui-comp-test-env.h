// What the component tests run on: the bitmap test core (a temporary resource tree, a recording
// renderer, a recording log) with the kv-level recorder over it, a fake screen side installed as
// the components' host (screen metrics, UI sets, templates, cursor, developer modes), and a
// plain Lua state in which CreateComp, SetProperty and GetProperty act on one UI set the way the
// UI files use them. Test thread only.
#pragma once

#include <gtest/gtest.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmap-test-env.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-factory.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-lua.h"
#include "components/ui-comp.h"
#include "framework-stubs.h"
#include "kv-recorder.h"
#include "managers/feature-manager.h"
#include "managers/program-record.h"
#include "screens/screen.h"
#include "test-font.h"
#include "ui-comp-test-access.h"

// Reading recorded calls: the index of the first call of a row (and text, when given) at or
// after `from`, -1 when none; and the numbers of the last call of a row before an index.
inline int FindCall(const std::vector<KvRecorder::Call> &calls, const std::string &row,
                    const std::string &text = "", int from = 0) {
    for (int i = from; i < (int)calls.size(); i++)
        if (calls[i].row == row && (text.empty() || calls[i].text == text))
            return i;
    return -1;
}
inline std::vector<double> LastCallBefore(const std::vector<KvRecorder::Call> &calls,
                                          const std::string &row, int before) {
    for (int i = before - 1; i >= 0; i--)
        if (calls[i].row == row)
            return calls[i].numbers;
    return {};
}

class FakeUISet : public UICompSet {
  public:
    explicit FakeUISet(const std::string &set_name) : name(set_name) {}

    const char *GetUISetName() const override { return name.c_str(); }
    UIComp *FindComp(const char *comp_name) const override {
        for (const auto &comp : comps)
            if (KV_StrEqual(comp->GetName(), comp_name))
                return comp.get();
        return nullptr;
    }
    bool AreResourcesLoaded() const override { return resources_loaded; }
    void SetActiveComp(UIComp *comp) override { active = comp; }
    bool FirstDeepChainRefusal() override {
        bool first = !deep_chain_refused;
        deep_chain_refused = true;
        return first;
    }
    int GetNumComps() const override { return (int)comps.size(); }
    UIComp *GetCompAt(int index) const override {
        return index >= 0 && index < (int)comps.size() ? comps[index].get() : nullptr;
    }

    // Takes the component.
    UIComp *Add(UIComp *comp) {
        comps.emplace_back(comp);
        return comp;
    }

    std::string name;
    std::vector<std::unique_ptr<UIComp>> comps;
    UIComp *active = nullptr;
    bool resources_loaded = false;
    bool deep_chain_refused = false;
};

class FakeUIHost : public UICompHost {
  public:
    FakeUIHost() : templates("ui/templates.lua") {
        metrics.width = metrics.display_width = metrics.reference_width = 1024;
        metrics.height = metrics.display_height = metrics.reference_height = 768;
    }

    UIScreenMetrics GetScreenMetrics() const override {
        metrics_asked++;
        return metrics;
    }
    UICompSet *GetUISetOfLuaState(lua_State *state) const override {
        auto found = sets_of_states.find(state);
        return found == sets_of_states.end() ? nullptr : found->second;
    }
    UICompSet *GetUISetOfScreen(Screen *screen) const override {
        auto found = sets_of_screens.find(screen);
        return found == sets_of_screens.end() ? nullptr : found->second;
    }
    UICompSet *GetLastCreateCompUISet() const override { return last_create; }
    UIComp *GetTemplateComp(const char *name) const override {
        for (const auto &comp : templates.comps)
            if (KV_StrEqualNoCase(comp->GetName(), name))
                return comp.get();
        return nullptr;
    }
    UIComp *GetTemplateCompExact(const char *name) const override {
        return templates.FindComp(name);
    }
    Vector2 GetCursorPosition() const override { return cursor; }
    bool IsEditModeActive() const override { return edit_mode; }
    bool IsResizeModeActive() const override { return resize_mode; }
    // Clicks are recorded as "<component> in <set>".
    void ClickComponent(UIComp *comp, UICompSet *set) override {
        clicks.push_back(std::string(comp && comp->GetName() ? comp->GetName() : "") + " in " +
                         (set ? set->GetUISetName() : "(none)"));
    }
    UICompSet *GetTopScreenUISet() const override { return top_set; }
    bool IsCompFocused(const UIComp *comp) const override { return comp && comp == focused; }
    bool IsCursorButtonHeld(const ScreenCursor *) const override { return button_held; }
    bool IsCursorLockedTo(const UIComp *comp) const override { return comp && comp == locked; }
    bool IsCursorLockedWithin(const UIComp *ancestor) const override {
        return ancestor && locked && (locked == ancestor || locked->IsDescendantOf(ancestor));
    }
    void LockCursorsToPlaceholder() override { cursors_taken++; }
    // A reset lets go of the pressed component.
    void ResetCursors() override {
        cursors_reset++;
        locked = nullptr;
    }

    UIScreenMetrics metrics;
    // Every placement asks for the metrics once: how often they were asked counts the work.
    mutable std::atomic<int> metrics_asked{0};
    FakeUISet templates;
    std::map<lua_State *, FakeUISet *> sets_of_states;
    std::map<Screen *, FakeUISet *> sets_of_screens;
    FakeUISet *last_create = nullptr;
    Vector2 cursor = Vector2(0.0f, 0.0f);
    bool edit_mode = false;
    bool resize_mode = false;
    std::vector<std::string> clicks;
    FakeUISet *top_set = nullptr;
    const UIComp *focused = nullptr;
    const UIComp *locked = nullptr;
    bool button_held = false;
    int cursors_taken = 0;
    int cursors_reset = 0;
};

class UICompTestEnv {
  public:
    UICompTestEnv() : set("ui/test.lua") {
        current_ = this;
        FrameworkStubs::Reset();
        previous_host_ = GetUICompHost();
        SetUICompHost(&host);
        ProgramRecord()->parms.developer_mode = false;
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_register(L, "CreateComp", LuaCreateComp);
        lua_register(L, "SetProperty", LuaSetProperty);
        lua_register(L, "GetProperty", LuaGetProperty);
        host.sets_of_states[L] = &set;
        host.top_set = &set;
    }

    ~UICompTestEnv() {
        lua_close(L);
        set.comps.clear();
        host.templates.comps.clear();
        SetUICompHost(previous_host_);
        ProgramRecord()->parms.developer_mode = false;
        current_ = nullptr;
    }

    UICompTestEnv(const UICompTestEnv &) = delete;
    UICompTestEnv &operator=(const UICompTestEnv &) = delete;

    // What the screen manager's factory does: the kind of the word, named, not loaded, copied
    // from the template "Default<word>" when there is one. Added to the UI set, whose active
    // component it becomes.
    UIComp *Create(const char *type_word, const char *name, FakeUISet *into = nullptr) {
        into = into ? into : &set;
        UIComp *comp = CreateUICompOfType(UIComp::GetTypeFromString(type_word));
        comp->SetName(name);
        UICompTestAccess(comp).loaded = false;
        std::string template_name = std::string("Default") + type_word;
        if (UIComp *found = host.GetTemplateComp(template_name.c_str()))
            comp->CopyFrom(found);
        into->Add(comp);
        into->active = comp;
        host.last_create = into;
        return comp;
    }

    template <class Kind> Kind *Create(const char *type_word, const char *name) {
        return static_cast<Kind *>(Create(type_word, name));
    }

    // A template in ui/templates.lua.
    UIComp *AddTemplate(const char *type_word, const char *name) {
        return Create(type_word, name, &host.templates);
    }

    // Runs Lua in the state; fails the test with Lua's message on an error.
    bool Run(const std::string &code) {
        if (luaL_dostring(L, code.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
            return false;
        }
        return true;
    }

    // SetProperty on a component directly, with the values from Lua index 2 on.
    template <class... Values> int Set(UIComp *comp, const char *property, Values... values) {
        lua_settop(L, 0);
        lua_pushstring(L, property);
        (Push(values), ...);
        int result = LuaSetCompProperty(comp, property, L);
        lua_settop(L, 0);
        return result;
    }

    // GetProperty on a component; the values stay on the stack from index 2 (Value reads them).
    int Get(UIComp *comp, const char *property) {
        lua_settop(L, 0);
        lua_pushstring(L, property);
        return LuaGetCompProperty(comp, property, L);
    }
    // A value Get left, as Lua's text of it ("10", "true", "CENTER").
    std::string Value(int n = 1) {
        int index = 1 + n;
        if (lua_isboolean(L, index))
            return lua_toboolean(L, index) ? "true" : "false";
        const char *text = lua_tostring(L, index);
        return text ? text : "(none)";
    }
    bool ValueIsString(int n = 1) { return lua_type(L, 1 + n) == LUA_TSTRING; }

    // Popups of the run, as texts.
    std::vector<std::string> Popups() const {
        std::vector<std::string> texts;
        for (const KvRecorder::Call &call : recorder.Calls("Popup"))
            texts.push_back(call.text);
        return texts;
    }
    int PopupCount(const std::string &text) const { return recorder.Count("Popup", text); }

    // A monospaced font at res://fonts/mono<advance>.mft, loaded.
    KvFont *Font(int advance) {
        std::string name = "fonts/mono" + std::to_string(advance) + ".mft";
        EXPECT_TRUE(core.tree.WriteRes(name, testfont::MonospacedFont(advance)));
        return kv->GetFont(name.c_str());
    }

    bool WriteBitmap(const std::string &name, int width, int height) {
        return core.WriteImage(name, width, height, Rgba{255, 255, 255, 255});
    }

    // A screen of the UI set (screens live for the whole run, as they register themselves).
    static Screen *SetScreen() {
        static Screen *screen = new Screen();
        return screen;
    }
    // Puts the component on the set's screen; the set's resources are loaded or not.
    void OnScreen(UIComp *comp, bool resources_loaded) {
        host.sets_of_screens[SetScreen()] = &set;
        comp->SetScreen(SetScreen());
        set.resources_loaded = resources_loaded;
    }

    // Makes the configuration's feature list the feature manager's.
    void Features(const std::string &features) {
        ASSERT_TRUE(core.Configure("features=\"" + features + "\""));
        g_FeatureManager.Initialize();
    }

    BitmapTestEnv core;
    KvRecorder recorder; // after the core is up: it wraps the rows the core filled in
    FakeUIHost host;
    FakeUISet set;
    lua_State *L;

  private:
    void Push(double value) { lua_pushnumber(L, value); }
    void Push(int value) { lua_pushnumber(L, value); }
    void Push(bool value) { lua_pushboolean(L, value); }
    void Push(const char *value) { lua_pushstring(L, value); }
    void Push(std::nullptr_t) { lua_pushnil(L); }

    static int LuaCreateComp(lua_State *state) {
        current_->Create(luaL_checkstring(state, 1), luaL_checkstring(state, 2));
        return 0;
    }

    // "property" for the active component, or "component:property".
    static UIComp *Target(lua_State *state, std::string *property) {
        *property = luaL_checkstring(state, 1);
        size_t colon = property->find(':');
        if (colon == std::string::npos)
            return current_->set.active;
        UIComp *comp = current_->set.FindComp(property->substr(0, colon).c_str());
        *property = property->substr(colon + 1);
        return comp;
    }

    static int LuaSetProperty(lua_State *state) {
        std::string property;
        UIComp *comp = Target(state, &property);
        if (comp)
            LuaSetCompProperty(comp, property.c_str(), state);
        return 0;
    }

    static int LuaGetProperty(lua_State *state) {
        std::string property;
        UIComp *comp = Target(state, &property);
        int top = lua_gettop(state);
        int count = comp ? LuaGetCompProperty(comp, property.c_str(), state) : 0;
        return count > 0 ? lua_gettop(state) - top : 0;
    }

    UICompHost *previous_host_ = nullptr;
    static inline UICompTestEnv *current_ = nullptr;
};

// The lines the component writes when exported; a failed write fails the test.
inline std::string ExportedLines(UIComp *comp) {
    UIExportWriter out;
    comp->Export(out);
    EXPECT_FALSE(out.Failed());
    return std::string(out.Text(), (size_t)out.Length());
}

// The lines the component writes, those a clone of it writes (its name put back, so copying
// misses none) and those of the lines run again in the env's emptied set: each must be
// `expected`.
inline void ExpectLinesKept(UICompTestEnv &env, UIComp *comp, const std::string &expected) {
    EXPECT_EQ(expected, ExportedLines(comp));
    std::unique_ptr<UIComp> clone(comp->Clone(comp->GetName()));
    EXPECT_EQ(expected, ExportedLines(clone.get()));
    env.set.active = nullptr;
    env.set.comps.clear();
    ASSERT_TRUE(env.Run(expected));
    ASSERT_EQ(1u, env.set.comps.size());
    EXPECT_EQ(expected, ExportedLines(env.set.comps[0].get()));
}
