// The headless core running baron's own program on the resource tree the build assembles beside
// baron (KV_BARON_RES_DIR), with the game's hooks installed and the player's data in the test's
// temporary folder, and the check that a run's log names no missing file and no failure. Test
// thread only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "core-boot.h"
#include "program-driver.h"
#include "file-system.h"
#include "input.h"
#include "korva-math.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "managers/translation-table.h"
#include "meta/screen-loading.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "startup/game-startup.h"
#include "temp-tree.h"

// Links every entry of from into to but the paths in left_out (relative to from,
// "ui/autoexec.lua"): the folders on the way to one are made anew, of links to their other
// entries. False when a link could not be made.
inline bool LinkTreeBut(const std::filesystem::path &from, const std::filesystem::path &to,
                        const std::vector<std::string> &left_out, const std::string &prefix = "") {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(to, error);
    for (const fs::directory_entry &entry : fs::directory_iterator(from, error)) {
        std::string relative = prefix + entry.path().filename().string();
        bool is_left_out = false, holds_left_out = false;
        for (const std::string &file : left_out) {
            is_left_out = is_left_out || file == relative;
            holds_left_out = holds_left_out || file.rfind(relative + "/", 0) == 0;
        }
        if (is_left_out)
            continue;
        if (holds_left_out) {
            if (!LinkTreeBut(entry.path(), to / entry.path().filename(), left_out, relative + "/"))
                return false;
            continue;
        }
        fs::create_symlink(entry.path(), to / entry.path().filename(), error);
        if (error)
            return false;
    }
    return !error;
}

// A tree at dir that is the assembled one, entry by entry: each linked, but those in left_out
// (which the test writes itself, or leaves missing) and those in copied (copied whole, so that
// what the run writes there stays in the test's tree). False when it could not be made.
inline bool MakeTreeFromAssembled(const std::string &dir, const std::set<std::string> &left_out,
                                  const std::set<std::string> &copied = {}) {
    namespace fs = std::filesystem;
    std::vector<std::string> not_linked(left_out.begin(), left_out.end());
    not_linked.insert(not_linked.end(), copied.begin(), copied.end());
    if (!LinkTreeBut(KV_BARON_RES_DIR, dir, not_linked))
        return false;
    std::error_code error;
    for (const std::string &name : copied) {
        if (left_out.count(name))
            continue;
        fs::copy(fs::path(KV_BARON_RES_DIR) / name, fs::path(dir) / name,
                 fs::copy_options::recursive, error);
        if (error)
            return false;
    }
    return true;
}

// Pre-initialisation and initialisation of the core over the assembled tree (or a copy of it),
// with the player's data in the core's temporary folder or the one given (where a later boot
// finds what this run saved).
inline bool BootBaron(CoreBoot &core, const char *res_dir = KV_BARON_RES_DIR,
                      const char *data_home = nullptr) {
    return BootProgram(core, res_dir, data_home);
}

// A developer.xml for a run of the game in a test: the log kept, developer mode off unless asked
// for, and these features (AUTO_TESTING_MODE, NO_MULTITHREADED_LOADING ...).
inline std::string BaronDeveloperXml(const std::string &features, bool developer_mode = false) {
    return std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n\t<array "
                       "id=\"PARAMETERS\">\n\t\t<node id=\"DEVELOPER\" developer_mode=\"") +
           (developer_mode ? "1" : "0") +
           "\" logging=\"1\" "
           "logging_verbose_level=\"INFO\"\n\t\t console=\"1\" features=\"" +
           features + "\" />\n\t</array>\n</root>\n";
}

// A tree that is the assembled one but for its developer.xml: links to the built entries, and
// this developer.xml beside them. A file named in left_out ("ui/terrain-green.lua") is missing
// from it: the folders on its way are made anew, of links to their entries but that one. The texts
// a run finds missing from the translation table are written into the tree itself: another run's
// record is not linked.
inline bool LinkAssembledTree(const std::string &dir, const std::string &developer_xml,
                              const std::string &left_out = "") {
    std::vector<std::string> not_linked = {"developer.xml"};
    if (!left_out.empty())
        not_linked.push_back(left_out);
    for (const std::filesystem::directory_entry &entry :
         std::filesystem::directory_iterator(KV_BARON_RES_DIR)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("language-new-strings", 0) == 0)
            not_linked.push_back(name);
    }
    return LinkTreeBut(KV_BARON_RES_DIR, dir, not_linked) &&
           TempTree::Write(dir + "/developer.xml", developer_xml);
}

// The physics start-up's "DEFAULT" behaviour stays for the run, as in the program: a later boot in
// the same process finds it first in the registry, before the game's behaviours. The orderly
// shutdown lets the shapes and the materials give back what they hold (the map's preview, which
// points at shapes, first); then they go, so that a later boot reads its own.
inline void ShutdownBaron(CoreBoot &core) {
    core.Shutdown();
    g_ShapeCache.DeleteAll();
    ActorMaterial::DeleteAll();
}

// The translation table's texts: those looked up and missing from it (recorded since the start),
// or those it held and that were never looked up.
inline std::vector<std::string> TranslationTexts(bool missed) {
    std::vector<std::string> texts;
    for (int i = 0; i < g_LocalizationManager.GetNumberOfEntries(); i++) {
        const TranslationEntry *entry = g_LocalizationManager.GetEntry(i);
        if (entry == nullptr || entry->section != nullptr || entry->from == nullptr)
            continue;
        if (missed ? !entry->from_file : entry->hits == 0 && entry->from_file)
            texts.push_back(entry->from);
    }
    return texts;
}

// How often the piece occurs in the text (a log), overlaps counted.
inline int Count(const std::string &text, const std::string &piece) {
    int count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Fails the test for every word of a missing file or a failure that the log holds.
// A check over the levels that keeps a list of those known to fail it, a list that only
// shrinks: a failing level off the list fails the check (the report says why), and so does a
// listed level that passes (to be taken off).
inline void ExpectOnlyKnownToFail(const std::vector<std::string> &failing,
                                  const std::set<std::string> &known, const std::string &report) {
    std::vector<std::string> newly_failing, mended;
    for (const std::string &level : failing)
        if (!known.count(level) &&
            std::find(newly_failing.begin(), newly_failing.end(), level) == newly_failing.end())
            newly_failing.push_back(level);
    for (const std::string &level : known)
        if (std::find(failing.begin(), failing.end(), level) == failing.end())
            mended.push_back(level);
    EXPECT_EQ(std::vector<std::string>(), newly_failing) << report;
    EXPECT_EQ(std::vector<std::string>(), mended) << "mended: take them off the known list";
}

inline void ExpectNoFaultLogged(const std::string &log) {
    ASSERT_FALSE(log.empty());
    // The level-failed screen's own names are no failure.
    std::string text = log;
    for (const char *name : {"LevelFailed", "level-failed"}) {
        for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at))
            text.erase(at, strlen(name));
    }
    for (const char *fault : {"not found", "Not found", "missing", "Missing", "Unable to",
                              "Couldn't", "Could not", "could not", "failed", "Failed", "Error"})
        EXPECT_EQ(std::string::npos, text.find(fault)) << "'" << fault << "' in:\n" << log;
}
