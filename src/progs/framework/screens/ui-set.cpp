// The UI set's list of components, its Lua state and event script, the cache modes applied at
// enter and leave, and the localisation pass. The export is in ui-set-export.cpp.
#include "screens/ui-set.h"

#include <algorithm>
#include <string>
#include <vector>

#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "screens/screen-manager.h"

const char *const UISET_FUNCTION_NAMES[UISET_FUNCTION_COUNT] = {
    "OnMouseDown",   "OnMouseUp",
    "OnKeyDown",     "OnKeyUp",
    "OnCursorEnter", "OnDrawComp",
    "OnEnter",       "OnLeave",
    "OnUpdate",      "OnDraw",
    "OnClick",       "OnCustomEvent",
    "OnSocialEvent", "OnUpdateLocalizations",
};

namespace {

// Deeper than any screen's files nest: a file that names itself by ever new spellings stops here.
const int kMaxNestedUIFiles = 16;

// The files being run on this thread, outermost first. Loader threads run files of their own.
thread_local std::vector<std::string> files_being_run;

bool LoadsOnEnter(const UIComp *comp) {
    return comp->AreFeaturesPresent() &&
           (comp->GetCacheMode() == UICOMP_CACHE_LOAD_ON_ENTER ||
            comp->GetCacheMode() == UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE);
}

bool ReleasesOnLeave(const UIComp *comp) {
    return comp->AreFeaturesPresent() &&
           comp->GetCacheMode() == UICOMP_CACHE_LOAD_ON_ENTER_RELEASE_ON_LEAVE;
}

bool StaysLoaded(const UIComp *comp) { return LoadsOnEnter(comp) && !ReleasesOnLeave(comp); }

} // namespace

UIFileRunGuard::UIFileRunGuard(const char *caller, const char *file) : entered_(false) {
    const char *name = file ? file : "";
    for (const std::string &running : files_being_run) {
        // The file system finds packed files without regard to case.
        if (KV_StrEqualNoCase(running.c_str(), name)) {
            kv->Popup(KV_LOG_WARNING,
                      "%s: '%s' is already being loaded; a UI file cannot load itself.\n", caller,
                      name);
            return;
        }
    }
    if ((int)files_being_run.size() >= kMaxNestedUIFiles) {
        kv->Popup(KV_LOG_WARNING,
                  "%s: '%s' would nest UI files deeper than %d; it is not loaded.\n", caller, name,
                  kMaxNestedUIFiles);
        return;
    }
    files_being_run.push_back(name);
    entered_ = true;
}

UIFileRunGuard::~UIFileRunGuard() {
    if (entered_)
        files_being_run.pop_back();
}

UISet::UISet(const char *set_name)
    : name_(set_name ? KV_StrDup(set_name) : nullptr), active_comp_(nullptr), screen_(nullptr),
      lua_(nullptr), resources_loaded_(false), memory_estimate_(0) {
    for (bool &flag : has_function_)
        flag = false;
    lua_ = g_LuaManager.CreateLuaState();
    g_LuaManager.SetStateOwner(lua_, this);
}

UISet::~UISet() {
    // The set goes whole: no child is handed on to a grandparent (which would cost a look at
    // every component for each one), and no chain leads to one already gone.
    for (int i = 0; i < comps_.Count(); i++)
        ReleaseFromSet(*comps_[i]);
    comps_by_name_.clear();
    active_comp_ = nullptr;
    while (comps_.Count() > 0) {
        UIComp *comp = comps_.Last();
        comps_.RemoveLast();
        g_ScreenManager.ForgetComp(comp);
        delete comp;
    }
    g_LuaManager.CloseLuaState(lua_);
    KV_Free(name_);
}

UIComp *UISet::GetCompAt(int index) const {
    return index >= 0 && index < comps_.Count() ? comps_[index] : nullptr;
}

UIComp *UISet::GetComp(const char *comp_name) const {
    if (!comp_name)
        return nullptr;
    auto found = comps_by_name_.find(comp_name);
    return found != comps_by_name_.end() ? found->second.front() : nullptr;
}

void UISet::AddComp(UIComp *comp) { InsertComp(comps_.Count(), comp); }

void UISet::InsertComp(int index, UIComp *comp) {
    if (!comp)
        return;
    if (index < 0 || index > comps_.Count())
        index = comps_.Count();
    comps_.Insert(index, comp);
    comp->SetScreen(screen_);
    LinkOf(*comp).set = this;
    if (index == comps_.Count() - 1)
        LinkOf(*comp).order = next_order_++;
    else
        RenumberComps();
    IndexComp(comp);
}

void UISet::SwapComps(int index_a, int index_b) {
    if (index_a < 0 || index_a >= comps_.Count() || index_b < 0 || index_b >= comps_.Count())
        return;
    UIComp *a = comps_[index_a];
    UIComp *b = comps_[index_b];
    comps_[index_a] = b;
    comps_[index_b] = a;
    std::swap(LinkOf(*a).order, LinkOf(*b).order);
    // Only two of one name change places within that name's entry.
    if (a->GetName() && KV_StrEqual(a->GetName(), b->GetName())) {
        std::vector<UIComp *> &holders = comps_by_name_[a->GetName()];
        std::sort(holders.begin(), holders.end(), ComesBefore);
    }
}

void UISet::OnCompRenamed(UIComp *comp, const char *old_name) {
    UnindexComp(comp, old_name);
    IndexComp(comp);
}

void UISet::IndexComp(UIComp *comp) {
    if (!comp->GetName())
        return;
    std::vector<UIComp *> &holders = comps_by_name_[comp->GetName()];
    auto place = std::upper_bound(holders.begin(), holders.end(), comp, ComesBefore);
    holders.insert(place, comp);
}

void UISet::UnindexComp(UIComp *comp, const char *comp_name) {
    if (!comp_name)
        return;
    auto found = comps_by_name_.find(comp_name);
    if (found == comps_by_name_.end())
        return;
    std::vector<UIComp *> &holders = found->second;
    auto held = std::find(holders.begin(), holders.end(), comp);
    if (held != holders.end())
        holders.erase(held);
    if (holders.empty())
        comps_by_name_.erase(found);
}

void UISet::RenumberComps() {
    for (int i = 0; i < comps_.Count(); i++)
        LinkOf(*comps_[i]).order = (uint64_t)i;
    next_order_ = (uint64_t)comps_.Count();
}

void UISet::RemoveComp(UIComp *comp) {
    if (!comp)
        return;
    for (int i = 0; i < comps_.Count(); i++) {
        if (comps_[i]->GetParent() != comp)
            continue;
        g_ScreenManager.ChangeComponentParent(comps_[i], comp->GetParent());
        // The parent is going: a child it could not be handed on from keeps none.
        if (comps_[i]->GetParent() == comp)
            comps_[i]->SetParent(nullptr);
    }
    g_ScreenManager.ForgetComp(comp);
    if (active_comp_ == comp)
        active_comp_ = nullptr;
    int index = comps_.Find(comp);
    if (index < 0)
        return;
    comps_.Remove(index);
    UnindexComp(comp, comp->GetName());
    LinkOf(*comp).set = nullptr;
    delete comp;
}

void UISet::UpdateCompSizes() {
    for (int i = 0; i < comps_.Count(); i++) {
        comps_[i]->UpdateDynamicScale();
        comps_[i]->UpdateSize();
    }
}

void UISet::ApplyCacheModeOnEnter() {
    if (resources_loaded_)
        return;
    for (int i = 0; i < comps_.Count(); i++) {
        if (!LoadsOnEnter(comps_[i]))
            continue;
        comps_[i]->ManageResources(UICOMP_RESOURCES_LOAD);
        // The time spent loading must not reach the animations as one long frame.
        g_ScreenManager.SkipNextFrameTime();
    }
    for (int i = 0; i < comps_.Count(); i++)
        comps_[i]->UpdateSize();
    resources_loaded_ = true;
    kept_entries_++;
}

void UISet::ApplyCacheModeOnLeave() {
    if (!resources_loaded_)
        return;
    for (int i = 0; i < comps_.Count(); i++)
        if (ReleasesOnLeave(comps_[i]))
            comps_[i]->ManageResources(UICOMP_RESOURCES_RELEASE);
    resources_loaded_ = false;
}

void UISet::ReleaseResources() {
    ApplyCacheModeOnLeave();
    for (; kept_entries_ > 0; kept_entries_--)
        for (int i = 0; i < comps_.Count(); i++)
            if (StaysLoaded(comps_[i]))
                comps_[i]->ManageResources(UICOMP_RESOURCES_RELEASE);
}

void UISet::SetEventScript(const char *file) {
    UIFileRunGuard guard("UISet::SetEventScript", file);
    if (guard.Refused())
        return;
    event_script_ = file;
    // Without a state of its own the script would run in the main state.
    if (!lua_)
        return;
    g_LuaManager.ExecLuaFile(lua_, file);
    for (int i = 0; i < UISET_FUNCTION_COUNT; i++)
        has_function_[i] = g_LuaManager.IsLuaFunction(lua_, UISET_FUNCTION_NAMES[i]);
}

OwnedString UISet::GetDefaultEventScriptFilename() const {
    if (!name_) {
        kv->Popup(KV_LOG_WARNING, "UISet::GetDefaultEventScriptFilename error: name is null.");
        return OwnedString("");
    }
    OwnedString script(name_);
    script.Replace(".lua", "-events.lua");
    return script;
}

void UISet::UpdateLocalizations() {
    if (has_function_[UISET_ON_UPDATE_LOCALIZATIONS])
        g_LuaManager.CallLuaFunction(lua_, "OnUpdateLocalizations");
    for (int i = 0; i < comps_.Count(); i++)
        if (comps_[i]->IsLocalized())
            comps_[i]->OnUpdateLocalizations();
}
