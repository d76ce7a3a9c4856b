// Writes the localisation's new-strings file away from the threads that translate: a text
// recorded as new asks for a write, and a thread "NewStringsWriter" (started through
// kv->CreateThread, so the engine's shutdown counts it) writes the file at once, then at most
// once every NEW_STRINGS_WRITE_INTERVAL_MS while texts keep coming. It ends when none came for
// that long, when Finish stops it, and at once when the engine quits: the program's shutdown
// then writes what is left through Finish.
// Request may be called from any thread, also under the owner's lock; Finish and SetSource
// belong to the frame thread (or the thread that starts the framework) and must not be called
// under the owner's lock, which the source takes.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

// Engine milliseconds (kv->GetTime) between two writes of a run of new texts.
const int32_t NEW_STRINGS_WRITE_INTERVAL_MS = 3000;

class NewStringsWriter {
  public:
    // Fills the file's name (a file-system name) and its whole text as they are now; false when
    // there is nothing to write. Called without the writer's lock held.
    using Source = std::function<bool(std::string *file_name, std::string *text)>;

    void SetSource(Source source);
    // Something new is recorded: the file is written soon, off the calling thread.
    void Request();
    // Stops the thread, then writes on the calling thread what was asked for and not written
    // yet; returns once it is on disk (or the write failed and was logged).
    void Finish();

  private:
    static void ThreadMain(void *writer);
    void Run();
    // Takes the text from the source and replaces the file with it.
    void Write();

    // Held through each write: a thread started just after Finish took its text must not replace
    // the file at the same time.
    std::mutex write_lock_;
    std::mutex lock_; // guards everything below but source_, which is set before any thread runs
    std::condition_variable changed_;
    Source source_;
    bool pending_ = false; // something was asked for and not taken by a write yet
    bool running_ = false; // a thread has been started and has not ended
    bool stop_ = false;
    bool written_ = false; // last_write_ms_ holds the start of a write
    int32_t last_write_ms_ = 0;
};
