// The screen through which the UI edit mode asks the developer to pick from a list: the component
// to edit ("select"), the kind of a new component ("add"), a template ("inherit") or a parent
// ("parent"). It is never stacked: the screen manager's openers enter it and keep it in
// overlay_screens, which gives it every event first and updates and draws it over the stack; it
// applies the choice through the edit operations and closes itself. One global screen
// "ComponentPicker", g_ScreenComponentPicker. Frame thread, developer mode only.
#pragma once

#include "korva-math.h"
#include "korva-string.h"
#include "screens/screen.h"
#include "screens/value-picker.h"

class UIComp;

class ScreenComponentPicker : public Screen {
  public:
    ScreenComponentPicker();
    ~ScreenComponentPicker() override = default;

    bool Load() override;
    void Draw(float dt) override;
    void Update(float dt) override;
    void OnEnter() override { FillList(); }
    void OnLeave() override;
    bool OnCompClicked(UIComp *, int) override { return true; }
    // Takes every input event while open, so neither the developer keys nor the edit mode see
    // it; other events go on.
    bool OnInputEvent(KvEvent *event) override;

    // The list at (x, y), for the edited component (null in select mode) and its current value.
    void Setup(float x, float y, UIComp *edited, UIComp *current_value, const char *picker_mode);
    // The list at (x, y); a new component goes to point (virtual-screen pixels).
    void SetupAdd(float x, float y, const Vector2 &point, const char *picker_mode);
    void FillList();
    void ApplyPick(const ValuePickerItem &item);
    // The component is going: a list that offers it, or is open for it, closes unchosen.
    void ForgetComp(UIComp *gone);
    void DrawComponentConnector();
    void DrawAddConnector();

    // The edited component (inherit, parent).
    UIComp *GetEditedComp() const { return comp_; }
    // Its template or parent, or the selected component (select).
    UIComp *GetCurrentValue() const { return current_; }
    // "inherit", "parent", "select" or "add"; null before the first Setup.
    const char *GetMode() const { return mode_.Get(); }
    // Where a new component goes (add), in virtual-screen pixels.
    const Vector2 &GetAddPoint() const { return add_point_; }
    const ValuePicker &GetList() const { return list_; }

  private:
    friend struct ScreenComponentPickerTestAccess;

    bool IsMode(const char *name) const;
    // Where connectors meet the list: the left edge of the title row, half a line down.
    Vector2 ListEnd() const;
    void Close();

    UIComp *comp_ = nullptr;
    UIComp *current_ = nullptr;
    OwnedString mode_;
    Vector2 add_point_{0.0f, 0.0f};
    ValuePicker list_;
};

extern ScreenComponentPicker g_ScreenComponentPicker;
