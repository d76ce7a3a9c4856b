// The one way tests look into the talk screen's state: whether it takes a finished query, the
// query record and whether the greeting was sent. Made over the screen, it names its fields
// without their trailing underscore. Program code never includes this. Frame thread, as the
// screen.
#pragma once

#include "meta/screen-phone-the-baron.h"

struct ScreenPhoneTheBaronTestAccess {
    explicit ScreenPhoneTheBaronTestAccess(ScreenPhoneTheBaron &s)
        : ready(s.ready_), query(s.query_), greeted(s.greeted_) {}

    bool &ready;
    SpeechQuery &query;
    bool &greeted;
};
