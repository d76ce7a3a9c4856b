// Small operations on components for the screens' own code: visibility, activity, fading, texts,
// positions, moving a component to another parent without moving it on the screen, and
// forgetting a component that goes. Frame thread.
#include <stdarg.h>
#include <stdio.h>

#include "components/ui-comp-button.h"
#include "components/ui-comp-checkbox.h"
#include "components/ui-comp-editbox.h"
#include "components/ui-comp-text.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "screens/screen-component-picker.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// Texts are formatted into this many characters.
const int kMaxCompText = 2047;

} // namespace

bool ScreenManager::SetCompVisible(UIComp *comp, bool visible) {
    if (!comp)
        return false;
    comp->SetVisible(visible);
    return true;
}

bool ScreenManager::SetCompActive(UIComp *comp, bool active) {
    if (!comp)
        return false;
    comp->SetActive(active);
    return true;
}

bool ScreenManager::SetCompFading(UIComp *comp, bool fading, bool instant) {
    if (!comp)
        return false;
    comp->SetFading(fading, instant);
    return true;
}

bool ScreenManager::SetCompText(UIComp *comp, const char *format, ...) {
    if (!comp || !format)
        return false;
    char text[kMaxCompText + 5];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    text[CompTextCutLength(text, kMaxCompText)] = 0; // never half a character
    switch (comp->GetType()) {
    case UICOMP_BUTTON:
        static_cast<UICompButton *>(comp)->SetText("%s", text);
        return true;
    case UICOMP_TEXTBOX:
        static_cast<UICompTextbox *>(comp)->SetText("%s", text);
        return true;
    case UICOMP_CHECKBOX:
        static_cast<UICompCheckbox *>(comp)->SetText("%s", text);
        return true;
    case UICOMP_EDITBOX:
        static_cast<UICompEditbox *>(comp)->SetText("%s", text);
        return true;
    default:
        return false;
    }
}

Vector2 ScreenManager::GetCompPosition(UIComp *comp) {
    return comp ? comp->GetStaticPosition() : Vector2(10.0f, 10.0f);
}

void ScreenManager::ChangeComponentParent(UIComp *comp, UIComp *new_parent) {
    if (!comp || comp->GetParent() == new_parent)
        return;
    if (comp == new_parent) {
        kv->Popup(KV_LOG_WARNING, "ScreenManager::ChangeComponentParent trying to set component "
                                  "itself as its parent. That's crazy.");
        return;
    }
    // The parent walks stop only at the top: a descendant as parent would close a loop.
    if (new_parent && new_parent->IsDescendantOf(comp)) {
        kv->Popup(KV_LOG_WARNING, "ScreenManager::ChangeComponentParent trying to set '%s', a "
                                  "descendant of '%s', as its parent.",
                  new_parent->GetName(), comp->GetName());
        return;
    }
    if (comp->CheckParent(new_parent) == UIParentChange::TOO_DEEP) {
        kv->Popup(KV_LOG_WARNING,
                  "ScreenManager::ChangeComponentParent '%s' under '%s' would hang more than %d "
                  "parents deep.",
                  comp->GetName(), new_parent ? new_parent->GetName() : "", UICOMP_MAX_PARENT_DEPTH);
        return;
    }
    Vector2 before = comp->GetStaticPosition();
    comp->SetParent(new_parent);
    Vector2 moved = before - comp->GetStaticPosition();
    float width, height;
    if (comp->GetParent() && comp->GetPositionType() == UICOMP_POSITION_RELATIVE_TO_PARENT) {
        width = comp->GetParent()->GetWidth();
        height = comp->GetParent()->GetHeight();
    } else if (!comp->GetParent() ||
               comp->GetPositionType() == UICOMP_POSITION_RELATIVE_TO_SCREEN) {
        width = (float)size_.width;
        height = (float)size_.height;
    } else {
        kv->Popup(KV_LOG_WARNING, "ScreenManager::ChangeComponentParent unknown position_type.");
        return;
    }
    // A parent without a size yet cannot take a share of itself.
    if (width <= 0.0f || height <= 0.0f) {
        kv->Popup(KV_LOG_WARNING, "ScreenManager::ChangeComponentParent '%s' has no size yet; the "
                                  "position of '%s' is kept.",
                  comp->GetParent() ? comp->GetParent()->GetName() : "screen", comp->GetName());
        return;
    }
    comp->MoveBy(Vector3(moved.x / width, moved.y / height, 0.0f));
}

void ScreenManager::ForgetComp(UIComp *comp) {
    if (!comp)
        return;
    ReleaseCompFromCursors(comp);
    if (isolated_comp_ == comp)
        isolated_comp_ = nullptr;
    if (selected_comp_ == comp)
        selected_comp_ = nullptr;
    if (highlighted_comp_ == comp)
        highlighted_comp_ = nullptr;
    g_ScreenComponentPicker.ForgetComp(comp);
    // Any screen: a component's own screen pointer is only set once its set is on a screen.
    DynArray<Screen *> screens;
    Screen::GetAllScreens(&screens);
    for (int i = 0; i < screens.Count(); i++)
        screens[i]->ForgetComp(comp);
}
