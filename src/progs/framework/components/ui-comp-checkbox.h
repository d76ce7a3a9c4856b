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

    void Draw() override;
    void UpdateSize() override;
    bool OnClick() override;
    void OnUpdateLocalizations() override;

    // The text as set; null when none.
    const char *GetText() const { return text_; }
    // What the scripts read as checkbox.value: 0 unchecked, anything else checked.
    int32_t GetValue() const { return value_; }
    void SetValue(int32_t new_value) { value_ = new_value; }

  private:
    friend struct UICompCheckboxProps;
    friend struct UICompCheckboxTestAccess;

    KvBitmap *bm_idle_; // the box; gives the size
    KvBitmap *bm_over_;
    KvBitmap *bm_pressed_;
    KvBitmap *bm_disabled_;
    KvBitmap *bm_marker_; // drawn while the value is not 0
    KvFont *font_;
    char *text_;         // owned
    char *display_text_; // owned copy of the text, or of its translation; null when none
    ColorRGBA text_color_;
    float text_gap_; // between box and text, unscaled pixels
    bool toggle_value_on_click_;
    int32_t value_;
};
