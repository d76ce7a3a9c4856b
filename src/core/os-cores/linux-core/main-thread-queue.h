// Work that must run on the main thread (everything that changes the window), handed over from
// any thread without waiting for it. The main loop runs the queue after each round of events;
// a wake-up function, when set, lets a waiting main loop notice new work at once.
#pragma once

#include <functional>

// Any thread. Runs in the order queued.
void LinuxRunOnMainThread(std::function<void()> work);

// Main thread: runs what was queued before the call (work queued meanwhile waits for the next
// call). Returns how many items ran.
int LinuxRunMainThreadQueue();

// Items waiting.
int LinuxMainThreadQueueLength();

// Drops everything queued (end of a run).
void LinuxClearMainThreadQueue();

// Called after each item is queued; null for none. Set by the application shell.
void LinuxSetMainThreadWake(void (*wake)());
