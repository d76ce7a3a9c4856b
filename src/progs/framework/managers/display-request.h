// The display settings scripts ask for: a copy of the program record's, taken at the framework's
// late start-up; they take effect only when a script asks the core to re-initialise. Frame
// thread. One global object, g_DisplayRequest.
#pragma once

#include "korva-interface.h"

class DisplayRequest {
  public:
    DisplayRequest();

    const KvVideoParams &Get() const { return params_; }
    // Starts again from these settings.
    void Take(const KvVideoParams &params) { params_ = KvCopyVideoParams(params); }
    void RequestWindowed(bool windowed) { params_.windowed = windowed; }

  private:
    KvVideoParams params_;
};

extern DisplayRequest g_DisplayRequest;
