/*
 * Moves one GL context between threads under a single mutex and condition variable. A locker
 * counts itself in waiters_ and wakes everyone; the thread that has the context sees the count in
 * Unlock or IdleUntil and unbinds, as only that thread can. The newcomer then claims the lock and
 * binds.
 */
#include "context-lock.h"

GLContextLock::GLContextLock(std::function<void()> bind, std::function<void()> unbind)
    : bind_(std::move(bind)), unbind_(std::move(unbind)) {}

void GLContextLock::ReleaseLocked() {
    if (unbind_)
        unbind_();
    current_on_ = std::thread::id();
    changed_.notify_all();
}

void GLContextLock::Lock() { LockUnless(nullptr); }

bool GLContextLock::LockUnless(bool (*give_up)()) {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    ++waiters_;
    // Wakes the home thread when it idles with the context.
    changed_.notify_all();
    auto free_for_me = [&] {
        return !locked_ && (current_on_ == std::thread::id() || current_on_ == me);
    };
    if (give_up == nullptr) {
        changed_.wait(lock, free_for_me);
    } else {
        while (!changed_.wait_for(lock, std::chrono::milliseconds(20), free_for_me)) {
            lock.unlock();
            bool giving_up = give_up();
            lock.lock();
            // The lock may have come free while give_up ran without the mutex; it is then taken
            // despite the answer, as the next wait returns at once.
            if (giving_up && !free_for_me()) {
                --waiters_;
                changed_.notify_all();
                return false;
            }
        }
    }
    --waiters_;
    locked_ = true;
    // Set before bind_ runs, so HeldByThisThread is already true inside it.
    holder_ = me;
    if (current_on_ != me) {
        current_on_ = me;
        // Nobody else can take the lock or the context now, so binding needs no mutex.
        lock.unlock();
        if (bind_)
            bind_();
    }
    return true;
}

void GLContextLock::Unlock() {
    const std::thread::id me = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!locked_)
        return;
    // Unbinding comes before holder_ is cleared, so unbind_ still runs as the holder's.
    if (me != home_ || waiters_ > 0)
        ReleaseLocked();
    locked_ = false;
    holder_ = std::thread::id();
    changed_.notify_all();
}

void GLContextLock::SetHomeThread(bool home) {
    const std::thread::id me = std::this_thread::get_id();
    std::lock_guard<std::mutex> lock(mutex_);
    if (home) {
        home_ = me;
        return;
    }
    if (home_ == me)
        home_ = std::thread::id();
    // A thread still holding the lock keeps the context until its Unlock, which releases it
    // because home_ no longer matches.
    if (!locked_ && current_on_ == me)
        ReleaseLocked();
}

void GLContextLock::IdleUntil(TimePoint deadline) {
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_) {
        // After handing over, the wait goes on to the same deadline; the context is not taken back
        // here but by the next Lock.
        if (waiters_ > 0 && !locked_ && current_on_ == me)
            ReleaseLocked();
        if (changed_.wait_until(lock, deadline) == std::cv_status::timeout)
            break;
    }
    // A Wake sent before the idle began is used up here, so it ends one wait and not the next.
    wake_ = false;
}

void GLContextLock::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
    changed_.notify_all();
}

bool GLContextLock::IsCurrentOnThisThread() {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_on_ == std::this_thread::get_id();
}
