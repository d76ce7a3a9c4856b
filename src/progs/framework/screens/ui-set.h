// A screen's components, built by running a UI file: the list in drawing order, the component the
// UI Lua functions address by default, the set's own Lua state (which knows the set) with its
// event script, the loading and releasing of the components' resources as the screen enters and
// leaves, and the export back into a UI file. The set owns its components and its Lua state.
// Threads: the thread that loads the UI file (a loader thread at preloading), then the frame
// thread; the timeline's loader applies the enter-time cache modes of sets not in the stack.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "components/ui-comp-host.h"
#include "korva-string.h"
#include "korva-types.h"

class Screen;
class UIComp;
struct lua_State;

// The Lua functions of an event script that the screens call only when the script defines them.
enum UISetFunction {
    UISET_ON_MOUSE_DOWN,
    UISET_ON_MOUSE_UP,
    UISET_ON_KEY_DOWN,
    UISET_ON_KEY_UP,
    UISET_ON_CURSOR_ENTER,
    UISET_ON_DRAW_COMP,
    UISET_ON_ENTER,
    UISET_ON_LEAVE,
    UISET_ON_UPDATE,
    UISET_ON_DRAW,
    UISET_ON_CLICK,
    UISET_ON_CUSTOM_EVENT,
    UISET_ON_SOCIAL_EVENT,
    UISET_ON_UPDATE_LOCALIZATIONS,
    UISET_FUNCTION_COUNT,
};
// Their Lua names ("OnMouseDown" ...).
extern const char *const UISET_FUNCTION_NAMES[UISET_FUNCTION_COUNT];

// Marks a UI file (or event script) as being run on this thread for as long as the guard lives.
// A file already being run here, directly or through other files, is refused, and so is a file
// past a nesting depth that no screen needs: either would recurse until the process died. The
// refusal is one WARNING popup that names the caller and the file.
class UIFileRunGuard {
  public:
    UIFileRunGuard(const char *caller, const char *file);
    ~UIFileRunGuard();
    UIFileRunGuard(const UIFileRunGuard &) = delete;
    UIFileRunGuard &operator=(const UIFileRunGuard &) = delete;

    bool Refused() const { return !entered_; }

  private:
    bool entered_;
};

class UISet : public UICompSet {
  public:
    // A set named after its UI file, with a new Lua state whose owner is the set. A null name
    // stays null.
    explicit UISet(const char *set_name);
    // Removes every component and closes the Lua state.
    ~UISet() override;
    UISet(const UISet &) = delete;
    UISet &operator=(const UISet &) = delete;

    int GetNumComps() const override { return comps_.Count(); }
    // Null outside the list.
    UIComp *GetCompAt(int index) const override;
    // The first component in list order whose name equals the given one exactly; null for null.
    // An index by name answers it, so a file that names its parents costs no search per line.
    UIComp *GetComp(const char *comp_name) const;
    // Appends the component (drawn after all earlier ones) and puts it on the set's screen.
    void AddComp(UIComp *comp);
    // The same at a place in the list (clamped to it): drawn after the one before that place.
    void InsertComp(int index, UIComp *comp);
    // The two places in the drawing order exchange their components; nothing outside the list.
    void SwapComps(int index_a, int index_b);
    // Its children move to its parent and keep their place on the screen; the cursors, the edit
    // mode and the screens (their default_comp and selector_on_enter) forget it; it is deleted
    // when it is in the list.
    void RemoveComp(UIComp *comp);
    // Every component's dynamic scale, then its size.
    void UpdateCompSizes();

    // Loads the resources of the components loaded on enter (cache modes 1 and 2) once per
    // enter; the leave releases those of mode 2.
    void ApplyCacheModeOnEnter();
    void ApplyCacheModeOnLeave();
    // At the orderly shutdown: what the entries took goes back, that of mode 2 as a leave gives
    // it back and that of mode 1, which stays loaded from one entry to the next, once for every
    // entry that loaded it.
    void ReleaseResources();

    // Runs the script in the set's Lua state and notes which event functions it defines. A
    // script already being run on this thread is refused (UIFileRunGuard) and changes nothing.
    void SetEventScript(const char *file);
    // The set's name with every ".lua" turned into "-events.lua"; "" and a warning without a
    // name.
    OwnedString GetDefaultEventScriptFilename() const;
    bool HasFunction(UISetFunction function) const { return has_function_[function]; }

    // Lua OnUpdateLocalizations when defined, then every localised component.
    void UpdateLocalizations();

    // Writes the set as a UI file (ui-set-export.cpp): back where the file was found along the
    // search paths, else into the UI folder of the search paths, else into the language's data
    // folder. The file is replaced whole or not at all; false (with a popup) when it could not
    // be written or its path would not fit 511 characters.
    bool Export(const char *file);

    // What the components ask of their set.
    const char *GetUISetName() const override { return name_; }
    UIComp *FindComp(const char *comp_name) const override { return GetComp(comp_name); }
    bool AreResourcesLoaded() const override { return resources_loaded_; }
    void SetActiveComp(UIComp *comp) override { active_comp_ = comp; }
    bool FirstDeepChainRefusal() override {
        bool first = !deep_chain_refused_;
        deep_chain_refused_ = true;
        return first;
    }
    void OnCompRenamed(UIComp *comp, const char *old_name) override;

    // The UI file the set was made from; null for a set made without one.
    const char *GetName() const { return name_; }
    // The drawing order, for reading: add, insert, swap and remove through the set's functions,
    // which the index by name follows.
    const DynArray<UIComp *> &GetComps() const { return comps_; }
    bool ContainsComp(const UIComp *comp) const {
        return comps_.Contains(const_cast<UIComp *>(comp));
    }
    // The last component created, or the last one clicked.
    UIComp *GetActiveComp() const { return active_comp_; }
    // The screen the set belongs to (null for the templates set and a detached set); components
    // added later go on it (Screen::AttachUISet binds both ways).
    Screen *GetScreen() const { return screen_; }
    void SetScreen(Screen *screen) { screen_ = screen; }
    // The set's own Lua state, whose owner is the set.
    lua_State *GetLua() const { return lua_; }
    // The event script last run (SetEventScript); empty when none was.
    const OwnedString &GetEventScript() const { return event_script_; }
    // Developer mode: what loading the UI file cost, as the screen manager measured it.
    int GetMemoryEstimate() const { return memory_estimate_; }
    void SetMemoryEstimate(int bytes) { memory_estimate_ = bytes; }

  private:
    void IndexComp(UIComp *comp);
    void UnindexComp(UIComp *comp, const char *comp_name);
    // Every component's order anew from its place in the list.
    void RenumberComps();

    char *name_;               // heap copy of the UI file name
    DynArray<UIComp *> comps_; // drawing order; owned
    UIComp *active_comp_;
    Screen *screen_;
    OwnedString event_script_;
    lua_State *lua_;
    bool resources_loaded_;
    // Entries whose loads of the mode 1 components are still held.
    int kept_entries_ = 0;
    int memory_estimate_;
    bool has_function_[UISET_FUNCTION_COUNT];
    bool deep_chain_refused_ = false;
    // The components holding each name, earliest in the list first.
    std::unordered_map<std::string, std::vector<UIComp *>> comps_by_name_;
    uint64_t next_order_ = 0;
};
