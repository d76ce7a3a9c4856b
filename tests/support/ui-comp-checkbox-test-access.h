// The check box's settings as a test sets them up by hand and looks at them, named as the check
// box names them, without the trailing underscore. Program code never includes this. Frame
// thread, as the components.
#pragma once

#include "components/ui-comp-checkbox.h"

struct UICompCheckboxTestAccess {
    explicit UICompCheckboxTestAccess(UICompCheckbox &c)
        : bm_idle(c.bm_idle_), bm_marker(c.bm_marker_), font(c.font_),
          display_text(c.display_text_), text_color(c.text_color_),
          toggle_value_on_click(c.toggle_value_on_click_) {}
    explicit UICompCheckboxTestAccess(UICompCheckbox *c) : UICompCheckboxTestAccess(*c) {}

    KvBitmap *&bm_idle, *&bm_marker;
    KvFont *&font;
    char *&display_text;
    ColorRGBA &text_color;
    bool &toggle_value_on_click;
};
