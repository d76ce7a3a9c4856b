// What tests of the virtual buttons' users set by hand beyond the buttons' operations: a button's
// presses, without the events and the screen placement that would make them. Program code never
// includes this. Frame thread, as the buttons.
#pragma once

#include "screens/virtual-buttons.h"

struct VirtualButtonTestAccess {
    explicit VirtualButtonTestAccess(VirtualButton &button)
        : pressed_by_pointer(button.pressed_by_pointer_), pressed_by_key(button.pressed_by_key_) {}

    bool &pressed_by_pointer;
    bool &pressed_by_key;
};
