// What tests of the edit box set up by hand or look at beyond its operations: the typing rules,
// the cursor, the look. Made over an edit box, it names that box's fields. Program code never
// includes this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-editbox.h"

struct UICompEditboxTestAccess {
    explicit UICompEditboxTestAccess(UICompEditbox &e)
        : bm_panel(e.bm_panel_), bm_cursor(e.bm_cursor_), font(e.font_), caps_only(e.caps_only_),
          spaces_allowed(e.spaces_allowed_), max_chars(e.max_chars_), cursor_pos(e.cursor_pos_),
          padding(e.padding_), text_offset(e.text_offset_), text_color(e.text_color_) {}

    KvBitmap *const &bm_panel;
    KvBitmap *const &bm_cursor;
    KvFont *const &font;
    bool &caps_only;
    bool &spaces_allowed;
    int32_t &max_chars;
    int32_t &cursor_pos;
    float &padding;
    const Vector2 &text_offset;
    const ColorRGBA &text_color;
};
