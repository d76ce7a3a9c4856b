// Mutexes, the thread registry, the clock and sleeping, on POSIX threads.
#include "threads.h"

#include <errno.h>
#include <limits.h>
#include <math.h>
#include <sched.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "korva-string.h"
#include "korva-types.h"

static_assert(sizeof(pthread_t) <= sizeof(KvThreadId), "a thread id must hold a pthread_t");

namespace {

const char *const kCoreMutexNames[KV_NUM_CORE_MUTEXES] = {
    "PRINT",         "GET_MUTEX", "CREATE_DIR",    "GET_PATH",  "GET_BITMAP",
    "GET_SOUND",     "GET_FONT",  "GET_SHADER",    "MAIN_LOOP", "RESOURCE_QUEUE",
    "SHARED_BITMAP", "CORE_IMP",  "CORE_VARIABLE",
};

std::atomic<KvMutex *> g_core_mutexes[KV_NUM_CORE_MUTEXES];
std::atomic<KvMutex *> g_thread_record_mutex(nullptr);

// Heap-held so that they outlive static destruction while detached threads may still
// end, and so that what they point to stays reachable at exit.
DynArray<KvMutex *> &NamedMutexes() {
    static DynArray<KvMutex *> *list = new DynArray<KvMutex *>();
    return *list;
}

DynArray<ThreadRecord *> &ThreadRegistry() {
    static DynArray<ThreadRecord *> *registry = new DynArray<ThreadRecord *>();
    return *registry;
}

// Exact even when threads start and end at the same moment.
std::atomic<int> g_running_threads(0);
std::atomic<KvThreadId> g_main_thread(0);

// --- Clock state ---

class SystemClockSource : public KvClockSource {
  public:
    double MonotonicSeconds() override {
        struct timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return (double)ts.tv_sec + (double)ts.tv_nsec / 1e9;
    }

    int64_t CalendarSeconds() override { return (int64_t)time(nullptr); }

    void SleepSeconds(unsigned int seconds) override {
        struct timespec ts = {(time_t)seconds, 0};
        SleepFor(ts);
    }

    void SleepMicroseconds(unsigned int microseconds) override {
        struct timespec ts = {(time_t)(microseconds / 1000000u),
                              (long)(microseconds % 1000000u) * 1000L};
        SleepFor(ts);
    }

  private:
    // A signal must not cut a sleep short.
    static void SleepFor(struct timespec ts) {
        struct timespec rest;
        while (nanosleep(&ts, &rest) != 0 && errno == EINTR)
            ts = rest;
    }
};

SystemClockSource g_system_clock;
std::atomic<KvClockSource *> g_clock_source(&g_system_clock);

pthread_mutex_t g_clock_zero_lock = PTHREAD_MUTEX_INITIALIZER;
std::atomic<bool> g_clock_has_zero(false);
double g_clock_zero = 0.0; // written once under g_clock_zero_lock, before g_clock_has_zero
std::atomic<double> g_clock_last(-HUGE_VAL);
std::atomic<int32_t> g_clock_start_ms(0);

KvClockSource *ClockSource() { return g_clock_source.load(std::memory_order_acquire); }

int CurrentTid() { return (int)syscall(SYS_gettid); }

// Keeps a core-table slot from pointing at a mutex that is being freed.
void ForgetCoreMutex(KvMutex *mutex) {
    for (int i = 0; i < KV_NUM_CORE_MUTEXES; i++) {
        KvMutex *expected = mutex;
        g_core_mutexes[i].compare_exchange_strong(expected, nullptr);
    }
}

// The calling thread's record takes over the name.
void AdoptThreadName(char *name) {
    ThreadRecord *rec = KVI_GetThreadRecord();
    // A record left by an earlier thread with the same id gives up its old name.
    KV_Free(rec->name);
    rec->name = name;
    free(rec->extra);
    rec->extra = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// Mutexes
// ---------------------------------------------------------------------------

KvMutex *KVI_CreateMutex(const char *name) {
    KvMutex *m = new KvMutex;
    m->name = name != nullptr ? KV_StrDup(name) : nullptr;
    m->mutex = new pthread_mutex_t;
    pthread_mutex_init(m->mutex, nullptr);
    m->held.store(false);
    return m;
}

void KVI_FreeMutex(KvMutex *mutex) {
    if (mutex == nullptr)
        return;
    pthread_mutex_destroy(mutex->mutex);
    delete mutex->mutex;
    KV_Free(mutex->name);
    delete mutex;
}

int KVI_MutexLock(KvMutex *mutex) {
    if (mutex == nullptr)
        return 0;
    int result = pthread_mutex_lock(mutex->mutex);
    mutex->held.store(true, std::memory_order_relaxed);
    return result;
}

bool KVI_MutexLockWithin(KvMutex *mutex, int32_t wait_ms) {
    if (mutex == nullptr)
        return false;
    struct timespec deadline;
    clock_gettime(CLOCK_REALTIME, &deadline);
    int64_t nanoseconds = deadline.tv_nsec + (int64_t)(wait_ms > 0 ? wait_ms : 0) * 1000000;
    deadline.tv_sec += (time_t)(nanoseconds / 1000000000);
    deadline.tv_nsec = (long)(nanoseconds % 1000000000);
    if (pthread_mutex_timedlock(mutex->mutex, &deadline) != 0)
        return false;
    mutex->held.store(true, std::memory_order_relaxed);
    return true;
}

int KVI_MutexUnlock(KvMutex *mutex) {
    if (mutex == nullptr)
        return 0;
    mutex->held.store(false, std::memory_order_relaxed);
    return pthread_mutex_unlock(mutex->mutex);
}

KvMutex *KVI_GetNamedMutex(const char *name) {
    if (name == nullptr)
        name = "";
    DynArray<KvMutex *> &list = NamedMutexes();

    KVI_LockCoreMutex(KV_MUTEX_GET_MUTEX);
    if (name[0] != 0) {
        for (int i = 0; i < list.Count(); i++) {
            KvMutex *m = list[i];
            if (m->name != nullptr && KV_StrEqual(m->name, name)) {
                KVI_UnlockCoreMutex(KV_MUTEX_GET_MUTEX);
                return m;
            }
        }
    }
    KvMutex *created = KVI_CreateMutex(name);
    list.Add(created);
    KVI_UnlockCoreMutex(KV_MUTEX_GET_MUTEX);

    // Logged after GET_MUTEX is released: the log takes PRINT.
    if (kv != nullptr && kv->Print != nullptr)
        kv->Print("Created Mutex '%s'..", name);
    return created;
}

void KV_DestroyMutex(KvMutex *mutex) {
    if (mutex == nullptr)
        return;
    DynArray<KvMutex *> &list = NamedMutexes();

    if (mutex == KVI_GetCoreMutex(KV_MUTEX_GET_MUTEX)) {
        // Taking GET_MUTEX to free GET_MUTEX itself would free a held mutex.
        ForgetCoreMutex(mutex);
        list.RemoveValue(mutex);
        KVI_FreeMutex(mutex);
        return;
    }
    KVI_LockCoreMutex(KV_MUTEX_GET_MUTEX);
    list.RemoveValue(mutex);
    ForgetCoreMutex(mutex);
    KVI_FreeMutex(mutex);
    KVI_UnlockCoreMutex(KV_MUTEX_GET_MUTEX);
}

int KVI_GetNamedMutexCount() {
    KVI_LockCoreMutex(KV_MUTEX_GET_MUTEX);
    int count = NamedMutexes().Count();
    KVI_UnlockCoreMutex(KV_MUTEX_GET_MUTEX);
    return count;
}

void KVI_CreateCoreMutexes() {
    for (int i = 0; i < KV_NUM_CORE_MUTEXES; i++) {
        if (g_core_mutexes[i].load() == nullptr) {
            g_core_mutexes[i].store(KVI_CreateMutex(KVI_GetCoreMutexName(i)));
        }
    }
}

KvMutex *KVI_GetCoreMutex(int index) {
    if (index < 0 || index >= KV_NUM_CORE_MUTEXES)
        return nullptr;
    return g_core_mutexes[index].load(std::memory_order_acquire);
}

void KVI_LockCoreMutex(int index) { KVI_MutexLock(KVI_GetCoreMutex(index)); }

void KVI_UnlockCoreMutex(int index) { KVI_MutexUnlock(KVI_GetCoreMutex(index)); }

const char *KVI_GetCoreMutexName(int index) {
    if (index < 0 || index >= KV_NUM_CORE_MUTEXES)
        return "UNKNOWN";
    return kCoreMutexNames[index];
}

void KVI_FreeCoreMutexes() {
    for (int i = 0; i < KV_NUM_CORE_MUTEXES; i++)
        KVI_FreeMutex(g_core_mutexes[i].exchange(nullptr));
}

void KVI_FreeNamedMutexes() {
    DynArray<KvMutex *> &list = NamedMutexes();
    for (int i = 0; i < list.Count(); i++)
        KVI_FreeMutex(list[i]);
    list.Clear();
}

// ---------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------

void KVI_CreateThreadRecordMutex() {
    if (g_thread_record_mutex.load() == nullptr)
        g_thread_record_mutex.store(KVI_CreateMutex("KVT_TIM"));
}

void KVI_DestroyThreadRecordMutex() { KVI_FreeMutex(g_thread_record_mutex.exchange(nullptr)); }

KvThreadHandle KV_CreateThread(const char *name, KvThreadFunction function, void *argument,
                               int flags) {
    if (flags != 0) {
        if (kv != nullptr && kv->Popup != nullptr) {
            kv->Popup(KV_LOG_WARNING,
                      "KV_CreateThread flags parm must be set to zero - reserved for future use.");
        }
        return nullptr;
    }
    return KVI_StartThread(name, function, argument);
}

KvThreadHandle KVI_StartThread(const char *name, KvThreadFunction function, void *argument) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return nullptr;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);

    ThreadStartRecord *record = new ThreadStartRecord;
    record->name = KV_StrDup(name);
    record->started.store(false);
    record->function = function;
    record->argument = argument;
    errno = 0;
    int nice_value = getpriority(PRIO_PROCESS, (id_t)CurrentTid());
    record->creator_nice = (nice_value == -1 && errno != 0) ? 0 : nice_value;

    // Counted before it exists: shutdown must wait for a thread asked for just before it,
    // even one the system has not let run yet.
    g_running_threads.fetch_add(1);
    pthread_t thread;
    int result = pthread_create(&thread, &attributes, KVI_ThreadMain, record);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        g_running_threads.fetch_sub(1);
        // The function never runs; nobody else will free the record.
        KV_Free(record->name);
        delete record;
        return nullptr;
    }
    return (KvThreadHandle)(uintptr_t)thread;
}

void *KVI_ThreadMain(void *start_record) {
    ThreadStartRecord *record = (ThreadStartRecord *)start_record;
    record->started.store(true);
    // Only the thread itself knows its kernel id, so it lowers its own priority.
    KVI_SetThreadPolicy(CurrentTid(), record->creator_nice, -20, false);

    // Already counted by KVI_StartThread.
    AdoptThreadName(record->name);
    record->name = nullptr;
    record->function(record->argument);
    KVI_UnregisterThread();

    delete record;
    return nullptr;
}

void KVI_RegisterThread(char *name) {
    g_running_threads.fetch_add(1);
    AdoptThreadName(name);
}

void KVI_UnregisterThread() {
    // The record goes before the count drops: shutdown frees the registry's mutex once the
    // count is 0, so a thread counted out must be done with the registry.
    KVI_FreeThreadRecord(KVI_GetThreadRecord());
    int count = g_running_threads.fetch_sub(1) - 1;
    if (count < 0 && kv != nullptr && kv->Log != nullptr) {
        kv->Log(KV_LOG_WARNING, "Thread ref counter reporting %d\n", count);
    }
}

bool KVI_SetThreadPolicy(int tid, int creator_nice, int importance, bool extended_policy) {
    if (extended_policy) {
        struct sched_param param;
        memset(&param, 0, sizeof(param));
        param.sched_priority = sched_get_priority_min(SCHED_RR);
        if (sched_setscheduler(tid, SCHED_RR, &param) != 0)
            return false;
    }
    int target = creator_nice - importance;
    if (target > 19)
        target = 19;
    if (target < -20)
        target = -20;
    return setpriority(PRIO_PROCESS, (id_t)tid, target) == 0;
}

ThreadRecord *KVI_GetThreadRecord() {
    KvMutex *lock = g_thread_record_mutex.load(std::memory_order_acquire);
    KVI_MutexLock(lock);
    KvThreadId id = KVI_GetThreadId();
    DynArray<ThreadRecord *> &registry = ThreadRegistry();
    for (int i = 0; i < registry.Count(); i++) {
        if (registry[i]->thread_id == id) {
            ThreadRecord *found = registry[i];
            KVI_MutexUnlock(lock);
            return found;
        }
    }
    ThreadRecord *rec = new ThreadRecord;
    rec->name = nullptr;
    rec->thread_id = id;
    rec->extra = nullptr;
    registry.Add(rec);
    KVI_MutexUnlock(lock);
    return rec;
}

void KVI_FreeThreadRecord(ThreadRecord *record) {
    if (record == nullptr)
        return;
    KvMutex *lock = g_thread_record_mutex.load(std::memory_order_acquire);
    KVI_MutexLock(lock);
    DynArray<ThreadRecord *> &registry = ThreadRegistry();
    while (registry.Find(record) >= 0)
        registry.RemoveValue(record);
    KVI_MutexUnlock(lock);
    KV_Free(record->name);
    free(record->extra);
    delete record;
}

int KVI_GetRunningThreadCount() { return g_running_threads.load(); }

KvThreadId KVI_GetThreadId() { return (KvThreadId)pthread_self(); }

void KVI_SetMainThread() { g_main_thread.store(KVI_GetThreadId()); }

bool KVI_IsMainThread() { return g_main_thread.load() == KVI_GetThreadId(); }

namespace {

// The thread that took MAIN_LOOP through kv->LockMainLoop, and how often: a loader that holds it
// for a screen's load lets that load take it again (to register its Lua functions).
std::atomic<KvThreadId> g_main_loop_owner(0);
int g_main_loop_depth = 0; // the owner's count, read and written by the owner only

} // namespace

void KV_LockMainLoop() {
    if (KVI_IsMainThread())
        return;
    KvThreadId self = KVI_GetThreadId();
    if (g_main_loop_owner.load(std::memory_order_relaxed) == self) {
        g_main_loop_depth++;
        return;
    }
    KVI_LockCoreMutex(KV_MUTEX_MAIN_LOOP);
    g_main_loop_owner.store(self, std::memory_order_relaxed);
    g_main_loop_depth = 1;
}

void KV_UnlockMainLoop() {
    if (KVI_IsMainThread())
        return;
    if (g_main_loop_owner.load(std::memory_order_relaxed) == KVI_GetThreadId()) {
        if (--g_main_loop_depth > 0)
            return;
        g_main_loop_owner.store(0, std::memory_order_relaxed);
    }
    KVI_UnlockCoreMutex(KV_MUTEX_MAIN_LOOP);
}

bool KVI_HoldsMainLoopLock() {
    return g_main_loop_owner.load(std::memory_order_relaxed) == KVI_GetThreadId();
}

// ---------------------------------------------------------------------------
// Time
// ---------------------------------------------------------------------------

int64_t KVI_RealMonotonicMs() {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (int64_t)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

int32_t KVI_GetClockMs() {
    KvClockSource *source = ClockSource();
    if (!g_clock_has_zero.load(std::memory_order_acquire)) {
        pthread_mutex_lock(&g_clock_zero_lock);
        if (!g_clock_has_zero.load(std::memory_order_relaxed)) {
            g_clock_zero = source->MonotonicSeconds();
            g_clock_has_zero.store(true, std::memory_order_release);
        }
        pthread_mutex_unlock(&g_clock_zero_lock);
    }

    // A source that goes back leaves the clock standing until it passes the last reading.
    double now = source->MonotonicSeconds();
    double last = g_clock_last.load();
    while (true) {
        if (now < last) {
            now = last;
            break;
        }
        if (g_clock_last.compare_exchange_weak(last, now))
            break;
    }

    // Truncated to whole milliseconds after rounding to the microsecond, so that the noise
    // of subtracting two large doubles cannot turn 1 ms into 0.999. Wraps like any 32-bit
    // millisecond counter instead of overflowing after 24 days.
    int64_t ms = llround((now - g_clock_zero) * 1e6) / 1000;
    return (int32_t)(uint32_t)(uint64_t)ms;
}

void KVI_StartClock() { g_clock_start_ms.store(KVI_GetClockMs()); }

int32_t KV_GetTime() {
    uint32_t now = (uint32_t)KVI_GetClockMs();
    return (int32_t)(now - (uint32_t)g_clock_start_ms.load());
}

uint32_t KVI_GetSystemTime() { return (uint32_t)ClockSource()->CalendarSeconds(); }

bool KVI_GetLocalDateTime(KvDateTime *out) {
    memset(out, 0, sizeof(*out));
    time_t now = (time_t)ClockSource()->CalendarSeconds();
    struct tm local;
    memset(&local, 0, sizeof(local));
    // localtime_r leaves the fields it got to when the year does not fit; the year as a full
    // number must fit too.
    if (localtime_r(&now, &local) == nullptr || local.tm_year > INT_MAX - 1900)
        return false;
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    return true;
}

KvDateTime KV_GetDateTime() {
    KvDateTime dt;
    KVI_GetLocalDateTime(&dt);
    return dt;
}

void KV_Sleep(int32_t milliseconds) {
    // A negative time would turn into an enormous unsigned sleep.
    if (milliseconds <= 0)
        return;
    KvClockSource *source = ClockSource();
    if (milliseconds / 1000 > 0) {
        source->SleepSeconds((unsigned int)(milliseconds / 1000));
        milliseconds %= 1000;
    }
    if (milliseconds > 0)
        source->SleepMicroseconds((unsigned int)milliseconds * 1000u);
}

void KVI_SetClockSource(KvClockSource *source) {
    pthread_mutex_lock(&g_clock_zero_lock);
    g_clock_source.store(source != nullptr ? source : &g_system_clock, std::memory_order_release);
    g_clock_has_zero.store(false, std::memory_order_release);
    g_clock_last.store(-HUGE_VAL);
    g_clock_start_ms.store(0);
    pthread_mutex_unlock(&g_clock_zero_lock);
}

KvClockSource *KVI_GetClockSource() { return ClockSource(); }

// ---------------------------------------------------------------------------
// Lifecycle
// ---------------------------------------------------------------------------

void KVI_ResetThreadsState() {
    g_main_thread.store(0);
    g_clock_start_ms.store(0);
}

void KVI_FillThreadsInterface(KvInterface *table) {
    table->Sleep = KV_Sleep;
    table->GetTime = KV_GetTime;
    table->GetSystemTime = KVI_GetSystemTime;
    table->GetDateTime = KV_GetDateTime;
    table->GetMutex = KVI_GetNamedMutex;
    table->DestroyMutex = KV_DestroyMutex;
    table->LockMutex = KVI_MutexLock;
    table->UnlockMutex = KVI_MutexUnlock;
    table->CreateThread = KV_CreateThread;
    table->GetCurrentThreadId = KVI_GetThreadId;
    table->IsMainThread = KVI_IsMainThread;
    table->LockMainLoop = KV_LockMainLoop;
    table->UnlockMainLoop = KV_UnlockMainLoop;
}
