// The text box's settings as a test sets them up by hand and looks at them, named as the text box
// names them, without the trailing underscore. Program code never includes this. Frame thread, as
// the components.
#pragma once

#include "components/ui-comp-textbox.h"

struct UICompTextboxTestAccess {
    explicit UICompTextboxTestAccess(UICompTextbox &b)
        : font(b.font_), display_text(b.display_text_), mapped_text(b.mapped_text_),
          textbox_width(b.textbox_width_), text_align(b.text_align_),
          fit_inside_textbox(b.fit_inside_textbox_), dynamic_text(b.dynamic_text_),
          shadow_offset(b.shadow_offset_), outline_width(b.outline_width_) {}
    explicit UICompTextboxTestAccess(UICompTextbox *b) : UICompTextboxTestAccess(*b) {}

    KvFont *&font;
    char *const &display_text;
    char *&mapped_text;
    int32_t &textbox_width, &text_align;
    bool &fit_inside_textbox, &dynamic_text;
    float &shadow_offset, &outline_width;
};
