/*
 * Swaps kv for a zeroed table with its file rows filled, and back on destruction.
 */
#include "file-system-table.h"

#include <cstring>

#include "file-system.h"

FileSystemTable::FileSystemTable() : previous_(kv) {
    memset(&table_, 0, sizeof(table_));
    KVI_FillFileSystemInterface(&table_);
    kv = &table_;
}

FileSystemTable::~FileSystemTable() { kv = previous_; }
