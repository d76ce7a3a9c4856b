// Profiles and the profile index. The input is a profile file and, after a line
// "=== index.xml ===", the profile index; without that line the same bytes serve as both. They
// are laid into a temporary user folder as profiles/1.xml and profiles/index.xml, and the
// profile manager starts over them as at a start of the game: it loads, a value and a global
// setting change, everything is saved, and the manager starts again over what it saved. Saving
// runs at once (no save threads). Besides crashes and sanitizer reports, these end the run:
//  - a profile under a name the game does not give profile files, or two over one file;
//  - a profile sharing the index's database, or no active profile;
//  - a save that fails in a writable folder;
//  - a second start that does not give back the profiles, the active one, the changed value and
//    setting, or (where the writer can spell the names back) each profile's data as saved.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "data-man.h"
#include "file-system.h"
#include "fuzz-files.h"
#include "fuzz-limits.h"
#include "fuzz-tree.h"
#include "korva-interface.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "temp-tree.h"

namespace {

const char kSeparator[] = "=== index.xml ===\n";

int32_t g_time = 0;
int32_t GetTime() { return g_time; }
uint32_t GetSystemTime() { return 1700000000u; }
// No saving mutex: the manager then writes at once, on this thread.
KvMutex *NoMutex(const char *) { return nullptr; }
void NoDestroy(KvMutex *) {}
const char *NoAnswer(const char *, const char *) { return ""; }
bool OnMainThread() { return true; }

TempTree *g_tree = nullptr;

void RemoveTree() {
    std::error_code ignored;
    if (g_tree != nullptr)
        std::filesystem::remove_all(g_tree->Root(), ignored);
}

void Setup() {
    static KvInterface table;
    memset(&table, 0, sizeof(table));
    KVI_FillFileSystemInterface(&table);
    table.Print = fuzz_files::Quiet;
    table.Log = fuzz_files::QuietLevel;
    table.Popup = fuzz_files::QuietLevel;
    table.GetTime = GetTime;
    table.GetSystemTime = GetSystemTime;
    table.GetMutex = NoMutex;
    table.DestroyMutex = NoDestroy;
    table.CallExtension = NoAnswer;
    table.IsMainThread = OnMainThread;
    kv = &table;
    // Saves are synced to disk; a tree in memory keeps the run from waiting on the disk.
    std::error_code no_memory_folder;
    if (getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm", no_memory_folder))
        setenv("TMPDIR", "/dev/shm", 1);
    g_tree = new TempTree();
    atexit(RemoveTree);
}

// Array and attribute names the writer cannot spell back load differently the second time;
// such databases are not compared.
bool IsPlainName(const char *name) {
    if (name == nullptr || name[0] == 0)
        return false;
    for (const char *p = name; *p != 0; p++) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.' || c == '!'))
            return false;
    }
    return true;
}

bool RoundTrips(const DataManDatabase *db) {
    for (int a = 0; a < db->GetArrayCount(); a++) {
        const DataManArray *array = db->GetArrayByIndex(a);
        if (array->GetAttributeCount() > 0 || array->GetId() == nullptr)
            return false;
        for (int n = 0; n < array->GetNodeCount(); n++) {
            const DataManNode *node = array->GetNodeByIndex(n);
            if (node->GetAttributeCount() >= 128 || node->GetAttribute("DATA") != nullptr)
                return false;
            for (int i = 0; i < node->GetAttributeCount(); i++) {
                if (!IsPlainName(node->GetAttributeName(i)))
                    return false;
            }
        }
    }
    return true;
}

std::string Text(const DataManDatabase *db) {
    std::unique_ptr<DataManTextBuffer> text(db->ToXmlText());
    if (!text)
        abort();
    return std::string(text->GetData(), (size_t)text->GetLength());
}

void Fail(const char *what) {
    fprintf(stderr, "profile-fuzz: %s\n", what);
    abort();
}

// What one start of the manager shows.
struct Start {
    std::vector<std::string> files;
    int active = -1;
    std::vector<std::string> texts; // each profile's data, "" where it does not round-trip
};

Start Check() {
    Start seen;
    DataManDatabase *index = g_DataMan.GetDatabase("user://profiles/index.xml");
    std::set<std::string> files;
    for (int i = 0; i < g_ProfileManager.GetNumberOfProfiles(); i++) {
        Profile *profile = g_ProfileManager.GetProfileByIndex(i);
        const char *file = profile->GetFileName();
        if (!ProfileManager::IsProfileFileName(file))
            Fail("a profile under a name the game does not give profile files");
        if (!files.insert(file).second)
            Fail("two profiles over one file");
        if (profile->GetDatabase() == nullptr || profile->GetDatabase() == index)
            Fail("a profile without a database of its own");
        seen.files.push_back(file);
        seen.texts.push_back(RoundTrips(profile->GetDatabase()) ? Text(profile->GetDatabase()) : "");
    }
    if (g_ActiveProfile == nullptr)
        Fail("no active profile");
    seen.active = g_ProfileManager.GetProfileIndex(g_ActiveProfile);
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (fuzz_limits::Skipped(size, 1u << 16))
        return 0;
    if (g_tree == nullptr)
        Setup();

    std::string profile;
    std::string index(reinterpret_cast<const char *>(data), size);
    fuzz_tree::SplitInput(data, size, kSeparator, &profile, &index);
    std::error_code ignored;
    std::filesystem::remove_all(g_tree->UserPath("profiles"), ignored);
    if (!g_tree->WriteUser("profiles/1.xml", profile) ||
        !g_tree->WriteUser("profiles/index.xml", index))
        abort();

    g_ProfileManager.Initialize();
    Check();
    g_time += 1000;
    g_ActiveProfile->SetValue("FUZZ", "run", "value", "saved");
    g_ProfileManager.SetGlobalValue("FUZZ_SETTING", "kept");
    if (!g_ProfileManager.SaveProfiles())
        Fail("a save failed in a writable folder");
    // What a start now would see: the saved files.
    Start saved = Check();

    g_ProfileManager.Initialize();
    Start again = Check();
    if (again.files != saved.files)
        Fail("the profiles differ after a save and a new start");
    if (again.active != saved.active)
        Fail("the active profile differs after a save and a new start");
    const char *value = g_ActiveProfile->GetValue("FUZZ", "run", "value");
    if (value == nullptr || strcmp(value, "saved") != 0)
        Fail("a saved value is lost");
    const char *setting = g_ProfileManager.GetGlobalValue("FUZZ_SETTING");
    if (setting == nullptr || strcmp(setting, "kept") != 0)
        Fail("a saved setting is lost");
    for (size_t i = 0; i < saved.texts.size(); i++) {
        if (!saved.texts[i].empty() && !again.texts[i].empty() && saved.texts[i] != again.texts[i])
            Fail("a profile's data changed across a save and a new start");
    }
    return 0;
}
