// The list box's settings and scroll state as a test sets them up by hand and looks at them,
// named as the list box names them, without the trailing underscore; what tests only look at is
// read-only, and the selection and the font go through the list box's own operations. Program
// code never includes this. Frame thread, as the components.
#pragma once

#include "components/ui-comp-listbox.h"

struct UICompListboxTestAccess {
    explicit UICompListboxTestAccess(UICompListbox &l)
        : padding_left(l.padding_left_), padding_right(l.padding_right_),
          padding_top(l.padding_top_), padding_bottom(l.padding_bottom_),
          content_width(l.content_width_), content_height(l.content_height_), dragging(l.dragging_),
          top_line(l.top_line_), pending_scroll(l.pending_scroll_), line_height(l.line_height_),
          icon_column(l.icon_column_) {}
    explicit UICompListboxTestAccess(UICompListbox *l) : UICompListboxTestAccess(*l) {}

    const int32_t &padding_left, &padding_right;
    int32_t &padding_top, &padding_bottom;
    int32_t &content_width, &content_height;
    const bool &dragging;
    float &top_line, &pending_scroll;
    int32_t &line_height, &icon_column;
};
