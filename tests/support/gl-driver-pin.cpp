#include "gl-driver-pin.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace kvtest {

namespace {

int CollectDriver(struct dl_phdr_info *info, size_t, void *data) {
    const char *name = info->dlpi_name;
    if (name &&
        (strstr(name, "_dri.so") || strstr(name, "libgallium") || strstr(name, "libGLX_mesa")))
        static_cast<std::vector<std::string> *>(data)->push_back(name);
    return 0;
}

} // namespace

void KeepGLDriversLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(CollectDriver, &drivers);
    // A no-load open of a loaded library only marks it never to be unloaded; the handle is kept
    // on purpose.
    for (const std::string &driver : drivers)
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

} // namespace kvtest
