// Shared by the fuzz targets that lay their input into a temporary resource tree: an interface
// table with the real file system, quiet log rows and bitmap rows that hand out one handle going
// nowhere, and the tree itself (in memory where there is a memory folder, searched through
// "res://", removed at exit). Single-threaded, like libFuzzer's loop.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "bitmap.h"
#include "file-system.h"
#include "fuzz-files.h"
#include "korva-interface.h"
#include "temp-tree.h"

namespace fuzz_tree {

inline KvBitmap &Handle() {
    static char name[] = "fuzz.png";
    static KvBitmap bitmap;
    bitmap.name = name;
    return bitmap;
}
inline KvBitmap *AnyBitmap(const char *, KvCacheMode) { return &Handle(); }
inline KvBitmap *GetBitmap(const char *) { return &Handle(); }
inline void ReleaseBitmap(KvBitmap *) {}

// Clears the table and fills the file, log and bitmap rows; the target adds what else it uses.
inline void FillTable(KvInterface *table) {
    memset(table, 0, sizeof(*table));
    KVI_FillFileSystemInterface(table);
    table->Print = fuzz_files::Quiet;
    table->Log = fuzz_files::QuietLevel;
    table->Popup = fuzz_files::QuietLevel;
    table->LoadBitmap = AnyBitmap;
    table->GetBitmapEx = AnyBitmap;
    table->GetBitmap = GetBitmap;
    table->ReleaseBitmap = ReleaseBitmap;
}

inline TempTree *&Tree() {
    static TempTree *tree = nullptr;
    return tree;
}

inline void RemoveTree() {
    std::error_code ignored;
    if (Tree() != nullptr)
        std::filesystem::remove_all(Tree()->Root(), ignored);
}

// The tree, made at the first call. kv must be in place.
inline TempTree *MakeTree() {
    if (Tree() != nullptr)
        return Tree();
    // Saves are synced to disk; a tree in memory keeps the run from waiting on the disk.
    std::error_code no_memory_folder;
    if (getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", no_memory_folder))
        setenv("TMPDIR", "/dev/shm", 1);
    Tree() = new TempTree();
    atexit(RemoveTree);
    kv->AddSearchPath("res://", false);
    return Tree();
}

// A target's input as two files: the text before the separator line and the text after it. Without
// the separator the whole input is the first file and the second is left as it was (the target's
// default). False when there was no separator.
inline bool SplitInput(const uint8_t *data, size_t size, const char *separator, std::string *first,
                       std::string *second) {
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t split = input.find(separator);
    if (split == std::string::npos) {
        *first = input;
        return false;
    }
    *first = input.substr(0, split);
    *second = input.substr(split + strlen(separator));
    return true;
}

} // namespace fuzz_tree
