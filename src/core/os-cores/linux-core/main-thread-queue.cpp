/*
 * Holds closures in a locked deque: producers append and then call the wake function, while the
 * main thread swaps the whole deque out and runs it unlocked.
 */
#include "main-thread-queue.h"

#include <atomic>
#include <deque>
#include <mutex>

namespace {

std::mutex queue_lock;
std::deque<std::function<void()>> queue;
std::atomic<void (*)()> wake_function{nullptr};

} // namespace

void LinuxRunOnMainThread(std::function<void()> work) {
    if (!work)
        return;
    {
        std::lock_guard<std::mutex> lock(queue_lock);
        queue.push_back(std::move(work));
    }
    if (void (*wake)() = wake_function.load())
        wake();
}

int LinuxRunMainThreadQueue() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(queue_lock);
        batch.swap(queue);
    }
    // Outside the lock: an item may queue more work.
    for (auto &work : batch)
        work();
    return (int)batch.size();
}

int LinuxMainThreadQueueLength() {
    std::lock_guard<std::mutex> lock(queue_lock);
    return (int)queue.size();
}

void LinuxClearMainThreadQueue() {
    // Declared before the guard, so it is destroyed after the lock is released: a closure's
    // destructor can then queue work without blocking on queue_lock.
    std::deque<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(queue_lock);
    dropped.swap(queue);
}

void LinuxSetMainThreadWake(void (*wake)()) { wake_function = wake; }
