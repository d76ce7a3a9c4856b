#include "sound-test-table.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "core-state.h"
#include "threads.h"

namespace {

std::atomic<int> open_files{0};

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
}

int SoundTestTable::OpenFiles() { return open_files; }
