#include "heap-peak.h"

#include <atomic>

#include "heap-in-use.h"
#include "korva-sanitizers.h"

#if defined(KV_ASAN_BUILD) || defined(KV_TSAN_BUILD)
#include <sanitizer/allocator_interface.h>
#define KV_HEAP_HOOKS 1
#endif

namespace {

// What the heap held at Start, and since then what was allocated less what was freed (below 0
// when more of what was held before is freed), and the most of that.
size_t base = 0;
bool hooked = false;
std::atomic<long long> change{0};
std::atomic<long long> most{0};

void Raise(long long now) {
    long long seen = most.load(std::memory_order_relaxed);
    while (now > seen && !most.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
}

#ifdef KV_HEAP_HOOKS
// The hooks run inside the allocator: they allocate nothing and take no lock.
void OnMalloc(const volatile void *, size_t size) {
    Raise(change.fetch_add((long long)size, std::memory_order_relaxed) + (long long)size);
}
// Called before the block is freed, while its size can still be asked.
void OnFree(const volatile void *pointer) {
    change.fetch_sub((long long)__sanitizer_get_allocated_size(const_cast<const void *>(pointer)),
                     std::memory_order_relaxed);
}
#endif

} // namespace

namespace HeapPeak {

void Start() {
#ifdef KV_HEAP_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree) != 0;
    hooked = installed;
#endif
    base = HeapInUse();
    change.store(0);
    most.store(0);
}

void Sample() { Raise((long long)HeapInUse() - (long long)base); }

size_t Peak() {
    Sample();
    return base + (size_t)most.load();
}

bool SeesEveryAllocation() { return hooked; }

} // namespace HeapPeak
