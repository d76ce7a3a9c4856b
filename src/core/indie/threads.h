// Threads, mutexes and time for the engine core: named and core mutexes, thread creation
// with the registry that shutdown waits for, the main-thread test and the MAIN_LOOP lock,
// the never-decreasing millisecond clock, calendar time, local dates and sleeping.
// Every function may be called from any thread, except the lifecycle calls (create/free
// of the core mutexes and the thread-record mutex, KVI_SetClockSource), which belong to
// pre-initialisation, shutdown and tests.
#pragma once

#include <pthread.h>
#include <stdint.h>

#include <atomic>

#include "korva-interface.h"

// A mutex created by name (kv->GetMutex) or directly (KVI_CreateMutex). Not recursive:
// a thread must not lock a mutex it already holds.
struct KvMutex {
    char *name;             // owned heap copy, or null when created without a name
    pthread_mutex_t *mutex; // owned; the platform layer may try-lock it directly
    std::atomic<bool> held; // set after each lock, cleared before each unlock; informative
};

// Indices of the core mutex table.
enum : int {
    KV_MUTEX_PRINT = 0,     // log output, log history, popup queue
    KV_MUTEX_GET_MUTEX = 1, // the named-mutex list
    KV_MUTEX_CREATE_DIR = 2,
    KV_MUTEX_GET_PATH = 3,       // path buffers and file-system lookups
    KV_MUTEX_GET_BITMAP = 4,     // the bitmap table
    KV_MUTEX_GET_SOUND = 5,      // the sound table
    KV_MUTEX_GET_FONT = 6,       // the font table
    KV_MUTEX_GET_SHADER = 7,     // the shader table
    KV_MUTEX_MAIN_LOOP = 8,      // the frame; other threads take it through kv->LockMainLoop
    KV_MUTEX_RESOURCE_QUEUE = 9, // input event queue, GPU upload and release queues
    KV_MUTEX_SHARED_BITMAP = 10, // busy flags of bitmaps and fonts
    KV_MUTEX_CORE_IMP = 11,
    KV_MUTEX_CORE_VARIABLE = 12, // the count of open files
    KV_NUM_CORE_MUTEXES = 13,
};

// One per thread that asked for it; the log writer reads the name (null shows as "MAIN").
struct ThreadRecord {
    char *name; // owned; set for threads started through kv->CreateThread
    KvThreadId thread_id;
    void *extra; // owned; unused, freed with the record if ever set
};

// Handed to a new thread; freed by the thread when its function has returned.
struct ThreadStartRecord {
    char *name;                // KV_StrDup copy, so never null; the thread record takes it
    std::atomic<bool> started; // set when the body begins
    KvThreadFunction function;
    void *argument;
    int creator_nice; // the creator's scheduling niceness, for KVI_SetThreadPolicy
};

// Where the clock, the calendar time and sleeping come from. The system source reads
// CLOCK_MONOTONIC, time() and sleeps for real; tests install their own to move time
// forwards and backwards without sleeping.
class KvClockSource {
  public:
    virtual ~KvClockSource() {}
    virtual double MonotonicSeconds() = 0;
    virtual int64_t CalendarSeconds() = 0; // seconds since 1970-01-01 UTC
    virtual void SleepSeconds(unsigned int seconds) = 0;
    virtual void SleepMicroseconds(unsigned int microseconds) = 0;
};

// --- Mutexes ---------------------------------------------------------------

// A fresh mutex with a copy of the name (null stays null), in no list.
KvMutex *KVI_CreateMutex(const char *name);
// Null does nothing.
void KVI_FreeMutex(KvMutex *mutex);
// Null does nothing and gives 0; otherwise the pthread result.
int KVI_MutexLock(KvMutex *mutex);
int KVI_MutexUnlock(KvMutex *mutex);
// Locks when the mutex comes free within wait_ms (0 or less: only if it is free now, as the
// wall clock counts the wait); false, with nothing held, when it does not (or for null).
bool KVI_MutexLockWithin(KvMutex *mutex, int32_t wait_ms);

// kv->GetMutex: the listed mutex of that name, created (and logged) on first request.
// A null or empty name creates a new listed mutex on every call.
KvMutex *KVI_GetNamedMutex(const char *name);
// kv->DestroyMutex: removes the mutex from the named list (if listed) and frees it.
void KV_DestroyMutex(KvMutex *mutex);
int KVI_GetNamedMutexCount();

// Core mutexes: created at pre-initialisation in index order, not listed, not logged.
// Lock and unlock do nothing while the mutex does not exist.
void KVI_CreateCoreMutexes();
KvMutex *KVI_GetCoreMutex(int index);
void KVI_LockCoreMutex(int index);
void KVI_UnlockCoreMutex(int index);
// "UNKNOWN" for indices outside 0..12.
const char *KVI_GetCoreMutexName(int index);

// Shutdown, after the log has closed: the core mutexes, then the named list, then the
// thread-record mutex. Nothing may lock them afterwards.
void KVI_FreeCoreMutexes();
void KVI_FreeNamedMutexes();

// --- Threads ---------------------------------------------------------------

// The registry's own mutex KVT_TIM: made first at pre-initialisation, freed last at shutdown.
void KVI_CreateThreadRecordMutex();
void KVI_DestroyThreadRecordMutex();

// kv->CreateThread: flags must be 0 (else a popup and null). Starts a detached thread
// below its creator's priority; null when the system refuses.
KvThreadHandle KV_CreateThread(const char *name, KvThreadFunction function, void *argument,
                               int flags);

// The steps of thread creation.
KvThreadHandle KVI_StartThread(const char *name, KvThreadFunction function, void *argument);
void *KVI_ThreadMain(void *start_record);
// Counts the calling thread in and names its record (takes ownership of name); threads of
// KVI_StartThread are counted at creation instead.
void KVI_RegisterThread(char *name);
void KVI_UnregisterThread();
// Best effort: sets the niceness of the kernel thread tid to creator_nice - importance
// (so importance -20 lowers it by 20, within the system's range). With extended_policy
// the thread is first taken off time-sharing, and nothing else happens if that fails.
bool KVI_SetThreadPolicy(int tid, int creator_nice, int importance, bool extended_policy);

// The calling thread's record, created on first use.
ThreadRecord *KVI_GetThreadRecord();
void KVI_FreeThreadRecord(ThreadRecord *record);
// Threads started through kv->CreateThread that have not ended, counted from their creation
// (a thread not yet scheduled counts too).
int KVI_GetRunningThreadCount();

KvThreadId KVI_GetThreadId();
// The platform records the thread that runs the core: at pre-initialisation, before
// initialisation and before every frame.
void KVI_SetMainThread();
bool KVI_IsMainThread();
// On any thread but the main thread, MAIN_LOOP; on the main thread nothing (the frame
// already holds it and the mutex is not recursive). A thread that holds it through
// KV_LockMainLoop may take it again; it is let go with the last unlock.
void KV_LockMainLoop();
void KV_UnlockMainLoop();
// True on a thread that holds MAIN_LOOP through KV_LockMainLoop. The main thread's frame holds it
// without that count, so there this is false: ask KVI_IsMainThread as well.
bool KVI_HoldsMainLoopLock();

// --- Time ------------------------------------------------------------------

// Milliseconds since the first reading; never decreases, even when the source goes back.
int32_t KVI_GetClockMs();
// CLOCK_MONOTONIC in milliseconds, read for real whatever clock source is installed: for the
// process's own deadlines (a network transfer's, a quit's), which a test clock must not move.
int64_t KVI_RealMonotonicMs();
// Takes the start value of kv->GetTime (pre-initialisation).
void KVI_StartClock();
// kv->GetTime: KVI_GetClockMs minus the start value.
int32_t KV_GetTime();
uint32_t KVI_GetSystemTime();
// The calendar clock as a local date. False, with *out all zero (no date, KV_IsDate), when the
// clock's time is one no calendar can show (far beyond the years an int holds).
bool KVI_GetLocalDateTime(KvDateTime *out);
// kv->GetDateTime: the local date, or all zero when there is none.
KvDateTime KV_GetDateTime();
// Whole seconds first, then the rest in microseconds; 0 or less returns at once.
void KV_Sleep(int32_t milliseconds);

// Null restores the system source. Restarts the clock: the new source's first reading
// becomes zero, and the start value of kv->GetTime goes back to 0.
void KVI_SetClockSource(KvClockSource *source);
KvClockSource *KVI_GetClockSource();

// --- Lifecycle -------------------------------------------------------------

// Part of the core state reset: forgets the main thread and the clock's start value.
void KVI_ResetThreadsState();
// Fills the thread, mutex and clock rows of the interface table.
void KVI_FillThreadsInterface(KvInterface *table);
