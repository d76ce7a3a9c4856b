#include "file-system.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pwd.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "atomic-file.h"
#include "confined-folder.h"
#include "core-state.h"
#include "report.h"
#include "threads.h"

#ifndef KV_RES_DIR
#define KV_RES_DIR ""
#endif

namespace {

// One byte more than the limit, for the terminator. A text of exactly KVFS_MAX_FOLDER characters
// therefore fits, and the checks for length >= kFolderSize refuse the first one that is longer.
const int kFolderSize = KVFS_MAX_FOLDER + 1;
// A returned text survives 15 further calls of the same function; the 16th overwrites it.
const int kNumPathBuffers = 16;

const char *const kNameRules =
    "Use a name that starts with user://, res://, logs:// or cache:// and holds only letters, "
    "digits and / - _ . @ characters, without \"..\".";

// The folders behind the prefixes, read from any thread. A folder is never rewritten in place:
// a change publishes a new text, so a loader or the save thread building a path while the user
// folder is switched sees the old folder or the new one, never a mix of both.
struct Folders {
    // The four pointers start at an empty text and are not set to null afterwards, so readers may
    // pass them to strcmp and strlen directly. An empty text means that the folder is not known.
    std::atomic<const char *> user{""};
    std::atomic<const char *> res{""};
    std::atomic<const char *> logs{""};
    std::atomic<const char *> cache{""};
    // Where they come from: the res folder, and the data home holding developer/title.
    char res_base[kFolderSize];
    // These two are plain arrays, filled by KVFS_Init and read without a lock by KVFS_SetupPaths
    // and KVFS_CreateUserFolders. An empty data_home means no home folder was found or its path
    // was too long.
    char data_home[kFolderSize];
};
Folders g_folders;
// Every folder text ever published. They are kept, not freed, because KVFS_GetPrefixFolder
// handed out pointers to them; they change only at set-up and on the rare folder switch.
std::mutex g_folder_lock;
// Allocated with new and not deleted, so no destructor at program exit takes the list away from a
// thread that is still running.
DynArray<char *> &g_folder_texts = *new DynArray<char *>();
// Stand in for the platform's folders when they are not null. KVFS_Init reads them, so they must
// be set before it runs.
OwnedString g_test_res_folder;
OwnedString g_test_data_home;

// Search paths: any thread reads them while the program may change them (a language change swaps
// one), so every access goes through the lock. Removed entries are kept, not freed, because
// kv->GetSearchPath handed out pointers to them. The lists are never destroyed, like the paths.
std::mutex g_search_lock;
DynArray<char *> &g_search_paths = *new DynArray<char *>();
DynArray<char *> &g_retired_search_paths = *new DynArray<char *>();

// Counts handles given out by KV_OpenFile and not yet closed by KV_CloseFile. KVFS_FileKey opens
// files without going through these two, so it leaves the count alone.
std::atomic<int> g_files_open{0};

// Rotating results of kv->GetPath and KVFS_FindSearchPathFor, advanced under GET_PATH.
char g_path_buffers[kNumPathBuffers][kFolderSize];
// Advanced before use, so the first result lies in slot 1 and slot 0 is reached after the wrap
// from 15.
int g_path_counter = 0;
char g_search_buffers[kNumPathBuffers][kFolderSize];
int g_search_counter = 0;

// Passing a null pointer for %s is undefined in C, so messages that may show a null name go
// through this.
const char *OrNull(const char *text) { return text != nullptr ? text : "(null)"; }

// Ends the program in every build: unlike assert, this does not vanish when NDEBUG is defined. The
// text is flushed first because abort need not write out buffered output.
[[noreturn]] void AssertFailed(const char *function, const char *expression) {
    fprintf(stderr, "%s: Assertion `%s' failed.\n", function, expression);
    fflush(stderr);
    abort();
}

// dst must have room for kFolderSize bytes. It ends up empty for a null, empty or overlong src and
// is not left shortened, since a cut path would name a different folder. Only the overlong case is
// logged.
bool CopyFolder(char *dst, const char *src, const char *what) {
    dst[0] = 0;
    if (src == nullptr || src[0] == 0)
        return false;
    // snprintf returns the length the whole text needs, even when it had to cut it, so the
    // comparison below finds every text that did not fit.
    int length = snprintf(dst, kFolderSize, "%s", src);
    if (length >= kFolderSize) {
        dst[0] = 0;
        KVI_ReportLog(KV_LOG_ERROR,
                      "KVFS_SetupPaths: the %s folder '%s' is longer than %d characters.", what,
                      src, KVFS_MAX_FOLDER);
        return false;
    }
    return true;
}

// Stores the pointer only after the copy is complete, which lets readers load it without a lock.
// The mutex keeps two writers from changing the list at once.
void PublishFolder(std::atomic<const char *> &folder, const char *text) {
    std::lock_guard<std::mutex> guard(g_folder_lock);
    // Publishing the same text again stops here, so repeated set-ups do not make the list of kept
    // texts grow.
    if (strcmp(folder.load(), text) == 0)
        return;
    char *copy = KV_StrDup(text);
    g_folder_texts.Add(copy);
    folder.store(copy);
}

// The format check sits on a separate declaration; the numbers say that fmt is the third parameter
// and its arguments start at the fourth.
bool FormatFolder(char *dst, const char *what, const char *fmt, ...) KV_PRINTF_FORMAT(3, 4);
// Formats into a buffer of its own and leaves the length check, the log line and the emptying of
// dst to CopyFolder. The what text names the folder in that log line.
bool FormatFolder(char *dst, const char *what, const char *fmt, ...) {
    char text[2048];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    return CopyFolder(dst, text, what);
}

// stat follows links, so a link to a folder counts as a folder. KVFS_MakeDirectories relies on
// this as its final test of success.
bool IsDirectory(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

// The platform's per-user data folder: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
std::string PlatformDataHome() {
    const char *xdg = getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char *home = getenv("HOME");
    std::string home_dir;
    if (home != nullptr && home[0] == '/') {
        home_dir = home;
    } else {
        // Without a usable HOME the user database is asked. The re-entrant call puts its strings
        // into buffer, so pw_dir has to be copied to home_dir before this block ends. A user
        // without an entry gives return value 0 with a null result, hence both tests.
        struct passwd entry;
        struct passwd *result = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result) == 0 &&
            result != nullptr && result->pw_dir != nullptr && result->pw_dir[0] == '/')
            home_dir = result->pw_dir;
    }
    // An empty result leaves data_home empty, and KVFS_SetupPaths then publishes empty user, logs
    // and cache folders.
    if (home_dir.empty())
        return std::string();
    return home_dir + "/.local/share";
}

// The res folder beside the executable when there is one, else the tree the build was made from.
std::string PlatformResFolder() {
    char exe[PATH_MAX];
    // readlink does not terminate its result. One byte is held back for the 0 that is written
    // after it.
    ssize_t length = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    if (length > 0) {
        exe[length] = 0;
        char *slash = strrchr(exe, '/');
        if (slash != nullptr) {
            // An executable /opt/game/run has its last slash at index 9, so the first nine
            // characters give /opt/game and the candidate is /opt/game/res.
            std::string candidate = std::string(exe, (size_t)(slash - exe)) + "/res";
            if (IsDirectory(candidate.c_str()))
                return candidate;
        }
    }
    return KV_RES_DIR;
}

// Backslashes to '/', a trailing '/' added. False when the result would exceed the limit.
bool NormaliseSearchPath(const char *path, char *out, int out_size) {
    int length = (int)strlen(path);
    if (length > KVFS_MAX_SEARCH_PATH || length + 2 > out_size)
        return false;
    memcpy(out, path, (size_t)length + 1);
    KV_StrReplaceChar(out, '\\', '/');
    // The length test comes first because an empty path has no last character to look at.
    if (length == 0 || out[length - 1] != '/') {
        // The added slash counts towards the limit: a path of exactly KVFS_MAX_SEARCH_PATH
        // characters is accepted only when it already ends in a slash or backslash.
        if (length + 1 > KVFS_MAX_SEARCH_PATH)
            return false;
        out[length] = '/';
        out[length + 1] = 0;
    }
    return true;
}

// Text modes become binary ones, so callers see the bytes as stored. Other modes, such as "r+",
// give null, and KV_OpenFile refuses them.
const char *NormaliseMode(const char *mode) {
    if (mode == nullptr)
        return nullptr;
    if (strcmp(mode, "r") == 0 || strcmp(mode, "rb") == 0)
        return "rb";
    if (strcmp(mode, "w") == 0 || strcmp(mode, "wb") == 0)
        return "wb";
    if (strcmp(mode, "a") == 0 || strcmp(mode, "ab") == 0)
        return "ab";
    return nullptr;
}

// The gate of the calls that take a handle for reading, writing or seeking: they report a missing
// file here once and then return their own failure value, 0, -1 or false.
kvFile *FileOf(KvFileHandle *handle, const char *operation) {
    if (handle == nullptr || handle->file == nullptr) {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "%s: no open file (null handle); pass a handle from kv->OpenFile.",
                        operation);
        return nullptr;
    }
    return handle->file;
}

// "prefix" + text into buffer; false (buffer empty) when it does not fit or the kind is unknown.
bool FormatPath(char *buffer, int size, int kind, const char *text) {
    const char *prefix = KVFS_GetPrefix(kind);
    buffer[0] = 0;
    if (prefix == nullptr)
        return false;
    int length = snprintf(buffer, (size_t)size, "%s%s", prefix, text);
    if (length < 0 || length >= size) {
        buffer[0] = 0;
        return false;
    }
    return true;
}

// FormatPath returns false for both causes, so the prefix is looked up again to tell an unknown
// kind, which is the caller's mistake, from a text that was too long.
void ReportPathProblem(const char *operation, int kind, const char *text, int size) {
    if (KVFS_GetPrefix(kind) == nullptr)
        KVI_ReportPopup(KV_LOG_WARNING,
                        "%s: unknown path kind %d; use 0 (user://), 1 (res://), 2 (logs://) or 3 "
                        "(cache://).",
                        operation, kind);
    else
        KVI_ReportLog(KV_LOG_ERROR, "%s: '%s%s' does not fit in %d bytes; refused.", operation,
                      KVFS_GetPrefix(kind), text, size);
}

// Folders of the resource tree are shared like the installed tree; user data stays private.
unsigned int FolderModeFor(const char *name) {
    // KVFS_GetPrefixName gives nothing for buffers of 15 bytes or fewer and accepts schemes of up
    // to 16 characters, so 17 bytes hold every scheme it can return.
    char scheme[17];
    KVFS_GetPrefixName(scheme, (int)sizeof(scheme), name);
    return KV_StrEqualNoCase(scheme, "res") ? 0755 : 0700;
}

// What the collectors share while KVFS_FindFiles runs. The folder has no slash at its end and is
// empty for the top level. The collected strings are separate copies that end up in the caller's
// KvFileList.
struct FindContext {
    const char *folder;
    int folder_length;
    const char *wildcard;
    bool recurse;
    DynArray<char *> *names;
};

// Called once for each package member, with the FindContext behind user. Every test that fails
// just passes the member over.
void CollectMember(const char *member, void *user) {
    FindContext *context = (FindContext *)user;
    if (member == nullptr || strncmp(member, context->folder, (size_t)context->folder_length) != 0)
        return;
    int length = (int)strlen(member);
    // Archivers store folders as entries of their own ("sounds/"); those are not files. Passing
    // them over also keeps the scan below inside the name.
    if (length <= context->folder_length || member[length - 1] == '/')
        return;
    // Inside the folder means after a '/' that ends the folder's name: "ui.xml" is not in "ui".
    int first = context->folder_length;
    // For folder ui and member ui/a.xml, folder_length is 2, the slash is found at index 2, and
    // first becomes 3, the start of the leaf name. An empty folder has no slash to look for, so
    // first stays 0.
    if (first > 0) {
        if (member[first] != '/')
            return;
        first++;
    }
    // A further slash means the member lies in a subfolder: in ui/sub/a.xml it stands at index 6.
    // Starting one past first stays within the text, because at least one character that is not
    // the last slash follows the folder.
    if (!context->recurse && strchr(member + first + 1, '/') != nullptr)
        return;
    if (!KVFS_MatchWildcard(context->wildcard, member))
        return;
    context->names->Add(KV_StrDup(member));
}

// Compares with every collected name, letter case included. A package member and a real file of
// the same name are thereby listed once.
bool IsListed(const FindContext *context, const char *name) {
    for (int i = 0; i < context->names->Count(); i++) {
        if (strcmp((*context->names)[i], name) == 0)
            return true;
    }
    return false;
}

// The real files of one host folder, as names relative to its search path ("worlds/a.xml"), that
// match the wildcard, can be opened by that name and are not listed yet, in name order; then its
// subfolders when recursing. Hidden entries are passed over, and a linked folder is not entered,
// so a link cannot lead the walk in a circle.
void CollectHostFolder(const std::string &native, const std::string &relative,
                       FindContext *context) {
    DIR *dir = opendir(native.c_str());
    // A search path without such a folder on the host is normal and adds nothing.
    if (dir == nullptr)
        return;
    std::vector<std::string> files, folders;
    while (const dirent *entry = readdir(dir)) {
        // This also passes over "." and "..", which readdir reports and which would otherwise send
        // the recursion round in a circle.
        if (entry->d_name[0] == '.')
            continue;
        std::string name = relative.empty() ? entry->d_name : relative + "/" + entry->d_name;
        std::string path = native + "/" + entry->d_name;
        struct stat status;
        // lstat describes a link itself, so a link to a folder does not look like a folder here
        // and is not queued for the walk.
        if (lstat(path.c_str(), &status) != 0)
            continue;
        if (S_ISDIR(status.st_mode)) {
            if (context->recurse)
                folders.push_back(entry->d_name);
            continue;
        }
        // For a link, status is replaced by that of its target. A broken link is dropped here, and
        // a link to a folder fails the regular-file test below, so only links to files remain.
        if (S_ISLNK(status.st_mode) && (stat(path.c_str(), &status) != 0))
            continue;
        if (S_ISREG(status.st_mode) && KVFS_MatchWildcard(context->wildcard, name.c_str()) &&
            KVFS_IsValidFileName(name.c_str()))
            files.push_back(name);
    }
    // Closed before the subfolders are visited, so that a deep tree does not hold one open folder
    // per level.
    closedir(dir);
    // readdir returns entries in no useful order. Sorting by bytes makes the list the same on each
    // run, with capitals before small letters.
    std::sort(files.begin(), files.end());
    for (const std::string &name : files) {
        if (!IsListed(context, name.c_str()))
            context->names->Add(KV_StrDup(name.c_str()));
    }
    std::sort(folders.begin(), folders.end());
    // Both paths grow together: native is used to read the host and relative to build the listed
    // name, so the leaf sub below ui is listed as ui/sub/...
    for (const std::string &leaf : folders)
        CollectHostFolder(native + "/" + leaf, relative.empty() ? leaf : relative + "/" + leaf,
                          context);
}

} // namespace

// --- Names and prefixes
// ---------------------------------------------------------------------------

const char *KVFS_GetPrefix(int kind) {
    switch (kind) {
    case KV_PATH_USER:
        return "user://";
    case KV_PATH_RES:
        return "res://";
    case KV_PATH_LOGS:
        return "logs://";
    case KV_PATH_CACHE:
        return "cache://";
    default:
        return nullptr;
    }
}

// Says only that "://" begins within the first 16 characters, not that the scheme is known. The
// look-ahead stays inside the text, since each character is read only after the one before it
// proved not to be the terminator.
bool KVFS_HasPrefix(const char *name) {
    if (name == nullptr)
        return false;
    for (int i = 0; i < 16 && name[i] != 0; i++) {
        if (name[i] == ':' && name[i + 1] == '/' && name[i + 2] == '/')
            return true;
    }
    return false;
}

void KVFS_GetPrefixName(char *buffer, int size, const char *name) {
    if (buffer == nullptr || size <= 0)
        return;
    buffer[0] = 0;
    if (size <= 15 || name == nullptr)
        return;
    const char *separator = strstr(name, "://");
    if (separator == nullptr)
        return;
    int length = (int)(separator - name);
    // A scheme that is too long is dropped altogether, because a shortened one could be mistaken
    // for a known one.
    if (length > 16 || length >= size)
        return;
    memcpy(buffer, name, (size_t)length);
    buffer[length] = 0;
}

bool KVFS_IsKnownPrefix(const char *scheme) {
    if (scheme == nullptr || strlen(scheme) >= 16)
        return false;
    // http is a known scheme, which makes web names legal, yet it has no folder of its own. Code
    // that builds host paths has to sort it out first.
    static const char *const known[] = {"res", "user", "logs", "http", "cache"};
    for (const char *name : known) {
        if (strcasecmp(scheme, name) == 0)
            return true;
    }
    return false;
}

// Looks only at the text before the first colon and does not ask for the two slashes.
// KVFS_FileNameProblem checks what follows.
bool KVFS_HasKnownPrefix(const char *name) {
    if (name == nullptr)
        return false;
    const char *colon = strchr(name, ':');
    if (colon == nullptr || colon - name >= 16)
        return false;
    // The test above leaves at most 15 characters before the colon, so the terminator fits.
    char scheme[16];
    memcpy(scheme, name, (size_t)(colon - name));
    scheme[colon - name] = 0;
    return KVFS_IsKnownPrefix(scheme);
}

// The result has no slash added at its end, may be empty when the folder is unknown, and stays
// valid after a folder switch because published texts are kept. Null means the scheme is not
// known.
const char *KVFS_GetPrefixFolder(const char *scheme) {
    if (scheme == nullptr)
        return nullptr;
    if (strcasecmp(scheme, "user") == 0)
        return g_folders.user.load();
    if (strcasecmp(scheme, "res") == 0)
        return g_folders.res.load();
    if (strcasecmp(scheme, "logs") == 0)
        return g_folders.logs.load();
    if (strcasecmp(scheme, "cache") == 0)
        return g_folders.cache.load();
    // This is a marker word and not a folder. KVFS_SaveNameProblem and KVFS_MakeNativePath test
    // for http themselves so that it does not end up in a path.
    if (strcasecmp(scheme, "http") == 0)
        return "http";
    return nullptr;
}

// A save's temporary file (".<pid>-<n>.tmp" after the name) must still fit the host's limit.
static_assert(KVFS_MAX_NAME_PART + 24 <= NAME_MAX, "no room for a save's temporary name");

// Null means the name may be used; otherwise the result is a sentence for the user that stays
// valid for good. The first problem found wins. An empty name passes, which KVFS_FindFiles relies
// on when it lists the top level.
const char *KVFS_FileNameProblem(const char *name) {
    if (name == nullptr)
        return "There is no name.";
    if (name[0] == '/')
        return "A name must not start with '/'.";
    bool has_colon = strchr(name, ':') != nullptr;
    if (has_colon && !KVFS_HasKnownPrefix(name))
        return "A ':' may only end a prefix (res://, user://, logs://, cache://, http://).";
    // Two dots are refused anywhere, even inside a name like a..b.xml, so no accepted name can
    // climb out of its folder by them.
    if (strstr(name, "..") != nullptr)
        return "A name must not hold '..'.";
    // With "://" the check starts after the prefix. Without it, rest stays at the start and the
    // colon itself has to pass KV_IsFileNameChar.
    const char *rest = name;
    if (has_colon) {
        const char *separator = strstr(name, "://");
        if (separator != nullptr)
            rest = separator + 3;
    }
    // Counts the characters since the last slash. In ui/menu.xml it reaches 2, falls back to 0 at
    // the slash and ends at 8, so each folder and file name is measured separately.
    size_t part = 0;
    for (const char *c = rest; *c != 0; c++) {
        if (!KV_IsFileNameChar(*c))
            return "Only a-z, A-Z, 0-9 and - . / @ _ may be used: no spaces, no accented "
                   "letters, no other signs.";
        part = *c == '/' ? 0 : part + 1;
        if (part > (size_t)KVFS_MAX_NAME_PART) {
            // Static, so the returned pointer outlives the call; the text is built once, on first
            // use.
            static const std::string part_too_long = "A folder or file name is at most " +
                                                     std::to_string(KVFS_MAX_NAME_PART) +
                                                     " characters long.";
            return part_too_long.c_str();
        }
    }
    return nullptr;
}

bool KVFS_IsValidFileName(const char *name) { return KVFS_FileNameProblem(name) == nullptr; }

// Adds to the name rules the two length limits a save would meet on disk, so that the user can be
// told by how many characters to shorten the name.
const char *KVFS_SaveNameProblem(const char *name) {
    if (const char *problem = KVFS_FileNameProblem(name))
        return problem;
    // Only a name of a known folder has a length on disk to measure; the others are found through
    // the search paths, which check their own joins.
    char scheme[17];
    KVFS_GetPrefixName(scheme, (int)sizeof(scheme), name);
    const char *folder = strcasecmp(scheme, "http") != 0 ? KVFS_GetPrefixFolder(scheme) : nullptr;
    if (folder == nullptr || folder[0] == 0)
        return nullptr;
    // One text per thread: the returned pointer is valid until the same thread gets its next
    // length problem from here.
    thread_local std::string problem;
    const char *rest = strstr(name, "://") + 3;
    size_t path_length = strlen(folder) + 1 + strlen(rest);
    if (path_length > (size_t)KVFS_MAX_PATH) {
        problem = "The path is longer than " + std::to_string(KVFS_MAX_PATH) + " characters (" +
                  std::to_string(path_length) + " on disk): shorten the name by " +
                  std::to_string(path_length - KVFS_MAX_PATH) + ".";
        return problem.c_str();
    }
    // KVFS_MakeDirectories takes the folder with a '/' after it.
    const char *last_slash = strrchr(rest, '/');
    size_t folder_limit = (size_t)KVFS_MAX_FOLDER - 1;
    // The same example gives 40 + 1 + 6 = 47 for the folder part. Without a slash in the rest no
    // subfolder has to be made, and 0 passes the check.
    size_t folder_length =
        last_slash != nullptr ? strlen(folder) + 1 + (size_t)(last_slash - rest) : 0;
    if (folder_length > folder_limit) {
        problem = "The folders' path is longer than " + std::to_string(folder_limit) +
                  " characters (" + std::to_string(folder_length) + " on disk): shorten them by " +
                  std::to_string(folder_length - folder_limit) + ".";
        return problem.c_str();
    }
    return nullptr;
}

// Pure text work: the host is not touched, and neither the characters nor ".." are checked, so
// callers run KVFS_IsValidFileName on outside names first. On failure out is left empty. Names
// without a prefix have no single host path and are refused.
bool KVFS_MakeNativePath(const char *name, char *out, int out_size) {
    if (out == nullptr || out_size <= 0)
        return false;
    out[0] = 0;
    if (name == nullptr || !KVFS_HasPrefix(name))
        return false;
    char scheme[17];
    KVFS_GetPrefixName(scheme, (int)sizeof(scheme), name);
    // Web names have no folder: only the HTTP opener serves them, through the cache.
    if (strcasecmp(scheme, "http") == 0)
        return false;
    const char *folder = KVFS_GetPrefixFolder(scheme);
    if (folder == nullptr || folder[0] == 0)
        return false;
    const char *rest = strstr(name, "://") + 3;
    // The tighter of the buffer, less its terminator, and KVFS_MAX_PATH. A large buffer thus does
    // not let a path past the common limit.
    int limit = out_size - 1 < KVFS_MAX_PATH ? out_size - 1 : KVFS_MAX_PATH;
    int length = snprintf(out, (size_t)out_size, "%s/%s", folder, rest);
    if (length < 0 || length > limit) {
        out[0] = 0;
        KVI_ReportLog(KV_LOG_WARNING,
                      "KVFS_MakeNativePath: the path of '%s' is longer than %d "
                      "characters; refused.",
                      name, limit);
        return false;
    }
    return true;
}

// Tells whether a host path lies below the user folder and returns that folder, with *relative
// pointing into native_path itself. As KVFS_SetupPaths places logs and cache inside the user
// folder, their files count too, until a switch moves the user folder elsewhere.
const char *KVFS_ConfinedRoot(const char *native_path, const char **relative) {
    if (native_path == nullptr)
        return nullptr;
    const char *user = g_folders.user.load();
    size_t length = strlen(user);
    // The slash after the folder is required, so /home/a/game2/x is not taken to be below
    // /home/a/game. The user folder itself also gives null.
    if (length == 0 || strncmp(native_path, user, length) != 0 || native_path[length] != '/')
        return nullptr;
    if (relative != nullptr)
        *relative = native_path + length + 1;
    return user;
}

// Appends the regular files of one folder to names, as bare leaf names in the order the host
// reports them. The vector is not cleared, and subfolders are not entered.
bool KVFS_ListFiles(const char *folder, std::vector<std::string> *names) {
    if (names == nullptr || !KVFS_IsValidFileName(folder))
        return false;
    char native[KVFS_MAX_PATH + 1];
    if (!KVFS_MakeNativePath(folder, native, (int)sizeof(native)))
        return false;
    size_t length = strlen(native);
    while (length > 1 && native[length - 1] == '/')
        native[--length] = 0;
    const char *relative = nullptr;
    const char *root = KVFS_ConfinedRoot(native, &relative);
    int fd = root != nullptr ? KV_OpenConfinedFile(root, relative, O_RDONLY | O_DIRECTORY, 0)
                             : open(native, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // After success the stream owns fd and closedir closes it. Only when fdopendir fails must fd
    // be closed here.
    DIR *dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (dir == nullptr) {
        if (fd >= 0)
            close(fd);
        return false;
    }
    while (struct dirent *entry = readdir(dir)) {
        struct stat st;
        // Asks about the entry through the open folder rather than by path, and without following
        // links, so a link is left out even when it leads to a regular file.
        if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode))
            names->push_back(entry->d_name);
    }
    closedir(dir);
    return true;
}

// The caller owns the returned copy and releases it with KV_Free. Null comes with a popup for an
// illegal name; a legal name without a known folder gives null without one.
char *KVFS_GetNativePath(const char *name) {
    if (!KVFS_IsValidFileName(name)) {
        KVI_ReportPopup(KV_LOG_WARNING, "KVFS_GetNativePath: Illegal file name '%s'.\n%s",
                        OrNull(name), kNameRules);
        return nullptr;
    }
    char native[KVFS_MAX_PATH + 1];
    if (!KVFS_MakeNativePath(name, native, (int)sizeof(native)))
        return nullptr;
    return KV_StrDup(native);
}

bool KVFS_FileExists(const char *name) {
    if (name == nullptr)
        return false;
    // Opening is the test, so a file counts wherever KV_OpenFile finds it and only if it can be
    // read. An illegal name brings up that function's popup.
    KvFileHandle *handle = KV_OpenFile(name, "rb");
    if (handle == nullptr)
        return false;
    KV_CloseFile(handle);
    return true;
}

bool KVFS_IsInCacheFolder(KvFileHandle *handle) {
    if (handle == nullptr)
        return false;
    // Only a file of the host has a path to compare; for any other kind the cast gives null and
    // the answer is no.
    const kvFilePosix *host = dynamic_cast<const kvFilePosix *>(handle->file);
    if (host == nullptr || host->NativePath() == nullptr)
        return false;
    char file[PATH_MAX];
    // The two failures answer differently: a file whose path no longer resolves counts as inside
    // the cache, while a cache folder that does not resolve contains nothing.
    if (realpath(host->NativePath(), file) == nullptr)
        return true;
    // No cache folder yet: nothing can lie inside it.
    char cache[PATH_MAX];
    const char *folder = g_folders.cache.load();
    if (folder[0] == 0 || realpath(folder, cache) == nullptr)
        return false;
    size_t length = strlen(cache);
    // Both sides are resolved, so links and doubled slashes do not matter. The next character must
    // be a slash, or /x/cache2/a would count as inside /x/cache; the last test covers a folder
    // that is just "/".
    return strncmp(file, cache, length) == 0 && (file[length] == '/' || cache[length - 1] == '/');
}

// Knows three forms: "*" and "*.*" match every name, even one without a dot, and "*.ogg" becomes a
// test for the ending ".ogg". Any other pattern matches nothing.
bool KVFS_MatchWildcard(const char *wildcard, const char *name) {
    if (wildcard == nullptr || name == nullptr)
        return false;
    if (strcmp(wildcard, "*") == 0 || strcmp(wildcard, "*.*") == 0)
        return true;
    if (wildcard[0] == '*' && wildcard[1] == '.')
        return KV_StrEndsWith(name, wildcard + 1);
    return false;
}

// ui/menu/a.xml gives ui/menu, without the slash. A null path or one without a slash gives an
// empty text.
OwnedString KVFS_GetDirName(const char *path) {
    const char *slash = path != nullptr ? strrchr(path, '/') : nullptr;
    if (slash == nullptr)
        return OwnedString("");
    OwnedString whole(path);
    return whole.Mid(0, (int)(slash - path));
}

OwnedString KVFS_CollapseParentRefs(const char *path) {
    OwnedString result(path);
    // Each pass removes "name/../" (every occurrence of it), so the text shrinks and the loop ends.
    for (;;) {
        const char *text = result.Get();
        int folder_start = 0;
        bool removed = false;
        for (int i = 0; text[i] != 0; i++) {
            if (text[i] != '/')
                continue;
            if (strncmp(text + i, "/../", 4) == 0) {
                // In a/b/../c the loop passes the slash at 1, sets folder_start to 2 and finds
                // "/../" at 3. The piece has 3 + 4 - 2 = 5 characters, b/../, and a/c remains.
                OwnedString piece = result.Mid(folder_start, i + 4 - folder_start);
                result.Replace(piece.Get(), "");
                removed = true;
                // text points into the string that Replace has just changed, so the scan must
                // start over with a fresh pointer.
                break;
            }
            folder_start = i + 1;
        }
        if (!removed)
            break;
    }
    return result;
}

std::string KVFS_NormaliseName(const char *name) {
    if (name == nullptr)
        return std::string();
    std::string result;
    const char *rest = name;
    if (KVFS_HasPrefix(name)) {
        const char *separator = strstr(name, "://");
        for (const char *c = name; c < separator; c++)
            result += (char)tolower((unsigned char)*c);
        result += "://";
        rest = separator + 3;
    }
    bool first = true;
    while (*rest != 0) {
        const char *end = strchr(rest, '/');
        size_t length = end != nullptr ? (size_t)(end - rest) : strlen(rest);
        if (length > 0 && !(length == 1 && rest[0] == '.')) {
            if (!first)
                result += '/';
            result.append(rest, length);
            first = false;
        }
        rest += length;
        if (*rest == '/')
            rest++;
    }
    return result;
}

// Opens the file and takes the key it reports, so the key belongs to the file found and not to the
// spelling of the name.
std::string KVFS_FileKey(const char *name) {
    if (name == nullptr)
        return std::string();
    char scheme[17];
    KVFS_GetPrefixName(scheme, (int)sizeof(scheme), name);
    // A web name is fetched, not looked up; and a name the file system refuses opens nothing.
    if (strcasecmp(scheme, "http") == 0 || !KVFS_IsValidFileName(name))
        return name;
    // Goes to the openers directly, which keeps the count of open files unchanged. The key must be
    // taken before Close.
    if (kvFile *file = KVFS_OpenWithOpeners(name, "rb")) {
        std::string key = file->Key();
        file->Close();
        return key;
    }
    // "?" keeps a name that found nothing apart from every file's key.
    std::string key = "?" + KVFS_NormaliseName(name);
    for (char &c : key)
        c = (char)tolower((unsigned char)c);
    return key;
}

// An empty result means that no file stands behind the name, including names that begin with '!',
// hold a '*' or point to the web.
std::string KVFS_ResourceKey(const char *name, const char *const *extensions,
                             int extension_count) {
    if (name == nullptr || name[0] == 0 || name[0] == '!' || strchr(name, '*') != nullptr ||
        !KVFS_IsValidFileName(name))
        return std::string();
    char scheme[17];
    KVFS_GetPrefixName(scheme, (int)sizeof(scheme), name);
    if (strcasecmp(scheme, "http") == 0)
        return std::string();
    const char *dot = strrchr(name, '.');
    const char *slash = strrchr(name, '/');
    // The dot must belong to the last part and must not begin the name: a.b/menu and .menu count
    // as having no extension, ui/menu.png as having one.
    bool has_extension = dot != nullptr && dot != name && (slash == nullptr || dot > slash);
    if (has_extension || extensions == nullptr || extension_count <= 0) {
        std::string key = KVFS_FileKey(name);
        return !key.empty() && key[0] != '?' ? key : std::string();
    }
    // Extensions are tried in the caller's order and the first file found wins, so gfx/star with
    // .png before .jpg gives the key of the .png when both exist.
    for (int i = 0; i < extension_count; i++) {
        std::string key = KVFS_FileKey((std::string(name) + extensions[i]).c_str());
        if (!key.empty() && key[0] != '?')
            return key;
    }
    return std::string();
}

// --- Search paths
// ---------------------------------------------------------------------------------

void KVFS_CopySearchPaths(DynArray<OwnedString> *out) {
    if (out == nullptr)
        return;
    // Replaces the contents of out with a snapshot. Callers walk the copy, so they can open files
    // and write to the log without holding the lock.
    out->Clear();
    std::lock_guard<std::mutex> guard(g_search_lock);
    for (int i = 0; i < g_search_paths.Count(); i++)
        out->Add(OwnedString(g_search_paths[i]));
}

// Adding a path that is already listed moves it to the new position instead of listing it twice.
// Index 0 is searched first, so add_first gives the highest priority.
void KV_AddSearchPath(const char *path, bool add_first) {
    if (!KV_StrStartsWith(path, "res://")) {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "kv->AddSearchPath ('%s'): path name needs to start with res://.",
                        OrNull(path));
        return;
    }
    char work[512];
    if (!NormaliseSearchPath(path, work, (int)sizeof(work))) {
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "kv->AddSearchPath ('%s'): path is longer than %d characters; use a shorter one.", path,
            KVFS_MAX_SEARCH_PATH);
        return;
    }
    bool duplicate = false;
    // Filled under the lock and printed after it is released, since the log may ask for paths and
    // a std::mutex must not be locked twice by one thread.
    std::vector<std::string> listing;
    {
        std::lock_guard<std::mutex> guard(g_search_lock);
        for (int i = 0; i < g_search_paths.Count(); i++) {
            // One match is enough: entries come in only here, after any equal one was taken out,
            // so the list does not hold the same text twice.
            if (strcmp(g_search_paths[i], work) == 0) {
                g_retired_search_paths.Add(g_search_paths[i]);
                g_search_paths.Remove(i);
                duplicate = true;
                break;
            }
        }
        char *copy = KV_StrDup(work);
        if (add_first)
            g_search_paths.Insert(0, copy);
        else
            g_search_paths.Add(copy);
        for (int i = 0; i < g_search_paths.Count(); i++)
            listing.push_back(g_search_paths[i]);
    }
    if (duplicate)
        KVI_ReportLog(KV_LOG_WARNING, "Duplicate search path, removing the old one: '%s'", work);
    KVI_ReportPrint("Adding search path '%s'.", work);
    for (size_t i = 0; i < listing.size(); i++)
        KVI_ReportPrint("Search path priority #%d: '%s'.", (int)i + 1, listing[i].c_str());
}

// Takes the path in any spelling KV_AddSearchPath accepts. A path that is not listed is passed
// over without a message.
void KV_RemoveSearchPath(const char *path) {
    if (path == nullptr || path[0] == 0)
        return;
    char work[512];
    if (!NormaliseSearchPath(path, work, (int)sizeof(work)))
        return;
    std::lock_guard<std::mutex> guard(g_search_lock);
    for (int i = 0; i < g_search_paths.Count(); i++) {
        if (strcmp(g_search_paths[i], work) == 0) {
            g_retired_search_paths.Add(g_search_paths[i]);
            g_search_paths.Remove(i);
            return;
        }
    }
}

// The pointer stays valid after the entry is removed, until KVFS_ResetState frees both lists.
// Positions may shift between two calls when another thread changes the list, so null has to be
// expected even below an earlier count.
const char *KV_GetSearchPath(int index) {
    std::lock_guard<std::mutex> guard(g_search_lock);
    if (index < 0 || index >= g_search_paths.Count())
        return nullptr;
    return g_search_paths[index];
}

int KV_GetNumSearchPaths() {
    std::lock_guard<std::mutex> guard(g_search_lock);
    return g_search_paths.Count();
}

// Returns the full name, search path plus name, in a rotating buffer, or null. With existing_only
// false it also accepts the first path where the file could be created.
char *KVFS_FindSearchPathFor(const char *name, bool existing_only) {
    if (name == nullptr)
        return nullptr;
    DynArray<OwnedString> paths;
    KVFS_CopySearchPaths(&paths);
    char found[kFolderSize];
    found[0] = 0;
    for (int p = 0; p < paths.Count() && found[0] == 0; p++) {
        char candidate[kFolderSize];
        int length = snprintf(candidate, sizeof(candidate), "%s%s", paths[p].Get(), name);
        if (length < 0 || length >= kFolderSize) {
            KVI_ReportLog(KV_LOG_WARNING,
                          "KVFS_FindSearchPathFor: '%s' joined with '%s' is longer than %d "
                          "characters; skipped.",
                          name, paths[p].Get(), KVFS_MAX_FOLDER);
            continue;
        }
        // Each path is tried for reading and then for writing before the next one gets its turn.
        // With existing_only false, a writable first path therefore wins over a second path that
        // already holds the file.
        if (KvFileHandle *handle = KV_OpenFile(candidate, "rb")) {
            KV_CloseFile(handle);
            memcpy(found, candidate, (size_t)length + 1);
        } else if (!existing_only) {
            // Creating the file is the test for write access. It is deleted again at once, so the
            // answer leaves no empty file behind.
            if (KvFileHandle *probe = KV_OpenFile(candidate, "wb")) {
                KV_CloseFile(probe);
                KV_DeleteFile(candidate);
                memcpy(found, candidate, (size_t)length + 1);
            }
        }
    }
    if (found[0] == 0)
        return nullptr;
    // The lock only guards the buffers: opening files above may log, and the log may ask for paths.
    KVI_LockCoreMutex(KV_MUTEX_GET_PATH);
    g_search_counter = (g_search_counter + 1) % kNumPathBuffers;
    char *buffer = g_search_buffers[g_search_counter];
    memcpy(buffer, found, strlen(found) + 1);
    KVI_UnlockCoreMutex(KV_MUTEX_GET_PATH);
    return buffer;
}

// --- Paths and folders
// ----------------------------------------------------------------------------

char *KV_GetPath(int kind, const char *fmt, ...) {
    // A call from another thread is reported but still carried out. The buffers are shared by all
    // threads, so such a call uses up slots the main thread may still be reading from.
    if (!KVI_IsMainThread())
        KVI_ReportPopup(KV_LOG_WARNING,
                        "Unsafe call to KORVA interface method GetPath. Only main thread can "
                        "call the method. Use GetPathEx instead.");
    char text[2048];
    text[0] = 0;
    bool formatted = true;
    if (fmt != nullptr) {
        va_list args;
        va_start(args, fmt);
        int length = vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        // A text that had to be cut is refused rather than used, since the shortened name could
        // belong to another file.
        formatted = length >= 0 && length < (int)sizeof(text);
    }
    KVI_LockCoreMutex(KV_MUTEX_GET_PATH);
    // A failed call uses up a slot too and returns it holding an empty text, so the result is not
    // null.
    g_path_counter = (g_path_counter + 1) % kNumPathBuffers;
    char *buffer = g_path_buffers[g_path_counter];
    bool ok = formatted && FormatPath(buffer, kFolderSize, kind, text);
    if (!ok)
        buffer[0] = 0;
    KVI_UnlockCoreMutex(KV_MUTEX_GET_PATH);
    // Reported after the mutex is released, because the log may itself ask for a path.
    if (!ok)
        ReportPathProblem("kv->GetPath", kind, text, kFolderSize);
    return buffer;
}

// The form for any thread: the result goes to the caller's buffer, which is empty after a failure.
// Without a usable buffer the pointer is simply handed back.
char *KV_GetPathEx(char *buffer, int size, int kind, const char *fmt, ...) {
    if (buffer == nullptr || size <= 0)
        return buffer;
    // The arguments are fully formatted here before buffer is written, so buffer itself may be
    // among them.
    char text[2048];
    text[0] = 0;
    bool formatted = true;
    if (fmt != nullptr) {
        va_list args;
        va_start(args, fmt);
        int length = vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        formatted = length >= 0 && length < (int)sizeof(text);
    }
    if (!formatted || !FormatPath(buffer, size, kind, text)) {
        buffer[0] = 0;
        ReportPathProblem("kv->GetPathEx", kind, text, size);
    }
    return buffer;
}

// Takes the whole path as folders, with no file name at its end, and creates the missing ones.
// True means that the folder is there afterwards, whether or not it had to be made.
bool KVFS_MakeDirectories(const char *native_path, unsigned int mode) {
    if (native_path == nullptr || native_path[0] == 0)
        return false;
    char work[kFolderSize];
    size_t length = strlen(native_path);
    // The walk below makes a folder at each slash, so the last folder needs one behind it too.
    // That slash counts towards the limit.
    size_t needed = length + (native_path[length - 1] == '/' ? 0 : 1);
    if (needed > (size_t)KVFS_MAX_FOLDER) {
        KVI_ReportLog(KV_LOG_ERROR,
                      "KVFS_MakeDirectories: '%s' is longer than %d characters; not created.",
                      native_path, KVFS_MAX_FOLDER);
        return false;
    }
    memcpy(work, native_path, length + 1);
    if (work[length - 1] != '/') {
        work[length] = '/';
        work[length + 1] = 0;
    }
    const char *relative = nullptr;
    if (const char *root = KVFS_ConfinedRoot(native_path, &relative)) {
        // The user folder itself is made as any other folder (a switched one may not exist yet);
        // only below it are links refused.
        if (!IsDirectory(root) && !KVFS_MakeDirectories(root, 0700))
            return false;
        if (KV_MakeConfinedFolders(root, relative, mode))
            return true;
        KVI_ReportLog(KV_LOG_ERROR, "KVFS_MakeDirectories: unable to create '%s': %s", native_path,
                      errno == ELOOP ? "a symbolic link leads out of the user folder"
                                     : strerror(errno));
        return false;
    }
    int failure = 0;
    // Slashes before index 5 belong to top-level folders ("/usr/") that are never made here. The
    // walk stops at the terminator: a path shorter than that has no folder to make.
    for (size_t i = 5; i < needed; i++) {
        if (work[i] != '/')
            continue;
        work[i] = 0;
        // Only noted, not returned: a parent may refuse mkdir, say on a read-only disk, and still
        // exist. For /home/ann/game/ the walk tries /home, /home/ann and /home/ann/game, and the
        // first two usually answer EEXIST.
        if (mkdir(work, (mode_t)mode) != 0 && errno != EEXIST)
            failure = errno;
        work[i] = '/';
    }
    if (IsDirectory(work))
        return true;
    // When every mkdir found something in place, no failure was noted; then a file stands where
    // the folder should be, and ENOTDIR says so.
    KVI_ReportLog(KV_LOG_ERROR, "KVFS_MakeDirectories: unable to create '%s': %s", native_path,
                  strerror(failure != 0 ? failure : ENOTDIR));
    return false;
}

// The whole name is taken as a folder path, missing parents included, and a folder that already
// exists counts as success.
bool KV_CreateDirectory(const char *name) {
    if (!KVFS_IsValidFileName(name)) {
        KVI_ReportPopup(KV_LOG_WARNING, "kv->CreateDirectory: Illegal file name '%s'.\n%s",
                        OrNull(name), kNameRules);
        return false;
    }
    KVI_ReportLog(KV_LOG_SYSTEM, "Creating Directory: '%s'..\n", name);
    char native[KVFS_MAX_PATH + 1];
    if (!KVFS_MakeNativePath(name, native, (int)sizeof(native))) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "kv->CreateDirectory: '%s' names no folder of user://, res://, "
                      "logs:// or cache://.",
                      name);
        return false;
    }
    return KVFS_MakeDirectories(native, FolderModeFor(name));
}

// Search paths are not consulted: the name needs a prefix, so a relative name that KV_OpenFile
// could read is refused here.
bool KV_DeleteFile(const char *name) {
    if (!KVFS_IsValidFileName(name)) {
        KVI_ReportPopup(KV_LOG_WARNING, "kv->DeleteFile: Illegal file name '%s'.\n%s", OrNull(name),
                        kNameRules);
        return false;
    }
    char native[KVFS_MAX_PATH + 1];
    if (!KVFS_MakeNativePath(name, native, (int)sizeof(native))) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "kv->DeleteFile: '%s' names no file of user://, res://, "
                      "logs:// or cache://.",
                      name);
        return false;
    }
    const char *relative = nullptr;
    const char *root = KVFS_ConfinedRoot(native, &relative);
    // Below the user folder the confined call does the work; elsewhere unlink does. The code after
    // this reads errno, so nothing that could change it may come in between.
    bool deleted = root != nullptr ? KV_DeleteConfinedFile(root, relative) : unlink(native) == 0;
    if (!deleted) {
        // A file that is not there is the common case of "delete if present"; not worth a line.
        if (errno != ENOENT)
            KVI_ReportLog(KV_LOG_WARNING, "kv->DeleteFile: unable to delete '%s': %s", name,
                          errno == ELOOP ? "a symbolic link leads out of the user folder"
                                         : strerror(errno));
        return false;
    }
    return true;
}

bool KVFS_RenameUserFile(const char *from, const char *to) {
    if (!KVFS_IsValidFileName(from) || !KVFS_IsValidFileName(to)) {
        KVI_ReportPopup(KV_LOG_WARNING, "KVFS_RenameUserFile: Illegal file name '%s' or '%s'.\n%s",
                        OrNull(from), OrNull(to), kNameRules);
        return false;
    }
    char from_native[KVFS_MAX_PATH + 1];
    char to_native[KVFS_MAX_PATH + 1];
    const char *from_relative = nullptr;
    const char *to_relative = nullptr;
    const char *root = nullptr;
    // root stays null unless both paths were built, and the test below then stops before it reads
    // to_native.
    if (KVFS_MakeNativePath(from, from_native, (int)sizeof(from_native)) &&
        KVFS_MakeNativePath(to, to_native, (int)sizeof(to_native)))
        root = KVFS_ConfinedRoot(from_native, &from_relative);
    // Both below the same folder text, read once: a switch of the user folder in between must
    // not split the pair.
    if (root == nullptr || KVFS_ConfinedRoot(to_native, &to_relative) != root) {
        KVI_ReportLog(KV_LOG_WARNING,
                      "KVFS_RenameUserFile: '%s' and '%s' must both name files of the user "
                      "folder.",
                      from, to);
        return false;
    }
    if (!KV_RenameConfinedFile(root, from_relative, to_relative)) {
        KVI_ReportLog(
            KV_LOG_WARNING, "KVFS_RenameUserFile: unable to rename '%s' to '%s': %s", from, to,
            errno == ELOOP ? "a symbolic link leads out of the user folder" : strerror(errno));
        return false;
    }
    return true;
}

// --- Files
// ----------------------------------------------------------------------------------------

KvFileHandle *KV_OpenFile(const char *name, const char *mode) {
    // The name is checked before the mode, and each mistake has its own popup. A legal name that
    // cannot be opened gives null without a message from here.
    if (!KVFS_IsValidFileName(name)) {
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "kv->OpenFile: Illegal file name '%s'.\nValid name can start with either res://, "
            "user://, or relative path like ('ui/'). It must not contain other characters than "
            "alphanumerocal and / - _ characters.",
            OrNull(name));
        return nullptr;
    }
    const char *binary_mode = NormaliseMode(mode);
    if (binary_mode == nullptr) {
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "kv->OpenFile: Illegal mode '%s' while opening file '%s'\nValid modes are read "
            "(\"r\"), write (\"w\"), and append (\"a\").",
            OrNull(mode), name);
        return nullptr;
    }
    KvFileHandle *handle = KVFS_CreateHandle(name, binary_mode);
    // Only a real handle is counted. Each one must go back through KV_CloseFile, which takes the
    // count down again.
    if (handle != nullptr)
        g_files_open++;
    return handle;
}

// A null handle ends the program here, unlike in the reading and writing calls.
int KV_CloseFile(KvFileHandle *handle) {
    if (handle == nullptr)
        AssertFailed("KV_CloseFile", "stream!=0");
    // fetch_sub returns the count before the subtraction. With one file open the first close sees
    // 1 and passes; a second would see 0 and end the program.
    if (g_files_open.fetch_sub(1) <= 0)
        AssertFailed("KV_CloseFile", "kv_state.num_files_open>0");
    return KVFS_CloseHandle(handle);
}

int KV_ReadFile(void *buffer, int length, KvFileHandle *handle) {
    kvFile *file = FileOf(handle, "kv->ReadFile");
    return file != nullptr ? file->Read(buffer, length) : 0;
}

int KV_WriteFile(const void *data, int length, KvFileHandle *handle) {
    kvFile *file = FileOf(handle, "kv->WriteFile");
    return file != nullptr ? file->Write(data, length) : 0;
}

int KV_FlushFile(KvFileHandle *handle) {
    kvFile *file = FileOf(handle, "kv->FlushFile");
    return file != nullptr ? file->Flush() : -1;
}

int KV_TellFile(KvFileHandle *handle) {
    kvFile *file = FileOf(handle, "kv->TellFile");
    return file != nullptr ? file->Tell() : -1;
}

bool KV_SeekFile(KvFileHandle *handle, int offset, int whence) {
    kvFile *file = FileOf(handle, "kv->SeekFile");
    return file != nullptr && file->Seek(offset, whence);
}

// Returns 0 at the end of the file and on failure, so a stored zero byte cannot be told from the
// end by the result.
int KV_FileGetChar(KvFileHandle *handle) {
    kvFile *file = FileOf(handle, "kv->FileGetChar");
    unsigned char c = 0;
    if (file != nullptr && file->Read(&c, 1) != 1)
        c = 0;
    return c;
}

// size x count must stay a byte count the file classes can take.
static int ByteCount(int size, int count, const char *operation) {
    // Multiplied in 64 bits, since 65536 items of 65536 bytes would wrap to 0 in 32 bits and look
    // like an empty request. The separate sign tests are needed because two negative numbers have
    // a positive product.
    long long total = (long long)size * (long long)count;
    if (size < 0 || count < 0 || total > INT_MAX) {
        KVI_ReportLog(KV_LOG_ERROR, "%s: %d items of %d bytes cannot be transferred at once.",
                      operation, count, size);
        return 0;
    }
    return (int)total;
}

// The result of Read is passed on as it is, not divided by size as fread would do. An empty or
// refused request returns 0 without touching the file.
int KV_FileRead(void *buffer, int size, int count, KvFileHandle *handle) {
    kvFile *file = FileOf(handle, "kv->FileRead");
    int bytes = ByteCount(size, count, "kv->FileRead");
    return file != nullptr && bytes > 0 ? file->Read(buffer, bytes) : 0;
}

int KV_FileWrite(const void *data, int size, int count, KvFileHandle *handle) {
    kvFile *file = FileOf(handle, "kv->FileWrite");
    int bytes = ByteCount(size, count, "kv->FileWrite");
    return file != nullptr && bytes > 0 ? file->Write(data, bytes) : 0;
}

// --- Listing package members
// ----------------------------------------------------------------------

bool KVFS_FindFiles(KvFileList *list, const char *folder, const char *wildcard, bool recurse) {
    if (list == nullptr)
        return false;
    // Emptied before the checks, so KV_FreeFileList may be called on the list after any refusal.
    list->names = nullptr;
    list->count = 0;
    if (folder == nullptr || wildcard == nullptr)
        return false;
    char scheme[32];
    KVFS_GetPrefixName(scheme, (int)sizeof(scheme), folder);
    if (scheme[0] != 0 && !KV_StrEqualNoCase(scheme, "res")) {
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "KVFS_FindFiles should be passed only res:// paths or paths without prefix. '%s://' "
            "not permitted. Returning 0 files.\n",
            scheme);
        return false;
    }
    if (scheme[0] != 0 && recurse) {
        KVI_ReportPopup(KV_LOG_WARNING,
                        "FindFiles subdir recursing is not implemented yet for external "
                        "files. Forcing parm recurse_subdirs to false.\n");
        recurse = false;
    }
    // Only patterns that start with "*." are taken, so a bare "*" is refused here although
    // KVFS_MatchWildcard knows it.
    if (wildcard[0] != '*' || wildcard[1] != '.') {
        KVI_ReportPopup(
            KV_LOG_WARNING,
            "FindFiles wildcard '%s' is not implemented yet for file paks. Please use simple "
            "wildcards like '*.ogg'\n",
            wildcard);
        return false;
    }
    if (scheme[0] != 0) {
        KVI_ReportPopup(KV_LOG_WARNING, "FindFiles with prefixes is not implemented yet.'\n");
        return false;
    }

    OwnedString folder_copy(folder);
    int folder_length = folder_copy.Length();
    // CollectMember expects the slash right behind the folder's length, so ui/ has to become ui.
    while (folder_length > 0 && folder_copy.At(folder_length - 1) == '/')
        folder_length--;
    folder_copy = folder_copy.Mid(0, folder_length);

    DynArray<char *> names;
    // folder points into folder_copy, which must therefore stay unchanged and alive until both
    // collections are done.
    FindContext context = {folder_copy.IsNull() ? "" : folder_copy.Get(), folder_length, wildcard,
                           recurse, &names};
    kvFileOpener *packages = KVFS_GetPackageOpener();
    if (packages != nullptr) {
        DynArray<OwnedString> paths;
        KVFS_CopySearchPaths(&paths);
        for (int p = 0; p < paths.Count(); p++) {
            char package_path[512];
            if (!KVFS_GetPakPath(paths[p].Get(), package_path, (int)sizeof(package_path)))
                continue;
            // CollectMember adds to names through the context. Packages are visited in search path
            // order, so members of a path with higher priority come first.
            packages->VisitPackageMembers(package_path, CollectMember, &context);
        }
    }
    // In developer mode a real file beside a package is read instead of the member of the same
    // name (the editors save there), so those files are listed too, each name once.
    if (kv_state.developer_mode && KVFS_IsValidFileName(context.folder)) {
        DynArray<OwnedString> paths;
        KVFS_CopySearchPaths(&paths);
        for (int p = 0; p < paths.Count(); p++) {
            char package_path[512];
            char native[KVFS_MAX_PATH + 1];
            std::string folder = std::string(paths[p].Get()) + context.folder;
            if (KVFS_GetPakPath(paths[p].Get(), package_path, (int)sizeof(package_path)) &&
                KVFS_MakeNativePath(folder.c_str(), native, (int)sizeof(native)))
                CollectHostFolder(native, context.folder, &context);
        }
    }
    // Finding nothing also returns false, with the list still empty.
    if (names.Count() == 0)
        return false;
    // Only the pointers are copied: the strings now belong to the list, and KV_FreeFileList
    // releases them with KV_Free and the array with delete[].
    list->names = new char *[names.Count()];
    for (int i = 0; i < names.Count(); i++)
        list->names[i] = names[i];
    list->count = names.Count();
    return true;
}

bool KV_FindFiles(KvFileList *list, const char *folder, const char *wildcard, bool recurse) {
    return KVFS_FindFiles(list, folder, wildcard, recurse);
}

// Leaves the list empty, so a second call does nothing. The list must have been through
// KVFS_FindFiles or be zeroed, since count is trusted here.
void KV_FreeFileList(KvFileList *list) {
    if (list == nullptr)
        return;
    for (int i = 0; i < list->count; i++)
        KV_Free(list->names[i]);
    if (list->count > 0)
        delete[] list->names;
    list->names = nullptr;
    list->count = 0;
}

// --- Lifecycle
// ------------------------------------------------------------------------------------

void KVFS_SetBaseFoldersForTesting(const char *res_folder, const char *data_home) {
    g_test_res_folder = res_folder;
    g_test_data_home = data_home;
}

// Works out all four folders from the bases KVFS_Init stored, so it can run again when the
// developer or title name changes. That also replaces a folder set by KVFS_SetUserFolder.
void KVFS_SetupPaths() {
    const char *developer = KVI_GetDeveloperFolderName();
    const char *title = KVI_GetTitleFolderName();
    if (developer == nullptr || developer[0] == 0)
        developer = "Pravel";
    if (title == nullptr || title[0] == 0)
        title = "unknown";
    char user[kFolderSize] = "";
    char logs[kFolderSize] = "";
    char cache[kFolderSize] = "";
    char res[kFolderSize] = "";
    // With data home /home/a/.local/share, developer dev and title game, user becomes
    // /home/a/.local/share/dev/game, and logs and cache lie directly inside it. If user does not
    // fit, all three stay empty and names with their prefixes get no host path.
    if (g_folders.data_home[0] != 0 &&
        FormatFolder(user, "user", "%s/%s/%s", g_folders.data_home, developer, title)) {
        FormatFolder(logs, "logs", "%s/logs", user);
        FormatFolder(cache, "cache", "%s/cache", user);
    }
    CopyFolder(res, g_folders.res_base, "res");
    // Each folder is published on its own, so another thread may for a moment see the new user
    // folder beside the old logs folder.
    PublishFolder(g_folders.user, user);
    PublishFolder(g_folders.logs, logs);
    PublishFolder(g_folders.cache, cache);
    PublishFolder(g_folders.res, res);
}

void KVFS_Init() {
    KVFS_CreateOpeners();
    // The texts are held in local strings because the platform functions return temporaries. A
    // folder that is too long is logged by CopyFolder and left empty.
    std::string res = !g_test_res_folder.IsNull() ? g_test_res_folder.Get() : PlatformResFolder();
    std::string home = !g_test_data_home.IsNull() ? g_test_data_home.Get() : PlatformDataHome();
    CopyFolder(g_folders.res_base, res.c_str(), "res");
    CopyFolder(g_folders.data_home, home.c_str(), "data home");
    KVFS_SetupPaths();
}

// Accepts only an absolute path without "..". Just the user folder moves: logs and cache stay
// where they were, and nothing is created on disk until a caller asks for it.
bool KVFS_SetUserFolder(const char *native_path) {
    if (native_path == nullptr || native_path[0] != '/' || strstr(native_path, "..") != nullptr ||
        strlen(native_path) > (size_t)KVFS_MAX_FOLDER)
        return false;
    PublishFolder(g_folders.user, native_path);
    return true;
}

bool KVFS_CreateUserFolders() {
    const char *user = g_folders.user.load();
    if (user[0] == 0) {
        KVI_ReportLog(KV_LOG_ERROR,
                      "KVFS_CreateUserFolders: no user folder (no home folder found).");
        return false;
    }
    const char *developer = KVI_GetDeveloperFolderName();
    if (developer == nullptr || developer[0] == 0)
        developer = "Pravel";
    char developer_folder[kFolderSize];
    // The result is not tested, because a switched user folder need not lie below this one;
    // whether the user folder itself can be made decides.
    if (FormatFolder(developer_folder, "developer", "%s/%s", g_folders.data_home, developer))
        KVFS_MakeDirectories(developer_folder, 0700);
    if (!KVFS_MakeDirectories(user, 0700))
        return false;
    // Runs once the user folder is known to exist and clears temporary files that unfinished saves
    // left below it.
    KV_RemoveStaleTempFilesBelow(user);
    // The developer's editors save actor files and levels there.
    char data_folder[KVFS_MAX_PATH + 1];
    if (KVFS_MakeNativePath("res://data", data_folder, (int)sizeof(data_folder)))
        KV_RemoveStaleTempFilesBelow(data_folder);
    return true;
}

void KVFS_ResetState() {
    {
        // Here the kept search paths are freed as well, so pointers from KV_GetSearchPath must not
        // be used after this. Folder texts are not touched.
        std::lock_guard<std::mutex> guard(g_search_lock);
        for (int i = 0; i < g_search_paths.Count(); i++)
            KV_Free(g_search_paths[i]);
        g_search_paths.Clear();
        for (int i = 0; i < g_retired_search_paths.Count(); i++)
            KV_Free(g_retired_search_paths[i]);
        g_retired_search_paths.Clear();
    }
    // Handles still open at this point are forgotten by the count; closing one through
    // KV_CloseFile with no newer file open would end the program.
    g_files_open = 0;
    g_path_counter = 0;
    g_search_counter = 0;
}

int KVFS_GetNumFilesOpen() { return g_files_open; }

// Sets only the file entries of the table and leaves the others as they are.
void KVI_FillFileSystemInterface(KvInterface *table) {
    if (table == nullptr)
        return;
    table->GetPath = KV_GetPath;
    table->GetPathEx = KV_GetPathEx;
    table->CreateDirectory = KV_CreateDirectory;
    table->AddSearchPath = KV_AddSearchPath;
    table->RemoveSearchPath = KV_RemoveSearchPath;
    table->GetSearchPath = KV_GetSearchPath;
    table->GetNumSearchPaths = KV_GetNumSearchPaths;
    table->DeleteFile = KV_DeleteFile;
    table->OpenFile = KV_OpenFile;
    table->CloseFile = KV_CloseFile;
    table->ReadFile = KV_ReadFile;
    table->WriteFile = KV_WriteFile;
    table->FlushFile = KV_FlushFile;
    table->TellFile = KV_TellFile;
    table->SeekFile = KV_SeekFile;
    table->FileGetChar = KV_FileGetChar;
    // FileSeek and FileTell are second names for SeekFile and TellFile, so a change to either
    // function shows under both entries.
    table->FileSeek = KV_SeekFile;
    table->FileTell = KV_TellFile;
    table->FileRead = KV_FileRead;
    table->FileWrite = KV_FileWrite;
    table->FindFiles = KV_FindFiles;
    table->FreeFileList = KV_FreeFileList;
}
