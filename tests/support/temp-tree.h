// A temporary resource tree and per-user data home for tests. While one exists, the file system's
// res:// is <root>/res and user:// is <root>/data/<developer>/<title> (logs:// and cache:// inside
// it); the openers are in place and the user folder exists. Search paths are left as they are;
// the destructor empties them, points the file system back at the platform folders and removes
// the whole tree. Test thread only; one at a time.
#pragma once

#include <string>

class TempTree {
  public:
    TempTree();
    ~TempTree();
    TempTree(const TempTree &) = delete;
    TempTree &operator=(const TempTree &) = delete;

    const std::string &Root() const { return root_; }
    // Host paths of the folders behind res:// and user://.
    std::string ResDir() const { return root_ + "/res"; }
    std::string DataHome() const { return root_ + "/data"; }
    std::string UserDir() const;

    // Host path of a file below res:// or user:// ("ui/menu.lua").
    std::string ResPath(const std::string &relative) const { return ResDir() + "/" + relative; }
    std::string UserPath(const std::string &relative) const { return UserDir() + "/" + relative; }

    // Writes bytes to a host path, creating its folders; false when that fails.
    static bool Write(const std::string &path, const std::string &bytes);
    bool WriteRes(const std::string &relative, const std::string &bytes) const {
        return Write(ResPath(relative), bytes);
    }
    bool WriteUser(const std::string &relative, const std::string &bytes) const {
        return Write(UserPath(relative), bytes);
    }
    // The whole file at a host path; "" when it cannot be read.
    static std::string Read(const std::string &path);
    // The log file a run wrote into the logs folder of user:// ("" when there is none).
    std::string LogFileText() const;
    static bool Exists(const std::string &path);
    // Folder names to put after base (a host path ending in '/') so that base and they make a path
    // of length characters: parts of at most 200 letters, '/' between them. Empty when base is as
    // long already.
    static std::string FoldersOfLength(const std::string &base, size_t length, char letter);

  private:
    std::string root_;
};
