// The most the process's heap held at once over a stretch of work: for tests that catch a call
// which allocates hugely and frees it all again before it returns, which HeapInUse read before and
// after does not see. In a sanitised build the sanitiser's allocator tells every allocation and
// free (its hooks, installed at the first Start and kept for the process), so the peak is exact;
// in a build without a sanitiser it is the most HeapInUse read at Start and at each Sample.
// Any thread may allocate meanwhile; Start, Sample and Peak on the test thread.
#pragma once

#include <cstddef>

namespace HeapPeak {

// Starts a stretch: the peak is what the heap holds now.
void Start();
// Reads the heap now (what a build without a sanitiser sees of the peak).
void Sample();
// The most the heap held at once since Start, in bytes (at least what it holds now).
size_t Peak();
// Whether every allocation is seen: false where only samples are.
bool SeesEveryAllocation();

} // namespace HeapPeak
