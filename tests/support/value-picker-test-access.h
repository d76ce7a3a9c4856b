// What tests of the pop-up list look at or set up by hand beyond its operations: the font its
// layout found, and the hover of its title bar, which the mouse gives it in an update. Program code
// never includes this. Frame thread, as the list.
#pragma once

#include "screens/value-picker.h"

struct ValuePickerTestAccess {
    explicit ValuePickerTestAccess(ValuePicker &list) : font(list.font_), hovered(list.hovered_) {}

    KvFont *const &font;
    bool &hovered;
};
