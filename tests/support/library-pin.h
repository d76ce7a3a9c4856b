// Keeps every shared library the process has loaded mapped until it ends. Mesa unloads its
// driver when the X display closes and SDL unloads the X libraries it opened at SDL_Quit;
// allocations they made are then reported at exit against an unknown module, which no leak
// suppression can name. Call it once a window or context exists. Test thread.
#pragma once

namespace kvtest {

void KeepLoadedLibrariesMapped();

} // namespace kvtest
