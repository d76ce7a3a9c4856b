// Host files below a folder that symbolic links must not lead out of: the user folder, where
// saves, profiles, logs and downloads go. The folder itself is taken as it is (the player may
// keep it anywhere); below it every component is opened with O_NOFOLLOW from the folder before
// it, so a link planted inside (to a file, a folder or nothing) is refused, not followed, and
// nothing can swap a folder for a link between a check and the use.
// Plain system calls on descriptors the caller owns; any thread.
#pragma once

// Opens the folder that holds the last component of relative, a '/'-separated path below root
// (empty components and "." are passed over; ".." is refused). *leaf points into relative at
// that last component. With create set, missing folders on the way are made with mode. Returns
// the folder's descriptor (O_DIRECTORY, close-on-exec; the caller closes it), or -1 with errno
// set: ELOOP when a component is a symbolic link, EINVAL for an empty leaf or "..".
int KV_OpenConfinedParent(const char *root, const char *relative, bool create, unsigned mode,
                          const char **leaf);

// open(2) of root/relative with flags (O_NOFOLLOW and O_CLOEXEC are added) and mode, reached as
// above; ELOOP when the file or a folder on its way is a symbolic link.
int KV_OpenConfinedFile(const char *root, const char *relative, int flags, unsigned mode);

// Unlinks root/relative, reached as above; a symbolic link is refused (ELOOP), not removed.
bool KV_DeleteConfinedFile(const char *root, const char *relative);

// Renames root/from to root/to, both reached as above (folders on the way are not made); an
// existing target is replaced. A source that is a symbolic link is refused (ELOOP), not moved.
bool KV_RenameConfinedFile(const char *root, const char *from, const char *to);

// Makes every missing folder of root/relative with mode; false (errno set) when one cannot be
// made or a component is a symbolic link or not a folder.
bool KV_MakeConfinedFolders(const char *root, const char *relative, unsigned mode);

// Whether the entry leaf of the open folder dir_fd is a symbolic link.
bool KV_IsLinkAt(int dir_fd, const char *leaf);
