// Read-only .pak packages: one archive file that stands in for a folder of the resource tree
// (res://ui.pak serves every name under res://ui/). The reader loads a package's directory once;
// the package opener keeps every package it has tried for the rest of the run and hands out
// member files, each with its own stream on the package file.
//
// Threads: any thread may open members. A PakPackage is read-only once KVFS_OpenPak returns; the
// opener's package map has its own lock. A member file belongs to the thread holding its handle.
#pragma once

#include <cstdint>
#include <mutex>

#include "file.h"
#include "korva-types.h"

// File layout, all integers 32-bit little-endian:
//   0  magic "PAK\0V11\0"
//   8  directory offset (absolute)
//   12 total size, equal to the size of the whole file
//   16 member data, raw and uncompressed
//   at the directory offset: member count, then per member its NUL-terminated name (at most
//   KV_PAK_MAX_NAME characters, '/' between folders), offset, size and two reserved words.
extern const unsigned char KV_PAK_MAGIC[8];
const int KV_PAK_HEADER_SIZE = 16;
const int KV_PAK_MAX_NAME = 510;
// The smallest directory entry: an empty name's NUL and the four words.
const int KV_PAK_MIN_ENTRY_SIZE = 17;

struct PakMember {
    char *name;      // heap copy
    uint32_t offset; // absolute position of the first byte in the package file
    uint32_t size;
    uint32_t reserved[2]; // read and kept, never used
};

struct PakPackage {
    char *name;         // heap copy of the package path as opened (res://pkg.pak)
    uint32_t file_size; // of the package file when it was opened
    PakMember *members; // member_count entries, directory order
    int32_t member_count;
    KvFileHandle *stream; // the package file, open until KVFS_ClosePak
    uint32_t directory_offset;
};

// Reads the header and the directory into a cleared record. Refuses (false, with one log line
// naming the package) a wrong magic, a total size other than the file's, a directory or member
// that does not lie inside the file, a member count the directory cannot hold and a name longer
// than KV_PAK_MAX_NAME. A package that cannot be opened at all gives false without a line: most
// folders have no package. On failure the record is left cleared.
bool KVFS_OpenPak(PakPackage *package, const char *path);
// Closes the stream, frees names and members and zeroes the record. Null is ignored.
void KVFS_ClosePak(PakPackage *package);
// The first member in directory order whose name equals member_name ignoring ASCII case.
PakMember *KVFS_FindPakMember(PakPackage *package, const char *member_name);
// Reads bytes with kv->FileGetChar into buffer up to and including a 0 byte and returns the
// characters before it. After length bytes without a 0 the last byte becomes 0 and length - 1 is
// returned. The end of the file reads as a 0 byte.
int KVFS_ReadCString(char *buffer, int length, KvFileHandle *handle);

// One member of a package. Positions are relative to the member's first byte; reads stop at the
// member's end, and seeking before its start fails.
class kvFilePakFile : public kvFile {
  public:
    // Takes ownership of name and native_path (malloc'ed) and of the stream. member_name is the
    // member's name as the package's directory spells it.
    kvFilePakFile(char *name, char *native_path, uint32_t size, uint32_t offset,
                  KvFileHandle *stream, const char *member_name = "");

    bool Seek(int offset, int whence) override;
    int Tell() override;
    uint32_t Size() override;
    const char *Name() override;
    int Flush() override;
    int Read(void *buffer, int n) override;
    // Members are read-only: always 0.
    int Write(const void *data, int n) override;
    bool Close() override;
    // The package's folder name (the package's own key without ".pak") and the member's name
    // as the directory spells it: "res://ui/menu.lua" for any spelling that found the member.
    std::string Key() override;

    KvFileHandle *GetPackageStream() { return stream_; }

  private:
    std::string member_name_;
    uint32_t size_;
    uint32_t offset_;
    KvFileHandle *stream_;
};

// Opens the package file again for this member (a counted open file of its own) and positions
// it at the member's start. Null unless mode is "rb" and the member exists.
kvFilePakFile *KVFS_OpenPakMember(PakPackage *package, const char *member_name, const char *mode);

// The first opener of the list: members of res://<folder>.pak for names under res://<folder>/.
// In developer mode a host file res://<folder>/<name> beside the package wins over the member of
// that name (the editors save there).
class kvFileOpenerPak : public kvFileOpener {
  public:
    ~kvFileOpenerPak() override;

    kvFile *Open(const char *name, const char *mode) override;
    // Closes and forgets every package.
    void Shutdown() override;
    bool VisitPackageMembers(const char *package_path, KvPackageMemberVisitor visit,
                             void *user) override;

    // The package at package_path (res://ui.pak), opened on the first request; null when it
    // could not be opened, which is remembered for the rest of the run.
    PakPackage *GetPak(const char *package_path);

  private:
    std::mutex lock_; // guards the map; never held while a file is opened
    StringMap<PakPackage *> packages_;
};
