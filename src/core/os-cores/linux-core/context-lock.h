// The GL context lock: one thread at a time draws with the window's context, and the context is
// current on that thread while it holds the lock. A GL context can be current on one thread only,
// so the lock also moves the context between threads. The frame thread is the context's home: it
// keeps the context current between its frames and gives it up only when another thread waits
// for it (at its next unlock, or while it idles between frames). Any other thread gives the
// context up at every unlock. Any thread may lock; the lock is not recursive.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class GLContextLock {
  public:
    typedef std::chrono::steady_clock::time_point TimePoint;

    // bind makes the context current on the calling thread; unbind leaves that thread without
    // a current context.
    GLContextLock(std::function<void()> bind, std::function<void()> unbind);
    GLContextLock(const GLContextLock &) = delete;
    GLContextLock &operator=(const GLContextLock &) = delete;

    void Lock();
    // Lock, unless give_up answers true, which is asked between short waits (without the lock's
    // own mutex held): false then, and nothing is held.
    bool LockUnless(bool (*give_up)());
    void Unlock();

    // The calling thread becomes the context's home (true) or stops being it (false; it also
    // gives the context up when it has it and does not hold the lock).
    void SetHomeThread(bool home);

    // The home thread between frames: waits until the deadline or Wake, and hands the context
    // over meanwhile to any thread that asks for it.
    void IdleUntil(TimePoint deadline);
    // Ends the home thread's current (or next) idle wait early.
    void Wake();

    // Whether the calling thread has the context current (for checks and tests).
    bool IsCurrentOnThisThread();
    // Whether the calling thread holds the lock, or is taking or giving it up; without the
    // lock's own mutex (also from inside the binding).
    bool HeldByThisThread() const { return holder_.load() == std::this_thread::get_id(); }

  private:
    // Under mutex_.
    void ReleaseLocked();

    std::function<void()> bind_;
    std::function<void()> unbind_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool locked_ = false;
    int waiters_ = 0;
    bool wake_ = false;
    std::thread::id current_on_; // default id: current nowhere
    std::thread::id home_;
    std::atomic<std::thread::id> holder_{std::thread::id()};
};
