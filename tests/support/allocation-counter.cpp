#include "allocation-counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
} // namespace

void *operator new(size_t size) {
    if (counting)
        allocations++;
    void *p = malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
// Out of line: once inlined into an optimised caller, GCC takes this free() of memory from the
// operator new above for a mismatched pair (-Wmismatched-new-delete).
__attribute__((noinline)) void operator delete(void *p) noexcept { free(p); }
__attribute__((noinline)) void operator delete(void *p, size_t) noexcept { free(p); }

namespace AllocationCounter {

void Start() {
    allocations = 0;
    counting = true;
}

int Stop() {
    counting = false;
    return allocations.load();
}

} // namespace AllocationCounter
