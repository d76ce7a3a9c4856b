/*
 * Turns file names into open files. A name is offered to an ordered list of openers, and the first
 * that answers supplies the kvFile, which is wrapped in a malloc'ed handle. Host files pass
 * through a translation to a native path, an open that refuses symbolic links below the user
 * folder and, for reads, a second try that ignores case. Closing runs the other way: the handle
 * closes its kvFile, which deletes itself. The opener list is shared without a lock, so it has to
 * be complete before other threads open files.
 */
#include "file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "confined-folder.h"
#include "file-system.h"
#include "http.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "korva-types.h"
#include "pak.h"
#include "report.h"

namespace {

// Never destroyed: openers live until the process ends, and file handles may outlive static
// destruction.
DynArray<kvFileOpener *> &g_openers = *new DynArray<kvFileOpener *>();
// A second reference, not an owner: openers are deleted through g_openers, so this pointer has to
// be reset whenever that list is emptied.
kvFileOpener *g_package_opener = nullptr;

// Looks for each component of `rest` below `root` ignoring ASCII case; ext4 is case-sensitive but
// the resource tree was written for a file system that is not. An exact match always wins; among
// several case-variants the one sorting first is taken, so the choice does not depend on the
// directory order.
bool ResolveIgnoringCase(const char *root, const char *rest, char *out, size_t out_size) {
    // Builds the answer in `out` one component at a time; n is the length resolved so far. With
    // root /data and rest UI/Menu.lua it settles /data/ui first and then looks for Menu.lua inside
    // it. On false, `out` may hold a partial path and must not be used.
    size_t n = strlen(root);
    if (n == 0 || n >= out_size)
        return false;
    memcpy(out, root, n + 1);
    const char *p = rest;
    while (*p != 0) {
        while (*p == '/')
            p++;
        if (*p == 0)
            break;
        const char *end = strchr(p, '/');
        size_t length = end != nullptr ? (size_t)(end - p) : strlen(p);
        // NAME_MAX bounds the two local buffers below, and `out` must have room for the separator,
        // the component and the terminator.
        if (length > NAME_MAX || n + 1 + length >= out_size)
            return false;
        out[n] = '/';
        memcpy(out + n + 1, p, length);
        out[n + 1 + length] = 0;
        struct stat st;
        // lstat looks at a link itself, so a link whose target is gone still counts as an exact
        // match.
        if (lstat(out, &st) != 0) {
            char wanted[NAME_MAX + 1];
            memcpy(wanted, p, length);
            wanted[length] = 0;
            // Cutting the string at n leaves just the resolved parent folder for opendir; the
            // separator goes back in once a match is found.
            out[n] = 0;
            DIR *dir = opendir(out);
            if (dir == nullptr)
                return false;
            char best[NAME_MAX + 1];
            best[0] = 0;
            while (struct dirent *entry = readdir(dir)) {
                if (strcasecmp(entry->d_name, wanted) != 0)
                    continue;
                if (best[0] == 0 || strcmp(entry->d_name, best) < 0)
                    snprintf(best, sizeof(best), "%s", entry->d_name);
            }
            closedir(dir);
            if (best[0] == 0)
                return false;
            // An ASCII case-insensitive match has the same length as the component asked for.
            out[n] = '/';
            memcpy(out + n + 1, best, length + 1);
        }
        n += 1 + length;
        p += length;
    }
    return true;
}

// fopen, except below the user folder, where no symbolic link is followed: a link planted there
// must not lead a read, a save or an append out of it.
FILE *OpenHostStream(const char *name, const char *native, const char *mode) {
    const char *relative = nullptr;
    const char *root = KVFS_ConfinedRoot(native, &relative);
    if (root == nullptr)
        return fopen(native, mode);
    int flags = O_RDONLY;
    if (strcmp(mode, "wb") == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (strcmp(mode, "ab") == 0)
        flags = O_WRONLY | O_CREAT | O_APPEND;
    int fd = KV_OpenConfinedFile(root, relative, flags, 0666);
    if (fd < 0) {
        // The report may change errno, and KVFS_OpenPosixFile reads it afterwards to decide on a
        // second try, so it is kept and put back.
        int error = errno;
        if (error == ELOOP)
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVFS_OpenPosixFile: '%s' leads out of the user folder through a "
                          "symbolic link; refused.",
                          name);
        errno = error;
        return nullptr;
    }
    // On success the stream owns the descriptor and fclose closes both; on failure the descriptor
    // would leak without the close.
    FILE *stream = fdopen(fd, mode);
    if (stream == nullptr)
        close(fd);
    return stream;
}

} // namespace

// --- kvFilePosix
// ----------------------------------------------------------------------------------

kvFilePosix::kvFilePosix(char *name, char *native_path, void *stream, uint32_t size)
    : stream_(stream), size_(size) {
    name_ = name;
    native_path_ = native_path;
}

bool kvFilePosix::Seek(int offset, int whence) {
    return fseek((FILE *)stream_, offset, whence) == 0;
}

int kvFilePosix::Tell() { return (int)ftell((FILE *)stream_); }

// The size taken at opening. Write does not update it, so a file opened with "wb" answers 0 until
// it is closed.
uint32_t kvFilePosix::Size() { return size_; }

const char *kvFilePosix::Name() { return name_; }

int kvFilePosix::Flush() { return fflush((FILE *)stream_); }

// An element size of 1 makes the result a byte count. End of file and a read error both show up as
// a smaller count or 0.
int kvFilePosix::Read(void *buffer, int n) {
    if (buffer == nullptr || n <= 0)
        return 0;
    return (int)fread(buffer, 1, (size_t)n, (FILE *)stream_);
}

int kvFilePosix::Write(const void *data, int n) {
    if (data == nullptr || n <= 0)
        return 0;
    return (int)fwrite(data, 1, (size_t)n, (FILE *)stream_);
}

// fclose writes out buffered data, so a full disk may first show up here. The stream is gone even
// when fclose fails, so the memory is released on both paths, with name_ kept until the report is
// made.
bool kvFilePosix::Close() {
    bool closed = fclose((FILE *)stream_) == 0;
    if (!closed)
        KVI_ReportLog(KV_LOG_ERROR, "kvFilePosix::Close: closing '%s' failed: %s", name_,
                      strerror(errno));
    KV_Free(name_);
    KV_Free(native_path_);
    delete this;
    return closed;
}

std::string kvFilePosix::Key() {
    char scheme[17];
    KVFS_GetPrefixName(scheme, (int)sizeof(scheme), name_);
    const char *folder = KVFS_GetPrefixFolder(scheme);
    size_t length = folder != nullptr ? strlen(folder) : 0;
    // The native path is the folder joined with what the disk answered below it.
    if (native_path_ == nullptr || length == 0 || strncmp(native_path_, folder, length) != 0 ||
        native_path_[length] != '/')
        return KVFS_NormaliseName(native_path_ != nullptr ? native_path_ : name_);
    return KVFS_NormaliseName((std::string(scheme) + "://" + (native_path_ + length + 1)).c_str());
}

kvFile *kvFileOpenerPosix::Open(const char *name, const char *mode) {
    return KVFS_OpenPosixFile(name, mode);
}

// --- The opener list
// ------------------------------------------------------------------------------

void KVFS_CreateOpeners() {
    // Clearing first makes a second call rebuild the list instead of doubling it.
    KVFS_DestroyOpeners();
    // Package members first, so a package shadows the loose files of its folder; web files last.
    kvFileOpener *packages = new kvFileOpenerPak();
    KVFS_AddOpener(packages);
    KVFS_SetPackageOpener(packages);
    KVFS_AddOpener(new kvFileOpenerPosix());
    KVFS_AddOpener(new kvFileOpenerHTTP());
}

// An opener must be handed in once only, since KVFS_DestroyOpeners deletes every entry.
void KVFS_AddOpener(kvFileOpener *opener, int index) {
    if (opener == nullptr)
        return;
    if (index < 0 || index > g_openers.Count())
        index = g_openers.Count();
    g_openers.Insert(index, opener);
}

void KVFS_SetPackageOpener(kvFileOpener *opener) { g_package_opener = opener; }

kvFileOpener *KVFS_GetPackageOpener() { return g_package_opener; }

int KVFS_GetNumOpeners() { return g_openers.Count(); }

kvFileOpener *KVFS_GetOpener(int index) {
    if (index < 0 || index >= g_openers.Count())
        return nullptr;
    return g_openers[index];
}

void KVFS_ShutdownOpeners() {
    for (int i = 0; i < g_openers.Count(); i++)
        g_openers[i]->Shutdown();
}

void KVFS_DestroyOpeners() {
    for (int i = 0; i < g_openers.Count(); i++)
        delete g_openers[i];
    g_openers.Clear();
    g_package_opener = nullptr;
}

kvFile *KVFS_OpenWithOpeners(const char *name, const char *mode) {
    if (name == nullptr || mode == nullptr)
        return nullptr;
    if (KVFS_HasPrefix(name)) {
        for (int i = 0; i < g_openers.Count(); i++) {
            if (kvFile *file = g_openers[i]->Open(name, mode))
                return file;
        }
        return nullptr;
    }
    // Search paths are for finding resources; a relative name is never written.
    if (strcmp(mode, "rb") != 0)
        return nullptr;
    DynArray<OwnedString> paths;
    KVFS_CopySearchPaths(&paths);
    char candidate[KVFS_MAX_PATH + 1];
    // Paths outrank openers: one path is offered to the whole list before the next is tried, so a
    // loose file under the first path beats a package member under the second.
    for (int p = 0; p < paths.Count(); p++) {
        // Nothing is put between the two parts, so a search path has to end in its own separator.
        // snprintf returns the untruncated length, so a cut-off candidate is caught below and not
        // opened under a wrong name.
        int length = snprintf(candidate, sizeof(candidate), "%s%s", paths[p].Get(), name);
        if (length < 0 || length > KVFS_MAX_PATH) {
            KVI_ReportLog(
                KV_LOG_WARNING,
                "KVFS_OpenWithOpeners: '%s' joined with '%s' is longer than %d characters; "
                "skipped.",
                name, paths[p].Get(), KVFS_MAX_PATH);
            continue;
        }
        for (int i = 0; i < g_openers.Count(); i++) {
            if (!g_openers[i]->UsesSearchPaths())
                continue;
            if (kvFile *file = g_openers[i]->Open(candidate, mode))
                return file;
        }
    }
    return nullptr;
}

KvFileHandle *KVFS_CreateHandle(const char *name, const char *mode) {
    if (name == nullptr)
        return nullptr;
    kvFile *file = KVFS_OpenWithOpeners(name, mode);
    if (file == nullptr)
        return nullptr;
    KvFileHandle *handle = (KvFileHandle *)malloc(sizeof(KvFileHandle));
    if (handle == nullptr) {
        // No one else holds the file yet, so it would stay open for good if it were not closed
        // here.
        file->Close();
        return nullptr;
    }
    handle->name = (char *)file->Name();
    handle->size = file->Size();
    handle->file = file;
    return handle;
}

int KVFS_CloseHandle(KvFileHandle *handle) {
    if (handle == nullptr)
        return -1;
    if (handle->file == nullptr) {
        if (kv != nullptr && kv->Popup != nullptr)
            kv->Popup(KV_LOG_WARNING, "CloseFile: inner file should always exist!\n");
        return -1;
    }
    // The kvFile has deleted itself even when this is false, so the handle is freed either way and
    // a close cannot be repeated.
    bool closed = handle->file->Close();
    free(handle);
    return closed ? 0 : -1;
}

// --- Host files
// -----------------------------------------------------------------------------------

kvFilePosix *KVFS_OpenPosixFile(const char *name, const char *mode) {
    if (name == nullptr || mode == nullptr)
        return nullptr;
    char native[KVFS_MAX_PATH + 1];
    if (!KVFS_MakeNativePath(name, native, (int)sizeof(native)))
        return nullptr;
    // Some saved-game names carry a doubled separator after this folder; fold it.
    while (char *doubled = strstr(native, "savedata0//"))
        memmove(doubled + 10, doubled + 11, strlen(doubled + 11) + 1);

    FILE *stream = OpenHostStream(name, native, mode);
    // A failed write is not retried, so a new file keeps the spelling asked for. Other errors,
    // such as a refused link, end the attempt as well.
    if (stream == nullptr && strcmp(mode, "rb") == 0 && (errno == ENOENT || errno == ENOTDIR)) {
        char scheme[17];
        KVFS_GetPrefixName(scheme, (int)sizeof(scheme), name);
        const char *root = KVFS_GetPrefixFolder(scheme);
        size_t root_length = root != nullptr ? strlen(root) : 0;
        char resolved[KVFS_MAX_PATH + 1];
        if (root_length > 0 && strncmp(native, root, root_length) == 0 &&
            native[root_length] == '/' &&
            ResolveIgnoringCase(root, native + root_length + 1, resolved, sizeof(resolved))) {
            // Goes through OpenHostStream again so that the link check covers the resolved
            // spelling too. That spelling then replaces native, which Key() depends on.
            stream = OpenHostStream(name, resolved, mode);
            if (stream != nullptr)
                memcpy(native, resolved, strlen(resolved) + 1);
        }
    }
    if (stream == nullptr)
        return nullptr;

    // fopen happily opens a folder for reading; a folder is not a file of this name space.
    struct stat st;
    // Asks the open stream and not the path, so the answer is about the file that was really
    // opened.
    if (fstat(fileno(stream), &st) != 0 || !S_ISREG(st.st_mode)) {
        fclose(stream);
        return nullptr;
    }
    // Sizes and positions are 32-bit signed all the way up to the program.
    if (st.st_size > INT_MAX) {
        KVI_ReportLog(KV_LOG_ERROR, "KVFS_OpenPosixFile: '%s' is larger than %d bytes; not opened.",
                      name, INT_MAX);
        fclose(stream);
        return nullptr;
    }
    // Moves to the end at once, so Tell answers the existing length before the first write.
    if (strcmp(mode, "ab") == 0)
        fseek(stream, 0, SEEK_END);
    return new kvFilePosix(KV_StrDup(name), KV_StrDup(native), stream, (uint32_t)st.st_size);
}

// --- Package names
// --------------------------------------------------------------------------------

bool KVFS_GetPakPath(const char *name, char *out, int out_size) {
    if (name == nullptr || out == nullptr || out_size <= 0)
        return false;
    const char *separator = strstr(name, "://");
    if (separator == nullptr)
        return false;
    const char *folder = separator + 3;
    const char *slash = strchr(folder, '/');
    if (slash == nullptr)
        return false;
    int length = snprintf(out, (size_t)out_size, "%.*s://%.*s.pak", (int)(separator - name), name,
                          (int)(slash - folder), folder);
    if (length < 0 || length >= out_size) {
        // A truncated path could name a different package, so it is wiped.
        out[0] = 0;
        return false;
    }
    return true;
}

const char *KVFS_GetPakMemberName(const char *name) {
    if (name == nullptr)
        return nullptr;
    const char *separator = strstr(name, "://");
    if (separator == nullptr)
        return nullptr;
    const char *slash = strchr(separator + 3, '/');
    return slash != nullptr ? slash + 1 : nullptr;
}
