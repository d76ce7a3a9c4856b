// The edit mode's component picker: filling the list for its mode, the input it takes, the
// connector lines it draws and what a choice does.
#include "screens/screen-component-picker.h"

#include "components/ui-comp.h"
#include "korva-names.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"

ScreenComponentPicker g_ScreenComponentPicker;

namespace {

const float kSquare = 7.0f; // the end marks of a connector

const char *NameOf(const UIComp *comp) { return comp && comp->GetName() ? comp->GetName() : ""; }

// The top screen's set, or null when there is no top screen or it has no set.
UISet *TopSet() {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top ? top->GetUISet() : nullptr;
}

bool TopHasUIFile() { return g_ScreenManager.HasEditableUISet(g_ScreenManager.PeekScreen(0)); }

bool IsInputEvent(int type) {
    switch (type) {
    case KV_EVENT_CHAR:
    case KV_EVENT_POINTER_MOVE:
    case KV_EVENT_WHEEL:
    case KV_EVENT_BUTTON_UP:
    case KV_EVENT_BUTTON_DOWN:
    case KV_EVENT_KEY_DOWN:
    case KV_EVENT_KEY_UP:
        return true;
    default:
        return false;
    }
}

void DrawEndMark(const Vector2 &point) {
    kv->DrawRect(point.x - 3.0f, point.y - 3.0f, kSquare, kSquare);
}

void DrawConnector(const Vector2 &from, const Vector2 &to) {
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    kv->DrawLine(from.x, from.y, to.x, to.y);
    DrawEndMark(from);
    DrawEndMark(to);
}

} // namespace

ScreenComponentPicker::ScreenComponentPicker() { SetName("ComponentPicker"); }

bool ScreenComponentPicker::Load() {
    comp_ = nullptr;
    current_ = nullptr;
    return true;
}

bool ScreenComponentPicker::IsMode(const char *name) const { return mode_.Equals(name); }

void ScreenComponentPicker::Setup(float x, float y, UIComp *edited, UIComp *current_value,
                                  const char *picker_mode) {
    list_.MoveTo(Vector2(x, y));
    comp_ = edited;
    current_ = current_value;
    mode_ = OwnedString(picker_mode);
    list_.ClearItems();
}

void ScreenComponentPicker::SetupAdd(float x, float y, const Vector2 &point, const char *picker_mode) {
    list_.MoveTo(Vector2(x, y));
    add_point_ = point;
    comp_ = nullptr;
    current_ = nullptr;
    mode_ = OwnedString(picker_mode);
    list_.ClearItems();
}

void ScreenComponentPicker::FillList() {
    list_.ClearItems();
    list_.SetTitle(
        OwnedString::Format("Pick Component to '%s'", mode_.Get() ? mode_.Get() : "").Get());
    UISet *top = TopSet();

    if (IsMode("inherit")) {
        if (!comp_)
            return;
        list_.SetTitle(
            OwnedString::Format("Pick Template to inherit for '%s'", NameOf(comp_)).Get());
        UISet *templates = g_ScreenManager.GetTemplates();
        for (int i = 0; templates && i < templates->GetNumComps(); i++) {
            UIComp *candidate = templates->GetComps()[i];
            if (candidate->GetType() == comp_->GetType())
                list_.AddItem(NameOf(candidate), candidate, candidate == comp_->GetTemplate());
        }
    } else if (IsMode("add")) {
        list_.SetTitle("Add new component of type:");
        for (int type = UICOMP_ALIGNER; type < UICOMP_TYPE_COUNT; type++)
            list_.AddItem(UIComp::GetTypeAsString(type), nullptr, false);
    } else if (IsMode("parent")) {
        if (!comp_)
            return;
        list_.SetTitle(OwnedString::Format("Pick new parent for '%s'", NameOf(comp_)).Get());
        list_.AddItem("<NO PARENT>", nullptr, comp_->GetParent() == nullptr);
        // Only components before it: one after it drawn as its parent would be drawn first.
        for (int i = 0; top && i < top->GetNumComps(); i++) {
            UIComp *candidate = top->GetComps()[i];
            if (candidate == comp_)
                break;
            list_.AddItem(NameOf(candidate), candidate, candidate == comp_->GetParent());
        }
    } else if (IsMode("select")) {
        list_.SetTitle("Select Active Component:");
        for (int i = 0; top && i < top->GetNumComps(); i++) {
            UIComp *candidate = top->GetComps()[i];
            list_.AddItem(NameOf(candidate), candidate,
                          candidate == g_ScreenManager.GetSelectedComp());
        }
    } else {
        kv->Popup(KV_LOG_WARNING, "Picker has unknown 'for property' '%s'.",
                  mode_.Get() ? mode_.Get() : "");
    }
}

bool ScreenComponentPicker::OnInputEvent(KvEvent *event) {
    // Only the developer's input stops here: an exit request, a display change or a platform
    // result must still reach the program while the list is open.
    if (!event || !IsInputEvent(event->type))
        return false;
    bool up = event->type == KV_EVENT_KEY_DOWN && event->key_code == KV_KEY_UP;
    bool down = event->type == KV_EVENT_KEY_DOWN && event->key_code == KV_KEY_DOWN;
    if (IsMode("select") && (up || down) && kv->GetKeyState(KV_KEY_CONTROL)) {
        g_ScreenManager.ChangeComponentZOrder(g_ScreenManager.GetSelectedComp(), up ? -1 : 1);
        FillList(); // the rows follow the new drawing order
        return true;
    }
    if (list_.OnInputEvent(event))
        return true;
    bool move = event->type == KV_EVENT_POINTER_MOVE;
    bool press = event->type == KV_EVENT_BUTTON_DOWN;
    // In add mode the screen has nothing to pick: only the list chooses a kind.
    if (IsMode("add") || !(move || press))
        return true;
    // The event's own point: the cursors do not follow the mouse while the picker takes its
    // events.
    Vector2 at((float)event->pointer.x, (float)event->pointer.y);
    UIComp *under = g_ScreenManager.GetCompAtPosition(g_ScreenManager.PeekScreen(0), at);
    if (under) {
        list_.SelectItemByUser(under);
        // A click on a component picks it even where the list took the click for a cancel.
        if (press)
            list_.Choose();
    }
    return true;
}

void ScreenComponentPicker::Update(float dt) {
    list_.Update(dt);
    if (list_.GetState() == ValuePicker::CHOSEN) {
        if (ValuePickerItem *item = list_.GetSelectedItem()) {
            ValuePickerItem chosen = *item; // the pick may refill the list
            ApplyPick(chosen);
        }
    }
    if (list_.GetState() != ValuePicker::OPEN)
        Close();
}

void ScreenComponentPicker::Close() {
    g_ScreenManager.LeaveScreen(this);
    MarkUnstacked();
    g_ScreenManager.CloseOverlayScreens();
    list_.ClearItems();
    g_ScreenManager.HighlightComp(nullptr);
}

void ScreenComponentPicker::OnLeave() { g_ScreenManager.HighlightComp(nullptr); }

void ScreenComponentPicker::ForgetComp(UIComp *gone) {
    bool refers = gone && (comp_ == gone || current_ == gone);
    for (int i = 0; gone && !refers && i < list_.GetItemCount(); i++)
        refers = list_.GetItem(i).user == gone;
    if (!refers)
        return;
    if (g_ScreenManager.IsOverlayScreen(this))
        Close();
    list_.ClearItems();
    comp_ = current_ = nullptr;
}

void ScreenComponentPicker::ApplyPick(const ValuePickerItem &item) {
    const char *text = item.text.IsNull() ? "" : item.text.Get();
    if (IsMode("inherit")) {
        // Rows that begin with a blank are not template names.
        if (!TopHasUIFile() || !text[0] || text[0] == ' ')
            return;
        UIComp *template_comp = g_ScreenManager.GetTemplateComp(text);
        if (template_comp)
            g_ScreenManager.ChangeComponentInheritTemplate(comp_, template_comp);
        else
            kv->Popup(KV_LOG_WARNING, "ValuePicker template '%s' not found.", text);
    } else if (IsMode("add")) {
        g_ScreenManager.CreateComponentAtPosition(text, add_point_);
    } else if (IsMode("parent")) {
        if (TopHasUIFile())
            g_ScreenManager.ChangeComponentParent(comp_, static_cast<UIComp *>(item.user));
    } else if (IsMode("select")) {
        // The cursor focus stays where it is.
        g_ScreenManager.PickSelectedComp(static_cast<UIComp *>(item.user));
    }
}

Vector2 ScreenComponentPicker::ListEnd() const {
    return list_.GetPosition() + Vector2(2.0f - list_.GetMargin(), list_.GetLineHeight() / 2.0f);
}

void ScreenComponentPicker::DrawComponentConnector() {
    if (comp_)
        DrawConnector(comp_->GetStaticPosition(), ListEnd());
}

void ScreenComponentPicker::DrawAddConnector() {
    DrawConnector(add_point_ + GetScreenSize().origin, ListEnd());
}

void ScreenComponentPicker::Draw(float dt) {
    (void)dt;
    list_.Draw();
    if (list_.GetState() != ValuePicker::OPEN) {
        g_ScreenManager.HighlightComp(nullptr);
        return;
    }
    bool parent = IsMode("parent"), select = IsMode("select");
    if (parent || IsMode("inherit"))
        DrawComponentConnector();
    if (parent || select) {
        ValuePickerItem *row = list_.GetSelectedItem();
        UIComp *target = row ? static_cast<UIComp *>(row->user) : nullptr;
        // The mark follows the highlighted row; a row without a component marks none.
        g_ScreenManager.HighlightComp(target);
        if (target) {
            Vector2 p = target->GetStaticPosition();
            float mid_y = row->position.y + list_.GetLineHeight() / 2.0f;
            float left = row->position.x - list_.GetMargin();
            kv->SetColor(1.0f, 1.0f, 1.0f);
            kv->SetAlpha(1.0f);
            kv->DrawLine(p.x, p.y, left - 2.0f, mid_y);
            DrawEndMark(p);
            kv->DrawRect(left - 4.0f, mid_y - 2.0f, 5.0f, 5.0f);
        }
    }
    if (IsMode("add"))
        DrawAddConnector();
}
