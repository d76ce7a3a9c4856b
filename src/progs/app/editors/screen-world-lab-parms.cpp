/*
 * Edits the level's tags and ammunition list directly in the editor's world. OnEnter fills the tag
 * box and matches the ammunition buttons to the entries of the catalogue; a click on one goes
 * through AmmoButtonNumber and GetAmmoId to AddAmmo. The list is held by the world as one
 * comma-separated text, and AddAmmo and RemoveLastAmmo rewrite it and then show it again.
 */
#include "editors/screen-world-lab-parms.h"

#include <cstdio>
#include <string>

#include "components/ui-comp-button.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp.h"
#include "data-man.h"
#include "editors/screen-world-lab.h"
#include "korva-interface.h"
#include "physics/actor-shape.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"

namespace {

const char kUIFile[] = "ui/labs/world-lab-parms.lua";
const char kAmmoCatalogue[] = "ammos.xml";
const char kAmmoArray[] = "ammos";
const char kAmmoButton[] = "Ammo";
// n of "Ammo<n>" for 1 to the number of buttons; 0 for any other name.
int AmmoButtonNumber(const char *name) {
    if (!KV_StrStartsWith(name, kAmmoButton))
        return 0;
    int number = 0;
    int used = 0;
    // sizeof counts the terminating zero, hence the 1 taken off: in "Ammo12" this points at "12".
    const char *digits = name + sizeof(kAmmoButton) - 1;
    // %n stores how many characters were read and is not counted in sscanf's result, so 1 means
    // that a number was found. The character after it must end the name: "Ammo3x" gives 0, and so
    // does "Ammos", which has no number.
    if (sscanf(digits, "%d%n", &number, &used) != 1 || digits[used] != 0)
        return 0;
    return number >= 1 && number <= ScreenWorldLabParms::kAmmoButtons ? number : 0;
}

} // namespace

ScreenWorldLabParms::ScreenWorldLabParms(ScreenWorldLab *editor)
    : ScreenWorldLabPanel(editor, "WorldLabParms", kUIFile) {}

void ScreenWorldLabParms::OnEnter() {
    const OwnedString &tags = editor_->GetWorld().GetWorldTags();
    g_ScreenManager.SetCompText(GetComp("Tags"), "%s", tags.IsNull() ? "" : tags.CStr());
    DataManArray *ammos = g_DataMan.GetArray(kAmmoCatalogue, kAmmoArray);
    if (ammos == nullptr)
        return;
    for (int i = 0; i < ammos->GetNodeCount() && i < kAmmoButtons; i++) {
        char name[16];
        // Buttons count from 1 and catalogue entries from 0: entry 0 belongs to "Ammo1".
        snprintf(name, sizeof(name), "%s%d", kAmmoButton, i + 1);
        UIComp *comp = GetComp(name);
        if (comp == nullptr)
            continue;
        const DataManNode *node = ammos->GetNodeByIndex(i);
        // An entry without id could not be played: its button goes.
        comp->SetVisible(node->GetId() != nullptr && node->GetId()[0] != 0);
        // The type check is what makes the cast below valid; a hidden button needs no icon.
        if (comp->IsHidden() || comp->GetType() != UICOMP_BUTTON)
            continue;
        ActorShape *shape = g_ShapeCache.GetShape(node->GetAttribute("actor"));
        static_cast<UICompButton *>(comp)->SetIcon(shape != nullptr ? shape->GetBitmap() : nullptr);
    }
    ShowAmmos();
}

const char *ScreenWorldLabParms::GetAmmoId(int index) const {
    DataManArray *ammos = g_DataMan.GetArray(kAmmoCatalogue, kAmmoArray);
    const DataManNode *node = ammos != nullptr ? ammos->GetNodeByIndex(index) : nullptr;
    // A missing catalogue, a missing node and an empty id all come back as null, which AddAmmo
    // ignores.
    return node != nullptr && node->GetId() != nullptr && node->GetId()[0] != 0 ? node->GetId()
                                                                                : nullptr;
}

void ScreenWorldLabParms::AddAmmo(const char *id) {
    if (id == nullptr)
        return;
    const char *old = editor_->GetWorld().GetAmmos();
    std::string list = old != nullptr ? old : "";
    // No comma goes before the first entry or after one already there: "" and "a" give "a", "a"
    // and "b" give "a,b".
    if (!list.empty() && list.back() != ',')
        list += ',';
    list += id;
    editor_->GetWorld().SetAmmos(list.c_str());
    ShowAmmos();
}

void ScreenWorldLabParms::RemoveLastAmmo() {
    if (const char *old = editor_->GetWorld().GetAmmos()) {
        std::string list = old;
        size_t comma = list.rfind(',');
        // "a,b,c" becomes "a,b". Without a comma the single entry goes and the list is empty;
        // erasing an empty list changes nothing.
        list.erase(comma == std::string::npos ? 0 : comma);
        editor_->GetWorld().SetAmmos(list.c_str());
    }
    ShowAmmos();
}

void ScreenWorldLabParms::ShowAmmos() {
    const char *list = editor_->GetWorld().GetAmmos();
    g_ScreenManager.SetCompText(GetComp("Ammos"), "Ammos: %s", list != nullptr ? list : "");
}

bool ScreenWorldLabParms::OnCompClicked(UIComp *comp, int code) {
    (void)code;
    const char *name = comp != nullptr ? comp->GetName() : nullptr;
    // 0 means that this is no ammunition button, and the name is compared with the other buttons.
    if (int number = AmmoButtonNumber(name)) {
        AddAmmo(GetAmmoId(number - 1));
    } else if (KV_StrEqual(name, "RemoveAmmo")) {
        RemoveLastAmmo();
    } else if (KV_StrEqual(name, "CalculateBounds")) {
        RecalculateBounds();
    } else if (KV_StrEqual(name, "OK")) {
        if (UICompEditbox *tags = GetComp<UICompEditbox>("Tags"))
            editor_->GetWorld().SetWorldTags(tags->GetText());
        g_ScreenManager.PopScreen(this, true);
    }
    return true;
}
