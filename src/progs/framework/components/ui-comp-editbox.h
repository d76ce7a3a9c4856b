// A one-line text entry field: a panel, one line of text that scrolls sideways to keep the
// insertion cursor in view, and a blinking cursor while the field has the focus. Characters come
// as character events, editing keys as key-down events, and the pointer places the cursor;
// Return clicks the field so the screen can take the text. Frame thread.
#pragma once

#include "components/ui-comp.h"

class UICompEditbox : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_EDITBOX;
    static constexpr const char *CLASS_NAME = "UICompEditbox";
    static constexpr int MAX_TEXT = 255;

    UICompEditbox();

    // Formats the text; a result longer than MAX_TEXT bytes keeps as many whole characters as
    // fit. The cursor goes to the end. A null format does nothing.
    void SetText(const char *format, ...) KV_PRINTF_FORMAT(2, 3);
    // What is typed, in the font's encoding.
    const char *GetText() const { return text_; }
    // Takes lower case and spaces alike: free text rather than a code.
    void AcceptFreeText();
    // The font only; the size stays.
    virtual void SetFont(KvFont *new_font);
    // Whether the character (its low byte, a LATIN-1 code) may be typed: the font must be able to
    // draw it, and control characters and the characters the UI files treat specially are
    // refused. A UTF-8 font stores a typed code above 127 as its two UTF-8 bytes.
    virtual bool IsCharAllowed(char character) const;

    void Draw() override;
    void UpdateSize() override;
    bool OnNavigationKey(ScreenCursor *cursor, int key, float dt) override;
    bool OnCursorDrag(ScreenCursor *cursor, const Vector2 &position, float dt) override;
    bool OnChar(char character) override;
    bool OnKeyDown(int key) override;

  private:
    friend struct UICompEditboxProps;
    friend struct UICompEditboxTestAccess;

    KvBitmap *bm_panel_; // its size is the field's, its width bounds the visible text
    KvBitmap *bm_panel_over_;
    KvBitmap *bm_cursor_;
    KvFont *font_; // not released
    bool caps_only_;
    bool spaces_allowed_; // a space is accepted without a glyph
    int32_t max_chars_;   // typing stops once this many characters stand before the cursor
    int32_t cursor_pos_;  // byte offset 0 .. text length, always between two characters
    float padding_;       // left margin of the text, unscaled
    Vector2 text_offset_;
    float text_scale_;
    ColorRGBA text_color_;
    char text_[MAX_TEXT + 1]; // in the font's encoding: UTF-8, unless the font is LATIN-1

    // UTF-8 unless the font is a LATIN-1 one, whose characters are single bytes.
    bool IsUtf8() const;
    // The character boundary after and before a boundary of the text.
    int NextBoundary(int pos) const;
    int PreviousBoundary(int pos) const;
    void Click(const char *end_input_request);
    int TextLength() const;
    // Integer width of the first count characters at the current text transform.
    float PrefixWidth(int count) const;

    // Set by the Return key-down: the platform follows it with a character 13 for the same
    // press, which must not click the field a second time.
    bool return_key_down_;
};
