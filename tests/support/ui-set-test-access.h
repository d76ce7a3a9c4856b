// The one way tests reach a UI set's record that no operation sets: they set up the state a case
// starts from (resources counted as loaded without an enter). Program code never includes this.
// Frame thread, as the sets.
#pragma once

#include "screens/ui-set.h"

struct UISetTestAccess {
    explicit UISetTestAccess(UISet &s) : resources_loaded(s.resources_loaded_) {}
    explicit UISetTestAccess(UISet *s) : UISetTestAccess(*s) {}

    bool &resources_loaded;
};
