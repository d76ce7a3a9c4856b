// What the process has allocated and not freed, in bytes, as the sanitiser's allocator counts it
// (or the C library's, in a build without one): for tests that check what the program keeps.
// Any thread.
#pragma once

#include <malloc.h>

#include <cstddef>

#include "korva-sanitizers.h"

#if defined(KV_ASAN_BUILD) || defined(KV_TSAN_BUILD)
// The sanitisers' runtime answers it (the compiler's own headers do not always declare it).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
#endif

inline size_t HeapInUse() {
#if defined(KV_ASAN_BUILD) || defined(KV_TSAN_BUILD)
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
