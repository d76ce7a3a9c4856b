/*
 * Reaches files below a root by walking the path one folder at a time, each opened relative to the
 * descriptor of the one before. KV_OpenConfinedParent does the walk and hands back the last folder
 * and the leaf name; opening, deleting, renaming and making folders then act on that pair, so the
 * full path is never resolved again by the kernel. Failures travel through errno, which is why it
 * is saved around each cleanup call that could overwrite it.
 */
#include "confined-folder.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// After a failed openat with O_NOFOLLOW: says ELOOP for a link whatever the call reported (a
// link to a folder opened with O_DIRECTORY may answer ENOTDIR).
void ExplainFailure(int dir_fd, const char *name) {
    // Saved first because the link test makes a system call of its own, which may change errno.
    int error = errno;
    errno = KV_IsLinkAt(dir_fd, name) ? ELOOP : error;
}

// One step down: the folder name inside dir_fd, made first when create is set.
int OpenFolderAt(int dir_fd, const char *name, bool create, unsigned mode) {
    // O_NOFOLLOW does not stop "..", which is a real folder entry and would climb out of the root.
    if (strcmp(name, "..") == 0) {
        errno = EINVAL;
        return -1;
    }
    int fd = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        // EEXIST is accepted because someone else may have made the entry since the failed open.
        // The second open still refuses it if it is a link or not a folder.
        if (mkdirat(dir_fd, name, (mode_t)mode) != 0 && errno != EEXIST)
            return -1;
        fd = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0)
        ExplainFailure(dir_fd, name);
    return fd;
}

} // namespace

bool KV_IsLinkAt(int dir_fd, const char *leaf) {
    struct stat st;
    // AT_SYMLINK_NOFOLLOW describes the entry itself, not its target. An entry that is missing or
    // can't be examined counts as no link.
    return fstatat(dir_fd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

int KV_OpenConfinedParent(const char *root, const char *relative, bool create, unsigned mode,
                          const char **leaf) {
    if (root == nullptr || root[0] == 0 || relative == nullptr || leaf == nullptr) {
        errno = EINVAL;
        return -1;
    }
    size_t length = strlen(relative);
    const char *last = strrchr(relative, '/');
    last = last != nullptr ? last + 1 : relative;
    // No leaf (an empty path, or one that names a folder: "a/b/"), or a leaf that leaves.
    if (length == 0 || relative[length - 1] == '/' || strcmp(last, "..") == 0) {
        errno = EINVAL;
        return -1;
    }
    *leaf = last;

    int dir_fd = open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0)
        return -1;
    const char *p = relative;
    char name[NAME_MAX + 1];
    // For "saves/./a.txt", last points at "a.txt": the first round opens "saves", the second skips
    // ".", and the walk ends with the descriptor of "saves".
    while (p < last) {
        while (p < last && *p == '/')
            p++;
        if (p >= last)
            break;
        const char *end = strchr(p, '/'); // before last: last follows the final '/'
        size_t n = (size_t)(end - p);
        if (n > NAME_MAX) {
            close(dir_fd);
            errno = ENAMETOOLONG;
            return -1;
        }
        memcpy(name, p, n);
        name[n] = 0;
        p = end;
        if (strcmp(name, ".") == 0)
            continue;
        int next = OpenFolderAt(dir_fd, name, create, mode);
        int error = errno;
        // Only one folder of the chain is held open at a time; the parent is no longer needed
        // whether or not the step succeeded.
        close(dir_fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        dir_fd = next;
    }
    return dir_fd;
}

int KV_OpenConfinedFile(const char *root, const char *relative, int flags, unsigned mode) {
    const char *leaf = nullptr;
    int dir_fd = KV_OpenConfinedParent(root, relative, false, 0, &leaf);
    if (dir_fd < 0)
        return -1;
    // O_CREAT in flags can create the file itself, but its folders must exist, since the walk
    // above runs with create off.
    int fd = openat(dir_fd, leaf, flags | O_NOFOLLOW | O_CLOEXEC, (mode_t)mode);
    if (fd < 0)
        ExplainFailure(dir_fd, leaf);
    int error = errno;
    close(dir_fd);
    errno = error;
    return fd;
}

bool KV_DeleteConfinedFile(const char *root, const char *relative) {
    const char *leaf = nullptr;
    int dir_fd = KV_OpenConfinedParent(root, relative, false, 0, &leaf);
    if (dir_fd < 0)
        return false;
    bool ok = false;
    // unlinkat would remove the link itself, so refusing one takes this explicit test.
    if (KV_IsLinkAt(dir_fd, leaf))
        errno = ELOOP;
    else
        ok = unlinkat(dir_fd, leaf, 0) == 0;
    int error = errno;
    close(dir_fd);
    errno = error;
    return ok;
}

bool KV_RenameConfinedFile(const char *root, const char *from, const char *to) {
    const char *from_leaf = nullptr;
    const char *to_leaf = nullptr;
    int from_fd = KV_OpenConfinedParent(root, from, false, 0, &from_leaf);
    if (from_fd < 0)
        return false;
    int to_fd = KV_OpenConfinedParent(root, to, false, 0, &to_leaf);
    if (to_fd < 0) {
        int error = errno;
        close(from_fd);
        errno = error;
        return false;
    }
    bool ok = false;
    // Only the source is tested: renameat replaces a link at the target name rather than following
    // it.
    if (KV_IsLinkAt(from_fd, from_leaf))
        errno = ELOOP;
    else
        ok = renameat(from_fd, from_leaf, to_fd, to_leaf) == 0;
    int error = errno;
    close(from_fd);
    close(to_fd);
    errno = error;
    return ok;
}

bool KV_MakeConfinedFolders(const char *root, const char *relative, unsigned mode) {
    if (relative == nullptr) {
        errno = EINVAL;
        return false;
    }
    std::string path(relative);
    // KV_OpenConfinedParent refuses a trailing '/', so "a/b/" becomes "a/b": the walk makes "a"
    // and the last step makes "b".
    while (!path.empty() && path.back() == '/')
        path.pop_back();
    // The root itself is meant; it is only checked to be a folder that opens, never created.
    if (path.empty() || path == ".") {
        int fd = root != nullptr ? open(root, O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
        if (fd >= 0)
            close(fd);
        return fd >= 0;
    }
    const char *leaf = nullptr;
    int dir_fd = KV_OpenConfinedParent(root, path.c_str(), true, mode, &leaf);
    if (dir_fd < 0)
        return false;
    int fd = OpenFolderAt(dir_fd, leaf, true, mode);
    int error = errno;
    close(dir_fd);
    if (fd < 0) {
        errno = error;
        return false;
    }
    close(fd);
    return true;
}
