#include "atomic-file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "korva-interface.h"

static std::atomic<KvSaveFaultHook> save_fault_hook{nullptr};
static std::atomic<unsigned> temp_counter{0};

void KVI_SetSaveFaultHook(KvSaveFaultHook hook) { save_fault_hook.store(hook); }

static void LogFailure(const char *step, const char *path, int error) {
    if (kv != nullptr && kv->Log != nullptr)
        kv->Log(2, "KV_WriteFileAtomically %s '%s' failed: %s\n", step, path, strerror(error));
}

static bool WriteAll(int fd, const char *data, size_t length) {
    while (length > 0) {
        ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        length -= (size_t)n;
    }
    return true;
}

// Makes the rename itself durable. Filesystems that cannot sync a folder answer EINVAL; that is
// not a failed save.
static bool SyncFolderOf(const char *path) {
    const char *slash = strrchr(path, '/');
    char *folder = nullptr;
    if (slash == nullptr)
        folder = strdup(".");
    else if (slash == path)
        folder = strdup("/");
    else
        folder = strndup(path, (size_t)(slash - path));
    if (folder == nullptr)
        return false;
    int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    bool ok = true;
    if (fd < 0) {
        LogFailure("opening the folder of", path, errno);
        ok = false;
    } else {
        if (fsync(fd) != 0 && errno != EINVAL) {
            LogFailure("syncing the folder of", path, errno);
            ok = false;
        }
        close(fd);
    }
    free(folder);
    return ok;
}

bool KV_WriteFileAtomically(const char *native_path, const void *data, size_t length) {
    if (native_path == nullptr || native_path[0] == 0 || (data == nullptr && length > 0))
        return false;
    size_t path_length = strlen(native_path);
    size_t temp_size = path_length + 48;
    char *temp = (char *)malloc(temp_size);
    if (temp == nullptr)
        return false;
    snprintf(temp, temp_size, "%s.%ld-%u.tmp", native_path, (long)getpid(),
             temp_counter.fetch_add(1));

    int fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        LogFailure("creating", temp, errno);
        free(temp);
        return false;
    }
    bool ok = true;
    if (!WriteAll(fd, (const char *)data, length)) {
        LogFailure("writing", temp, errno);
        ok = false;
    } else if (fsync(fd) != 0) {
        LogFailure("syncing", temp, errno);
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        LogFailure("closing", temp, errno);
        ok = false;
    }
    if (ok) {
        KvSaveFaultHook hook = save_fault_hook.load();
        if (hook != nullptr && !hook(native_path)) {
            LogFailure("finishing (stopped before the rename)", native_path, ECANCELED);
            ok = false;
        }
    }
    if (ok && rename(temp, native_path) != 0) {
        LogFailure("renaming over", native_path, errno);
        ok = false;
    }
    if (!ok) {
        unlink(temp);
        free(temp);
        return false;
    }
    free(temp);
    return SyncFolderOf(native_path);
}
