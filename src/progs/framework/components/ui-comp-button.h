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

    void Draw() override;
    void UpdateSize() override;
    void OnUpdateLocalizations() override;

    // The states a button draws, each with its own text colour and scale.
    enum class State { IDLE, OVER, PRESSED, DISABLED };
    // The text colour of one state, or of every state at once.
    void SetTextColor(State state, const ColorRGBA &text_color);
    void SetTextColor(const ColorRGBA &text_color);
    void SetTextScale(State state, float text_scale);
    // The text anchor from the centre, in bitmap-scale units.
    const Vector2 &GetTextOffset() const { return text_offset_; }
    void SetTextOffset(const Vector2 &offset) { text_offset_ = offset; }
    // The colour the icon is tinted with, its alpha included.
    const ColorRGBA &GetIconColor() const { return icon_color_; }
    void SetIconColor(const ColorRGBA &new_color) { icon_color_ = new_color; }
    // The text as set; null when none.
    const char *GetText() const { return text_; }
    KvBitmap *GetIdleBitmap() const { return bm_idle_; }
    KvBitmap *GetIcon() const { return bm_icon_; }

  private:
    friend struct UICompButtonProps;
    friend struct UICompButtonTestAccess;

    KvBitmap *bm_idle_;
    KvBitmap *bm_over_;
    KvBitmap *bm_pressed_;
    KvBitmap *bm_disabled_;
    KvBitmap *bm_icon_;
    KvBitmap *bm_icon_disabled_;
    Vector2 icon_offset_; // from the centre, in bitmap-scale units
    KvFont *font_;
    char *text_;         // owned; as set (a UI file's escapes already turned into characters)
    char *display_text_; // owned copy of the text, or of its translation; null when none
    // The box the text should fit; a width of 2 or more turns on the dynamic text scale.
    Vector2 textbox_size_;
    int32_t text_align_;
    Vector2 text_offset_; // text anchor from the centre, in bitmap-scale units
    bool dynamic_icon_;   // set at run time by the screen, so never exported
    float max_text_width_percentage_;
    ColorRGBA icon_color_;
    ColorRGBA text_color_idle_, text_color_over_, text_color_pressed_, text_color_disabled_;
    float scale_idle_, scale_over_, scale_pressed_, scale_disabled_;
    bool draw_content_first_;
    Vector2 dynamic_text_scale_limits_; // min, max
    float dynamic_text_scale_;
    float text_scale_idle_, text_scale_over_, text_scale_pressed_, text_scale_disabled_;

    void SetStateBitmap(KvBitmap **slot, KvBitmap *bitmap);
    void DrawContent(const Vector2 &corner, float bitmap_scale, float text_scale, float alpha,
                     const ColorRGBA &text_color, bool is_active);
};
