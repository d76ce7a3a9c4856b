// On-screen buttons pressed by pointer or by key. One global object, g_VirtualButtons; frame
// thread.
#pragma once

#include "korva-interface.h"

class VirtualButtons {
  public:
    // Every button released.
    void Reset();
    // True for pointer events.
    bool OnEvent(const KvEvent *event);
};

extern VirtualButtons g_VirtualButtons;
