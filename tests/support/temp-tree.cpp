/*
 * Moves the file system onto a fresh temporary folder and back again. The constructor makes the
 * folders, sets them as the bases, then initialises the file system and creates the user folders;
 * the destructor undoes this and deletes the tree last, when the bases no longer point into it.
 * Write, Read, Exists and FoldersOfLength are static and work on host paths, so they need no tree.
 */
#include "temp-tree.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "file-system.h"

TempTree::TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "korva-tree-XXXXXX").string();
    if (mkdtemp(&pattern[0]) == nullptr)
        abort();
    root_ = pattern;
    std::filesystem::create_directories(ResDir());
    std::filesystem::create_directories(DataHome());
    KVFS_SetBaseFoldersForTesting(ResDir().c_str(), DataHome().c_str());
    KVFS_Init();
    KVFS_CreateUserFolders();
}

TempTree::~TempTree() {
    KVFS_ResetState();
    KVFS_SetBaseFoldersForTesting(nullptr, nullptr);
    KVFS_Init();
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

std::string TempTree::UserDir() const {
    const char *folder = KVFS_GetPrefixFolder("user");
    return folder != nullptr ? folder : "";
}

std::string TempTree::LogFileText() const {
    std::error_code error;
    std::filesystem::path logs = std::filesystem::path(UserDir()) / "logs";
    // With an error code given, a missing logs folder yields an empty range instead of an
    // exception, and the result is "".
    for (const auto &entry : std::filesystem::directory_iterator(logs, error))
        if (entry.path().extension() == ".log")
            return Read(entry.path().string());
    return "";
}

bool TempTree::Write(const std::string &path, const std::string &bytes) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
    // Closing flushes the stream, so a write that fails only then still shows in fail().
    out.close();
    return !out.fail();
}

std::string TempTree::Read(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempTree::FoldersOfLength(const std::string &base, size_t length, char letter) {
    std::string folders;
    // Each '/' uses up room too. With a base of 10 characters and a length of 300, room is 290:
    // 200 letters, a '/', then 89 letters.
    for (size_t room = length > base.size() ? length - base.size() : 0; room > 0;) {
        if (!folders.empty())
            folders += '/', room--;
        size_t part = room < 200 ? room : 200;
        folders += std::string(part, letter);
        room -= part;
    }
    return folders;
}

bool TempTree::Exists(const std::string &path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}
