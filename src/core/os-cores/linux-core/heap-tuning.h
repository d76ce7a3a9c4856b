// How the C library's heap behaves for a frame loop.
#pragma once

#include <atomic>
#include <cstddef>

// Main thread, first thing in main, before any other thread runs. The GL driver allocates and
// frees large buffers every frame, and loads and compiles with many large short-lived blocks at
// start-up. With glibc's defaults the heap handed freed memory at its top back to the system
// past 128 KiB, and blocks past a moving threshold got mappings of their own, so that memory
// was unmapped and faulted in anew frame after frame: on the software rasteriser a third of
// the frame at 10,000 sprites and nearly half at 50,000. Here blocks below kLinuxHeapOwnMapBytes
// come from the heap, and the heap keeps up to kLinuxHeapKeptBytes of free memory at its top.
// The driver's per-frame buffers stay well below that size (145 KiB at 50,000 sprites); the
// blocks at or above it are a level's pictures and the driver's textures, which live from one
// screen change to the next: they get mappings of their own, so that each goes back to the
// system when it is freed. Kept in the heap, each level left them as holes among smaller blocks
// that the next level's could not reuse (the driver asks for its textures aligned, which takes a
// little more than the hole the last one left), and the heap grew by several megabytes with
// every level played. Does nothing where the C library is not glibc.
void LinuxTuneHeap();

// A thread about to allocate much with some idle time first (the frame thread, before the core
// is initialised) takes its first pages ahead: page faults cost about 10 us each in some
// virtual machines, and the first frame took thousands (the driver's textures, the scripts, the
// fonts), while the system maps a range in bulk at about a tenth of that. In such machines a
// page the system mapped in still costs nearly a fault at the program's first write to it (the
// hypervisor maps it for the program then), so every page is also written once. Takes `bytes`
// from the calling thread's heap in blocks below kLinuxHeapOwnMapBytes (one above it would get a
// mapping of its own), maps them in and gives them back: they join the free memory at the
// heap's top, which the heap keeps (up to kLinuxHeapKeptBytes), and the thread's next
// allocations reuse them. Stops between two blocks once `stop` (when given) is set: the
// thread's real work need not wait for the rest. Returns the bytes made ready. Does nothing (0)
// where the C library is not glibc or under the sanitizers (whose allocators keep freed blocks
// aside); where the kernel cannot map a range ahead (before Linux 5.14) the writes alone map the
// pages. A size above kLinuxHeapKeptBytes, which the heap would not keep, readies nothing.
size_t LinuxPrefaultThreadHeap(size_t bytes, const std::atomic<bool> *stop = nullptr);

// Maps in the whole pages of [start, start + bytes) for writing, a megabyte at a time (a
// mapping change elsewhere in the process waits for at most one piece). Returns the bytes
// mapped in: 0 where the kernel cannot.
size_t LinuxPopulatePages(void *start, size_t bytes);

constexpr size_t kLinuxFrameHeapPrefaultBytes = 16 * 1024 * 1024;

constexpr int kLinuxHeapOwnMapBytes = 1024 * 1024;
constexpr int kLinuxHeapKeptBytes = 64 * 1024 * 1024;
