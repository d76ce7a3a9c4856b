// Points kv at a table whose file rows (kv->OpenFile and the others) are the real file system and
// whose other rows are null, for as long as it lives; the previous table comes back afterwards.
// Build it after a TempTree and before a RecordingLog, which then records into it. Test thread
// only.
#pragma once

#include "korva-interface.h"

class FileSystemTable {
  public:
    FileSystemTable();
    ~FileSystemTable();
    FileSystemTable(const FileSystemTable &) = delete;
    FileSystemTable &operator=(const FileSystemTable &) = delete;

  private:
    KvInterface table_;
    KvInterface *previous_;
};
