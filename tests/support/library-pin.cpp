#include "library-pin.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

namespace kvtest {

namespace {

int CollectLibrary(struct dl_phdr_info *info, size_t, void *data) {
    // The program itself has no name; the vDSO has no file to open.
    const char *name = info->dlpi_name;
    if (name && name[0] == '/')
        static_cast<std::vector<std::string> *>(data)->push_back(name);
    return 0;
}

} // namespace

void KeepLoadedLibrariesMapped() {
    std::vector<std::string> libraries;
    dl_iterate_phdr(CollectLibrary, &libraries);
    // A no-load open of a loaded library only marks it never to be unloaded; the handle is kept
    // on purpose.
    for (const std::string &library : libraries)
        dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace kvtest
