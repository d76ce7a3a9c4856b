// What tests of the screen browser set by hand beyond its operations: its own UI set, forgotten
// once the test has deleted it. Program code never includes this. Frame thread, as the browser.
#pragma once

#include "screens/screen-browser.h"

struct ScreenScreenBrowserTestAccess {
    explicit ScreenScreenBrowserTestAccess(ScreenScreenBrowser &browser)
        : own_uiset(browser.own_uiset_) {}

    UISet *&own_uiset;
};
