// Writes the profile and index databases. A save serialises the database on the calling thread
// (the frame thread) and writes the text as a whole (temporary file, sync, rename), either at
// once or on a short-lived "ProfileSave" thread that holds the "ProfileSaving" mutex while it
// writes. Every save of a file takes a sequence number, and a thread that finds a newer text of
// its file already on disk drops its own, so the newest requested text is the one that stays.
// Save, Supersede and the wait are for the frame thread; the counts may be read from any thread.
#pragma once

#include <stdint.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

class DataManDatabase;
struct KvMutex;

class ProfileSaver {
  public:
    // The mutex every write holds; the profile manager also takes it while it reads the profile
    // files and while it deletes them.
    void SetMutex(KvMutex *mutex) { mutex_ = mutex; }
    KvMutex *GetMutex() const { return mutex_; }

    // Writes the database to its own file name. On a thread: true once the job is handed over
    // (a failed write is logged by the thread). At once: whether the file was written.
    bool Save(DataManDatabase *database, bool threaded);
    // Makes every save of that file requested so far count as outdated (the file is being
    // deleted). The caller holds the mutex.
    void Supersede(const char *file_name);
    // Returns once every save thread started so far has finished.
    void WaitForAll();
    int PendingCount();

  private:
    struct Job;
    static void RunJob(void *argument);
    void Write(Job *job);
    void Finish(Job *job);

    KvMutex *mutex_ = nullptr;
    uint64_t last_sequence_ = 0; // frame thread
    // The newest sequence number written (or superseded) per file name; under mutex_.
    std::map<std::string, uint64_t> written_;
    std::mutex pending_lock_;
    std::condition_variable pending_done_;
    int pending_ = 0;
};
