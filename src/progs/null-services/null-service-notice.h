// The one log line with which a null service says that the service it stands for is not built:
// written the first time the service is used, never again. Any thread.
#pragma once

#include <atomic>

class NullServiceNotice {
  public:
    // The text names the service first ("PartFXManager: ...").
    explicit NullServiceNotice(const char *text) : text_(text) {}
    // Logs the text unless it was logged before (or the engine table is not there yet).
    void Say();

  private:
    const char *text_;
    std::atomic<bool> said_{false};
};
