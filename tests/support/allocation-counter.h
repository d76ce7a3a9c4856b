// Counts heap allocations made through operator new while a test asks for it, to show that a
// path allocates nothing. A test that uses it replaces the global operator new and delete of its
// executable (they live beside the counter, so they come in with it); under ThreadSanitizer, whose
// runtime keeps its own, the runtime's allocation hook counts malloc as well. Start and Stop on
// the test thread; the count covers allocations on every thread meanwhile.
#pragma once

namespace AllocationCounter {

// Zeroes the count and starts counting.
void Start();
// Stops counting; the allocations made since Start.
int Stop();

} // namespace AllocationCounter
