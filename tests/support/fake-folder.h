// A stand-in for kv->FindFiles: answers a fixed list of names and notes every question it was
// asked ("folder wildcard", plus " recurse"). Install `FakeFolder::Find` in the interface table,
// fill `names`, clear both lists between tests. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "korva-interface.h"
#include "korva-string.h"

struct FakeFolder {
    static inline std::vector<std::string> names;
    static inline std::vector<std::string> asked;

    static bool Find(KvFileList *list, const char *folder, const char *wildcard, bool recurse) {
        asked.push_back(std::string(folder) + " " + wildcard + (recurse ? " recurse" : ""));
        list->names = nullptr;
        list->count = 0;
        if (names.empty())
            return false;
        list->names = new char *[names.size()];
        for (const std::string &name : names)
            list->names[list->count++] = KV_StrDup(name.c_str());
        return true;
    }
};
