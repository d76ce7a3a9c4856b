// A vertical list of text lines in one font inside a fixed content box, each with an optional
// icon and right-aligned second text, a highlighted selected line and a smoothly animated scroll
// that keys, the wheel, dragging and scripts move. Frame thread.
#pragma once

#include <stdarg.h>

#include <vector>

#include "components/ui-comp.h"
#include "script-keep.h"

struct ListboxLine {
    char *id;         // owned; at creation a copy of the text
    KvBitmap *bitmap; // icon left of the text; not released by the list
    char *text;       // owned
    char *text_right; // owned or null
};

class UICompListbox : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_LISTBOX;
    static constexpr const char *CLASS_NAME = "UICompListbox";

    UICompListbox();
    ~UICompListbox() override;

    // Line operations; an index out of range is refused (false, or null).
    void Clear(); // selection and scroll stay
    int AddLine(KvBitmap *bitmap, const char *format, ...) KV_PRINTF_FORMAT(3, 4);
    int AddEmptyLine();
    // A script's line (AddListboxLine) and a script's right text of a line
    // (SetListboxLineTextRight): as AddLine and SetLineTextRight, the text shown as it is, but
    // kept on the calling script's account (script-keep.h) until the list lets go of it. -1 or
    // false, with nothing added or changed, when the script's state may not hold them. The game's
    // own lines are held uncharged.
    int AddScriptLine(const char *text);
    bool SetScriptLineTextRight(int index, const char *text);
    ListboxLine *GetLine(int index);
    const ListboxLine *GetLine(int index) const;
    int GetNumLines() const { return (int)lines_.size(); }
    int GetSelected() const { return selected_; }
    ListboxLine *GetSelectedLine() { return GetLine(selected_); }
    // Marks the line selected, as a script does: no scroll, and -1 (or any index without a line)
    // selects none.
    void Select(int index) { selected_ = index; }
    bool SetLineBitmap(int index, KvBitmap *bitmap);
    bool SetLineId(int index, const char *id);
    bool SetLineText(int index, const char *format, ...) KV_PRINTF_FORMAT(3, 4);
    bool SetLineTextRight(int index, const char *format, ...) KV_PRINTF_FORMAT(3, 4);
    void SetFont(KvFont *new_font);
    KvFont *GetFont() const { return font_; }
    // Half a page down or up.
    bool Scroll(bool down);
    int LinesPerPage() const;

    void Update(float dt) override;
    void Draw() override;
    void OnEditDrag(float dt) override;
    void UpdateSize() override;
    bool OnNavigationKey(ScreenCursor *cursor, int key, float dt) override;
    bool OnCursorDrag(ScreenCursor *cursor, const Vector2 &position, float dt) override;
    bool OnKeyDown(int key) override;
    bool OnMouseWheel(float delta) override;
    bool OnInputEvent(KvEvent *event) override;

    // The scale (unscaled units) an icon is drawn at: it fits its line, and the quarter of the
    // text area's width (at least a square), so that a wide picture neither leaves the frame nor
    // pushes the texts out of it.
    float IconScale(const KvBitmap *bitmap) const;
    // The width (unscaled units) of the column the icons take left of the texts: as wide as the
    // widest icon the list has shown, counted once its picture has a size, so an icon still
    // loading when its line was added widens it as soon as it has loaded. It never narrows. The
    // lines are looked at again only while an icon has no size yet or after the line height or
    // the text area's width changed; a line's icon is changed through SetLineBitmap.
    int32_t IconColumn() const;
    // The width (unscaled units) the line's text has in the list as it is laid out now: inside
    // the paddings, and right of the icon column when the line has an icon. 0 for a line there is
    // not, or while the list has no scale.
    float TextRoom(int index) const;

  private:
    friend struct UICompListboxProps;
    friend struct UICompListboxTestAccess;

    KvBitmap *bm_frame_; // when wider than 0 it fixes the content size
    KvBitmap *bm_frame_top_;
    KvBitmap *bm_selection_; // without it a rectangle marks the selected line
    int32_t padding_left_, padding_right_, padding_top_, padding_bottom_;
    int32_t content_width_, content_height_;
    bool dragging_;
    uint32_t last_drag_time_;
    Vector2 drag_previous_, drag_anchor_, drag_last_;
    ColorRGBA text_color_;
    KvFont *font_; // not released
    std::vector<ListboxLine> lines_;
    int32_t selected_;
    float top_line_;       // index of the line at the top, fractional while moving
    float pending_scroll_; // lines still to travel
    int32_t line_height_;
    mutable int32_t icon_column_; // widened by IconColumn as the icons get their sizes
    // What IconColumn last measured the icons for: an icon without a size then, the line height
    // and the text area's width (less the paddings); -1 before the first measure.
    mutable bool icons_unsized_;
    mutable int32_t measured_line_height_, measured_text_width_;

    // The lines and their texts, as held (what scripts gave charged to them).
    ScriptKeptHolding lines_kept_;

    void ClampPending();
    void WidenIconColumn(const KvBitmap *bitmap) const;
    // Appends the line, held as the game's or charged to the calling script; -1, with the line
    // freed, when the script's state may not hold it.
    int PushLine(const ListboxLine &line, bool scripts);
    // Puts the text (owned, or null) in the line's field in place of the one there; false, with
    // the text freed, when the script's state may not hold it.
    bool ReplaceLineString(int index, char *ListboxLine::*field, char *text, bool scripts);
    bool SetLineString(int index, char *ListboxLine::*field, const char *format, va_list args);
    static void FreeLine(ListboxLine &line);
};
