// A box with a check mark and an optional text to its right, holding a value the scripts read as
// checkbox.value; a click toggles it when the checkbox is set to. Hover and press fade in from the
// base's ramps, as on the button. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompCheckbox : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_CHECKBOX;
    static constexpr const char *CLASS_NAME = "UICompCheckbox";

    UICompCheckbox();
    ~UICompCheckbox() override;

    // Formats the text (at most 4095 bytes, cut between characters, taken as it is: check box
    // texts have no escapes, in UI files neither) and shows it, translated when the checkbox
    // localises; a null format leaves the text as it was.
    void SetText(const char *format, ...) KV_PRINTF_FORMAT(2, 3);
    void SetFont(KvFont *new_font);

    UIComp *Clone(const char *new_name) const override;
    void Draw() override;
    void ManageResources(int action) override;
    void Export(UIExportWriter &out) override;
    int GetProperty(const char *property, UIPropAnswer &answer) override;
    int SetProperty(const char *property, const UIPropArgs &args) override;
    bool CopyFrom(const UIComp *source) override;
    void UpdateSize() override;
    bool OnClick() override;
    void OnUpdateLocalizations() override;

    KvBitmap *bm_idle; // the box; gives the size
    KvBitmap *bm_over;
    KvBitmap *bm_pressed;
    KvBitmap *bm_disabled;
    KvBitmap *bm_marker; // drawn while the value is not 0
    KvFont *font;
    char *text;         // owned
    char *display_text; // owned copy of the text, or of its translation; null when none
    ColorRGBA text_color;
    float text_gap; // between box and text, unscaled pixels
    bool toggle_value_on_click;
    int32_t value;
};
