// Lua scripts in the sandbox scripts get: the input is the text of a script, run in a new state of
// the Lua manager (the base, math, string and table libraries and every engine and general
// binding) on a headless core, under a short time limit and a small memory limit. Besides crashes
// and sanitizer reports, these end the run:
//  - a script that runs well past its time limit (its call must end at the limit, however the
//    script spends its time);
//  - a state that holds more than its memory limit allows once its call has ended;
//  - a new entry in the process's working folder, where a host path relative to it would land:
//    scripts reach files only through the engine's file system.
//
// One headless core serves every input; each input's state is closed, and the databases its
// script made and the lines it logged are dropped, before the next one: what an input keeps past
// its end makes libFuzzer scan the heap for leaks after it, which once took most of the run.
// Why this target runs at tens of inputs a second, not hundreds: a script that loops runs until
// its time limit (kTimeLimitMs) ends it, and the corpus is rich in such scripts.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>

#include "core-state.h"
#include "data-man.h"
#include "fuzz-core.h"
#include "korva-interface.h"
#include "log.h"
#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "temp-tree.h"
#include "test-program.h"

namespace {

const int kTimeLimitMs = 100;
const int kMemoryLimitMb = 16;
// What the limit may be overrun by before it counts as not kept: the hook looks at the clock
// every few thousand instructions, the library functions every few thousand steps, and one step
// (a sort, a concatenation of a table as large as the memory allows) can take a while under the
// sanitizers.
const int kOverrunMs = 4000;

// What the working folder held when the run began.
std::set<std::string> g_work_entries;

std::set<std::string> WorkEntries() {
    std::set<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(".", error))
        names.insert(entry.path().filename().string());
    return names;
}

bool WriteFixtures(TempTree *res) {
    return res->WriteRes("prog.xml", fuzz_core::ProgXml()) &&
           res->WriteRes("ui/included.lua", "included = (included or 0) + 1\n");
}

void Boot() {
    fuzz_core::BootHeadlessCore(WriteFixtures, [](TestProgram *) {});
    if (kv->GetNumSearchPaths() == 0)
        kv->AddSearchPath("res://", true);
    g_LuaManager.Initialize();
    LuaSetTimeLimitMs(kTimeLimitMs);
    LuaSetMemoryLimitMb(kMemoryLimitMb);
    g_work_entries = WorkEntries();
}

// The databases a script made by name go, unless a manager holds them.
void DropDatabases() {
    for (int i = g_DataMan.GetDatabaseCount() - 1; i >= 0; i--)
        g_DataMan.FreeDatabase(g_DataMan.GetDatabaseByIndex(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool booted = false;
    if (!booted) {
        Boot();
        booted = true;
    }
    std::string script(reinterpret_cast<const char *>(data), size);
    lua_State *state = g_LuaManager.CreateLuaState();
    if (state == nullptr)
        abort();
    auto started = std::chrono::steady_clock::now();
    g_LuaManager.ExecLuaString(state, script.c_str());
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                    std::chrono::steady_clock::now() - started)
                    .count();
    if (took > kTimeLimitMs + kOverrunMs) {
        fprintf(stderr, "lua-script-fuzz: the script ran %lld ms, past its limit of %d ms\n",
                (long long)took, kTimeLimitMs);
        abort();
    }
    // What the state holds (its garbage too) is past the limit only as far as one allocation
    // could take it.
    size_t most = ((size_t)kMemoryLimitMb << 20) + ((size_t)kMemoryLimitMb << 18);
    if (LuaStateMemoryUsed(state) > most) {
        fprintf(stderr, "lua-script-fuzz: the state holds %zu bytes, past its limit\n",
                LuaStateMemoryUsed(state));
        abort();
    }
    g_LuaManager.CloseLuaState(state);
    if (WorkEntries() != g_work_entries) {
        fprintf(stderr, "lua-script-fuzz: the script left something in the working folder\n");
        abort();
    }
    DropDatabases();
    // What the script logged goes too: lines kept from input to input would have libFuzzer look
    // for leaks after every input (a heap scan that took most of the run's time).
    KVI_ClearLogHistory(&kv_console);
    // A script may ask the game to quit; the next one starts a game that runs.
    kv_state.quit_requested = false;
    return 0;
}
