// The UI edit mode's operations: layering, templates, new components, clones, reloading a screen's
// UI file, and the files the developer picks or drops for bitmaps, models, fonts and effects.
// Frame thread.
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp-emitter.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-model.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "managers/held-resources.h"
#include "particles/part-fx-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

// Bounds the search in CreateComponentAtPosition: names untitled_1 to untitled_256 are tried, and
// when all are taken nothing is created.
const int kMaxUntitled = 256;
const int kMaxDraggedNumber = 99999;
// Added to both x and y of the original's position, so that a clone does not lie exactly on top of
// it.
const float kCloneOffset = 0.05f;
// SetProperty names no component, so it has to stay directly behind CreateComp in the same chunk.
const char kCreateCompScript[] = "CreateComp (\"%s\", \"%s\");SetProperty (\"position\", %g, %g); ";
const char kUnderDataStar[] =
    "The file needs to be located under 'data*' directory.\nFile you browsed was: '%s'\n";
const char kUnderDataSlash[] = "The file needs to be located under 'data/' directory.\nThis isn't: '%s'\n";

// Paths from another system's file dialog may separate their folders with backslashes.
OwnedString WithSlashes(const char *path) {
    OwnedString slashed(path);
    for (char *c = slashed.Get(); *c; c++)
        if (*c == '\\')
            *c = '/';
    return slashed;
}

// The platform's file dialog; the answer with its separators turned into "/", or null.
bool BrowseFile(OwnedString *path) {
    // A null answer leaves *path untouched and returns false; the callers then stop without
    // changing the component.
    const char *answer = kv->CallExtension("OpenFileDialog", "All");
    kv->Print("Selected '%s'\n", answer ? answer : "");
    if (!answer)
        return false;
    *path = WithSlashes(answer);
    return true;
}

// The resource name of a file in a folder whose name begins with "data" ("data", "data-src"):
// what follows the "/" after that folder name. Null when the path has no "data", or no "/"
// follows it (a file named "metadata.png" is not in such a folder).
const char *NameUnderDataFolder(const char *path) {
    // For "C:/work/data-src/ui/a.png" the search stops at "data-src", the next "/" ends that
    // folder name, and "ui/a.png" is returned.
    const char *data = strstr(path, "data");
    const char *slash = data ? strchr(data, '/') : nullptr;
    return slash ? slash + 1 : nullptr;
}

// What follows "data/"; null without it.
const char *NameUnderData(const char *path) {
    // Stricter than NameUnderDataFolder: "data-src/a.png" holds no "data/" and gives null. The 5
    // is the length of "data/".
    const char *data = strstr(path, "data/");
    return data ? data + 5 : nullptr;
}

// With a null screen no name counts as taken, so CloneName accepts its first candidate.
bool NameTaken(Screen *screen, const char *name) { return screen && screen->GetComp(name); }

// button -> button2, button7 -> button8 (button9 when button8 is taken), item0 -> item1.
OwnedString CloneName(const UIComp *comp, Screen *screen) {
    // A component without a name is treated as having an empty one, so its first candidate is
    // plain "2".
    const char *name = comp->GetName() ? comp->GetName() : "";
    size_t base_length = strlen(name);
    // Steps back over the trailing digits: "item0" leaves the base "item", and a name made of
    // digits alone leaves an empty base.
    while (base_length > 0 && name[base_length - 1] >= '0' && name[base_length - 1] <= '9')
        base_length--;
    OwnedString base(name);
    base.Get()[base_length] = 0;
    long number = 2;
    if (name[base_length]) {
        // strtol stops at the largest long when the digits overflow; the clamp to INT_MAX keeps
        // the + 1 in range even where long has 32 bits. Leading zeros are lost: "button007"
        // continues as "button8".
        number = strtol(name + base_length, nullptr, 10);
        number = number >= INT_MAX ? INT_MAX : number + 1;
    }
    OwnedString candidate;
    for (;; number++) {
        candidate = OwnedString::Format("%s%ld", base.Get(), number);
        if (!NameTaken(screen, candidate.Get()))
            return candidate;
    }
}

// Runs CreateComp and SetProperty in the set's state and finds the new component there.
UIComp *CreateByScript(Screen *screen, const char *type_name, const char *name, const Vector2 &at) {
    // Both the screen and its UI set are used unchecked here and must exist. The script hands
    // nothing back, so success is judged by looking the name up afterwards: the name must be free
    // beforehand, or an older component would be found instead.
    OwnedString script = OwnedString::Format(kCreateCompScript, type_name, name, at.x, at.y);
    g_LuaManager.ExecLuaString(screen->GetUISet()->GetLua(), script.Get());
    return screen->GetComp(name);
}

} // namespace

// Only the sign of delta counts: -3 and -1 both swap the component with its predecessor in the
// set's list. A component without a screen or UI set, or not in the list, is left alone.
void ScreenManager::ChangeComponentZOrder(UIComp *comp, int delta) {
    if (!comp || delta == 0)
        return;
    kv->Print("Changing component '%s' Z order by %d..\n", comp->GetName(), delta);
    UISet *set = comp->GetScreen() ? comp->GetScreen()->GetUISet() : nullptr;
    int index = set ? set->GetComps().Find(comp) : -1;
    if (index < 0)
        return;
    set->SwapComps(index, delta < 0 ? index - 1 : index + 1);
}

void ScreenManager::ChangeComponentInheritTemplate(UIComp *comp, UIComp *template_comp) {
    if (!comp) {
        kv->Popup(KV_LOG_WARNING,
                  "ScreenManager::ChangeComponentInheritTemplate trying edit null component.");
        return;
    }
    if (!template_comp) {
        kv->Popup(KV_LOG_WARNING,
                  "ScreenManager::ChangeComponentInheritTemplate trying to inherit null template.");
        return;
    }
    // Choosing the template already in use changes nothing, so the component is not rebuilt for
    // it.
    if (comp->GetTemplate() == template_comp)
        return;
    comp->ChangeTemplateInPlace(template_comp);
}

// Type, screen and name are checked before the script runs, so a refused request leaves the set as
// it was. Returns null on failure, after a popup except when the top screen has no editable UI
// set.
UIComp *ScreenManager::CreateComponentAtPosition(const char *type_name, const Vector2 &point) {
    if (UIComp::GetTypeFromString(type_name) == UICOMP_UNKNOWN) {
        kv->Popup(KV_LOG_WARNING, "ScreenManager::CreateComponentAtPosition: Unknown component type '%s'.",
                  type_name ? type_name : "");
        return nullptr;
    }
    Screen *top = PeekScreen(0);
    if (!HasEditableUISet(top))
        return nullptr;
    OwnedString name;
    // Takes the lowest free number, so gaps are reused: with untitled_1 and untitled_3 present the
    // new name is untitled_2.
    for (int i = 1; i <= kMaxUntitled && name.IsNull(); i++) {
        OwnedString candidate = OwnedString::Format("untitled_%d", i);
        if (!NameTaken(top, candidate.Get()))
            name = candidate;
    }
    // A second component under a taken name could never be told apart by the scripts.
    if (name.IsNull()) {
        kv->Popup(KV_LOG_WARNING, "ScreenManager::CreateComponentAtPosition: every name from "
                                  "'untitled_1' to 'untitled_%d' is taken.",
                  kMaxUntitled);
        return nullptr;
    }
    UIComp *comp = CreateByScript(top, type_name, name.Get(), point);
    if (!comp) {
        kv->Popup(KV_LOG_WARNING, "Creating component '%s' failed\n", name.Get());
        return nullptr;
    }
    // The conversion is a method of the component, so it can only follow creation; MoveTo then
    // replaces the raw point that the script set.
    Vector2 units = comp->ToPositionUnits(point.x, point.y);
    comp->MoveTo(units.x, units.y);
    comp->ManageResources(UICOMP_RESOURCES_LOAD);
    SelectEditedComp(comp);
    return comp;
}

UIComp *ScreenManager::CloneComponent(UIComp *comp) {
    Screen *top = PeekScreen(0);
    if (!comp || !HasEditableUISet(top))
        return nullptr;
    OwnedString name = CloneName(comp, comp->GetScreen() ? comp->GetScreen() : top);
    UIComp *clone = comp->Clone(name.Get());
    clone->SetScreen(top);
    clone->MoveTo(comp->GetPosition() + Vector3(kCloneOffset, kCloneOffset, 0.0f));
    clone->SetOwnAngle(comp->GetOwnAngle());
    clone->SetOwnScale(comp->GetOwnScale());
    // The clone goes directly behind its original: index 3 puts it at 4. An original that is not
    // in the top screen's set gives -1, and the clone goes to the end.
    int index = top->GetUISet()->GetComps().Find(comp);
    top->GetUISet()->InsertComp(index < 0 ? top->GetUISet()->GetNumComps() : index + 1, clone);
    selected_comp_ = clone;
    clone->ManageResources(UICOMP_RESOURCES_LOAD);
    return clone;
}

// The order matters: the screen is left while the old set is still attached, the pointers into
// that set are dropped next, and the screen is entered again only after the file has been loaded
// anew.
void ScreenManager::ReloadScreenUI(Screen *screen) {
    UISet *old_set = screen->GetUISet();
    // Takes the name into a string of its own, since it is needed again after the old set has been
    // detached.
    OwnedString file(old_set->GetName());
    LeaveScreen(screen);
    // Screens and scripts may still hold components of the old set: it stays alive, detached.
    screen->DetachUISet();
    retired_ui_sets_.Add(old_set);
    // The retired set stays alive, so these pointers would remain valid but would make the edit
    // mode work on components that are no longer on the screen.
    if (old_set->ContainsComp(selected_comp_))
        selected_comp_ = nullptr;
    if (old_set->ContainsComp(isolated_comp_))
        isolated_comp_ = nullptr;
    if (old_set->ContainsComp(highlighted_comp_))
        highlighted_comp_ = nullptr;
    // The new file names its own focus start, if any.
    if (old_set->ContainsComp(screen->GetSelectorOnEnter()))
        screen->SetSelectorOnEnter(nullptr);
    GetUISetForScreen(file.Get(), screen);
    // Cursors hold component pointers too, so they are cleared before the screen is entered with
    // its new set.
    ResetCursors();
    screen->SetDefaultComp(nullptr);
    EnterScreen(screen);
    screen->SetTrans(1.0f);
}

void ScreenManager::HandleDroppedFile(const char *path, const char *point) {
    int x = 0, y = 0;
    char separator = 0;
    // Expects "x,y": "120,45" fills x = 120 and y = 45, while "120;45" converts three values as
    // well and is turned away by the separator test.
    if (!path || !point || sscanf(point, "%d %c%d", &x, &separator, &y) != 3 || separator != ',')
        return;
    OwnedString slashed = WithSlashes(path);
    // The path is checked first: a file outside the resources makes no component.
    const char *resource = NameUnderDataFolder(slashed.Get());
    if (!resource) {
        kv->Popup(KV_LOG_WARNING, kUnderDataStar, path);
        return;
    }
    Screen *top = PeekScreen(0);
    OwnedString name = OwnedString::Format("dragged_%d", RandomInt(0, kMaxDraggedNumber));
    // The point counts from the window's corner, so the origin of the screen area is taken off: x
    // = 300 with an origin of 20 gives 280.
    Vector2 at = Vector2((float)x, (float)y) - size_.origin;
    CreateByScript(top, "IMAGE", name.Get(), at);
    UICompImage *image = top->GetComp<UICompImage>(name.Get());
    if (!image) {
        kv->Popup(KV_LOG_WARNING, "Creating component '%s' failed\n", name.Get());
        return;
    }
    image->SetBitmap(kv->LoadBitmap(resource, (KvCacheMode)0));
    Vector2 units = image->ToPositionUnits(at.x, at.y);
    image->MoveTo(units.x, units.y);
    image->ManageResources(UICOMP_RESOURCES_LOAD);
    SelectEditedComp(image);
}

void ScreenManager::BrowseCompBitmap(UIComp *comp) {
    // The type is tested before the dialog opens, so the developer is never asked for a file that
    // the component cannot use.
    if (comp->GetType() == UICOMP_IMAGE)
        kv->Print("Browsing for component image..\n");
    else if (comp->GetType() == UICOMP_MODEL)
        kv->Print("Browsing for component model..\n");
    else if (comp->GetType() == UICOMP_BUTTON)
        kv->Print("Browsing for button component image..\n");
    else
        return;
    OwnedString path;
    if (!BrowseFile(&path))
        return;
    // Buttons are handled apart because they take only names under "data/", and the picked file
    // replaces just the idle bitmap.
    if (comp->GetType() == UICOMP_BUTTON) {
        if (const char *name = NameUnderData(path.Get()))
            static_cast<UICompButton *>(comp)->SetIdleBitmap(kv->GetBitmap(name));
        else
            kv->Popup(KV_LOG_WARNING, kUnderDataSlash, path.Get());
        return;
    }
    // Only images and models get this far, which is what makes the cast to a model in the last
    // branch valid.
    const char *name = NameUnderDataFolder(path.Get());
    if (!name)
        kv->Popup(KV_LOG_WARNING, kUnderDataStar, path.Get());
    else if (comp->GetType() == UICOMP_IMAGE)
        static_cast<UICompImage *>(comp)->SetBitmap(kv->LoadBitmap(name, KV_CACHE_HW_DATA));
    else
        static_cast<UICompModel *>(comp)->SetModel(name);
}

void ScreenManager::BrowseCompFont(UIComp *comp) {
    // The list must match the casts at the end: a type added here without a branch of its own
    // would be cast to a listbox.
    switch (comp->GetType()) {
    case UICOMP_TEXTBOX:
    case UICOMP_BUTTON:
    case UICOMP_CHECKBOX:
    case UICOMP_EDITBOX:
    case UICOMP_EMITTER:
    case UICOMP_LISTBOX:
        break;
    default:
        return;
    }
    kv->Print("Browsing for component font or fx..\n");
    OwnedString path;
    if (!BrowseFile(&path))
        return;
    const char *name = NameUnderData(path.Get());
    if (!name) {
        kv->Popup(KV_LOG_WARNING, kUnderDataSlash, path.Get());
        return;
    }
    // Emitters take the picked file as an effect and leave here, before it would be loaded as a
    // font.
    if (comp->GetType() == UICOMP_EMITTER) {
        static_cast<UICompEmitter *>(comp)->SetEffect(g_PartFXManager.GetFX(name));
        return;
    }
    KvFont *font = g_HeldResources.Font(name);
    if (comp->GetType() == UICOMP_TEXTBOX)
        static_cast<UICompTextbox *>(comp)->SetFont(font);
    else if (comp->GetType() == UICOMP_BUTTON)
        static_cast<UICompButton *>(comp)->SetFont(font);
    else if (comp->GetType() == UICOMP_CHECKBOX)
        static_cast<UICompCheckbox *>(comp)->SetFont(font);
    else if (comp->GetType() == UICOMP_EDITBOX)
        static_cast<UICompEditbox *>(comp)->SetFont(font);
    else
        static_cast<UICompListbox *>(comp)->SetFont(font);
}
