// The profile functions as scripts call them, in a Lua state of the Lua manager's (which knows
// every registered function), over the real profile manager with saving at once.
#include "lua/profile-lua.h"

#include <algorithm>
#include <climits>
#include <iterator>

#include <lauxlib.h>
#include <lua.h>

#include "lua/lua-manager.h"
#include "lua/script-budget.h"
#include "script-keep.h"
#include "profile-test-env.h"

namespace {

// Order matters here: the registration test compares this table, entry by entry, with a run of 27
// console commands starting at AddProfile. A new profile function needs its name at the position
// where it is registered, and the two 27s in that test have to grow with it.
const char *const kNames[] = {
    "AddProfile",          "SetProfile",           "GetProfile",
    "DeleteProfile",       "IsProfileNameValid",   "GetProfileNameByIndex",
    "GetNumberOfProfiles", "GetProfileValue",      "ProfileValueExists",
    "ProfileValueEquals",  "ProfileTagExists",     "SetProfileValue",
    "AddProfileTag",       "RemoveProfileValue",   "RemoveProfileCategory",
    "RemoveProfileTag",    "IsProfileValueAcknowledged", "SetProfileValueAcknowledged",
    "SaveProfiles",        "LoadProfiles",         "GetValueNameByIndex",
    "GetNumberOfValuesInCategory", "SetGlobalValue", "GetGlobalValue",
    "SetStatisticsInt",    "ChangeStatisticsInt",  "GetStatisticsInt",
};

// Each test gets its own Lua state over a freshly started profile manager. Tests that need files
// on disk write them and call Restart() again; the state made in SetUp stays in use across that
// restart.
class ProfileLuaTest : public ProfileTest {
  protected:
    void SetUp() override {
        ProfileTest::SetUp();
        Restart();
        L = g_LuaManager.CreateLuaState();
        ASSERT_NE(nullptr, L);
    }
    // L is still null when SetUp stopped before or at its assertion, so only a state that was
    // really made is closed. That happens before the base fixture takes its environment down.
    void TearDown() override {
        if (L)
            g_LuaManager.CloseLuaState(L);
        ProfileTest::TearDown();
    }
    // The result is text: type, colon and value, such as "number:5", an empty string when the
    // chunk gives nothing, or "error: " and the message when the call raises an error. The
    // expectations below compare that whole text.
    std::string Run(const std::string &chunk) { return RunLua(L, chunk); }
    lua_State *L = nullptr;
};

TEST_F(ProfileLuaTest, TheTwentySevenNamesAreRegisteredInTheirOrder) {
    std::vector<std::string> registered;
    for (const StubCall &call : FrameworkStubs::Calls("Console_AddCommand"))
        registered.push_back(call.text);
    std::vector<std::string> expected(std::begin(kNames), std::end(kNames));
    // Commands registered by other code may come before these, so the comparison starts at the
    // first AddProfile. If the name is absent, first equals end() and the distance is 0; the
    // assertion then stops the test before first + 27 could run past the vector.
    auto first = std::find(registered.begin(), registered.end(), "AddProfile");
    ASSERT_GE(registered.end() - first, 27);
    EXPECT_EQ(expected, std::vector<std::string>(first, first + 27));
    for (const char *name : kNames)
        EXPECT_TRUE(g_LuaManager.IsLuaFunction(L, name)) << name;
}

TEST_F(ProfileLuaTest, AddProfileTrimsTheNameAndMakesTheProfileActive) {
    // Spaces and tabs are dropped in front, but at the end only spaces go: "\tBob" is stored as
    // "Bob" while "Cy\t" keeps its tab. A number is taken as its text, and 200 letters are cut to
    // 127.
    struct Case {
        const char *argument;
        std::string stored;
    } cases[] = {
        {"'  Ann  '", "Ann"},
        {"'\\tBob'", "Bob"},
        {"'Cy\\t'", "Cy\t"},
        {"42", "42"},
        {"string.rep('x', 200)", std::string(127, 'x')},
    };
    // Index 0 belongs to the player that the start made, so the five names get the indices 1 to 5,
    // and AddProfile returns the index of the profile it made.
    int position = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ("number:" + std::to_string(position), Run(std::string("return AddProfile(") +
                                                             c.argument + ")"));
        EXPECT_EQ(c.stored, NameOf(g_ActiveProfile));
        EXPECT_EQ(g_ProfileManager.GetProfileByIndex(position), g_ActiveProfile);
        position++;
    }
    // With the first player there are now six profiles, so 5 is the last valid index and
    // SetProfile(6) is the first one refused. ' Ann' is no valid name because it equals the stored
    // "Ann" once its leading space is dropped.
    EXPECT_EQ("number:5", Run("return GetProfile()"));
    EXPECT_EQ("number:6", Run("return GetNumberOfProfiles()"));
    EXPECT_EQ("boolean:true", Run("return SetProfile(0)"));
    EXPECT_EQ("number:0", Run("return GetProfile()"));
    EXPECT_EQ("boolean:false", Run("return SetProfile(6)"));
    EXPECT_EQ("boolean:false", Run("return IsProfileNameValid(' Ann')"));
    EXPECT_EQ("boolean:true", Run("return IsProfileNameValid('Dee')"));
}

// With every file taken a script's AddProfile is refused for its share, and the game's own code
// finds no file name free: nothing is made and the developer is told.
TEST_F(ProfileLuaTest, NoProfileIsMadeWhenNoFileNameIsFree) {
    // No index is written, so the start looks for the files by name and loads all 64.
    for (int n = 1; n <= PROFILE_MAX_FILES; n++)
        ASSERT_TRUE(WriteProfile(std::to_string(n) + ".xml", "P" + std::to_string(n)));
    Restart();
    Profile *active = g_ActiveProfile;
    EXPECT_EQ("error: [string \"return AddProfile('Eve')\"]:1: AddProfile: 64 of the 64 "
              "profiles are taken, all a script may fill",
              Run("return AddProfile('Eve')"));
    EXPECT_EQ(active, g_ActiveProfile);
    // The direct call does not pass through the script's share and gets as far as looking for a
    // file name. The single popup belongs to this call: the script's attempt was turned down
    // earlier, with a Lua error instead.
    EXPECT_EQ(nullptr, g_ProfileManager.CreateProfile());
    EXPECT_EQ(1, log->CountContaining(RecordingLog::POPUP, "Too many profiles files"));
    EXPECT_EQ(PROFILE_MAX_FILES, g_ProfileManager.GetNumberOfProfiles());
}

// Profiles stay from run to run: a script fills at most half the files, however many runs add
// to them, and the game's own code still makes one past that.
TEST_F(ProfileLuaTest, ScriptsFillAtMostHalfTheProfileFiles) {
    // The loop ends at 31, one short of the script's share of 32. The first AddProfile below
    // therefore still succeeds, at index 31, and the second is refused.
    for (int n = 1; n < PROFILE_MAX_FILES / 2; n++)
        ASSERT_TRUE(WriteProfile(std::to_string(n) + ".xml", "P" + std::to_string(n)));
    Restart();
    int before = g_ProfileManager.GetNumberOfProfiles();
    ASSERT_EQ(PROFILE_MAX_FILES / 2 - 1, before);
    EXPECT_EQ("number:" + std::to_string(before), Run("return AddProfile('Last')"));
    EXPECT_EQ("error: [string \"return AddProfile('Eve')\"]:1: AddProfile: 32 of the 64 "
              "profiles are taken, all a script may fill",
              Run("return AddProfile('Eve')"));
    // The refused call changed neither the number of profiles nor the active one. The refusal is
    // also logged once, and CreateProfile() then makes the 33rd profile.
    EXPECT_EQ(PROFILE_MAX_FILES / 2, g_ProfileManager.GetNumberOfProfiles());
    EXPECT_EQ("Last", NameOf(g_ActiveProfile));
    EXPECT_EQ(1, log->CountContaining(RecordingLog::LOG, "AddProfile: 32 of the 64 profiles"));
    EXPECT_NE(nullptr, g_ProfileManager.CreateProfile());
}

TEST_F(ProfileLuaTest, NamesByIndexExistOnlyInsideTheList) {
    Run("AddProfile('Ann')");
    // Only 0 and 1 are valid with two profiles; -1 and 2 give nothing. Text that is no number
    // counts as 0 and so names the first player, while 1e300 becomes the largest int and lies
    // outside the list.
    struct Case {
        const char *chunk;
        const char *result;
    } cases[] = {
        {"return GetProfileNameByIndex(-1)", ""},
        {"return GetProfileNameByIndex(0)", "string:Player"},
        {"return GetProfileNameByIndex(1)", "string:Ann"},
        {"return GetProfileNameByIndex(2)", ""},
        {"return GetProfileNameByIndex('x')", "string:Player"},
        {"return GetProfileNameByIndex(1e300)", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, Run(c.chunk)) << c.chunk;
}

TEST_F(ProfileLuaTest, DeletingTheActiveProfileActivatesTheFirst) {
    // Bob, added last, is active at index 2. Deleting him makes index 0 active.
    Run("AddProfile('Ann') AddProfile('Bob')");
    EXPECT_EQ("", Run("return DeleteProfile(2)"));
    EXPECT_EQ("Player,Ann", Names());
    EXPECT_EQ("number:0", Run("return GetProfile()"));
    // Indices outside the list delete nothing and raise no error.
    Run("DeleteProfile(7) DeleteProfile(-1)");
    EXPECT_EQ("Player,Ann", Names());
    // The list closes up after a deletion, so the first call removes Player and the second removes
    // Ann, who has moved to index 0.
    Run("DeleteProfile(0) DeleteProfile(0)");
    ASSERT_EQ(1, g_ProfileManager.GetNumberOfProfiles());
    EXPECT_EQ("", NameOf(g_ActiveProfile)); // a fresh one took the place of the last
}

TEST_F(ProfileLuaTest, ValuesOfTheActiveProfile) {
    // The rows run in order on one profile and build on each other, so moving or removing one
    // changes what later rows see. Numbers are kept as text: 3 comes back as "string:3". Storing
    // 'stars' does not create the tag, which only AddProfileTag does. Acknowledging with nil takes
    // the mark away again. In the last rows a nil name or a table as the value stores nothing, so
    // the category stays empty.
    struct Case {
        const char *chunk;
        const char *result;
    } cases[] = {
        {"SetProfileValue('MAP', 'cell_1', 'stars', 3)", ""},
        {"return GetProfileValue('MAP', 'cell_1', 'stars')", "string:3"},
        {"return GetProfileValue('MAP', 'cell_2', 'stars')", ""},
        {"return ProfileValueExists('MAP', 'cell_1', 'stars')", "boolean:true"},
        {"return ProfileValueExists('MAP', 'cell_1', 'time')", "boolean:false"},
        {"return ProfileValueEquals('MAP', 'cell_1', 'stars', '3')", "boolean:true"},
        {"return ProfileValueEquals('MAP', 'cell_1', 'stars', 4)", "boolean:false"},
        {"return ProfileValueEquals('MAP', 'cell_9', 'stars', nil)", "boolean:false"},
        {"return ProfileTagExists('MAP', 'cell_1')", "boolean:false"},
        {"AddProfileTag('MAP', 'cell_1')", ""},
        {"return ProfileTagExists('MAP', 'cell_1')", "boolean:true"},
        {"return IsProfileValueAcknowledged('MAP', 'cell_1')", "boolean:false"},
        {"SetProfileValueAcknowledged('MAP', 'cell_1', 1)", ""},
        {"return IsProfileValueAcknowledged('MAP', 'cell_1')", "boolean:true"},
        {"SetProfileValueAcknowledged('MAP', 'cell_1', nil)", ""},
        {"return IsProfileValueAcknowledged('MAP', 'cell_1')", "boolean:false"},
        {"SetProfileValue('MAP', 'cell_2', 'stars', 1)", ""},
        {"return GetNumberOfValuesInCategory('MAP')", "number:2"},
        {"return GetValueNameByIndex('MAP', 1)", "string:cell_2"},
        {"return GetValueNameByIndex('MAP', 2)", ""},
        // The tag's remover takes the whole value with it.
        {"return RemoveProfileTag('MAP', 'cell_1')", "boolean:true"},
        {"return GetProfileValue('MAP', 'cell_1', 'stars')", ""},
        {"return RemoveProfileValue('MAP', 'cell_1')", "boolean:false"},
        {"return RemoveProfileCategory('MAP')", "boolean:true"},
        {"return GetNumberOfValuesInCategory('MAP')", "number:0"},
        {"return RemoveProfileCategory('MAP')", "boolean:false"},
        {"SetProfileValue('MAP', nil, 'stars', 1) SetProfileValue('MAP', 'x', 'stars', {})", ""},
        {"return GetNumberOfValuesInCategory('MAP')", "number:0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, Run(c.chunk)) << c.chunk;
}

TEST_F(ProfileLuaTest, StatisticsComeBackAsText) {
    // The rows share one profile and depend on their order. A statistic never set reads as 0, and
    // Lua turns the returned text into a number for arithmetic: "5" + 1 gives 6. Text that is no
    // number sets 0. 1e12 is held at 2147483647, and adding 1 leaves it there instead of wrapping
    // to a negative value.
    struct Case {
        const char *chunk;
        const char *result;
    } cases[] = {
        {"return GetStatisticsInt('throws')", "string:0"},
        {"return ChangeStatisticsInt('throws', 5)", ""},
        {"return GetStatisticsInt('throws')", "string:5"},
        {"return GetStatisticsInt('throws') + 1", "number:6"},
        {"SetStatisticsInt('throws', 2.9)", ""},
        {"return GetStatisticsInt('throws')", "string:2"},
        {"SetStatisticsInt('throws', 'many')", ""},
        {"return GetStatisticsInt('throws')", "string:0"},
        {"SetStatisticsInt('big', 1e12) ChangeStatisticsInt('big', 1)", ""},
        {"return GetStatisticsInt('big')", "string:2147483647"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, Run(c.chunk)) << c.chunk;
}

// The profile functions and the general ones (here GetFormattedTime) turn a script's number into
// the same whole number: the fraction dropped, NaN as 0, the ends of int beyond them.
TEST_F(ProfileLuaTest, AScriptNumberBecomesTheSameWholeNumberInEveryBinding) {
    // 2147483646.5 lies just below the upper end, so it must lose its fraction and not be held at
    // INT_MAX. The text '12' counts as the number 12.
    struct Case {
        const char *number;
        int whole;
    } cases[] = {
        {"1e30", INT_MAX},        {"-1e30", INT_MIN},      {"1/0", INT_MAX},
        {"-1/0", INT_MIN},        {"0/0", 0},              {"2^31", INT_MAX},
        {"-2^31 - 1", INT_MIN},   {"2.9", 2},              {"-2.9", -2},
        {"'12'", 12},             {"2147483646.5", 2147483646},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        Run(std::string("SetStatisticsInt('n', ") + c.number + ")");
        EXPECT_EQ("string:" + std::to_string(c.whole), Run("return GetStatisticsInt('n')"));
        // Both sides go through GetFormattedTime, once with the expected whole number and once
        // with the raw one, so the test holds whatever the time format looks like.
        EXPECT_EQ(Run("return GetFormattedTime(" + std::to_string(c.whole) + ")"),
                  Run(std::string("return GetFormattedTime(") + c.number + ")"));
    }
}

TEST_F(ProfileLuaTest, GlobalValuesAndSavingAndLoading) {
    EXPECT_EQ("", Run("return GetGlobalValue('GAME_CENTER_ENABLED')"));
    Run("SetGlobalValue('GAME_CENTER_ENABLED', 0)");
    EXPECT_EQ("string:0", Run("return GetGlobalValue('GAME_CENTER_ENABLED')"));
    // The profile's value goes to its own file, 1.xml, while the global value goes to the settings
    // in index.xml. Both can be read from disk right after the call because saving runs at once
    // here.
    Run("SetProfileValue('OPTIONS', 'music', 'value', 'off') SaveProfiles()");
    EXPECT_EQ("off", DiskValue("1.xml", "OPTIONS", "music", "value"));
    EXPECT_EQ("0", DiskValue("index.xml", "!SETTINGS", "GAME_CENTER_ENABLED", "value"));
    // The change to 'on' is never saved, so loading drops it and the value on disk, 'off', is
    // back.
    Run("SetProfileValue('OPTIONS', 'music', 'value', 'on') LoadProfiles()");
    EXPECT_EQ("string:off", Run("return GetProfileValue('OPTIONS', 'music', 'value')"));
}

// What earlier starts' scripts made a profile hold counts toward what scripts may make the game
// keep once the profile is loaded: one start after another, a save does not grow past the limit
// (2 MB here).
TEST_F(ProfileLuaTest, ASavedProfileCountsWhenLoadedSoStartAfterStartCannotGrowIt) {
    LuaSetMemoryLimitMb(2);
    std::vector<size_t> sizes;
    for (int start = 0; start < 3; start++) {
        SCOPED_TRACE(start);
        Restart();
        // A new start counts what scripts make the game keep afresh.
        ScriptKeepForgetGrowth();
        // 100 values of 60000 bytes would be about 6 MB, so the loop has to stop early: 35 of them
        // already make 2,100,000 bytes, more than 2 MB (2,097,152). The start number is part of
        // each value name, so every start tries to add new values instead of replacing the earlier
        // ones.
        std::string refused = Run("local v = string.rep('p', 60000) for i = 1, 100 do "
                                  "SetProfileValue('mod', 's" + std::to_string(start) +
                                  "_' .. i, 'v', v) end");
        EXPECT_NE(std::string::npos,
                  refused.find("SetProfileValue: scripts have made the game keep more than 2 MB"))
            << refused;
        Run("SaveProfiles()");
        sizes.push_back(Read(g_ActiveProfile->GetFileName()).size());
    }
    // The first save may exceed the limit by at most 4096 bytes. The third may be at most 4096
    // bytes larger than the first; if loaded contents did not count, each start could add up to 2
    // MB more.
    EXPECT_LT(sizes[0], (size_t)(2 << 20) + 4096);
    EXPECT_LE(sizes[2], sizes[0] + 4096);
    // Replaces the 2 MB limit, so tests that run later in the same process do not inherit it.
    LuaSetMemoryLimitMb(0);
}

} // namespace
