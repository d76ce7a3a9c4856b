// Every name a component takes in SetProperty from its tables: its kind's, then the base's, in
// table order. For the tests that walk every setting of every kind, so that a kind or a setting
// added later is walked too. Frame thread, as the components.
#pragma once

#include <string>
#include <vector>

#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp.h"
#include "ui-comp-test-access.h"

inline std::vector<std::string> UICompSettingNames(UIComp *comp) {
    std::vector<std::string> names;
    if (const UICompKind *kind = UICompTestAccess(comp).kind)
        for (int i = 0; i < kind->NameCount(); i++)
            names.push_back(kind->NameAt(i));
    for (int i = 0; i < UICompBaseProperties().Count(); i++)
        names.push_back(UICompBaseProperties().NameAt(i));
    return names;
}
