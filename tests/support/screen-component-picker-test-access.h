// What tests of the edit mode's component picker set up by hand beyond its operations: its list,
// cleared or moved to a row as the keys would. Program code never includes this. Frame thread, as
// the picker.
#pragma once

#include "screens/screen-component-picker.h"

struct ScreenComponentPickerTestAccess {
    explicit ScreenComponentPickerTestAccess(ScreenComponentPicker &picker) : list(picker.list_) {}

    ValuePicker &list;
};
