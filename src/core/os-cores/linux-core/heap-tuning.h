// How the C library's heap behaves for a frame loop.
#pragma once

// Main thread, first thing in main, before any other thread runs. The GL driver allocates and
// frees large buffers every frame, and loads and compiles with many large short-lived blocks at
// start-up. With glibc's defaults the heap handed freed memory at its top back to the system
// past 128 KiB, and blocks past a moving threshold got mappings of their own, so that memory
// was unmapped and faulted in anew frame after frame: on the software rasteriser a third of
// the frame at 10,000 sprites and nearly half at 50,000. Here blocks up to kLinuxHeapOwnMapBytes
// come from the heap, and the heap keeps up to kLinuxHeapKeptBytes of free memory at its top.
// Does nothing where the C library is not glibc.
void LinuxTuneHeap();

constexpr int kLinuxHeapOwnMapBytes = 32 * 1024 * 1024;
constexpr int kLinuxHeapKeptBytes = 64 * 1024 * 1024;
