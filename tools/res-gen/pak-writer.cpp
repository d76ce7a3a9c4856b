// res-gen pak <out.pak> <folder>...: packs every regular file below the folders into one
// package in the engine's own layout (src/core/indie/pak.h), members named by their path below
// their folder with '/' between folders. Members are written in byte order of their names, so
// two runs over the same files give the same bytes. A name found in two folders, two names that
// differ only in case (the engine's reader matches names ignoring ASCII case, so it would serve
// the first for both), a name longer than the engine reads, or a package past 4 GiB is refused
// and nothing is written.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pak.h"
#include "res-gen-kit.h"

namespace {

// Name below the folder -> native path.
using Members = std::map<std::string, std::string>;

bool Collect(const std::string &folder, const std::string &prefix, Members *members) {
    DIR *dir = opendir(folder.c_str());
    if (!dir) {
        fprintf(stderr, "res-gen: error: cannot list '%s'\n", folder.c_str());
        return false;
    }
    std::vector<std::string> names;
    while (dirent *entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string &name : names) {
        std::string path = folder + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            continue;
        std::string member = prefix.empty() ? name : prefix + "/" + name;
        if (S_ISDIR(info.st_mode)) {
            if (!Collect(path, member, members))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            if ((int)member.size() > KV_PAK_MAX_NAME) {
                fprintf(stderr, "res-gen: error: member name '%s' is longer than %d characters\n",
                        member.c_str(), KV_PAK_MAX_NAME);
                return false;
            }
            if (!members->emplace(member, path).second) {
                fprintf(stderr, "res-gen: error: '%s' is in two of the packed folders\n",
                        member.c_str());
                return false;
            }
        }
    }
    return true;
}

// The reader compares member names with strcasecmp in the C locale: ASCII letters only.
std::string FoldCase(const std::string &name) {
    std::string folded = name;
    for (char &c : folded)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return folded;
}

bool NamesDifferBeyondCase(const Members &members) {
    std::map<std::string, std::string> by_folded;
    for (const auto &member : members) {
        auto added = by_folded.emplace(FoldCase(member.first), member.first);
        if (!added.second) {
            fprintf(stderr, "res-gen: error: '%s' and '%s' differ only in case; the game could "
                            "read only one of them\n",
                    added.first->second.c_str(), member.first.c_str());
            return false;
        }
    }
    return true;
}

bool ReadWhole(const std::string &path, std::string *bytes) {
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) {
        fprintf(stderr, "res-gen: error: cannot read '%s'\n", path.c_str());
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes->append(buffer, n);
    bool ok = !ferror(file);
    fclose(file);
    if (!ok)
        fprintf(stderr, "res-gen: error: cannot read '%s'\n", path.c_str());
    return ok;
}

void Put32(std::string *bytes, uint64_t value) {
    for (int i = 0; i < 4; i++)
        *bytes += (char)((value >> (8 * i)) & 255);
}

int Pak(const std::string &out, const std::vector<std::string> &folders) {
    Members members;
    for (const std::string &folder : folders)
        if (!Collect(folder, "", &members))
            return 1;
    if (!NamesDifferBeyondCase(members))
        return 1;
    std::string data;
    std::string directory;
    Put32(&directory, members.size());
    for (const auto &member : members) {
        uint64_t offset = (uint64_t)KV_PAK_HEADER_SIZE + data.size();
        if (!ReadWhole(member.second, &data))
            return 1;
        directory += member.first;
        directory += '\0';
        Put32(&directory, offset);
        Put32(&directory, (uint64_t)KV_PAK_HEADER_SIZE + data.size() - offset);
        Put32(&directory, 0);
        Put32(&directory, 0);
    }
    uint64_t directory_offset = (uint64_t)KV_PAK_HEADER_SIZE + data.size();
    uint64_t total = directory_offset + directory.size();
    if (total > UINT32_MAX) {
        fprintf(stderr, "res-gen: error: '%s' would be larger than 4 GiB\n", out.c_str());
        return 1;
    }
    std::string bytes((const char *)KV_PAK_MAGIC, sizeof(KV_PAK_MAGIC));
    Put32(&bytes, directory_offset);
    Put32(&bytes, total);
    bytes += data;
    bytes += directory;
    return WriteText(out, bytes) ? 0 : 1;
}

const ResGenCommand command("pak", "<out.pak> <folder>...", [](const std::vector<std::string> &a) {
    if (a.size() < 2)
        return 2;
    return Pak(a[0], std::vector<std::string>(a.begin() + 1, a.end()));
});

} // namespace
