// Shared by the fuzz targets: an interface table whose file rows serve the fuzz input as the one
// file "fuzz-input" (so the loaders run their real kv->OpenFile path) and whose log rows are
// quiet. Single-threaded, like libFuzzer's loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "file.h"
#include "korva-interface.h"

namespace fuzz_files {

struct OpenInput {
    KvFileHandle handle; // first, so the handle pointer is the record pointer
    size_t position;
};

inline const uint8_t *&InputData() {
    static const uint8_t *data = nullptr;
    return data;
}
inline size_t &InputSize() {
    static size_t size = 0;
    return size;
}

inline int Quiet(const char *, ...) { return 0; }
inline int QuietLevel(int, const char *, ...) { return 0; }

inline KvFileHandle *Open(const char *, const char *mode) {
    if (mode == nullptr || mode[0] != 'r')
        return nullptr;
    OpenInput *input = (OpenInput *)calloc(1, sizeof(OpenInput));
    if (input == nullptr)
        return nullptr;
    static char name[] = "fuzz-input";
    input->handle.name = name;
    input->handle.size = (uint32_t)InputSize();
    return &input->handle;
}

inline int Close(KvFileHandle *handle) {
    free(handle);
    return 0;
}

inline int Read(void *buffer, int length, KvFileHandle *handle) {
    OpenInput *input = (OpenInput *)handle;
    if (length <= 0 || input->position >= InputSize())
        return 0;
    size_t n = InputSize() - input->position;
    if ((size_t)length < n)
        n = (size_t)length;
    memcpy(buffer, InputData() + input->position, n);
    input->position += n;
    return (int)n;
}

inline int GetChar(KvFileHandle *handle) {
    unsigned char c = 0;
    Read(&c, 1, handle);
    return c;
}

inline bool Seek(KvFileHandle *handle, int offset, int whence) {
    OpenInput *input = (OpenInput *)handle;
    long base = whence == 0 ? 0 : whence == 1 ? (long)input->position : (long)InputSize();
    long target = base + offset;
    if (target < 0 || (size_t)target > InputSize())
        return false;
    input->position = (size_t)target;
    return true;
}

inline void Install() {
    static KvInterface table;
    memset(&table, 0, sizeof(table));
    table.Print = Quiet;
    table.Log = QuietLevel;
    table.Popup = QuietLevel;
    table.OpenFile = Open;
    table.CloseFile = Close;
    table.ReadFile = Read;
    table.FileGetChar = GetChar;
    table.SeekFile = Seek;
    table.FileSeek = Seek;
    kv = &table;
}

inline void Serve(const uint8_t *data, size_t size) {
    InputData() = data;
    InputSize() = size;
}

} // namespace fuzz_files
