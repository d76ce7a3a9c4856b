// Loading UI files into UI sets, the component factory and the templates. A UI file runs in its
// set's own Lua state, bracketed in the localisation's new-strings record, and the set's event
// script follows it. Runs on the frame thread and on the screen loader threads; the templates
// set is complete before any loader starts and is only read here.
#include "components/ui-comp-factory.h"
#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

// The engine's memory estimate, refreshed on request, in this key state.
const int kMemoryEstimateKeyState = 2005;
const char kStringsComment[] = "Strings in UI file";

int MemoryEstimate() {
    kv->CallExtension("RefreshMemUsageEstimates", "");
    return kv->GetKeyState(kMemoryEstimateKeyState);
}

// A UI file that brought no new strings leaves no section behind: its comment and the empty
// line before it go again.
void CloseStringsSection(const char *file, int entries_before) {
    LocalizationManager &l10n = g_LocalizationManager;
    if (l10n.GetNumberOfEntries() == entries_before) {
        const TranslationEntry *last = l10n.GetEntry(l10n.GetNumberOfEntries() - 1);
        if (!last || !KV_StrStartsWith(last->section, kStringsComment))
            return;
        l10n.RemoveLastEntry();
        last = l10n.GetEntry(l10n.GetNumberOfEntries() - 1);
        if (last && last->section && last->section[0])
            l10n.RemoveLastEntry();
        return;
    }
    l10n.AddComment(OwnedString::Format("End of strings in UI file '%s':", file).Get());
    l10n.AddNewLine();
}

} // namespace

UISet *ScreenManager::GetUISetForScreen(const char *file, Screen *screen) {
    // A file that loads itself, directly or through others, is refused before it makes a set.
    UIFileRunGuard guard("ScreenManager::GetUISetForScreen", file);
    if (guard.Refused())
        return nullptr;
    UISet *set = new UISet(file);
    if (screen) {
        if (screen->GetUISet())
            kv->Popup(KV_LOG_WARNING,
                      "Screen '%s' already has a UISet (%s)! Trying to set to '%s'.\n",
                      screen->GetName(),
                      screen->GetUISet()->GetName() ? screen->GetUISet()->GetName() : "",
                      file ? file : "");
        screen->AttachUISet(set);
    }
    bool developer = IsDeveloperMode();
    int memory_before = developer ? MemoryEstimate() : 0;
    if (!templates_)
        templates_ = set;
    else if (!screen)
        kv->Popup(KV_LOG_ERROR,
                  "ScreenManager::GetUISetForScreen called with null screen is not allowed.\n");
    kv->Print("Loading UI '%s'..\n", file ? file : "");

    g_LocalizationManager.AddNewLine();
    g_LocalizationManager.AddComment(
        OwnedString::Format("%s '%s':", kStringsComment, file ? file : "").Get());
    int entries = g_LocalizationManager.GetNumberOfEntries();

    g_LuaManager.ExecLuaFile(set->GetLua(), file);
    if (set != templates_ && set->GetEventScript().IsEmpty())
        set->SetEventScript(set->GetDefaultEventScriptFilename().Get());
    for (int i = 0; i < set->GetNumComps(); i++) {
        UIComp *comp = set->GetComps()[i];
        comp->FinishLoading();
        comp->UpdateSize();
    }

    CloseStringsSection(file ? file : "", entries);
    if (developer)
        set->SetMemoryEstimate(MemoryEstimate() - memory_before);
    return set;
}

UISet *ScreenManager::GetUISetFromLuaState(lua_State *state) const {
    return g_LuaManager.GetStateOwner(state);
}

UIComp *ScreenManager::CreateCompInSet(UISet *set, const char *comp_name, const char *type_name) {
    UIComp *comp = CreateComp(comp_name, type_name);
    set->AddComp(comp);
    set->SetActiveComp(comp);
    last_create_set_ = set;
    return comp;
}

UIComp *ScreenManager::CreateComp(const char *comp_name, const char *type_name) {
    UICompType kind = UIComp::GetTypeFromString(type_name);
    if (kind == UICOMP_UNKNOWN && !KV_StrContains(type_name, "Unknown"))
        kv->Popup(KV_LOG_WARNING, "Unknown component type '%s' in %s/%s.\n",
                  type_name ? type_name : "", "", comp_name ? comp_name : "");
    UIComp *comp = CreateUICompOfType(kind);
    comp->SetName(comp_name);
    comp->SetType(kind);
    OwnedString template_name("Default");
    template_name.Append(type_name ? type_name : "");
    if (UIComp *found = GetTemplateComp(template_name.Get()))
        comp->CopyFrom(found);
    return comp;
}

UIComp *ScreenManager::GetTemplateComp(const char *template_name) const {
    if (!templates_ || !template_name)
        return nullptr;
    for (int i = 0; i < templates_->GetNumComps(); i++)
        if (KV_StrEqualNoCase(templates_->GetComps()[i]->GetName(), template_name))
            return templates_->GetComps()[i];
    return nullptr;
}

UIComp *ScreenManager::GetTemplateCompExact(const char *template_name) const {
    return templates_ ? templates_->GetComp(template_name) : nullptr;
}
