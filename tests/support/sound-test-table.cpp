#include "sound-test-table.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core-state.h"
#include "threads.h"
#include "wait-for.h"

namespace {

std::atomic<int> open_files{0};

// Tables alive, and the threads running before the first of them.
int tables_alive = 0;
int threads_before = 0;

// The handle is the host FILE itself; the sound code treats it as opaque.
KvFileHandle *OpenHostFile(const char *name, const char *mode) {
    FILE *file = std::fopen(name, mode);
    if (file == nullptr) {
        return nullptr;
    }
    open_files++;
    return reinterpret_cast<KvFileHandle *>(file);
}

int CloseHostFile(KvFileHandle *handle) {
    open_files--;
    return std::fclose(reinterpret_cast<FILE *>(handle));
}

int ReadHostFile(void *buffer, int length, KvFileHandle *handle) {
    return int(std::fread(buffer, 1, size_t(length), reinterpret_cast<FILE *>(handle)));
}

} // namespace

SoundTestTable::SoundTestTable() {
    if (tables_alive++ == 0) {
        threads_before = KVI_GetRunningThreadCount();
        KVI_CreateThreadRecordMutex();
    }
    std::memset(&table, 0, sizeof(table));
    KVI_FillThreadsInterface(&table);
    table.OpenFile = OpenHostFile;
    table.CloseFile = CloseHostFile;
    table.ReadFile = ReadHostFile;
    previous_kv_ = kv;
    previous_state_kv_ = kv_state.kv;
    kv = &table;
    kv_state.kv = &table;
}

SoundTestTable::~SoundTestTable() {
    kv = previous_kv_;
    kv_state.kv = previous_state_kv_;
    if (--tables_alive == 0) {
        // A thread can still be leaving the registry after its owner saw it stop.
        WaitFor("the sound threads to leave the thread registry",
                [] { return KVI_GetRunningThreadCount() <= threads_before; });
        KVI_DestroyThreadRecordMutex();
    }
}

int SoundTestTable::OpenFiles() { return open_files; }
