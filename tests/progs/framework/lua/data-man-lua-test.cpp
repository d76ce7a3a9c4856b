// test-labels: threads
// The DM_ functions over a database in the resource tree of a headless core running the
// framework: reads by index and by id, changes kept in memory, saving in developer mode, missing
// arguments, and one database used from two threads' scripts at once; what a script's reads make
// the game keep, counted and bounded, and reads that give up when the script's call must end.
#include <gtest/gtest.h>

#include <lua.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data-man.h"
#include "framework-boot.h"
#include "heap-in-use.h"
#include "kv-recorder.h"
#include "lua-eval.h"
#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "managers/leaderboards-client.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "scrambled-file.h"
#include "screens/leaderboards-manager.h"
#include "script-keep.h"
#include "temp-tree.h"

namespace {

const char kDatabase[] = "res://db/items.xml";

// Four arrays; the last but one has the id "3".
const char kDatabaseText[] = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<root>\n"
                             "<array id=\"weapons\">\n"
                             "<node id=\"sword\" damage=\"5\" />\n"
                             "<node id=\"bow\" damage=\"3\" range=\"10\" />\n"
                             "</array>\n"
                             "<array id=\"armour\">\n<node id=\"helmet\" weight=\"2\" />\n</array>\n"
                             "<array id=\"3\">\n<node id=\"third\" n=\"array 2\" />\n</array>\n"
                             "<array id=\"last\">\n<node id=\"fourth\" n=\"array 3\" />\n</array>\n"
                             "</root>\n";

class DataManLuaTest : public ::testing::Test {
  protected:
    // A fresh run each time, so one test may boot more than once.
    void BootWith(bool developer) {
        recorder.reset();
        boot.reset();
        boot.reset(new FrameworkBoot());
        ASSERT_TRUE(boot->core.tree.WriteRes("db/items.xml", kDatabaseText));
        boot->Configure("NEWS", "", developer);
        ASSERT_TRUE(boot->Boot());
        state = g_LuaManager.GetMainState();
        ASSERT_NE(nullptr, state);
        recorder.reset(new KvRecorder());
    }

    void TearDown() override {
        recorder.reset();
        g_DataMan.UnloadDatabase(kDatabase);
    }

    void Run(const std::string &script) {
        EXPECT_TRUE(g_LuaManager.ExecLuaString(state, script.c_str())) << script;
    }

    std::string Eval(const std::string &call) { return LuaEval(state, call); }

    std::string FileText() const { return TempTree::Read(boot->core.tree.ResPath("db/items.xml")); }
    bool WriteFile(const std::string &text) const {
        return boot->core.tree.WriteRes("db/items.xml", text);
    }

    std::unique_ptr<FrameworkBoot> boot;
    lua_State *state = nullptr;
    std::unique_ptr<KvRecorder> recorder;
};

TEST_F(DataManLuaTest, ArraysAndNodesAreFoundByIndexOrById) {
    BootWith(false);
    const std::string db = std::string("'") + kDatabase + "'";
    struct Case {
        std::string call;
        const char *shown;
    } cases[] = {
        {"DM_GetValue(" + db + ", 'weapons', 'bow', 'range')", "string 10"},
        {"DM_GetValue(" + db + ", 0, 1, 'damage')", "string 3"},
        {"DM_GetValue(" + db + ", 'armour', 0, 'weight')", "string 2"},
        // A text that reads as a number is an index: "3" is the fourth array, not the one so named.
        {"DM_GetValue(" + db + ", '3', 0, 'n')", "string array 3"},
        {"DM_GetValue(" + db + ", 2, 0, 'n')", "string array 2"},
        {"DM_GetValue(" + db + ", 'weapons', 'sword', 'range')", ""},
        {"DM_GetValue(" + db + ", 'weapons', 'axe', 'damage')", ""},
        {"DM_GetValue(" + db + ", 'shields', 0, 'damage')", ""},
        {"DM_GetValue(" + db + ", 9, 0, 'damage')", ""},
        {"DM_GetArraySize(" + db + ", 'weapons')", "number 2"},
        {"DM_GetArraySize(" + db + ", 1)", "number 1"},
        {"DM_GetArraySize(" + db + ", 'shields')", ""},
        {"DM_GetArrayId(" + db + ", 'armour')", "string armour"},
        {"DM_GetArrayId(" + db + ", 'shields')", ""},
        {"DM_GetNumberOfArrays(" + db + ")", "number 4"},
        {"DM_GetNodeIndexById(" + db + ", 'weapons', 'bow')", "number 1"},
        {"DM_GetNodeIndexById(" + db + ", 'weapons', 'axe')", "number -1"},
        {"DM_GetNodeIndexById(" + db + ", 'shields', 'bow')", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.shown, Eval(c.call)) << c.call;
}

TEST_F(DataManLuaTest, MissingArgumentsDoNothing) {
    BootWith(true);
    const std::string db = std::string("'") + kDatabase + "'";
    const std::string calls[] = {
        "DM_SetValue()",
        "DM_SetValue(" + db + ", 'weapons', 'sword', 'damage')",
        "DM_SetValue(" + db + ", 'weapons', nil, 'damage', 9)",
        "DM_SetValue(" + db + ", {}, 'sword', 'damage', 9)",
        "DM_GetValue()",
        "DM_GetValue(" + db + ", 'weapons', 'sword')",
        "DM_GetValue(" + db + ", nil, 'sword', 'damage')",
        "DM_GetArraySize(" + db + ")",
        "DM_GetArrayId(" + db + ")",
        "DM_GetNumberOfArrays()",
        "DM_GetNodeIndexById(" + db + ", 'weapons')",
        "DM_SaveDatabase()",
    };
    std::string before = FileText();
    for (const std::string &call : calls)
        EXPECT_EQ("", Eval(call)) << call;
    // No database was made up for a missing name, and the one there is unchanged.
    EXPECT_EQ("string 5", Eval("DM_GetValue(" + db + ", 'weapons', 'sword', 'damage')"));
    EXPECT_EQ("number 2", Eval("DM_GetArraySize(" + db + ", 'weapons')"));
    EXPECT_EQ(before, FileText());
}

TEST_F(DataManLuaTest, ChangesStayInMemoryUntilSavedInDeveloperMode) {
    const std::string popup = "Calling DM_SaveDatabase() from lua. This will not work in the final "
                              "build without dev mode";
    for (bool developer : {false, true}) {
        SCOPED_TRACE(developer);
        BootWith(developer);
        std::string db = std::string("'") + kDatabase + "'";
        Run("DM_SetValue(" + db + ", 'shields', 'round', 'weight', 4)");
        EXPECT_EQ("string 4", Eval("DM_GetValue(" + db + ", 'shields', 'round', 'weight')"));
        EXPECT_EQ(kDatabaseText, FileText());

        Run("DM_SaveDatabase(" + db + ")");
        EXPECT_EQ(1, recorder->Count("Popup", popup));
        std::string saved = FileText();
        EXPECT_EQ(developer, saved.find("round") != std::string::npos) << saved;
        // Saved, the database is read again from its file; unsaved, it is still in memory.
        ASSERT_TRUE(WriteFile(kDatabaseText));
        EXPECT_EQ(developer ? "" : "string 4",
                  Eval("DM_GetValue(" + db + ", 'shields', 'round', 'weight')"));
        g_DataMan.UnloadDatabase(kDatabase);
    }
}

TEST_F(DataManLuaTest, ADatabaseThatCannotBeSavedKeepsItsChanges) {
    BootWith(true);
    ASSERT_TRUE(boot->core.tree.WriteRes("db/items.dat", kDatabaseText));
    Run("DM_SetValue('res://db/items.dat', 'weapons', 'sword', 'damage', 8)");
    Run("DM_SaveDatabase('res://db/items.dat')");
    EXPECT_EQ("string 8", Eval("DM_GetValue('res://db/items.dat', 'weapons', 'sword', 'damage')"));
    EXPECT_EQ(kDatabaseText, TempTree::Read(boot->core.tree.ResPath("db/items.dat")));
    g_DataMan.UnloadDatabase("res://db/items.dat");
}

// The profile index, the active profile and the score table stay the managers' own: a script
// that saves one of them writes it, and the managers go on with the very database they hold.
TEST_F(DataManLuaTest, SavingADatabaseAManagerHoldsWritesItAndLeavesItLoaded) {
    BootWith(true);
    ASSERT_NE(nullptr, g_ActiveProfile);
    ASSERT_NE(nullptr, g_LeaderboardsManager.GetClient("LEVEL"));
    ASSERT_TRUE(g_ProfileManager.SaveProfiles());
    g_ProfileManager.WaitForSaving(); // the profile files are written on their own threads
    const std::string profile =
        std::string("user://profiles/") + g_ActiveProfile->GetFileName();
    struct Case {
        std::string file;
        std::string user_file;
        DataManDatabase *held;
    } cases[] = {
        {"user://profiles/index.xml", "profiles/index.xml",
         g_DataMan.GetDatabase("user://profiles/index.xml")},
        {profile, profile.substr(7), g_ActiveProfile->GetDatabase()},
        {"user://leaderboards-db.xml", "leaderboards-db.xml",
         g_DataMan.GetDatabase("user://leaderboards-db.xml")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const std::string db = "'" + c.file + "'";
        Run("DM_SetValue(" + db + ", 'SCRIPT', 'note', 'value', 'kept')");
        Run("DM_SaveDatabase(" + db + ")");
        EXPECT_NE(std::string::npos,
                  TempTree::Read(boot->core.tree.UserPath(c.user_file)).find("SCRIPT"));
        EXPECT_EQ(c.held, g_DataMan.GetDatabase(c.file.c_str()));
        EXPECT_STREQ("kept", c.held->GetValue("SCRIPT", "note", "value"));
    }
    // The managers read and write through what they hold.
    g_ProfileManager.SetGlobalValue("GAME_CENTER_ENABLED", "0");
    g_ActiveProfile->SetName("Ann");
    EXPECT_TRUE(g_ProfileManager.SaveProfiles());
    g_LeaderboardsManager.SubmitScore("LEVEL", 10, 10);
    EXPECT_EQ(1, g_LeaderboardsManager.GetClient("LEVEL")->GetEntryCount());
    g_ProfileManager.WaitForSaving();
}

// The profile manager's settings outlive every way a script or the game drops the index by its
// name: a script saving it, a screen freeing a file it looked up by a name that data gave.
TEST_F(DataManLuaTest, TheProfileIndexOutlivesBeingSavedOrDroppedByName) {
    BootWith(true);
    const char *index = "user://profiles/index.xml";
    Run("SetGlobalValue('MOD_NOTE', 'set before')");
    Run(std::string("DM_SaveDatabase('") + index + "')");
    EXPECT_EQ("string set before", Eval("GetGlobalValue('MOD_NOTE')"));
    EXPECT_FALSE(g_DataMan.FreeDatabase(g_DataMan.GetDatabase(index)));
    EXPECT_EQ("string set before", Eval("GetGlobalValue('MOD_NOTE')"));
    Run("SetGlobalValue('MOD_NOTE', 'set after')");
    EXPECT_STREQ("set after", g_ProfileManager.GetGlobalValue("MOD_NOTE"));
    EXPECT_TRUE(g_ProfileManager.SaveProfiles());
    g_ProfileManager.WaitForSaving();
    EXPECT_NE(std::string::npos, TempTree::Read(boot->core.tree.UserPath("profiles/index.xml"))
                                     .find("set after"));
}

// A UI script on a loader thread and one on the frame thread change and read one database.
TEST_F(DataManLuaTest, ScriptsOnTwoThreadsShareOneDatabase) {
    BootWith(false);
    const int kNodes = 150;
    lua_State *loader_state = g_LuaManager.CreateLuaState();
    ASSERT_NE(nullptr, loader_state);
    const std::string db = std::string("'") + kDatabase + "'";
    const std::string loader_script =
        "for i = 1, " + std::to_string(kNodes) + " do DM_SetValue(" + db +
        ", 'loaded', 'l' .. i, 'v', i) local n = DM_GetArraySize(" + db +
        ", 'loaded') if DM_GetValue(" + db + ", 'loaded', 'l' .. i, 'v') ~= tostring(i) then "
        "failures = (failures or 0) + 1 end end";
    bool loader_ran = false;
    std::thread loader([&] { loader_ran = g_LuaManager.ExecLuaString(loader_state, loader_script.c_str()); });
    Run("for i = 1, " + std::to_string(kNodes) + " do DM_SetValue(" + db +
        ", 'loaded', 'f' .. i, 'v', i) DM_SetValue(" + db +
        ", 'weapons', 'sword', 'damage', i) DM_GetNumberOfArrays(" + db +
        ") DM_GetNodeIndexById(" + db + ", 'loaded', 'l1') end");
    loader.join();
    EXPECT_TRUE(loader_ran);
    lua_getglobal(loader_state, "failures");
    EXPECT_TRUE(lua_isnil(loader_state, -1)) << lua_tostring(loader_state, -1);
    lua_pop(loader_state, 1);
    g_LuaManager.CloseLuaState(loader_state);
    EXPECT_EQ("number " + std::to_string(2 * kNodes), Eval("DM_GetArraySize(" + db + ", 'loaded')"));
    EXPECT_EQ("string " + std::to_string(kNodes),
              Eval("DM_GetValue(" + db + ", 'weapons', 'sword', 'damage')"));
}

// A script's read of a file that does not exist keeps nothing for the name it gave: no database,
// no lock, also for names the file system refuses.
TEST_F(DataManLuaTest, ReadsOfFilesThatDoNotExistKeepNothingForTheirNames) {
    BootWith(false);
    // The recorder would keep every name the files are asked for by.
    recorder.reset();
    const char *const reads[] = {
        "DM_GetValue(name, 'a', 'n', 'v')", "DM_GetArraySize(name, 'a')",
        "DM_GetArrayId(name, 'a')",         "DM_GetNumberOfArrays(name)",
        "DM_GetNodeIndexById(name, 'a', 'n')",
    };
    Run("long = string.rep('n', 60000)");
    int databases = g_DataMan.GetDatabaseCount();
    size_t before = HeapInUse();
    for (const char *read : reads) {
        SCOPED_TRACE(read);
        Run(std::string("for i = 1, 100 do local name = 'user://' .. i .. long .. '.xml' ") +
            read + " end");
        Run(std::string("for i = 1, 100 do local name = 'user://missing-' .. i .. '.xml' ") +
            read + " end");
        EXPECT_EQ(databases, g_DataMan.GetDatabaseCount());
    }
    lua_gc(state, LUA_GCCOLLECT, 0);
    // Far below the 30 MB that 500 names of 60 KB take.
    EXPECT_LT(HeapInUse(), before + (2 << 20));
    // What exists is read as before.
    EXPECT_EQ("number 4", Eval(std::string("DM_GetNumberOfArrays('") + kDatabase + "')"));
    EXPECT_EQ("number 0", Eval("DM_GetNumberOfArrays('user://missing.xml')"));
}

// ---------------------------------------------------------------------------------------------
// What a script's reads make the game keep

// One array "a" of nodes n0, n1 ... each with the value v="x", in a file of the format its name
// ends in: XML (".xml", with pad blanks before its end), a scrambled data file (".dat") or CSV
// (".csv", the id of whose last row is followed by pad blanks).
std::string DatabaseFile(const std::string &name, int nodes, size_t pad = 0) {
    std::string text;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0) {
        text = "id;v\n";
        for (int i = 0; i < nodes; i++)
            text +=
                "n" + std::to_string(i) + (i + 1 < nodes ? ";x\n" : std::string(pad, ' ') + ";x");
        return text;
    }
    text = "<?xml version=\"1.0\"?>\n<root>\n<array id=\"a\">\n";
    for (int i = 0; i < nodes; i++)
        text += "<node id=\"n" + std::to_string(i) + "\" v=\"x\" />\n";
    text += "</array>\n" + std::string(pad, ' ') + "</root>\n";
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0) {
        size_t size = 0;
        char *block = ScrambleBuffer(text.data(), text.size(), &size);
        text.assign(block, size);
        free(block);
    }
    return text;
}

// A database the game reads of its own while a script's call runs: its name is none the script
// gave.
std::string games_own_file;

int ReadGamesOwn(lua_State *state) {
    DataManDatabase *database = g_DataMan.LoadDatabase(games_own_file.c_str());
    lua_pushinteger(state, database != nullptr ? database->GetArrayByIndex(0)->GetNodeCount() : -1);
    return 1;
}

// Script clocks counting the looks at them: each a tenth of a second later than the one before,
// or standing still while the game is asked to quit at the third look (the call's start and the
// read's first look come before it).
std::atomic<int> looks{0};

int64_t TenthOfASecondEachLook() { return ++looks * 100; }

int64_t QuitAtTheThirdLook() {
    if (++looks == 3)
        __atomic_store_n(&ProgramRecord()->parms.quit_requested, true, __ATOMIC_RELEASE);
    return 0;
}

class DataManLuaReadTest : public DataManLuaTest {
  protected:
    void SetUp() override {
        BootWith(false);
        g_LuaManager.AddLuaFunction("ReadGamesOwn", ReadGamesOwn);
        LuaSetMemoryLimitMb(2);
        ScriptKeepForgetGrowth();
    }
    void TearDown() override {
        for (const std::string &file : written)
            g_DataMan.UnloadDatabase(file.c_str());
        LuaSetMemoryLimitMb(0);
        ScriptKeepForgetGrowth();
        DataManLuaTest::TearDown();
    }

    // Writes the file under db/ and gives its name as scripts give it.
    std::string Write(const std::string &file, int nodes, size_t pad = 0) {
        EXPECT_TRUE(boot->core.tree.WriteRes("db/" + file, DatabaseFile(file, nodes, pad)));
        written.push_back("res://db/" + file);
        return written.back();
    }

    // Whether the log or a popup holds the text.
    bool Logged(const std::string &text) const {
        for (const KvRecorder::Call &call : recorder->Calls())
            if (call.text.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> written;
};

// Databases a script reads count with what they keep and add up, one after another, to the total:
// the read that would pass it is refused with the limit's error, naming the function and the
// file, and keeps nothing; what is left is then less than one value takes. Their count goes when
// they go.
TEST_F(DataManLuaReadTest, ReadsCountWhatTheyKeepAndAddUpToTheTotal) {
    // Forty nodes keep some 30 KB, from files of one or two: what the files make counts, not
    // their size. Every format reads on the same account.
    const char *const endings[] = {".xml", ".dat", ".csv"};
    for (int i = 0; i < 100; i++)
        Write("part" + std::to_string(i) + endings[i % 3], 40);
    size_t start = ScriptKeptBytes();
    int databases = g_DataMan.GetDatabaseCount();
    Run("read = 0 refused = nil ending = {[0] = '.xml', '.dat', '.csv'} for i = 0, 99 do "
        "local ok, error = pcall(DM_GetArraySize, 'res://db/part' .. i .. ending[i % 3], 0) "
        "if not ok then refused = error break end read = i + 1 end");
    int read = std::stoi(Eval("read").substr(7));
    EXPECT_GT(read, 20);
    ASSERT_LT(read, 70);
    std::string refused = Eval("refused");
    EXPECT_NE(std::string::npos,
              refused.find("string DM_GetArraySize: scripts have made the game keep more than 2 MB "
                           "(reading '" +
                           written[read] + "')"))
        << refused;
    EXPECT_EQ(databases + read, g_DataMan.GetDatabaseCount());
    size_t kept = 0;
    for (int i = 0; i < read; i++) {
        DataManDatabase *database = g_DataMan.GetDatabase(written[i].c_str());
        EXPECT_EQ(40, database->GetArrayByIndex(0)->GetNodeCount()) << written[i];
        kept += database->KeptBytes();
    }
    EXPECT_EQ(start + kept, ScriptKeptBytes());

    refused = Eval("select(2, pcall(DM_SetValue, '" + written[0] +
                   "', 'a', 'n', 'v', string.rep('v', 60000)))");
    EXPECT_NE(std::string::npos,
              refused.find("string DM_SetValue: scripts have made the game keep more than 2 MB"))
        << refused;
    EXPECT_EQ(start + kept, ScriptKeptBytes());
    for (int i = 0; i < read; i++)
        EXPECT_TRUE(g_DataMan.UnloadDatabase(written[i].c_str()));
    EXPECT_EQ(start, ScriptKeptBytes());
    EXPECT_EQ("number 40", Eval("DM_GetArraySize('" + written[read] + "', 0)"));
}

// A file bigger than what is left of the total is refused before it is read, in every format,
// though what it would keep is small: nothing of it stays, and the next request reads it again.
// The game's own reads of it, in a script's call or outside any, are neither refused nor counted.
TEST_F(DataManLuaReadTest, AFileBiggerThanWhatIsLeftIsRefusedBeforeItIsReadAndKeepsNothing) {
    for (const char *file : {"big.xml", "big.dat", "big.csv"}) {
        SCOPED_TRACE(file);
        LuaSetMemoryLimitMb(2);
        ScriptKeepForgetGrowth();
        const std::string name = Write(file, 1, 3 << 20);
        const std::string quoted = "'" + name + "'";
        size_t start = ScriptKeptBytes();
        int databases = g_DataMan.GetDatabaseCount();
        const std::string limit =
            "scripts have made the game keep more than 2 MB (reading '" + name + "')";
        std::string refused = Eval("select(2, pcall(DM_GetArraySize, " + quoted + ", 0))");
        EXPECT_NE(std::string::npos, refused.find("string DM_GetArraySize: " + limit)) << refused;
        EXPECT_EQ(databases, g_DataMan.GetDatabaseCount());
        EXPECT_EQ(start, ScriptKeptBytes());
        // A change to it is refused whole: the value does not stay in place of the file.
        refused = Eval("select(2, pcall(DM_SetValue, " + quoted + ", 0, 'n0', 'v', 'changed'))");
        EXPECT_NE(std::string::npos, refused.find("string DM_SetValue: " + limit)) << refused;

        games_own_file = name;
        EXPECT_EQ("number 1", Eval("ReadGamesOwn()"));
        EXPECT_TRUE(g_DataMan.UnloadDatabase(name.c_str()));
        DataManDatabase *own = g_DataMan.LoadDatabase(name.c_str());
        ASSERT_NE(nullptr, own);
        EXPECT_EQ(1, own->GetArrayByIndex(0)->GetNodeCount());
        EXPECT_TRUE(g_DataMan.UnloadDatabase(name.c_str()));
        EXPECT_GT(start + 1000, ScriptKeptBytes());

        // With room, the script reads it whole, as the file holds it.
        EXPECT_NE(std::string::npos,
                  Eval("select(2, pcall(DM_SetValue, " + quoted + ", 0, 'n0', 'v', 'changed'))")
                      .find(limit));
        LuaSetMemoryLimitMb(0);
        EXPECT_EQ("number 1", Eval("DM_GetArraySize(" + quoted + ", 0)"));
        EXPECT_EQ("string x", Eval("DM_GetValue(" + quoted + ", 0, 0, 'v')"));
        EXPECT_TRUE(g_DataMan.UnloadDatabase(name.c_str()));
    }
}

// A long read ends where it is when the script's time runs out during it, or the game is asked to
// quit: the call ends with the limit's error, nothing of the file stays, and a later call reads it
// whole.
TEST_F(DataManLuaReadTest, AReadGivesUpWhenTheScriptsTimeIsUpOrTheGameQuits) {
    LuaSetMemoryLimitMb(0);
    for (const char *file : {"long.xml", "long.dat", "long.csv"}) {
        SCOPED_TRACE(file);
        const std::string name = Write(file, 30000);
        int databases = g_DataMan.GetDatabaseCount();
        struct Case {
            int64_t (*clock)();
            const char *ending;
        } cases[] = {
            {TenthOfASecondEachLook, "script ran longer than 500 ms"},
            {QuitAtTheThirdLook, "script ended because the game is quitting"},
        };
        for (const Case &c : cases) {
            SCOPED_TRACE(c.ending);
            recorder->Clear();
            // Half a second is five looks at the clock; the read looks every few thousand nodes.
            looks = 0;
            LuaSetScriptClockForTesting(c.clock);
            LuaSetTimeLimitMs(500);
            Run("DM_GetArraySize('" + name + "', 0)");
            LuaSetScriptClockForTesting(nullptr);
            LuaSetTimeLimitMs(0);
            ProgramRecord()->parms.quit_requested = false;
            EXPECT_TRUE(Logged(c.ending));
            EXPECT_EQ(databases, g_DataMan.GetDatabaseCount());
        }
        EXPECT_EQ("number 30000", Eval("DM_GetArraySize('" + name + "', 0)"));
        EXPECT_TRUE(g_DataMan.UnloadDatabase(name.c_str()));
    }
}

} // namespace
