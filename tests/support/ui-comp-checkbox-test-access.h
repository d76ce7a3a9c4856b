// The check box's settings as a test looks at them, read-only, named as the check box names them,
// without the trailing underscore. Program code never includes this. Frame thread, as the
// components.
#pragma once

#include "components/ui-comp-checkbox.h"

struct UICompCheckboxTestAccess {
    explicit UICompCheckboxTestAccess(const UICompCheckbox &c)
        : bm_idle(c.bm_idle_), bm_marker(c.bm_marker_), font(c.font_),
          display_text(c.display_text_), text_color(c.text_color_),
          toggle_value_on_click(c.toggle_value_on_click_) {}
    explicit UICompCheckboxTestAccess(const UICompCheckbox *c) : UICompCheckboxTestAccess(*c) {}

    KvBitmap *const &bm_idle;
    KvBitmap *const &bm_marker;
    KvFont *const &font;
    char *const &display_text;
    const ColorRGBA &text_color;
    const bool &toggle_value_on_click;
};
