#include "heap-tuning.h"

// Any C library header says which library it is.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

void LinuxTuneHeap() {
#if defined(__GLIBC__)
    // Either setting stops glibc from moving the thresholds by itself; both are set, since the
    // default of the other would then stay fixed at 128 KiB.
    mallopt(M_MMAP_THRESHOLD, kLinuxHeapOwnMapBytes);
    mallopt(M_TRIM_THRESHOLD, kLinuxHeapKeptBytes);
#endif
}
