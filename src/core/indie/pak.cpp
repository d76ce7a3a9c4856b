#include "pak.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include <climits>

#include "core-state.h"
#include "file-system.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "report.h"

const unsigned char KV_PAK_MAGIC[8] = {'P', 'A', 'K', 0, 'V', '1', '1', 0};

namespace {

// Packages are little-endian on every host; assembling the bytes needs no byte-order test.
bool ReadWord(KvFileHandle *handle, uint32_t *out) {
    unsigned char bytes[4];
    if (kv->FileRead(bytes, 1, 4, handle) != 4)
        return false;
    *out = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 |
           (uint32_t)bytes[3] << 24;
    return true;
}

// A host file (not a folder) exists under that prefixed name.
bool IsRegularFile(const char *name) {
    char native[KVFS_MAX_PATH + 1];
    struct stat status;
    return KVFS_MakeNativePath(name, native, (int)sizeof(native)) && stat(native, &status) == 0 &&
           S_ISREG(status.st_mode);
}

bool HasFileRows() {
    return kv != nullptr && kv->OpenFile != nullptr && kv->CloseFile != nullptr &&
           kv->FileRead != nullptr && kv->FileGetChar != nullptr && kv->FileSeek != nullptr &&
           kv->FileTell != nullptr;
}

// Reads the directory into a record whose name and stream are set. False with one log line.
bool ReadDirectory(PakPackage *package) {
    const char *path = package->name;
    KvFileHandle *stream = package->stream;

    unsigned char magic[8];
    if (kv->FileRead(magic, 1, 8, stream) != 8 || memcmp(magic, KV_PAK_MAGIC, 8) != 0) {
        KVI_ReportLog(KV_LOG_ERROR,
                      "KVFS_OpenPak: '%s' does not begin with the package magic; refused.", path);
        return false;
    }
    uint32_t total_size = 0;
    if (!ReadWord(stream, &package->directory_offset) || !ReadWord(stream, &total_size)) {
        KVI_ReportLog(KV_LOG_ERROR, "KVFS_OpenPak: '%s' has no complete header; refused.", path);
        return false;
    }
    package->file_size = stream->size;
    if (total_size != package->file_size) {
        KVI_ReportLog(KV_LOG_ERROR,
                      "KVFS_OpenPak: '%s' says it holds %u bytes but the file has %u; refused.",
                      path, total_size, package->file_size);
        return false;
    }
    // Everything below is checked against the file before it is allocated or read, so a damaged
    // package can neither make us allocate wildly nor point a member outside the file.
    uint64_t file_size = package->file_size;
    uint64_t directory = package->directory_offset;
    if (directory + 4 > file_size || directory > (uint64_t)INT_MAX ||
        !kv->FileSeek(stream, (int)directory, 0)) {
        KVI_ReportLog(KV_LOG_ERROR,
                      "KVFS_OpenPak: '%s' puts its directory at %u, outside its %u bytes; refused.",
                      path, package->directory_offset, package->file_size);
        return false;
    }
    uint32_t count = 0;
    if (!ReadWord(stream, &count)) {
        KVI_ReportLog(KV_LOG_ERROR, "KVFS_OpenPak: '%s' has no member count; refused.", path);
        return false;
    }
    uint64_t room = file_size - directory - 4;
    if (count > (uint32_t)INT_MAX || (uint64_t)count * KV_PAK_MIN_ENTRY_SIZE > room) {
        KVI_ReportLog(
            KV_LOG_ERROR,
            "KVFS_OpenPak: '%s' lists %u members, more than its directory can hold; refused.", path,
            count);
        return false;
    }
    if (count > 0) {
        package->members = (PakMember *)calloc(count, sizeof(PakMember));
        if (package->members == nullptr) {
            KVI_ReportLog(KV_LOG_ERROR, "KVFS_OpenPak: '%s': no memory for its %u members.", path,
                          count);
            return false;
        }
    }
    char name[KV_PAK_MAX_NAME + 2];
    for (uint32_t i = 0; i < count; i++) {
        // One byte more than a name may use, so a name without its NUL shows up as too long.
        int length = KVFS_ReadCString(name, (int)sizeof(name), stream);
        if (length > KV_PAK_MAX_NAME) {
            KVI_ReportLog(
                KV_LOG_ERROR,
                "KVFS_OpenPak: '%s' names member %u with more than %d characters; refused.", path,
                i, KV_PAK_MAX_NAME);
            return false;
        }
        PakMember *member = &package->members[i];
        member->name = KV_StrDup(name);
        // The count grows only once the name is ours, so a failed open frees exactly these.
        package->member_count = (int32_t)i + 1;
        if (!ReadWord(stream, &member->offset) || !ReadWord(stream, &member->size) ||
            !ReadWord(stream, &member->reserved[0]) || !ReadWord(stream, &member->reserved[1])) {
            KVI_ReportLog(KV_LOG_ERROR,
                          "KVFS_OpenPak: '%s' ends inside the entry of member %u; refused.", path,
                          i);
            return false;
        }
        if ((uint64_t)member->offset + member->size > file_size) {
            KVI_ReportLog(
                KV_LOG_ERROR,
                "KVFS_OpenPak: '%s' puts member '%s' (%u bytes at %u) past its end; refused.", path,
                member->name, member->size, member->offset);
            return false;
        }
    }
    return true;
}

} // namespace

static void ReleasePackage(PakPackage *package);

// --- The reader
// -----------------------------------------------------------------------------------

bool KVFS_OpenPak(PakPackage *package, const char *path) {
    if (package == nullptr)
        return false;
    memset(package, 0, sizeof(*package));
    if (path == nullptr || !HasFileRows())
        return false;
    KvFileHandle *stream = kv->OpenFile(path, "rb");
    if (stream == nullptr)
        return false;
    package->name = KV_StrDup(path);
    package->stream = stream;
    if (!ReadDirectory(package)) {
        KVFS_ClosePak(package);
        return false;
    }
    return true;
}

void KVFS_ClosePak(PakPackage *package) {
    if (package == nullptr)
        return;
    if (package->stream != nullptr && kv != nullptr && kv->CloseFile != nullptr)
        kv->CloseFile(package->stream);
    package->stream = nullptr;
    ReleasePackage(package);
}

static void ReleasePackage(PakPackage *package) {
    if (package->stream != nullptr)
        KVFS_CloseHandle(package->stream);
    for (int i = 0; i < package->member_count; i++)
        KV_Free(package->members[i].name);
    free(package->members);
    KV_Free(package->name);
    memset(package, 0, sizeof(*package));
}

PakMember *KVFS_FindPakMember(PakPackage *package, const char *member_name) {
    if (package == nullptr || member_name == nullptr)
        return nullptr;
    for (int i = 0; i < package->member_count; i++) {
        if (KV_StrEqualNoCase(package->members[i].name, member_name))
            return &package->members[i];
    }
    return nullptr;
}

int KVFS_ReadCString(char *buffer, int length, KvFileHandle *handle) {
    if (buffer == nullptr || length <= 0)
        return 0;
    if (kv == nullptr || kv->FileGetChar == nullptr) {
        buffer[0] = 0;
        return 0;
    }
    for (int i = 0; i < length; i++) {
        int c = kv->FileGetChar(handle);
        buffer[i] = (char)c;
        if (c == 0)
            return i;
    }
    buffer[length - 1] = 0;
    return length - 1;
}

// --- Member files
// ---------------------------------------------------------------------------------

kvFilePakFile::kvFilePakFile(char *name, char *native_path, uint32_t size, uint32_t offset,
                             KvFileHandle *stream, const char *member_name)
    : member_name_(member_name != nullptr ? member_name : ""), size_(size), offset_(offset),
      stream_(stream) {
    name_ = name;
    native_path_ = native_path;
}

bool kvFilePakFile::Seek(int seek_offset, int whence) {
    long long target;
    switch (whence) {
    case 0:
        target = seek_offset;
        break;
    case 1:
        target = (long long)Tell() + seek_offset;
        break;
    case 2:
        target = (long long)size_ + seek_offset;
        break;
    default:
        return false;
    }
    // Before the member's start lies another member or the header; like fseek on a host file, a
    // negative position is refused and the position stays.
    if (target < 0 || (long long)offset_ + target > INT_MAX)
        return false;
    return kv->FileSeek(stream_, (int)(offset_ + target), 0);
}

int kvFilePakFile::Tell() { return kv->FileTell(stream_) - (int)offset_; }

uint32_t kvFilePakFile::Size() { return size_; }

const char *kvFilePakFile::Name() { return name_; }

int kvFilePakFile::Flush() { return 0; }

int kvFilePakFile::Read(void *buffer, int n) {
    if (buffer == nullptr || n <= 0)
        return 0;
    int position = Tell();
    if (position < 0 || (uint32_t)position >= size_)
        return 0;
    // The next member's bytes follow directly; a read stops at this member's end.
    uint32_t left = size_ - (uint32_t)position;
    if ((uint32_t)n > left)
        n = (int)left;
    return kv->FileRead(buffer, 1, n, stream_);
}

int kvFilePakFile::Write(const void *, int) { return 0; }

std::string kvFilePakFile::Key() {
    std::string package =
        stream_ != nullptr && stream_->file != nullptr ? stream_->file->Key() : std::string();
    if (package.size() > 4 && strcasecmp(package.c_str() + package.size() - 4, ".pak") == 0)
        package.resize(package.size() - 4);
    return KVFS_NormaliseName((package + "/" + member_name_).c_str());
}

bool kvFilePakFile::Close() {
    bool closed = kv->CloseFile(stream_) == 0;
    KV_Free(name_);
    KV_Free(native_path_);
    delete this;
    return closed;
}

kvFilePakFile *KVFS_OpenPakMember(PakPackage *package, const char *member_name, const char *mode) {
    if (package == nullptr || mode == nullptr || strcmp(mode, "rb") != 0 || !HasFileRows())
        return nullptr;
    PakMember *member = KVFS_FindPakMember(package, member_name);
    if (member == nullptr)
        return nullptr;
    KvFileHandle *stream = kv->OpenFile(package->name, "rb");
    if (stream == nullptr)
        return nullptr;
    char *native = KVFS_GetNativePath(package->name);
    if (native == nullptr)
        native = KV_StrDup(package->name);
    kvFilePakFile *file =
        new kvFilePakFile(KV_StrDup(member_name), native, member->size, member->offset, stream,
                          member->name);
    if (!file->Seek(0, 0)) {
        file->Close();
        return nullptr;
    }
    return file;
}

// --- The package opener
// ---------------------------------------------------------------------------

// An opener deleted without its Shutdown (the list rebuilt after a state reset) may find the
// open-file count already cleared, so its streams are closed without counting.
kvFileOpenerPak::~kvFileOpenerPak() {
    for (int i = 0; i < packages_.Count(); i++) {
        PakPackage *package = *packages_.ValueAt(i);
        if (package != nullptr) {
            ReleasePackage(package);
            free(package);
        }
    }
}

kvFile *kvFileOpenerPak::Open(const char *name, const char *mode) {
    if (name == nullptr || mode == nullptr || strcmp(mode, "rb") != 0 ||
        KV_StrStartsWith(name, "http://"))
        return nullptr;
    char package_path[512];
    if (!KVFS_GetPakPath(name, package_path, (int)sizeof(package_path)))
        return nullptr;
    PakPackage *package = GetPak(package_path);
    if (package == nullptr)
        return nullptr;
    // The developer's editors save beside the package: their file wins, so that what was saved
    // is what is read next, without packing again.
    if (kv_state.developer_mode && IsRegularFile(name))
        return nullptr;
    return KVFS_OpenPakMember(package, KVFS_GetPakMemberName(name), mode);
}

PakPackage *kvFileOpenerPak::GetPak(const char *package_path) {
    if (package_path == nullptr)
        return nullptr;
    // Packages are kept by the key of their file, so that each spelling of a folder's name
    // ("res://UI/menu.lua") finds the one package. The plain spellings are tried first, without
    // opening anything: the package's own name, and the key of a package that is not there.
    std::string missing = "?" + KVFS_NormaliseName(package_path);
    for (char &c : missing)
        c = (char)tolower((unsigned char)c);
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (packages_.Has(package_path))
            return *packages_.Get(package_path);
        if (packages_.Has(missing.c_str()))
            return *packages_.Get(missing.c_str());
    }
    std::string key = KVFS_FileKey(package_path);
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (packages_.Has(key.c_str()))
            return *packages_.Get(key.c_str());
    }
    // Opened without the lock: the package file is itself opened through the openers, and two
    // loader threads may want different packages at once.
    PakPackage *package = (PakPackage *)calloc(1, sizeof(PakPackage));
    const char *open_as = key.empty() || key[0] == '?' ? package_path : key.c_str();
    if (package != nullptr && !KVFS_OpenPak(package, open_as)) {
        free(package);
        package = nullptr;
    }
    std::lock_guard<std::mutex> guard(lock_);
    if (packages_.Has(key.c_str())) {
        // Another thread got there first; its record stays the one handed out.
        if (package != nullptr) {
            KVFS_ClosePak(package);
            free(package);
        }
        return *packages_.Get(key.c_str());
    }
    packages_.Set(key.c_str(), package);
    if (package != nullptr && kv != nullptr && kv->Print != nullptr)
        kv->Print("Opening new pak '%s'.\n", open_as);
    return package;
}

void kvFileOpenerPak::Shutdown() {
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < packages_.Count(); i++) {
        PakPackage *package = *packages_.ValueAt(i);
        if (package != nullptr) {
            KVFS_ClosePak(package);
            free(package);
        }
    }
    packages_.Clear();
}

bool kvFileOpenerPak::VisitPackageMembers(const char *package_path, KvPackageMemberVisitor visit,
                                          void *user) {
    PakPackage *package = GetPak(package_path);
    if (package == nullptr || visit == nullptr)
        return false;
    for (int i = 0; i < package->member_count; i++)
        visit(package->members[i].name, user);
    return true;
}
