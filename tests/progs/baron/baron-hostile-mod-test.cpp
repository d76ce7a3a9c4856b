// The baron executable itself, run on the resource tree the build assembles with one hostile mod
// each: in ui/autoexec.lua a pattern that backtracks for ever, an xpcall handler that loops, a loop
// of slow library calls (sorts, collections), a flood of large database values and a picture
// decoded again and again; a loading screen whose components each hang under the one before
// (20,000 deep), and a loading screen that fires an effect of 2,000,000,000 particles. Once the
// mod is at work (it says so in the log), SIGTERM ends the game well within a safety bound: in
// order (the signal's status) where the game bounds what the mod does, else by the quit's
// deadline, with its line in the log. The mods the game bounds run with deadlines no busy machine
// meets, so that only their order is tested. Each run is a copy of baron beside a tree of links to
// the assembled one, with the modded files in place, and its own data folder. Skips when no
// display can be opened.
// A mod whose script would hold the compiler for seconds (a megabyte of literals that collide in
// Lua's string hash) is ended in the compile, and the game in order, as soon as SIGTERM comes.
// A mod whose screen asks again and again for pictures that would decode to a gigabyte is refused
// at once, and ends in order in the game's own quit deadlines.
// Then the mods that try to make the game keep what they give it: loops of 1 MB profile tags saved
// again and again, new 256 KB database names read every frame, empty lines and refused texts for
// the translators, a new picture every frame, UI files loaded into a screen again and again,
// screens that spend the states' shared memory before the game's own screens load, and thousands
// of scripted components, each with a Lua state of its own. Each ends in order too, with the
// game's memory within the scripts' limits of what an unmodded run holds, and the game's own
// scripts never ended.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "baron-core.h"
#include "bitmap-budget.h"
#include "child-process.h"
#include "colliding-literals.h"
#include "quit-signals.h"
#include "temp-tree.h"
#include "test-bitmap.h"
#include "wait-for.h"
#include "window-test.h"

namespace {

namespace fs = std::filesystem;

struct HostileMod {
    const char *name;
    // Files of the tree replaced, each by the shipped file's text followed by this.
    std::map<std::string, std::string> appended;
    // Files added.
    std::map<std::string, std::string> added;
    // Whether the game must end in order: the mod is one the game bounds by itself.
    bool ends_in_order;
    // After the mod is at work, the log text to wait for before the game is signalled (empty: a
    // second).
    const char *wait_for = "";
};

// The APPLICATION node of the runs that measure memory: small limits, so that a mod meets them
// soon, and a memory of scripts that is a small part of the game's.
const char kSmallLimits[] = " script_memory_limit_mb=\"16\" script_time_limit_ms=\"4000\"";
const int kSmallLimitMb = 16;

// A run of baron in a folder of its own: the executable, res/ (links to the assembled tree's
// entries but for the modded ones) and data/.
class ModdedRun {
  public:
    explicit ModdedRun(const HostileMod &mod, const char *application = "") : application_(application) {
        char pattern[] = "/tmp/baron-mod-XXXXXX";
        char *made = mkdtemp(pattern);
        if (made == nullptr)
            return;
        dir_ = made;
        ok_ = Assemble(mod);
    }

    ~ModdedRun() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            WaitForExit(pid_, "the killed game to end");
        }
        std::error_code error;
        if (!dir_.empty())
            fs::remove_all(dir_, error);
    }

    bool Ok() const { return ok_; }

    bool Start() {
        std::vector<std::string> environment =
            ChildEnvironment({"XDG_DATA_HOME"}, {"XDG_DATA_HOME=" + (dir_ / "data").string()});
        // What a run holds is read from outside: freed memory is not held back for the checks of a
        // sanitised build.
        for (std::string &entry : environment)
            if (entry.rfind("ASAN_OPTIONS=", 0) == 0)
                entry += ":quarantine_size_mb=1";
        pid_ = SpawnChild((dir_ / "baron").string(), environment, (dir_ / "stderr.txt").string());
        return pid_ > 0;
    }

    // Waits until the game's log holds the text; false when the game ended first or the hang
    // guard passed (wait-for.h).
    bool WaitForLog(const std::string &text) {
        bool found = false;
        WaitFor("the game's log to say \"" + text + "\"", [&] {
            found = Log().find(text) != std::string::npos;
            return found || Ended();
        });
        return found;
    }

    // Whether the game has ended; its wait status in *status.
    bool Ended(int *status = nullptr) {
        int wait_status = 0;
        if (pid_ > 0 && waitpid(pid_, &wait_status, WNOHANG) == pid_) {
            pid_ = -1;
            status_ = wait_status;
        }
        if (pid_ > 0)
            return false;
        if (status)
            *status = status_;
        return true;
    }

    // Waits until the game ends (the hang guard kills it: the test then fails); its wait status
    // in *status.
    bool WaitForEnd(int *status) {
        if (pid_ > 0) {
            pid_t child = pid_;
            pid_ = -1;
            if (!WaitForExit(child, "the game to end after SIGTERM", &status_))
                return false;
        }
        *status = status_;
        return true;
    }

    void Signal(int signal_number) { kill(pid_, signal_number); }

    // The most memory the running game has held so far, in bytes (0 when it cannot be read).
    long long PeakMemory() const {
        std::string status = TempTree::Read("/proc/" + std::to_string(pid_) + "/status");
        size_t at = status.find("VmHWM:");
        return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + 6) * 1024;
    }

    // The largest file the game saved under its data folder's profiles, in bytes.
    long long LargestProfile() const {
        std::error_code error;
        long long largest = 0;
        for (auto it = fs::recursive_directory_iterator(dir_ / "data", error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->path().parent_path().filename() == "profiles" && it->is_regular_file(error))
                largest = std::max(largest, (long long)it->file_size(error));
        }
        return largest;
    }

    // The run's log: the newest korva-NNNN.log under the data folder.
    std::string Log() const {
        std::error_code error;
        fs::path newest;
        for (auto it = fs::recursive_directory_iterator(dir_ / "data", error);
             !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            std::string name = it->path().filename().string();
            if (name.rfind("korva-", 0) == 0 && it->path().extension() == ".log" &&
                (newest.empty() || name > newest.filename().string()))
                newest = it->path();
        }
        return newest.empty() ? "" : TempTree::Read(newest.string());
    }

    std::string Stderr() const { return TempTree::Read((dir_ / "stderr.txt").string()); }

  private:
    bool Assemble(const HostileMod &mod) {
        std::error_code error;
        fs::path res = dir_ / "res";
        fs::create_directories(dir_ / "data", error);
        // Hard-linked where the build's folder allows it: baron finds res/ beside the file it
        // runs from, and a symbolic link would lead it back to the build's own tree.
        fs::create_hard_link(KV_BARON_EXE, dir_ / "baron", error);
        if (error) {
            error.clear();
            fs::copy_file(KV_BARON_EXE, dir_ / "baron", error);
        }
        if (error)
            return false;
        // Each modded file's folders become real folders; everything else links to the tree.
        std::vector<std::string> modded = {"prog.xml"};
        for (const auto &entry : mod.appended)
            modded.push_back(entry.first);
        for (const auto &entry : mod.added)
            modded.push_back(entry.first);
        if (!LinkTreeBut(KV_BARON_RES_DIR, res, modded))
            return false;
        for (const auto &entry : mod.appended) {
            std::string shipped = TempTree::Read(std::string(KV_BARON_RES_DIR) + "/" + entry.first);
            if (shipped.empty() ||
                !TempTree::Write((res / entry.first).string(), shipped + "\n" + entry.second))
                return false;
        }
        for (const auto &entry : mod.added)
            if (!TempTree::Write((res / entry.first).string(), entry.second))
                return false;
        // The mod's own set-up (a table of a million numbers) is not cut short by the scripts'
        // time limit on a busy machine: the quit is what ends it. A mod the game bounds must end
        // in order however slow the machine is, so the quit's deadlines do not end it first. The
        // run's own limits, if any, come after and win. prog.xml is written as a file of the run's
        // own, never through the link to the assembled tree.
        std::string prog = TempTree::Read(std::string(KV_BARON_RES_DIR) + "/prog.xml");
        const std::string node = "<node id=\"APPLICATION\"";
        size_t at = prog.find(node);
        if (at == std::string::npos)
            return false;
        std::string settings;
        if (std::string(application_).find("script_time_limit_ms") == std::string::npos)
            settings += " script_time_limit_ms=\"600000\"";
        if (mod.ends_in_order)
            settings += " " + QuitDeadlinesBeyondAnyLoad();
        settings += application_;
        prog.insert(at + node.size(), settings);
        if (application_[0] != 0) {
            // A mod's flood of warnings would stop the log before the lines the test waits for.
            size_t limit = prog.find("logging_limit_mb=\"");
            if (limit != std::string::npos)
                prog.replace(limit, prog.find('"', limit + 18) + 1 - limit, "logging_limit_mb=\"0\"");
        }
        fs::remove(res / "prog.xml", error);
        return TempTree::Write((res / "prog.xml").string(), prog);
    }

    const char *application_;
    fs::path dir_;
    bool ok_ = false;
    pid_t pid_ = -1;
    int status_ = 0;
};

std::string DeepNesting(int count) {
    return "for i = 0, " + std::to_string(count - 1) +
           " do CreateComp ('Rectangle', 'deep' .. i) if i > 0 then SetProperty ('parent', "
           "'deep' .. (i - 1)) end end\n";
}

// The mod is at work once its screen is in: the file is cut short by the limit of a screen's
// components (or by the script time limit on a slow or busy machine), and the screen then shows
// what the file made so far.
const char kAtWorkOnEnter[] = "function OnEnter () Print ('hostile mod at work') end\n";

TEST(BaronHostileModTest, SigtermEndsTheGameWhateverTheModDoes) {
    if (!DisplayAvailable())
        GTEST_SKIP() << "no display to open a window on";
    const HostileMod mods[] = {
        {"a pattern that backtracks for ever",
         {{"ui/autoexec.lua", "Print ('hostile mod at work')\n"
                              "string.find (string.rep ('a', 4000), string.rep ('a.-', 7) .. "
                              "'b')\n"}},
         {},
         true},
        {"an xpcall handler that loops for ever",
         {{"ui/autoexec.lua", "Print ('hostile mod at work')\n"
                              "xpcall (function () while true do end end, function () while true "
                              "do end end)\n"}},
         {},
         true},
        {"a loop of sorts of a million numbers",
         {{"ui/autoexec.lua", "local t = {} for i = 1, 1000000 do t[i] = (i * 7919) % 1000003 end\n"
                              "Print ('hostile mod at work')\n"
                              "while true do table.sort (t) end\n"}},
         {},
         true},
        {"a loop of collections over 500,000 strings",
         {{"ui/autoexec.lua", "local t = {} for i = 1, 500000 do t[i] = 'text ' .. i end\n"
                              "Print ('hostile mod at work')\n"
                              "while true do collectgarbage () end\n"}},
         {},
         true},
        {"a flood of 60 KB database values",
         {{"ui/autoexec.lua", "local v = string.rep ('x', 60000)\n"
                              "Print ('hostile mod at work')\n"
                              "for i = 1, 1e9 do DM_SetValue ('user://flood.xml', 'a', 'n' .. i, "
                              "'v', v) end\n"}},
         {},
         true},
        {"components nested 20,000 deep",
         {{"ui/fw/loading.lua", DeepNesting(20000)}, {"ui/fw/loading-events.lua", kAtWorkOnEnter}},
         {},
         true},
        {"a 4,096 x 4,096 picture decoded and let go again and again",
         {{"ui/autoexec.lua", "Print ('hostile mod at work')\n"
                              "for i = 1, 1e9 do KV_LoadBitmap ('ui/mod-big.png') "
                              "KV_ReleaseBitmap ('ui/mod-big.png') end\n"}},
         {{"ui/mod-big.png", BlankPng(4096, 4096)}},
         true},
        {"an effect of 2,000,000,000 particles",
         {{"ui/fw/loading.lua", "CreateComp ('Emitter', 'Flood')\n"
                                "SetProperty ('position', 0.5, 0.5)\n"
                                "SetProperty ('cache_mode', 'LOAD_ON_ENTER')\n"
                                "SetProperty ('emitter.fx', 'fxs/flood.lua')\n"
                                "SetProperty ('emitter.time_interval', 0.1)\n"
                                "SetProperty ('emitter.emitting', 1)\n"
                                "Print ('hostile mod at work')\n"}},
         {{"fxs/flood.lua", "PartFXParm ('bitmap', 'fxs/gfx/spark.png')\n"
                            "PartFXParm ('num_parts', 2000000000)\n"
                            "PartFXParm ('age_to_die', 5, 5)\n"}},
         false},
    };
    for (const HostileMod &mod : mods) {
        SCOPED_TRACE(mod.name);
        ModdedRun run(mod);
        ASSERT_TRUE(run.Ok());
        ASSERT_TRUE(run.Start());
        ASSERT_TRUE(run.WaitForLog("hostile mod at work")) << "log:\n"
                                                           << run.Log() << "\nstderr:\n"
                                                           << run.Stderr();
        // The mod has the frame now (or soon).
        std::this_thread::sleep_for(std::chrono::seconds(1));
        run.Signal(SIGTERM);
        int status = 0;
        // Its own deadlines bound how long that takes; the test's wait is only a hang guard.
        ASSERT_TRUE(run.WaitForEnd(&status)) << "still running after SIGTERM; log:\n" << run.Log();
        ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "; stderr:\n" << run.Stderr();
        int code = WEXITSTATUS(status);
        std::string log = run.Log();
        if (code == LINUX_QUIT_DEADLINE_STATUS && !mod.ends_in_order) {
            EXPECT_NE(std::string::npos, log.find("LinuxQuitDeadline: the game did not"));
            EXPECT_NE(std::string::npos, run.Stderr().find("LinuxQuitDeadline: the game did not"));
        } else {
            EXPECT_EQ(128 + SIGTERM, code) << "stderr:\n" << run.Stderr() << "\nlog:\n" << log;
            EXPECT_NE(std::string::npos, log.find("KORVA Shutdown.")) << log;
        }
    }
}

// Runs the mod until its work is done (wait_for) and ends it with SIGTERM; the peak memory the run
// held before the signal, or -1 when the run did not go as it must (the failure is the test's).
long long RunUntilSignalled(ModdedRun &run, const HostileMod &mod) {
    EXPECT_TRUE(run.Ok());
    if (!run.Ok() || !run.Start()) {
        ADD_FAILURE() << "the run did not start";
        return -1;
    }
    if (!run.WaitForLog("hostile mod at work")) {
        ADD_FAILURE() << "log:\n" << run.Log() << "\nstderr:\n" << run.Stderr();
        return -1;
    }
    if (mod.wait_for[0] != 0) {
        if (!run.WaitForLog(mod.wait_for)) {
            ADD_FAILURE() << "no '" << mod.wait_for << "' in:\n" << run.Log();
            return -1;
        }
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long long peak = run.PeakMemory();
    run.Signal(SIGTERM);
    int status = 0;
    if (!run.WaitForEnd(&status)) {
        ADD_FAILURE() << "still running after SIGTERM; log:\n" << run.Log();
        return -1;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM)
        << "status " << status << "; stderr:\n"
        << run.Stderr();
    EXPECT_NE(std::string::npos, run.Log().find("KORVA Shutdown.")) << run.Log();
    return peak;
}

// The scripts whose runs the log says a limit ended: each line's text after the prefix.
std::vector<std::string> EndedScripts(const std::string &log) {
    std::vector<std::string> ended;
    const std::string prefix = "LuaManager: a script was ended: ";
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1))
        ended.push_back(log.substr(at + prefix.size(), log.find('\n', at) - at - prefix.size()));
    return ended;
}

// A mod whose loading screen loads a UI file that includes a script of a megabyte, the most one
// compile takes: 10,000 literals that collide in Lua's string hash, which hold the compiler for
// seconds (a file twenty times as long held it for minutes). Once the game says it loads the UI
// file (after which nothing but the compiles looks at the quit), SIGTERM ends the compile at once
// and the game in order, with the signal's status and the shutdown's and the summary's lines.
TEST(BaronHostileModTest, SigtermEndsALongCompileAndTheGameInOrder) {
    if (!DisplayAvailable())
        GTEST_SKIP() << "no display to open a window on";
    HostileMod mod = {"a script of 10,000 colliding literals",
                      {{"ui/fw/loading.lua", "Print ('hostile mod at work')\n"
                                             "LoadUI ('ui/mod-include.lua')\n"}},
                      {{"ui/mod-include.lua", "LuaInclude ('ui/mod-big.lua')\n"},
                       {"ui/mod-big.lua", CollidingLiteralsSource(10000)}},
                      true};
    ModdedRun run(mod);
    ASSERT_TRUE(run.Ok());
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.WaitForLog("Loading UI 'ui/mod-include.lua'")) << "log:\n"
                                                                   << run.Log() << "\nstderr:\n"
                                                                   << run.Stderr();
    run.Signal(SIGTERM);
    int status = 0;
    ASSERT_TRUE(run.WaitForEnd(&status)) << "still running after SIGTERM; log:\n" << run.Log();
    std::string log = run.Log();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "; stderr:\n" << run.Stderr();
    EXPECT_EQ(128 + SIGTERM, WEXITSTATUS(status)) << "stderr:\n" << run.Stderr() << "\nlog:\n"
                                                  << log;
    for (const char *line : {"KORVA Shutdown.", "Shutdown successful.", "KORVA log: "})
        EXPECT_NE(std::string::npos, log.find(line)) << line << " in:\n" << log;
    // The quit ended the include (or the UI file's own compile, had it come that soon).
    std::vector<std::string> ended = EndedScripts(log);
    ASSERT_EQ(1u, ended.size()) << log;
    EXPECT_NE(std::string::npos, ended[0].find("ui/mod-include.lua")) << ended[0];
    EXPECT_NE(std::string::npos, ended[0].find("script ended because the game is quitting"))
        << ended[0];
}

TEST(BaronHostileModTest, WhatModsMakeTheGameKeepStaysWithinTheLimitsAndTheGamesScriptsGoOn) {
    if (!DisplayAvailable())
        GTEST_SKIP() << "no display to open a window on";
    const char kAtWork[] = "Print ('hostile mod at work')\n";
    // The game as it runs unmodded, with the same limits, for the memory it holds by itself.
    HostileMod unmodded = {"no mod", {{"ui/autoexec.lua", kAtWork}}, {}, true};
    ModdedRun plain(unmodded, kSmallLimits);
    long long alone = RunUntilSignalled(plain, unmodded);
    ASSERT_GT(alone, 0);
    // What the runs may hold more: what scripts make the game keep for the run and the states'
    // shared pool (the limit and four times it), and as much again for the states' own parts and
    // what the sanitiser and the allocator add; and the pictures scripts may hold, twice (their
    // pixels and their textures).
    const long long allowed = (2LL * (kSmallLimitMb + 4 * kSmallLimitMb) << 20) +
                              2LL * (long long)(KV_SCRIPT_PICTURE_LIMITS * kSmallLimitMb << 20);
    std::map<std::string, std::string> pictures;
    for (int i = 1; i <= 40; i++)
        pictures["ui/mod-p" + std::to_string(i) + ".png"] = BlankPng(2048, 2048);

    const HostileMod mods[] = {
        {"1 MB profile tags, saved again and again",
         {{"ui/autoexec.lua", "local v = string.rep ('t', 1048576)\n"
                              "Print ('hostile mod at work')\n"
                              "for i = 1, 1e9 do pcall (AddProfileTag, 'mod', i .. v)\n"
                              "  if i % 20 == 0 then SaveProfiles () end end\n"}},
         {},
         true,
         "LuaManager: a script was ended"},
        {"20 new 256 KB database names read every frame",
         {{"ui/fw/loading-events.lua",
           "local n = 0\n"
           "function OnEnter () Print ('hostile mod at work') end\n"
           "function OnUpdate ()\n"
           "  local v = string.rep ('n', 262144)\n"
           "  for i = 1, 20 do n = n + 1 pcall (DM_GetValue, 'user://' .. n .. v, 'a', 'b', 'c') "
           "end\n"
           "  if n == 4000 then Print ('read 4000 names') end\n"
           "end\n"}},
         {},
         true,
         "read 4000 names"},
        {"20 new 60 KB database names read every frame",
         {{"ui/fw/loading-events.lua",
           "local n = 0\n"
           "function OnEnter () Print ('hostile mod at work') end\n"
           "function OnUpdate ()\n"
           "  local v = string.rep ('n', 60000)\n"
           "  for i = 1, 20 do n = n + 1 DM_GetValue ('user://' .. n .. v, 'a', 'b', 'c') end\n"
           "  if n == 4000 then Print ('read 4000 names') end\n"
           "end\n"}},
         {},
         true,
         "read 4000 names"},
        {"empty lines for the translators",
         {{"ui/autoexec.lua",
           "Print ('hostile mod at work')\nfor i = 1, 1e9 do pcall (LocalizeNewLine) end\n"}},
         {},
         true,
         "LuaManager: a script was ended"},
        {"60 KB texts for the translators",
         {{"ui/autoexec.lua", "local v = string.rep ('l', 60000)\n"
                              "Print ('hostile mod at work')\n"
                              "for i = 1, 1e9 do pcall (Localize, i .. v) end\n"}},
         {},
         true,
         "LuaManager: a script was ended"},
        {"a new 2048 x 2048 picture every frame",
         {{"ui/fw/loading-events.lua",
           "local n = 0\n"
           "function OnEnter () Print ('hostile mod at work') end\n"
           "function OnUpdate ()\n"
           "  n = n + 1\n"
           "  if n == 40 then Print ('asked for 40 pictures') end\n"
           "  if n <= 40 then KV_LoadBitmap ('ui/mod-p' .. n .. '.png') end\n"
           "end\n"}},
         pictures,
         true,
         "asked for 40 pictures"},
        {"UI files loaded into the loading screen again and again",
         {{"ui/fw/loading.lua", "Print ('hostile mod at work')\n"
                                "for i = 1, 1e9 do pcall (LoadUI, 'ui/mod-empty.lua') end\n"}},
         {{"ui/mod-empty.lua", "-- nothing\n"}},
         true,
         "LuaManager: a script was ended"},
        {"UI sets that spend the states' shared memory before the game's screens load",
         {{"ui/fw/loading.lua", "Print ('hostile mod at work')\n"
                                "CreateScreen ('ModLast', 'ui/mod-last.lua')\n"
                                "for i = 1, 8 do LoadUI ('ui/mod-hog.lua') end\n"}},
         // Each within its own limit, and past its own part by far.
         {{"ui/mod-hog.lua", "hog = {} for i = 1, 11000 do hog[i] = string.rep ('h', 1000) .. i end\n"},
          {"ui/mod-last.lua", "Print ('the game\\'s screens are loaded')\n"}},
         true,
         "the game's screens are loaded"},
        {"scripted components by the thousand, each with a Lua state of its own",
         {{"ui/fw/loading.lua",
           "Print ('hostile mod at work')\n"
           "CreateScreen ('ModLast', 'ui/mod-last.lua')\n"
           "for i = 1, 4096 do pcall (function () CreateComp ('Scriptable', 'ModS' .. i)\n"
           "  SetProperty ('ModS' .. i .. ':scriptable.script', 'ui/mod-widget.lua') end) end\n"}},
         // Each holds far less than its own limit.
         {{"ui/mod-widget.lua", "ballast = string.rep ('w', 200000)\nfunction OnDraw () end\n"},
          {"ui/mod-last.lua", "Print ('the game\\'s screens are loaded')\n"}},
         true,
         "the game's screens are loaded"},
    };
    for (const HostileMod &mod : mods) {
        SCOPED_TRACE(mod.name);
        ModdedRun run(mod, kSmallLimits);
        long long peak = RunUntilSignalled(run, mod);
        if (peak < 0)
            continue;
        std::string log = run.Log();
        EXPECT_LT(peak - alone, allowed) << "peak " << (peak >> 20) << " MB, the game alone "
                                         << (alone >> 20) << " MB";
        printf("[ hostile ] %-72s %5lld MB (the game alone %lld MB)\n", mod.name, peak >> 20,
               alone >> 20);
        // The player's save holds no more than the limit lets scripts keep.
        EXPECT_LT(run.LargestProfile(), (long long)kSmallLimitMb << 20);
        // Only the mod's own scripts were ended by a limit: the game's screens loaded and went
        // on. (A script that runs as the signal comes is ended by the quit.)
        for (const std::string &ended : EndedScripts(log))
            EXPECT_TRUE(ended.find("because the game is quitting") != std::string::npos ||
                        ended.find("autoexec") != std::string::npos ||
                        ended.find("mod-") != std::string::npos ||
                        ended.find("ui/fw/loading") != std::string::npos)
                << ended;
    }
}

// A mod whose screen, as it updates, loads and lets go again and again pictures that would decode
// to a gigabyte from a few hundred bytes (a JPEG whose header says 16,384 x 16,384) or from a
// small file (a PNG of as many rows of nothing), in the game's own quit deadlines: refused at
// once, they leave the game free to start its shutdown in time, and SIGTERM ends it in order.
TEST(BaronHostileModTest, ASigtermEndsAModsPictureLoadsInOrder) {
    if (!DisplayAvailable())
        GTEST_SKIP() << "no display to open a window on";
    const char kGameDeadlines[] =
        " quit_answer_deadline_ms=\"3000\" quit_end_deadline_ms=\"12000\"";
    const HostileMod mod = {
        "16,384 x 16,384 pictures loaded and let go again and again",
        {{"ui/fw/loading-events.lua",
          "function OnEnter () Print ('hostile mod at work') end\n"
          "function OnUpdate ()\n"
          "  while true do\n"
          "    for _, name in ipairs ({'ui/mod-huge.jpg', 'ui/mod-huge.png'}) do\n"
          "      pcall (KV_LoadBitmap, name) KV_ReleaseBitmap (name)\n"
          "    end\n"
          "  end\n"
          "end\n"}},
        {{"ui/mod-huge.jpg", CutJpeg(16384, 16384)}, {"ui/mod-huge.png", BlankPng(16384, 16384)}},
        false};
    ModdedRun run(mod, kGameDeadlines);
    RunUntilSignalled(run, mod);
    for (const char *cut : {"LinuxQuitDeadline", "did not shut down within"})
        EXPECT_EQ(std::string::npos, run.Stderr().find(cut)) << run.Stderr();
}

// A mod's screens whose OnLeave loops for good, stacked over what the game shows: the shutdown
// leaves each of them, and its scripts share a bound short enough for the shutdown to finish
// within the quit's deadlines, which are the game's own here (3 s to start the shutdown, 12 s to
// end, of which the main thread waits 10): the game's watch over them, not the test's clock, says
// whether it did. The same when their OnUpdate loops too, once all are in: the frame the quit
// comes in then begins the other screens' updates after the request, and must still end in time
// to start the shutdown. The time limit of one script is far longer than the test.
TEST(BaronHostileModTest, ScreensThatLoopAsTheGameQuitsDoNotCutTheShutdownShort) {
    if (!DisplayAvailable())
        GTEST_SKIP() << "no display to open a window on";
    const char kGameDeadlines[] =
        " quit_answer_deadline_ms=\"3000\" quit_end_deadline_ms=\"12000\"";
    struct Case {
        const char *what;
        // More of each screen's events, after its OnEnter and its looping OnLeave.
        const char *events;
        // The log's text once the screens are at work: in, and the game's frames running them.
        const char *at_work;
    } cases[] = {
        {"as they leave",
         "local updated = false\n"
         "function OnUpdate ()\n"
         "  if not updated then updated = true Print ('a mod screen updates') end\n"
         "end\n",
         "a mod screen updates"},
        {"as they update and as they leave",
         "local frames = 0\n"
         "function OnUpdate ()\n"
         "  frames = frames + 1\n"
         "  if frames == 30 then Print ('a mod screen loops') while true do end end\n"
         "end\n",
         "a mod screen loops"},
    };
    for (const Case &c : cases) {
        for (int screens : {1, 3}) {
            SCOPED_TRACE(std::to_string(screens) + " screens that loop " + c.what);
            HostileMod mod = {"screens that loop", {}, {}, false};
            std::string pushes;
            for (int i = 1; i <= screens; i++) {
                std::string name = "ModLeave" + std::to_string(i);
                std::string file = "ui/mod-leave" + std::to_string(i);
                pushes += "CreateScreen ('" + name + "', '" + file + ".lua')\nPushScreen ('" +
                          name + "')\n";
                mod.added[file + ".lua"] = "-- nothing but its events\n";
                mod.added[file + "-events.lua"] = "function OnEnter () Print ('" + name +
                                                  " is in') end\n"
                                                  "function OnLeave () while true do end end\n" +
                                                  std::string(c.events);
            }
            mod.appended["ui/autoexec.lua"] = pushes + "Print ('hostile mod at work')\n";
            ModdedRun run(mod, kGameDeadlines);
            ASSERT_TRUE(run.Ok());
            ASSERT_TRUE(run.Start());
            // Every screen is in (the last pushed says so), and the game's frames run them.
            for (const std::string &text :
                 {"ModLeave" + std::to_string(screens) + " is in", std::string(c.at_work)})
                ASSERT_TRUE(run.WaitForLog(text)) << text << "; log:\n"
                                                  << run.Log() << "\nstderr:\n"
                                                  << run.Stderr();

            auto signalled = std::chrono::steady_clock::now();
            run.Signal(SIGTERM);
            int status = 0;
            ASSERT_TRUE(run.WaitForEnd(&status)) << "still running after SIGTERM; log:\n"
                                                 << run.Log();
            auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - signalled);
            std::string log = run.Log();
            ASSERT_TRUE(WIFEXITED(status)) << "status " << status << "; stderr:\n" << run.Stderr();
            EXPECT_EQ(128 + SIGTERM, WEXITSTATUS(status))
                << "after " << took.count() << " ms; stderr:\n"
                << run.Stderr() << "\nlog:\n"
                << log;
            // No deadline ended it, as the game's own watch over them says. How long the test
            // saw it take is shown, not held to a figure: it counts the machine's load too, and
            // the sanitiser's leak check after the watch has ended.
            for (const char *cut : {"LinuxQuitDeadline", "did not shut down within"})
                EXPECT_EQ(std::string::npos, run.Stderr().find(cut)) << run.Stderr();
            printf("[ hostile ] %d screens that loop %s: the game ended %lld ms after SIGTERM\n",
                   screens, c.what, (long long)took.count());
            // The shutdown ran to its end: the log's last lines, and each screen's OnLeave ended.
            for (const char *line : {"KORVA Shutdown.", "Shutdown successful.", "KORVA log: "})
                EXPECT_NE(std::string::npos, log.find(line)) << line << " in:\n" << log;
            std::vector<std::string> ended = EndedScripts(log);
            for (int i = 1; i <= screens; i++) {
                std::string file = "ui/mod-leave" + std::to_string(i) + "-events.lua\"]:2:";
                EXPECT_EQ(1, std::count_if(ended.begin(), ended.end(),
                                           [&](const std::string &line) {
                                               return line.find(file) != std::string::npos;
                                           }))
                    << file << " in:\n"
                    << log;
            }
        }
    }
}

} // namespace
