// Keeps the GL driver libraries that a context has loaded mapped until the process ends. Mesa
// unloads its driver when the X display closes; allocations it made are then reported at exit
// against an unknown module, which no leak suppression can name. Call it once a context exists.
// Test thread.
#pragma once

namespace kvtest {

void KeepGLDriversLoaded();

} // namespace kvtest
