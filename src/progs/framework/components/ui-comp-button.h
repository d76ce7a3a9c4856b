// The clickable component of every screen: a state bitmap (idle, or disabled while inactive) with
// the hover and press bitmaps faded in over it by the base's ramps, an optional icon and an
// optional line of text, each with a colour and a scale per state. The screen manager decides
// when it is clicked; the button draws its states and sizes itself from its content. Frame
// thread.
#pragma once

#include "components/ui-comp.h"

class UICompButton : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_BUTTON;
    static constexpr const char *CLASS_NAME = "UICompButton";

    UICompButton();
    ~UICompButton() override;

    // Formats the text (at most 4095 bytes, cut between characters) and shows it, translated when
    // the button localises; a null format clears the text. The text is taken as it is: only the
    // button.text property of a UI file turns backslash escapes into characters.
    void SetText(const char *format, ...) KV_PRINTF_FORMAT(2, 3);
    void SetFont(KvFont *new_font);
    // A null icon lets go of the current one.
    void SetIcon(KvBitmap *bitmap);
    // A null bitmap stands for "!NONE".
    void SetIdleBitmap(KvBitmap *bitmap);
    void SetOverBitmap(KvBitmap *bitmap);
    void SetPressedBitmap(KvBitmap *bitmap);
    void SetDisabledBitmap(KvBitmap *bitmap);

    UIComp *Clone(const char *new_name) const override;
    void Draw() override;
    void ManageResources(int action) override;
    void Export(UIExportWriter &out) override;
    int GetProperty(const char *property, UIPropAnswer &answer) override;
    int SetProperty(const char *property, const UIPropArgs &args) override;
    bool CopyFrom(const UIComp *source) override;
    void UpdateSize() override;
    void OnUpdateLocalizations() override;

    KvBitmap *bm_idle;
    KvBitmap *bm_over;
    KvBitmap *bm_pressed;
    KvBitmap *bm_disabled;
    KvBitmap *bm_icon;
    KvBitmap *bm_icon_disabled;
    Vector2 icon_offset; // from the centre, in bitmap-scale units
    KvFont *font;
    char *text;         // owned; as set (a UI file's escapes already turned into characters)
    char *display_text; // owned copy of the text, or of its translation; null when none
    // The box the text should fit; a width of 2 or more turns on the dynamic text scale.
    Vector2 textbox_size;
    int32_t text_align;
    Vector2 text_offset; // text anchor from the centre, in bitmap-scale units
    bool dynamic_icon;   // set at run time by the screen, so never exported
    float max_text_width_percentage;
    ColorRGBA icon_color;
    ColorRGBA text_color_idle, text_color_over, text_color_pressed, text_color_disabled;
    float scale_idle, scale_over, scale_pressed, scale_disabled;
    bool draw_content_first;
    Vector2 dynamic_text_scale_limits; // min, max
    float dynamic_text_scale;
    float text_scale_idle, text_scale_over, text_scale_pressed, text_scale_disabled;

  private:
    void SetStateBitmap(KvBitmap **slot, KvBitmap *bitmap);
    void DrawContent(const Vector2 &corner, float bitmap_scale, float text_scale, float alpha,
                     const ColorRGBA &text_color, bool is_active);
};
