// A text in one font: a label, a caption, a paragraph that wraps at a fixed width, or a text shrunk
// to fit its box, with an optional black drop shadow and an optional near-black outline round its
// letters (to read on any background). The text is a plain string (translated when
// the component localises) or the localised text of an id (its mapped text). It takes no pointer
// input; in the UI edit mode a drag sets the wrapping width and a key toggles the fit. Frame
// thread.
#pragma once

#include "components/ui-comp.h"

class UICompTextbox : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_TEXTBOX;
    static constexpr const char *CLASS_NAME = "UICompTextbox";

    // Texts are cut at this many characters.
    static const int MAX_TEXT_LENGTH = 2047;
    // Edit-mode key that toggles fit_inside_textbox (M).
    static const int KEY_TOGGLE_FIT = 77;
    // An edit drag narrower than this turns wrapping off.
    static const int MIN_DRAGGED_WIDTH = 10;

    UICompTextbox();
    ~UICompTextbox() override;

    // Formats and shows the text, taken as it is (at most MAX_TEXT_LENGTH bytes, cut between
    // characters); a null format changes nothing.
    void SetText(const char *format, ...) KV_PRINTF_FORMAT(2, 3);
    // A text as a UI file (or the localised texts file) writes it: its backslash escapes are
    // turned into characters, once, and the result is set. Null sets "".
    void SetTextFromFile(const char *file_text);
    void SetFont(KvFont *new_font);

    void Update(float dt) override;
    void Draw() override;
    void OnEditDrag(float dt) override;
    bool OnEditInput(KvEvent *event) override;
    void UpdateSize() override;
    void OnUpdateLocalizations() override;

    KvFont *GetFont() const { return font_; }
    // The text as set (before any translation); null when none.
    const char *GetText() const { return text_; }
    // Aligns the text in its box (KV_ALIGN_ flags), as the UI editor's keypad does.
    void SetTextAlign(int32_t align) { text_align_ = align; }

  private:
    friend struct UICompTextboxProps;
    friend struct UICompTextboxTestAccess;

    KvFont *font_; // not released by the component
    char *text_;   // owned
    // What is drawn and measured: an owned copy of the text, or of its translation.
    char *display_text_;
    char *mapped_text_;     // owned id of a localised text; null when the text is not mapped
    int32_t textbox_width_; // wrapping width in unscaled units; 0 or less: no wrapping
    int32_t text_align_;
    bool fit_inside_textbox_; // shrink the unwrapped text to the box width
    bool dynamic_text_;       // set at run time: export writes the id, not the text
    float shadow_offset_;     // unscaled, right and down; 0 or less: no shadow
    float outline_width_;     // unscaled, all round the letters; 0 or less: no outline

    // A font that is missing or a placeholder ("!...") cannot measure.
    bool CanMeasure() const;
    // The text at (x, y), its shadow and outline first; `scale` turns unscaled units into those
    // it is drawn in.
    void DrawText(float x, float y, float scale);
};

// The outline text boxes draw round their letters, for any text drawn in the state set: the text
// in near black moved by the width in the eight directions. The colour is left at that near
// black; the caller draws the letters over it in their own. Frame thread.
void DrawTextOutline(KvFont *font, float x, float y, float width, const char *text);
