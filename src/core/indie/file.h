// File classes and openers. A kvFile reads, writes and seeks one open file; a kvFileOpener turns a
// file-system name into a kvFile. The file system offers every name to its openers in list order
// (package members, host files, web files) and wraps the first answer in a KvFileHandle.
// A kvFile and its handle belong to one thread at a time. The opener list is built during
// pre-initialisation (and by tests) and only read afterwards, from any thread.
#pragma once

#include <cstdint>
#include <string>

class kvFile;

// What kv->OpenFile returns: malloc'ed, freed by kv->CloseFile.
struct KvFileHandle {
    char *name;    // the kvFile's name, owned by the kvFile
    uint32_t size; // bytes when opened; readers read exactly this many
    kvFile *file;
};

class kvFile {
  public:
    kvFile() : name_(nullptr), native_path_(nullptr) {}
    virtual ~kvFile() {}

    // whence as the C library: 0 set, 1 current, 2 end.
    virtual bool Seek(int offset, int whence) = 0;
    virtual int Tell() = 0;
    virtual uint32_t Size() = 0;
    virtual const char *Name() = 0;
    virtual int Flush() = 0;
    virtual int Read(void *buffer, int n) = 0;
    virtual int Write(const void *data, int n) = 0;
    // Closes the file and deletes the object. False when the close itself failed, which for a
    // written file means buffered bytes may not have reached the disk.
    virtual bool Close() = 0;
    // Which file this is, the same however its name was spelled (KVFS_FileKey). A file that
    // knows no better answers its name.
    virtual std::string Key() { return name_ != nullptr ? name_ : ""; }

  protected:
    char *name_;        // heap, owned
    char *native_path_; // heap, owned
};

// A file of the host file system, reached through the native path of a prefixed name.
class kvFilePosix : public kvFile {
  public:
    // Takes ownership of the three; name and native_path are malloc'ed.
    kvFilePosix(char *name, char *native_path, void *stream, uint32_t size);

    bool Seek(int offset, int whence) override;
    int Tell() override;
    uint32_t Size() override;
    const char *Name() override;
    int Flush() override;
    int Read(void *buffer, int n) override;
    int Write(const void *data, int n) override;
    bool Close() override;
    // The prefixed name of the host file that was opened: its folders and file name as the disk
    // spells them, without empty or "." components.
    std::string Key() override;

    const char *NativePath() const { return native_path_; }

  private:
    void *stream_; // FILE*
    uint32_t size_;
};

// Called with each member name of a package, in directory order.
typedef void (*KvPackageMemberVisitor)(const char *member_name, void *user);

class kvFileOpener {
  public:
    virtual ~kvFileOpener() {}

    // Null when this opener does not serve the name (the next opener is asked).
    virtual kvFile *Open(const char *name, const char *mode) = 0;
    // Once, at core shutdown.
    virtual void Shutdown() {}
    // Whether relative names joined with each search path are offered to this opener.
    virtual bool UsesSearchPaths() { return true; }
    // kv->FindFiles lists only package members: the package opener visits the members of the
    // package at package_path (res://pkg.pak) and answers true; openers without packages, or a
    // package that does not exist, answer false.
    virtual bool VisitPackageMembers(const char *package_path, KvPackageMemberVisitor visit,
                                     void *user) {
        (void)package_path;
        (void)visit;
        (void)user;
        return false;
    }
};

class kvFileOpenerPosix : public kvFileOpener {
  public:
    kvFile *Open(const char *name, const char *mode) override;
};

// --- The opener list ----------------------------------------------------------------------------

// Deletes the current list and builds the standard one. The package opener belongs before the
// host-file opener and is remembered for kv->FindFiles; the HTTP opener goes after it.
void KVFS_CreateOpeners();
// Inserts an opener at index (out of range appends); the list owns it from then on.
void KVFS_AddOpener(kvFileOpener *opener, int index = -1);
// The opener that kv->FindFiles asks for package members (also in the list); null for none.
void KVFS_SetPackageOpener(kvFileOpener *opener);
kvFileOpener *KVFS_GetPackageOpener();
int KVFS_GetNumOpeners();
kvFileOpener *KVFS_GetOpener(int index);
// kvFileOpener::Shutdown of every opener, in list order.
void KVFS_ShutdownOpeners();
// Deletes every opener and empties the list.
void KVFS_DestroyOpeners();

// The opening walk: a prefixed name goes to each opener in order; a relative name (read mode
// only) is joined with each search path and offered to the openers that take search paths.
kvFile *KVFS_OpenWithOpeners(const char *name, const char *mode);

// A malloc'ed handle around the first opener's file; null for a null name or when none answers.
// Does not count open files.
KvFileHandle *KVFS_CreateHandle(const char *name, const char *mode);
// Closes and frees the handle without counting. 0, or -1 when the file failed to close; a handle
// without a file is reported and left alone.
int KVFS_CloseHandle(KvFileHandle *handle);

// The host-file opener. Null for a name without a folder scheme, a path over the limits, a file
// that cannot be opened, or anything that is not a regular file. A file not found for reading is
// looked for again ignoring the case of each path component below the prefix folder.
kvFilePosix *KVFS_OpenPosixFile(const char *name, const char *mode);

// --- Package names ------------------------------------------------------------------------------

// The package path a name's first folder stands for: res://ui/menu.lua -> res://ui.pak.
// False without "://", without a '/' after it, or when the result does not fit out_size.
bool KVFS_GetPakPath(const char *name, char *out, int out_size);
// The member part: the text after the first '/' that follows "://" (ui/menu.lua -> menu.lua).
const char *KVFS_GetPakMemberName(const char *name);
