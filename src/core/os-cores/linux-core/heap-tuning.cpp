#include "heap-tuning.h"

// Any C library header says which library it is.
#include <cstdint>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <sys/mman.h>
#include <unistd.h>

#include "korva-sanitizers.h"

namespace {

const size_t kPopulatePiece = 1024 * 1024;
#if defined(__GLIBC__) && !defined(KV_ASAN_BUILD) && !defined(KV_TSAN_BUILD)
// The blocks a thread's heap is readied in: below the size that gets a mapping of its own, with
// room for the heap's own bookkeeping.
const size_t kPrefaultBlock = (size_t)kLinuxHeapOwnMapBytes - 64 * 1024;
const size_t kMostPrefaultBlocks = (size_t)kLinuxHeapKeptBytes / kPrefaultBlock + 1;
#endif

} // namespace

void LinuxTuneHeap() {
#if defined(__GLIBC__)
    // Either setting stops glibc from moving the thresholds by itself; both are set, since the
    // default of the other would then stay fixed at 128 KiB.
    mallopt(M_MMAP_THRESHOLD, kLinuxHeapOwnMapBytes);
    mallopt(M_TRIM_THRESHOLD, kLinuxHeapKeptBytes);
#endif
}

size_t LinuxPopulatePages(void *start, size_t bytes) {
#if defined(MADV_POPULATE_WRITE)
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t first = ((uintptr_t)start + page - 1) & ~(page - 1);
    uintptr_t end = ((uintptr_t)start + bytes) & ~(page - 1);
    size_t done = 0;
    for (uintptr_t at = first; at < end; at += kPopulatePiece) {
        size_t piece = end - at < kPopulatePiece ? end - at : kPopulatePiece;
        if (madvise((void *)at, piece, MADV_POPULATE_WRITE) != 0)
            break;
        done += piece;
    }
    return done;
#else
    (void)start;
    (void)bytes;
    return 0;
#endif
}

size_t LinuxPrefaultThreadHeap(size_t bytes, const std::atomic<bool> *stop) {
#if defined(__GLIBC__) && !defined(KV_ASAN_BUILD) && !defined(KV_TSAN_BUILD)
    if (bytes == 0 || bytes > (size_t)kLinuxHeapKeptBytes)
        return 0;
    // All come from the thread's heap, one after the other; given back last first, they join its
    // top again.
    char *blocks[kMostPrefaultBlocks];
    size_t count = 0;
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    size_t done = 0;
    while (done < bytes && !(stop && stop->load())) {
        size_t piece = bytes - done < kPrefaultBlock ? bytes - done : kPrefaultBlock;
        char *block = (char *)malloc(piece);
        if (!block)
            break;
        blocks[count++] = block;
        LinuxPopulatePages(block, piece);
        // A write to every page: where a hypervisor maps a page for the program only at its first
        // write (after the system mapped it in), that write costs as much as a fault again.
        for (size_t at = 0; at < piece; at += page)
            ((volatile char *)block)[at] = 0;
        done += piece;
    }
    while (count > 0)
        free(blocks[--count]);
    return done;
#else
    (void)bytes;
    (void)stop;
    return 0;
#endif
}
