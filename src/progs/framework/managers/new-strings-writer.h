// Writes the localisation's new-strings file away from the threads that translate. A text
// recorded as new asks for a write; the write runs on a short-lived thread "NewStringsWriter"
// (started through kv->CreateThread, so the engine's shutdown counts it) unless one is running or
// the last one began less than NEW_STRINGS_WRITE_INTERVAL_MS of engine time ago. What is asked for
// meanwhile waits for the next request after the interval, or for Finish, which the owner runs
// when the language changes and at shutdown. Request may be called from any thread, also under
// the owner's lock; Finish belongs to the frame thread (or the one that starts the framework) and
// must not be called under the owner's lock, which the source takes.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

// Engine milliseconds (kv->GetTime) from the start of one write to the start of the next.
const int32_t NEW_STRINGS_WRITE_INTERVAL_MS = 3000;

class NewStringsWriter {
  public:
    // The whole text of the file as it is now. Called without the writer's lock held.
    using Source = std::function<std::string()>;

    // Waits for a running write (the process is ending); writes nothing more.
    ~NewStringsWriter();

    void SetSource(Source source);
    // Something new is recorded for the file of that file-system name. The name is resolved to
    // its place on disk now, so that a later write goes where the texts were recorded.
    void Request(const char *file_name);
    // Waits for a running write, then writes on the calling thread what is still waiting;
    // returns once it is on disk (or the write failed and was logged).
    void Finish();

  private:
    static void ThreadMain(void *writer);
    // Takes the text from the source and replaces the file with it.
    void Write(const std::string &native_path);

    // Held through each write: a write started just after Finish took its text must not replace
    // the file at the same time, and the newer text is the one that stays.
    std::mutex write_lock_;
    std::mutex lock_; // guards everything below but source_, which is set before any thread runs
    std::condition_variable ended_;
    Source source_;
    std::string native_path_; // where the texts asked for go
    bool pending_ = false;    // a text was recorded that no write has taken yet
    bool running_ = false;    // a write thread has been started and has not ended
    bool written_ = false;    // last_write_ms_ holds the start of a write
    int32_t last_write_ms_ = 0;
};
