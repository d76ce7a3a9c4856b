#include "components/ui-comp-scriptable.h"

#include <lua.h>

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "korva-names.h"
#include "lua/lua-manager.h"

namespace {

const char kCustomPrefix[] = "scriptable.custom.";
const int kCustomPrefixLength = sizeof(kCustomPrefix) - 1;

const char *const kCallbackNames[UICompScriptable::CALLBACK_COUNT] = {
    nullptr,
    "OnEnter",
    "OnLeave",
    "OnClick",
    "OnKeyPress",
    "OnUpdate",
    "OnDraw",
    "OnCustomPropertySet",
    "OnUpdateLocalizations",
};

// Scripts that name another script while they load are followed this many times at most.
const int kMaxScriptChain = 8;

const char *Text(const char *text) { return text ? text : ""; }

const OwnedString *FindCustom(const StringMap<OwnedString> &map, const char *property) {
    return map.Find(property);
}

// Null (never given a value) and "" differ.
bool SameValue(const OwnedString &a, const OwnedString &b) {
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull();
    return KV_StrEqual(a.Get(), b.Get());
}

} // namespace

// The scriptable's entries; a friend of the kind, as they reach its script and area.
struct UICompScriptableProps {
    using Prop = UIProp<UICompScriptable>;

    // In the order of the export; the custom properties follow them.
    static inline const Prop kProps[] = {
        // No value names the file "": a state is made, and the file is not found. Every copy runs
        // the template's script in a state of its own, so each has its own globals; a template
        // without a script gives none, as there is no file to run.
        Prop::Custom(
            "scriptable.script",
            [](UICompScriptable &s, const UIPropArgs &args) { s.SetScript(Text(args.Text(0))); },
            [](const UICompScriptable &s, UIPropAnswer &answer) { answer.Text(Text(s.script_)); },
            [](UICompScriptable &s, const UICompScriptable &t) { s.SetScript(t.script_); },
            [](UIExportWriter &out, const UICompScriptable &s, const UICompScriptable &t) {
                if (s.script_ && !KV_StrEqual(s.script_, t.script_))
                    out.PropertyText("scriptable.script", s.script_);
            }),
        Prop::Number("scriptable.area_width", &UICompScriptable::area_width_,
                     UIPropExport::TRUNCATED, UI_PROP_RESIZES),
        Prop::Number("scriptable.area_height", &UICompScriptable::area_height_,
                     UIPropExport::TRUNCATED, UI_PROP_RESIZES),
    };

    // "scriptable.custom.<name>": a value of the script's own, kept as text.
    static bool SetCustom(UICompScriptable &s, const char *property, const UIPropArgs &args) {
        if (!KV_StrStartsWith(property, kCustomPrefix))
            return false;
        s.SetCustomProperty(property + kCustomPrefixLength, args.Text(0));
        return true;
    }
    // Nil for a value set without text, nothing for one never set.
    static int GetCustom(const UICompScriptable &s, const char *property, UIPropAnswer &answer) {
        if (!KV_StrStartsWith(property, kCustomPrefix))
            return -1;
        const OwnedString *value = FindCustom(s.custom_properties_, property + kCustomPrefixLength);
        if (!value)
            return 0;
        if (value->IsNull())
            answer.Nil();
        else
            answer.Text(value->Get());
        return 1;
    }
    static void CopyCustom(UICompScriptable &s, const UICompScriptable &t) {
        for (int i = 0; i < t.custom_properties_.Count(); i++) {
            const StringMap<OwnedString>::Entry &entry = t.custom_properties_.EntryAt(i);
            s.custom_properties_.Set(entry.name, entry.value);
        }
    }
    // Each custom value the reference has not got, or holds otherwise.
    static void WriteCustom(UIExportWriter &out, const UICompScriptable &s,
                            const UICompScriptable &t) {
        for (int i = 0; i < s.custom_properties_.Count(); i++) {
            const StringMap<OwnedString>::Entry &entry = s.custom_properties_.EntryAt(i);
            const OwnedString *theirs = FindCustom(t.custom_properties_, entry.name);
            if (theirs && SameValue(*theirs, entry.value))
                continue;
            out.Printf("SetProperty (\"scriptable.custom.%s\", \"%s\");\n",
                       EscapeStringForLua(entry.name).Get(),
                       EscapeStringForLua(Text(entry.value.Get())).Get());
        }
    }
};

namespace {

const UIPropTable<UICompScriptable> kTable(UICompScriptableProps::kProps);
constexpr UICompKindTables<UICompScriptable> kKind =
    UICompKindTables<UICompScriptable>(kTable)
        .Setting(UICompScriptableProps::SetCustom)
        .Getting(UICompScriptableProps::GetCustom)
        .Copying(UICompScriptableProps::CopyCustom)
        .Writing(UICompScriptableProps::WriteCustom);

} // namespace

UICompScriptable::UICompScriptable()
    : UIComp(kKind), callbacks_{}, script_(nullptr), area_width_(32.0f), area_height_(32.0f),
      lua_(nullptr), calls_running_(0), script_pending_(false) {
    SetAlign(12); // CENTER
    SetInteractive(false);
}

UICompScriptable::~UICompScriptable() {
    CloseState();
    KV_Free(script_);
}

void UICompScriptable::CloseState() {
    if (lua_)
        g_LuaManager.CloseLuaState(lua_);
    lua_ = nullptr;
    for (bool &flag : callbacks_)
        flag = false;
}

bool UICompScriptable::HasCallback(Callback callback) const {
    return lua_ && callback > CALLBACK_NONE && callback < CALLBACK_COUNT && callbacks_[callback];
}

void UICompScriptable::SetScript(const char *file) {
    char *copy = file ? KV_StrDup(file) : nullptr;
    KV_Free(script_);
    script_ = copy;
    SwitchScript();
}

void UICompScriptable::SwitchScript() {
    // The state that runs a callback cannot be closed under it: the switch waits until the
    // outermost callback has returned.
    if (calls_running_ > 0) {
        script_pending_ = true;
        return;
    }
    StartScript();
}

template <class Call> void UICompScriptable::RunCallback(Call call) {
    calls_running_++;
    call();
    if (--calls_running_ == 0 && script_pending_) {
        script_pending_ = false;
        StartScript();
    }
}

void UICompScriptable::StartScript() {
    // The file runs as a callback does, so a script that names another while it loads is
    // followed by that one once it has loaded; a chain of them is cut after a few.
    for (int chain = 0; chain < kMaxScriptChain; chain++) {
        script_pending_ = false;
        CloseState();
        if (!script_)
            return; // no script: an inert area
        // Scripts make these in any number: such a state has no memory of its own, and is not
        // made when the scripts' states together may not hold it (the function a script called
        // to set the script then ends with the error).
        lua_ = g_LuaManager.CreateLuaState(LuaStateMemory::POOLED);
        if (!lua_) {
            kv->Popup(KV_LOG_WARNING,
                      "UICompScriptable::SetScript: no Lua state for '%s' of '%s'\n", Text(script_),
                      Text(GetName()));
            return;
        }
        calls_running_++;
        // Names are quoted as Lua strings: a quote in a name cannot end the string and run code.
        OwnedString self =
            OwnedString::Format("self_name = \"%s\";\n", EscapeStringForLua(Text(GetName())).Get());
        g_LuaManager.ExecLuaString(lua_, self.Get());
        if (GetScreen()) {
            const char *screen = GetUIScreenQueries().GetName(GetScreen());
            OwnedString where = OwnedString::Format("self_screen = \"%s\";\n",
                                                    EscapeStringForLua(Text(screen)).Get());
            g_LuaManager.ExecLuaString(lua_, where.Get());
        }
        g_LuaManager.ExecLuaFile(lua_, script_);
        calls_running_--;
        for (int i = CALLBACK_NONE + 1; i < CALLBACK_COUNT; i++)
            callbacks_[i] = g_LuaManager.IsLuaFunction(lua_, kCallbackNames[i]);
        if (!script_pending_)
            return;
    }
    script_pending_ = false;
    kv->Popup(KV_LOG_WARNING,
              "UICompScriptable::SetScript: the scripts of '%s' keep naming others while they "
              "load; '%s' is not started.\n",
              Text(GetName()), Text(script_));
}

void UICompScriptable::SetCustomProperty(const char *property, const char *value) {
    OwnedString *stored = custom_properties_.Get(property);
    *stored = OwnedString();
    if (value)
        stored->Set(value);
    if (HasCallback(CALLBACK_ON_CUSTOM_PROPERTY_SET))
        RunCallback(
            [&] { g_LuaManager.CallLuaFunctionSS(lua_, "OnCustomPropertySet", property, value); });
}

void UICompScriptable::Update(float dt) {
    UIComp::Update(dt);
    if (HasCallback(CALLBACK_ON_UPDATE))
        RunCallback([&] { g_LuaManager.CallLuaFunctionN(lua_, "OnUpdate", dt); });
}

void UICompScriptable::Draw() {
    if (!HasCallback(CALLBACK_ON_DRAW))
        return;
    float a = GetStaticAlpha();
    ApplyDrawState(a);
    Vector2 s = GetStaticPosition();
    Matrix4 m = Matrix4::Translation(s.x, s.y) * Matrix4::UniformScale(GetDynamicScale()) *
                Matrix4::RotationZ(GetAngle());
    kv->PushTransform(&m);
    RunCallback([&] { g_LuaManager.CallLuaFunctionN(lua_, "OnDraw", a); });
    kv->SetDepth(UIBaseDepth());
    kv->PopTransform();
}

void UICompScriptable::ManageResources(int action) {
    if (action == UICOMP_RESOURCES_LOAD && HasCallback(CALLBACK_ON_ENTER))
        RunCallback([&] { g_LuaManager.CallLuaFunction(lua_, "OnEnter"); });
    else if (action == UICOMP_RESOURCES_RELEASE && HasCallback(CALLBACK_ON_LEAVE))
        RunCallback([&] { g_LuaManager.CallLuaFunction(lua_, "OnLeave"); });
}

void UICompScriptable::OnEditDrag(float dt) {
    (void)dt;
    Vector2 span = UIDragSpan(*this);
    area_width_ = span.x;
    area_height_ = span.y;
    SetSize(span.x, span.y);
    UpdateSize();
}

void UICompScriptable::CallAsActive(const char *function, const char *argument) {
    UICompSet *set = GetUICompHost()->GetUISetOfScreen(GetScreen());
    if (set)
        set->SetActiveComp(this);
    RunCallback([&] {
        if (argument)
            g_LuaManager.CallLuaFunctionS(lua_, function, argument);
        else
            g_LuaManager.CallLuaFunction(lua_, function);
    });
    if (set)
        set->SetActiveComp(nullptr);
}

bool UICompScriptable::OnClick() {
    if (HasCallback(CALLBACK_ON_CLICK))
        CallAsActive("OnClick", nullptr);
    return true;
}

bool UICompScriptable::OnKeyDown(int key) {
    if (!HasCallback(CALLBACK_ON_KEY_PRESS))
        return false;
    CallAsActive("OnKeyPress", KeyCodeToName(key));
    return true;
}

void UICompScriptable::UpdateSize() {
    SetBaseSize(area_width_, area_height_);
    SetSize(area_width_ * GetOwnScale(), area_height_ * GetOwnScale());
    UpdateDynamicScale();
    SetSize(area_width_ * GetDynamicScale(), area_height_ * GetDynamicScale());
}

void UICompScriptable::OnUpdateLocalizations() {
    if (HasCallback(CALLBACK_ON_UPDATE_LOCALIZATIONS))
        RunCallback([&] { g_LuaManager.CallLuaFunction(lua_, "OnUpdateLocalizations"); });
}
