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

    OwnedString title;
    DynArray<ValuePickerItem> items;
    int selected = -1;
    float width = 0.0f, height = 0.0f; // laid out, after scaling
    float margin = 3.0f;
    float gap = 4.0f; // between the title row and the first item
    KvFont *font = nullptr;
    float line_height = 0.0f; // after scaling
    Vector2 position{5.0f, 5.0f}; // top-left of the title text, display pixels
    float scale = 1.0f;
    ColorRGBA background_colour, title_bar_colour, title_text_colour, item_text_colour,
        current_text_colour;
    bool hovered = false; // the mouse is over the title bar
    Vector2 grab{0.0f, 0.0f};
    bool dragging = false;
    int state = OPEN;
};
