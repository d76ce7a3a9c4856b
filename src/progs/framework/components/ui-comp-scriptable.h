// A component written in Lua: it runs its own script file in a Lua state of its own (all of whose
// memory comes from the scripts' shared pool, script-budget.h) and forwards its life events
// (enter, leave, update, draw, click, key press, language change) and the setting of free-form
// custom properties to that script's functions. It takes an area (32 x 32 unless set) for hit
// testing and layout; the script draws about its own origin, placed at the component's position,
// scale and angle. Frame thread.
#pragma once

#include "components/ui-comp.h"
#include "korva-types.h"

class UICompScriptable : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_SCRIPTABLE;
    static constexpr const char *CLASS_NAME = "UICompScriptable";

    // The script functions the component calls, by the index of their flag.
    enum Callback {
        CALLBACK_NONE = 0,
        CALLBACK_ON_ENTER = 1,
        CALLBACK_ON_LEAVE = 2,
        CALLBACK_ON_CLICK = 3,
        CALLBACK_ON_KEY_PRESS = 4,
        CALLBACK_ON_UPDATE = 5,
        CALLBACK_ON_DRAW = 6,
        CALLBACK_ON_CUSTOM_PROPERTY_SET = 7,
        CALLBACK_ON_UPDATE_LOCALIZATIONS = 8,
        CALLBACK_COUNT = 9,
    };

    UICompScriptable();
    ~UICompScriptable() override;

    // Runs the file in a fresh state (the previous one is closed) that knows self_name, and
    // self_screen when the component has a screen; then notes which callbacks it defines. When
    // the scripts' states may not hold another, the component is left without one, and the
    // function a script called that set the script ends with the error that names it. Asked
    // while one of the script's callbacks runs (the script replacing itself), the name changes at
    // once and the state when the callback has returned. A null file closes the state and leaves
    // the component without a script.
    void SetScript(const char *file);
    // Stores the value (null stays null) and tells the script through OnCustomPropertySet.
    void SetCustomProperty(const char *property, const char *value);
    // Whether the script defines the function of that flag; false without a state.
    bool HasCallback(Callback callback) const;
    lua_State *GetLuaState() const { return lua_; }

    void Update(float dt) override;
    void Draw() override;
    void ManageResources(int action) override;
    // Sizes the area to reach from the position to the cursor.
    void OnEditDrag(float dt) override;
    bool OnClick() override;
    bool OnKeyDown(int key) override;
    void UpdateSize() override;
    void OnUpdateLocalizations() override;

  private:
    friend struct UICompScriptableProps;
    friend struct UICompScriptableTestAccess;

    bool callbacks_[CALLBACK_COUNT];
    char *script_;                             // file name, null before any
    float area_width_, area_height_;           // unscaled
    StringMap<OwnedString> custom_properties_; // in order of first setting

    // Starts the script now, or once the callbacks under way have returned.
    void SwitchScript();
    // Closes the state and, with a script, runs it in a new one.
    void StartScript();
    // Every call into the state goes through here, so a switch of script waits for it.
    template <class Call> void RunCallback(Call call);
    void CloseState();
    // The click and key callbacks run with this component as the UI set's active component.
    void CallAsActive(const char *function, const char *argument);

    lua_State *lua_;
    int calls_running_;   // callbacks of the state under way, nested ones counted
    bool script_pending_; // a new script starts when the last of them returns
};
