#include "allocation-counter.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "korva-sanitizers.h"

#if defined(KV_TSAN_BUILD)
// The sanitisers' runtime answers it (GCC's headers do not declare it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(
    void (*malloc_hook)(const volatile void *, size_t), void (*free_hook)(const volatile void *));
#endif

namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};

void CountAllocation() {
    if (counting)
        allocations++;
}
} // namespace

#if defined(KV_TSAN_BUILD)
// ThreadSanitizer's runtime brings its own operator new (clang links it in statically, beside which
// a second one cannot link): the count comes from the runtime's allocation hook instead, which sees
// operator new and malloc alike.
namespace {
void OnAllocation(const volatile void *, size_t) { CountAllocation(); }
void OnRelease(const volatile void *) {}
} // namespace
#else
void *operator new(size_t size) {
    CountAllocation();
    void *p = malloc(size ? size : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
// Out of line: once inlined into an optimised caller, GCC takes this free() of memory from the
// operator new above for a mismatched pair (-Wmismatched-new-delete).
__attribute__((noinline)) void operator delete(void *p) noexcept { free(p); }
__attribute__((noinline)) void operator delete(void *p, size_t) noexcept { free(p); }
#endif

namespace AllocationCounter {

void Start() {
#if defined(KV_TSAN_BUILD)
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocation, OnRelease);
    (void)hooked;
#endif
    allocations = 0;
    counting = true;
    // The counter must see an allocation, or every "allocates nothing" would pass unseen. A call
    // of the operator itself, which no compiler may leave out as it may a new-expression.
    void *const probe = ::operator new(16);
    ::operator delete(probe);
    if (allocations.load() == 0) {
        fprintf(stderr, "AllocationCounter: an allocation went uncounted\n");
        abort();
    }
    allocations = 0;
}

int Stop() {
    counting = false;
    return allocations.load();
}

} // namespace AllocationCounter
