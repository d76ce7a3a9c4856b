// The UI edit mode's event handling: the keys that act on the top screen (reload, browser, save,
// centring, reset, first selection), files dropped on the window, and the keys that move, layer,
// align, isolate, rename and step through the selected component. The operations behind the
// bigger keys are in screen-manager-edit-ops.cpp. Frame thread.
#include <stdio.h>

#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "korva-names.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

// The letter codes equal the upper-case ASCII values, A being 65.
const int kKeyA = 65, kKeyB = 66, kKeyC = 67, kKeyD = 68, kKeyE = 69, kKeyF = 70, kKeyI = 73,
          kKeyK = 75, kKeyL = 76, kKeyN = 78, kKeyO = 79, kKeyP = 80, kKeyS = 83, kKeyW = 87,
          kKeyZ = 90;
// These codes are also ASCII a to i, but letter keys are compared by the upper-case codes above,
// so the two ranges do not meet.
const int kKeypad1 = 97, kKeypad9 = 105;
// The keypad shows the direction in which the component extends from its position point: 7 up
// and to the left, 5 centred, 3 down and to the right. Indexed by keypad digit - 1.
const int kKeypadAlign[9] = {1, 8, 0, 5, 12, 4, 3, 10, 2};
const float kShiftStepFactor = 10.0f;
const char kScreenBrowser[] = "ScreenBrowser";

// The text edit offers: buttons, check boxes and text boxes have one.
const char *CompText(const UIComp *comp) {
    // The type decides the cast, so another component type with text needs its own case here;
    // until then it yields null and AskValue gets no offered text.
    switch (comp->GetType()) {
    case UICOMP_BUTTON:
        return static_cast<const UICompButton *>(comp)->GetText();
    case UICOMP_CHECKBOX:
        return static_cast<const UICompCheckbox *>(comp)->GetText();
    case UICOMP_TEXTBOX:
        return static_cast<const UICompTextbox *>(comp)->GetText();
    default:
        return nullptr;
    }
}

// The platform's text entry; null when it is cancelled or nothing answers.
const char *AskValue(const char *prompt, const char *offered) {
    const char *answer = kv->CallExtension(prompt, offered);
    // An empty string is not null, so it counts as an answer and the caller writes it.
    if (answer)
        kv->Print("Got value '%s'\n", answer);
    return answer;
}

} // namespace

void ScreenManager::SelectEditedComp(UIComp *comp) {
    selected_comp_ = comp;
    // Written directly: the edit mode wants neither the idle reset nor the keyboard request of
    // SetFocusComp.
    cursors_[0].focus_comp = comp;
}

// The set must have a name as well as exist, because saving hands that name to Export.
bool ScreenManager::HasEditableUISet(Screen *screen) const {
    return screen && screen->GetUISet() && screen->GetUISet()->GetName();
}

// Relative positions are fractions of the parent or the screen, so one step is the reciprocal of
// that size, which amounts to one unit of it. On a 1280 by 720 screen x moves by 1/1280 and y by
// 1/720. Depth has no extent of its own and borrows the height.
Vector3 ScreenManager::GetEditStepSizes(const UIComp *comp) const {
    float width = (float)size_.width, height = (float)size_.height;
    if (comp->GetPositionType() == UICOMP_POSITION_RELATIVE_TO_PARENT) {
        // A parent without a size yet moves its children in screen steps.
        if (comp->GetParent() && comp->GetParent()->GetWidth() > 0.0f &&
            comp->GetParent()->GetHeight() > 0.0f) {
            width = comp->GetParent()->GetWidth();
            height = comp->GetParent()->GetHeight();
        }
    } else if (comp->GetPositionType() != UICOMP_POSITION_RELATIVE_TO_SCREEN) {
        // The remaining position types are not fractions, so they move by whole units.
        return Vector3(1.0f, 1.0f, 1.0f);
    }
    return Vector3(1.0f / width, 1.0f / height, 1.0f / height);
}

// Returns 1 when the event is used up. The order matters: screen keys come first because they work
// without a selection, then dropped files, then the select picker; what follows needs both a
// selected component and a key press.
int ScreenManager::HandleEditModeEvent(KvEvent *event) {
    if (!event)
        return 0;
    bool key_down = event->type == KV_EVENT_KEY_DOWN;
    // Zero matches none of the keys tested below, so other events fall through the key
    // comparisons.
    int key = key_down ? event->key_code : 0;
    if (key_down && HandleEditScreenKey(key))
        return 1;
    if (event->type == KV_EVENT_CUSTOM && KV_StrEqual(event->custom.texts[0], "FILE_DRAGGED") &&
        HasEditableUISet(PeekScreen(0))) {
        HandleDroppedFile(event->custom.texts[1], event->custom.texts[2]);
        return 1;
    }
    // Asked before the selection check, so that a component can be picked while none is selected.
    if (key == kKeyD)
        ShowSelectPicker(Vector2(5.0f, 5.0f), "select", selected_comp_);
    if (!selected_comp_ || !key_down)
        return 0;

    Vector3 step = GetEditStepSizes(selected_comp_);
    // The same key enters and leaves isolation; Escape can only leave it.
    if (key == kKeyW)
        isolated_comp_ = isolated_comp_ ? nullptr : selected_comp_;
    else if (key == KV_KEY_ESCAPE)
        isolated_comp_ = nullptr;
    if (Held(KV_KEY_SHIFT))
        step = step * kShiftStepFactor;
    // While a component is isolated, HandleEvent passes events to its OnEditInput, so the keys
    // must not also move or change it here.
    if (isolated_comp_)
        return 0;
    return EditSelectedComp(key, step);
}

// Returns true only for saving, which ends the handling of that key. After the other cases the key
// goes on to the rest of HandleEditModeEvent.
bool ScreenManager::HandleEditScreenKey(int key) {
    Screen *top = PeekScreen(0);
    switch (key) {
    case kKeyL:
        // The screen browser is left out, so this key never reloads it.
        if (HasEditableUISet(top) && !KV_StrEqual(top->GetName(), kScreenBrowser))
            ReloadScreenUI(top);
        break;
    case kKeyO:
        // Edit mode is switched off last, so the browser is used with normal input.
        PushScreenByName(kScreenBrowser, 0);
        ResetCursors();
        edit_mode_ = false;
        break;
    case kKeyS:
        if (HasEditableUISet(top))
            top->GetUISet()->Export(top->GetUISet()->GetName());
        ResetCursors();
        return true;
    case kKeyF:
        size_.centered = !size_.centered;
        // The size is passed on unchanged; the flag flipped above is the only difference.
        SetScreenSize(size_.width, size_.height);
        break;
    case KV_KEY_SPACE:
        if (selected_comp_)
            selected_comp_->ResetTransformToTemplate();
        break;
    case KV_KEY_TAB:
        if (!selected_comp_ && top && top->GetUISet())
            SelectEditedComp(top->GetUISet()->GetCompAt(0));
        break;
    default:
        break;
    }
    return false;
}

// Expects a selected component, which HandleEditModeEvent has checked, and a step already scaled
// for Shift. Returns 1 for a key it used up.
int ScreenManager::EditSelectedComp(int key, const Vector3 &step) {
    UIComp *comp = selected_comp_;
    Screen *top = PeekScreen(0);
    switch (key) {
    case kKeyA:
        // Subtracting the origin makes the position relative to the screen area: a mouse x of 500
        // with an origin of 100 gives 400.
        ShowAddPicker(mouse_position_ - size_.origin);
        return 1;
    case kKeyB:
        BrowseCompBitmap(comp);
        return 1;
    case kKeyC:
        CloneComponent(comp);
        return 1;
    case kKeyE:
        // A cancelled entry leaves the text alone. The answer goes in as an argument of "%s", so a
        // percent sign typed by the user is not read as a format.
        if (const char *answer = AskValue("EditValue: Component Text", CompText(comp)))
            SetCompText(comp, "%s", answer);
        return 1;
    case kKeyF:
        BrowseCompFont(comp);
        return 1;
    case kKeyI:
        ShowPropertyPicker(comp, "inherit", comp->GetTemplate());
        return 1;
    case kKeyK:
        comp->SetLocalized(!comp->IsLocalized());
        return 1;
    case kKeyN:
        if (const char *answer = AskValue("EditValue: Component Name", comp->GetName()))
            comp->SetName(answer);
        return 1;
    case kKeyP:
        ShowPropertyPicker(comp, "parent", comp->GetParent());
        return 1;
    case KV_KEY_LEFT:
        comp->MoveBy(Vector3(-step.x, 0.0f, 0.0f));
        return 1;
    case KV_KEY_RIGHT:
        comp->MoveBy(Vector3(step.x, 0.0f, 0.0f));
        return 1;
    case KV_KEY_UP:
        // Screen y grows downwards, hence the negative step for up.
        comp->MoveBy(Vector3(0.0f, -step.y, 0.0f));
        return 1;
    case KV_KEY_DOWN:
        comp->MoveBy(Vector3(0.0f, step.y, 0.0f));
        return 1;
    case KV_KEY_PAGEUP:
        comp->MoveBy(Vector3(0.0f, 0.0f, step.z));
        return 1;
    case KV_KEY_PAGEDOWN:
        comp->MoveBy(Vector3(0.0f, 0.0f, -step.z));
        return 1;
    case KV_KEY_DELETE:
        // The name is read here, while the component is still in its set.
        kv->Print("Deleting component '%s'..\n", comp->GetName());
        if (HasEditableUISet(top))
            top->GetUISet()->RemoveComp(comp);
        ResetCursors();
        // NavigateCursor puts the cursor on the screen's default component, so a default left in
        // place could lead it back to the deleted one.
        if (top)
            top->SetDefaultComp(nullptr);
        return 1;
    case KV_KEY_TAB:
        StepEditSelection(top);
        return 0;
    case kKeyZ:
        ChangeComponentZOrder(comp, Held(KV_KEY_SHIFT) ? -1 : 1);
        return 1;
    default:
        break;
    }
    if (key >= kKeypad1 && key <= kKeypad9) {
        // Keypad 7 has code 103, and 103 - 97 = 6 picks the entry 3.
        int align = kKeypadAlign[key - kKeypad1];
        // With Control held the text inside the box is aligned instead of the box; on other types
        // the key then changes nothing but is still used up.
        if (!Held(KV_KEY_CONTROL))
            comp->SetAlign(align);
        else if (comp->GetType() == UICOMP_TEXTBOX)
            static_cast<UICompTextbox *>(comp)->SetTextAlign(align);
        return 1;
    }
    return 0;
}

// Moves the selection one place through the set's list, backwards with Shift. It stops at both
// ends: with three components, index 2 stays put going forward because 3 < 3 fails. A selection
// that is not in the top screen's set has index -1 and stays as it is.
void ScreenManager::StepEditSelection(Screen *top) {
    kv->Print("Component '%s'..\n", selected_comp_->GetName());
    UISet *set = top ? top->GetUISet() : nullptr;
    int index = set ? set->GetComps().Find(selected_comp_) : -1;
    if (Held(KV_KEY_SHIFT)) {
        kv->Print("back.\n");
        if (index > 0)
            SelectEditedComp(set->GetComps()[index - 1]);
    } else {
        kv->Print("front.\n");
        if (index >= 0 && index + 1 < set->GetNumComps())
            SelectEditedComp(set->GetComps()[index + 1]);
    }
}
