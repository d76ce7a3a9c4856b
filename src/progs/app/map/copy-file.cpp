/*
 * Copies a file in blocks through the engine's file calls and reports success only when every byte
 * was written and the destination closed without error. Any failure after both files are open
 * deletes the destination, so no partial copy remains.
 */
#include "map/copy-file.h"

#include <cstdint>

#include "file.h"
#include "korva-interface.h"

namespace {

const int kBlockSize = 4096;

// Moves the bytes; false at the first short read or write.
bool CopyBlocks(KvFileHandle *from, KvFileHandle *to) {
    char buffer[kBlockSize];
    uint32_t size = from->size;
    uint32_t position = 0;
    while (position < size) {
        uint32_t left = size - position;
        // The last block is cut to what is left: 10000 bytes go as 4096, 4096 and 1808.
        int n = left < (uint32_t)kBlockSize ? (int)left : kBlockSize;
        if (kv->ReadFile(buffer, n, from) != n)
            return false;
        int written = kv->WriteFile(buffer, n, to);
        if (written != n)
            return false;
        position += (uint32_t)written;
    }
    return true;
}

} // namespace

bool KV_CopyFile(const char *source, const char *destination) {
    // The source is opened first, so a missing source leaves an existing destination untouched.
    KvFileHandle *from = kv->OpenFile(source, "rb");
    if (!from) {
        kv->Log(KV_LOG_WARNING, "KV_CopyFile: Unable to open file '%s' for reading.",
                source ? source : "");
        return false;
    }
    KvFileHandle *to = kv->OpenFile(destination, "wb");
    if (!to) {
        kv->Log(KV_LOG_WARNING, "KV_CopyFile: Unable to open file '%s' for writing.",
                destination ? destination : "");
        kv->CloseFile(from);
        return false;
    }
    bool copied = CopyBlocks(from, to);
    // The last bytes reach the disk only when the close succeeds.
    if (kv->CloseFile(to) != 0)
        copied = false;
    kv->CloseFile(from);
    if (copied)
        return true;
    // Both handles are closed by now. Opening with "wb" has already emptied any earlier
    // destination, so its old content is not restored.
    kv->DeleteFile(destination);
    kv->Popup(KV_LOG_WARNING, "KV_CopyFile: Unable to copy '%s' to '%s'.", source, destination);
    return false;
}
