// A small pop-up list for the developer tools: a title row and one row per item, chosen with the
// mouse (hover highlights, a click chooses), with UP, DOWN, RETURN and ESCAPE, and moved by
// dragging its title bar. It shrinks its text to fit the display and keeps itself on it. Its
// owner fills it, passes it input, updates and draws it and reads the result. Frame thread.
#pragma once

#include "korva-interface.h"
#include "korva-math.h"
#include "korva-string.h"
#include "korva-types.h"

struct ValuePickerItem {
    OwnedString text;
    void *user = nullptr; // what the row stands for (a UIComp* for the component picker)
    bool current = false; // the current value: drawn in the highlight colour
    Vector2 position{0.0f, 0.0f}; // where the row's text was drawn last
};

class ValuePicker {
  public:
    enum State { OPEN = 0, CHOSEN = 1, CANCELLED = 2 };

    ValuePicker();

    // Back to open with no items; the title and the selection stay.
    void ClearItems();
    // Also clears the selection.
    void SetTitle(const char *text);
    void AddItem(const char *text, void *user, bool current);
    // The first item standing for user; the selection stays when there is none.
    void SelectItemByUser(void *user);
    // Null when nothing is selected.
    ValuePickerItem *GetSelectedItem();

    // Font, size, text scale and a position that keeps the list on the display.
    void Layout();
    void Update(float dt);
    void Draw();
    // True when the picker used the event. Once chosen or cancelled it takes nothing more until
    // ClearItems.
    bool OnInputEvent(const KvEvent *event);
    // Moves the list with its title bar; true when that used the event.
    bool HandleDrag(const KvEvent *event);
    // 0 for none, r >= 1 for the item r - 1.
    int GetRowAt(const Vector2 &point) const;
    bool IsInTitleBar(float px, float py) const;
    bool IsInBox(float px, float py) const;

    const char *GetTitle() const { return title_.Get(); }
    int GetItemCount() const { return items_.Count(); }
    // 0..GetItemCount()-1.
    const ValuePickerItem &GetItem(int index) const { return items_[index]; }
    // -1 for none.
    int GetSelectedIndex() const { return selected_; }
    // Highlights the row at index (-1 for none), as the arrow keys do.
    void SelectIndex(int index) { selected_ = index; }
    // OPEN, CHOSEN or CANCELLED.
    int GetState() const { return state_; }
    // The selected row is the result, as a click on it would make it.
    void Choose() { state_ = CHOSEN; }
    // Top-left of the title text, display pixels; Layout keeps it on the display.
    const Vector2 &GetPosition() const { return position_; }
    void MoveTo(const Vector2 &at) { position_ = at; }
    // Laid out, after scaling.
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    float GetLineHeight() const { return line_height_; }
    float GetMargin() const { return margin_; }
    float GetScale() const { return scale_; }
    bool IsTitleBarHovered() const { return hovered_; }
    bool IsDragging() const { return dragging_; }

  private:
    friend struct ValuePickerTestAccess;

    OwnedString title_;
    DynArray<ValuePickerItem> items_;
    int selected_ = -1;
    float width_ = 0.0f, height_ = 0.0f; // laid out, after scaling
    float margin_ = 3.0f;
    float gap_ = 4.0f; // between the title row and the first item
    KvFont *font_ = nullptr;
    float line_height_ = 0.0f;     // after scaling
    Vector2 position_{5.0f, 5.0f}; // top-left of the title text, display pixels
    float scale_ = 1.0f;
    ColorRGBA background_colour_, title_bar_colour_, title_text_colour_, item_text_colour_,
        current_text_colour_;
    bool hovered_ = false; // the mouse is over the title bar
    Vector2 grab_{0.0f, 0.0f};
    bool dragging_ = false;
    int state_ = OPEN;
};
