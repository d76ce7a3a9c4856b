// What tests of the scriptable component look at beyond its operations: the script's file, the
// area and the custom values. Made over a component, it names that component's fields. Program
// code never includes this. Frame thread, as the component.
#pragma once

#include "components/ui-comp-scriptable.h"

struct UICompScriptableTestAccess {
    explicit UICompScriptableTestAccess(UICompScriptable &s)
        : script(s.script_), area_width(s.area_width_), area_height(s.area_height_),
          custom_properties(s.custom_properties_) {}

    char *const &script;
    const float &area_width;
    const float &area_height;
    StringMap<OwnedString> &custom_properties;
};
