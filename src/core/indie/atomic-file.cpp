#include "atomic-file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "confined-folder.h"
#include "file-system.h"
#include "korva-interface.h"

namespace {

std::atomic<KvSaveFaultHook> save_fault_hook{nullptr};
std::atomic<unsigned> temp_counter{0};

// Counters of this process's saves between creating their temporary file and renaming or
// removing it: those files are never stale, whatever another thread's clean-up finds.
// Never destroyed: a save on a thread of its own may still be finishing while the process ends.
std::mutex in_flight_lock;
std::vector<unsigned> &InFlight() {
    static std::vector<unsigned> *list = new std::vector<unsigned>();
    return *list;
}

// Folders below a cleaned folder are at most this deep for the start-up clean-up.
const int kMaxCleanDepth = 8;

void LogFailure(const char *step, const char *path, int error) {
    if (kv != nullptr && kv->Log != nullptr)
        kv->Log(2, "KV_WriteFileAtomically %s '%s' failed: %s\n", step, path, strerror(error));
}

bool WriteAll(int fd, const char *data, size_t length) {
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

void MarkInFlight(unsigned counter, bool busy) {
    std::lock_guard<std::mutex> guard(in_flight_lock);
    std::vector<unsigned> &in_flight = InFlight();
    if (busy) {
        in_flight.push_back(counter);
        return;
    }
    for (size_t i = 0; i < in_flight.size(); i++) {
        if (in_flight[i] == counter) {
            in_flight[i] = in_flight.back();
            in_flight.pop_back();
            return;
        }
    }
}

bool IsInFlight(unsigned counter) {
    std::lock_guard<std::mutex> guard(in_flight_lock);
    for (unsigned busy : InFlight()) {
        if (busy == counter)
            return true;
    }
    return false;
}

// Digits only, at least one, within max.
bool ParseNumber(const char *from, const char *to, unsigned long max, unsigned long *out) {
    if (from >= to || to - from > 10)
        return false;
    unsigned long value = 0;
    for (const char *p = from; p < to; p++) {
        if (*p < '0' || *p > '9')
            return false;
        value = value * 10 + (unsigned long)(*p - '0');
    }
    if (value > max)
        return false;
    *out = value;
    return true;
}

// "<base>.<pid>-<counter>.tmp" as KV_WriteFileAtomically names its temporary files.
bool ParseTempName(const char *name, size_t *base_length, pid_t *pid, unsigned *counter) {
    size_t length = strlen(name);
    if (length < 9 || strcmp(name + length - 4, ".tmp") != 0)
        return false;
    const char *end = name + length - 4;
    const char *dash = end;
    while (dash > name && dash[-1] != '-')
        dash--;
    if (dash <= name)
        return false;
    const char *dot = dash - 1;
    while (dot > name && dot[-1] != '.')
        dot--;
    if (dot <= name + 1)
        return false; // no base before the '.'
    unsigned long pid_value = 0;
    unsigned long counter_value = 0;
    if (!ParseNumber(dot, dash - 1, INT_MAX, &pid_value) || pid_value == 0 ||
        !ParseNumber(dash, end, UINT_MAX, &counter_value))
        return false;
    *base_length = (size_t)(dot - 1 - name);
    *pid = (pid_t)pid_value;
    *counter = (unsigned)counter_value;
    return true;
}

// A temporary file is stale when no save can still be writing it: its process is gone, or it is
// this process and none of its saves holds that counter (a process before us had our pid).
bool IsStale(pid_t pid, unsigned counter) {
    if (pid == getpid())
        return !IsInFlight(counter);
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes the stale temporary files in the open folder: those of one target (leaf), or all of
// them (leaf null), and with recurse those in the folders below too. Links are not followed.
int RemoveStaleIn(int dir_fd, const char *leaf, bool recurse, int depth, const std::string &shown) {
    int copy = dup(dir_fd);
    DIR *dir = copy >= 0 ? fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        if (copy >= 0)
            close(copy);
        return 0;
    }
    int removed = 0;
    std::vector<std::string> folders;
    while (struct dirent *entry = readdir(dir)) {
        const char *name = entry->d_name;
        if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            if (recurse)
                folders.push_back(name);
            continue;
        }
        size_t base_length = 0;
        pid_t pid = 0;
        unsigned counter = 0;
        if (!S_ISREG(st.st_mode) || !ParseTempName(name, &base_length, &pid, &counter))
            continue;
        if (leaf != nullptr && (strlen(leaf) != base_length || strncmp(name, leaf, base_length)))
            continue;
        if (!IsStale(pid, counter) || unlinkat(dir_fd, name, 0) != 0)
            continue;
        removed++;
        if (kv != nullptr && kv->Log != nullptr)
            kv->Log(0, "KV_WriteFileAtomically removed '%s/%s', left by an interrupted save.\n",
                    shown.c_str(), name);
    }
    closedir(dir);
    if (depth >= kMaxCleanDepth)
        return removed;
    for (const std::string &folder : folders) {
        int sub = openat(dir_fd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0)
            continue;
        removed += RemoveStaleIn(sub, leaf, recurse, depth + 1, shown + "/" + folder);
        close(sub);
    }
    return removed;
}

// The folder that holds native_path, and the name in it. Below the user folder it is reached
// without following symbolic links, and a target that is a link is refused (ELOOP).
int OpenTargetFolder(const char *native_path, const char **leaf, std::string *folder_text) {
    const char *relative = nullptr;
    if (const char *root = KVFS_ConfinedRoot(native_path, &relative)) {
        int dir_fd = KV_OpenConfinedParent(root, relative, false, 0, leaf);
        // A path that names no file there (a folder, a way out) has no leaf to measure.
        if (dir_fd < 0)
            return -1;
        if (KV_IsLinkAt(dir_fd, *leaf)) {
            close(dir_fd);
            errno = ELOOP;
            return -1;
        }
        *folder_text = std::string(native_path, (size_t)(*leaf - native_path));
        return dir_fd;
    }
    const char *slash = strrchr(native_path, '/');
    if (slash == nullptr) {
        *folder_text = ".";
        *leaf = native_path;
    } else {
        *folder_text = slash == native_path ? "/" : std::string(native_path, slash);
        *leaf = slash + 1;
    }
    if ((*leaf)[0] == 0) {
        errno = EISDIR;
        return -1;
    }
    return open(folder_text->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// Writes, syncs and renames the temporary file temp of the open folder into leaf.
bool WriteAndRename(int dir_fd, const char *temp, const char *leaf, const char *native_path,
                    const std::string &temp_path, const void *data, size_t length) {
    int fd = openat(dir_fd, temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        LogFailure("creating", temp_path.c_str(), errno);
        return false;
    }
    bool ok = true;
    if (!WriteAll(fd, (const char *)data, length)) {
        LogFailure("writing", temp_path.c_str(), errno);
        ok = false;
    } else if (fsync(fd) != 0) {
        LogFailure("syncing", temp_path.c_str(), errno);
        ok = false;
    }
    if (close(fd) != 0 && ok) {
        LogFailure("closing", temp_path.c_str(), errno);
        ok = false;
    }
    if (ok) {
        KvSaveFaultHook hook = save_fault_hook.load();
        if (hook != nullptr && !hook(native_path)) {
            LogFailure("finishing (stopped before the rename)", native_path, ECANCELED);
            ok = false;
        }
    }
    if (ok && renameat(dir_fd, temp, dir_fd, leaf) != 0) {
        LogFailure("renaming over", native_path, errno);
        ok = false;
    }
    if (!ok)
        unlinkat(dir_fd, temp, 0);
    return ok;
}

} // namespace

void KVI_SetSaveFaultHook(KvSaveFaultHook hook) { save_fault_hook.store(hook); }

bool KV_WriteFileAtomically(const char *native_path, const void *data, size_t length) {
    if (native_path == nullptr || native_path[0] == 0 || (data == nullptr && length > 0))
        return false;
    const char *leaf = nullptr;
    std::string folder;
    int dir_fd = OpenTargetFolder(native_path, &leaf, &folder);
    if (dir_fd < 0) {
        LogFailure(errno == ELOOP ? "reaching (a symbolic link leads out of the user folder)"
                                  : "opening the folder of",
                   native_path, errno);
        return false;
    }
    RemoveStaleIn(dir_fd, leaf, false, 0, folder);

    unsigned counter = temp_counter.fetch_add(1);
    char temp[NAME_MAX + 1];
    int temp_length = snprintf(temp, sizeof(temp), "%s.%ld-%u.tmp", leaf, (long)getpid(), counter);
    if (temp_length < 0 || temp_length >= (int)sizeof(temp)) {
        LogFailure("naming the temporary file of", native_path, ENAMETOOLONG);
        close(dir_fd);
        return false;
    }
    std::string temp_path = std::string(native_path) + (temp + strlen(leaf));
    MarkInFlight(counter, true);
    bool ok = WriteAndRename(dir_fd, temp, leaf, native_path, temp_path, data, length);
    MarkInFlight(counter, false);

    // Makes the rename itself durable. Filesystems that cannot sync a folder answer EINVAL; that
    // is not a failed save.
    if (ok && fsync(dir_fd) != 0 && errno != EINVAL) {
        LogFailure("syncing the folder of", native_path, errno);
        ok = false;
    }
    close(dir_fd);
    return ok;
}

bool KV_IsSaveTempName(const char *name) {
    if (name == nullptr)
        return false;
    const char *leaf = strrchr(name, '/');
    size_t base_length = 0;
    pid_t pid = 0;
    unsigned counter = 0;
    return ParseTempName(leaf != nullptr ? leaf + 1 : name, &base_length, &pid, &counter);
}

int KV_RemoveStaleTempFilesBelow(const char *native_folder) {
    if (native_folder == nullptr || native_folder[0] == 0)
        return 0;
    int dir_fd = open(native_folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return 0;
    int removed = RemoveStaleIn(dir_fd, nullptr, true, 0, native_folder);
    close(dir_fd);
    return removed;
}
