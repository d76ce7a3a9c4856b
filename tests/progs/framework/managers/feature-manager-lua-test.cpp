// The FM_ functions as scripts call them, on a plain Lua state of the test's own.
#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <string>

#include "framework-boot.h"
#include "lua/feature-manager-lua.h"

namespace {

// Registers the functions in a fresh Lua state and compares their results as text, so what is
// tested is the passing of arguments and results between Lua and the manager.
class FeatureLuaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The variant and the features are read at boot, so both are set first. The search path is
        // added through kv and has to wait until after it.
        boot.config.variants =
            "<node id=\"LINUX\" resolutions=\"1024x768\" analytics_id=\"UA-7\" />";
        boot.Configure("NEWS,BETA");
        ASSERT_TRUE(boot.Boot());
        kv->AddSearchPath("res://data-hd", false);
        L = luaL_newstate();
        ASSERT_NE(nullptr, L);
        luaL_openlibs(L);
        lua_register(L, "FM_ProductFeatureExists", FM_ProductFeatureExists);
        lua_register(L, "FM_GetProductValue", FM_GetProductValue);
        lua_register(L, "FM_UsesPackage", FM_UsesPackage);
    }
    void TearDown() override {
        // Still null when the boot failed, as SetUp then ends before the state is made.
        if (L)
            lua_close(L);
    }
    // The script's result as text: "true", "false", "nil" or the string.
    std::string Run(const std::string &expression) {
        // Using tostring turns booleans and nil into strings, so one kind of comparison serves
        // every case.
        std::string chunk = "return tostring(" + expression + ")";
        if (luaL_dostring(L, chunk.c_str()) != 0)
            return std::string("error: ") + lua_tostring(L, -1);
        // Copied before the pop, because Lua keeps the text alive only while its value is on the
        // stack.
        std::string result = lua_tostring(L, -1);
        lua_pop(L, 1);
        return result;
    }
    FrameworkBoot boot;
    lua_State *L = nullptr;
};

TEST_F(FeatureLuaTest, ScriptsAskWithAStringAndAnythingElseCountsAsNone) {
    struct Case {
        const char *expression;
        const char *result;
    } cases[] = {
        {"FM_ProductFeatureExists('NEWS')", "true"},
        {"FM_ProductFeatureExists('BET')", "false"},
        {"FM_ProductFeatureExists()", "false"},
        {"FM_ProductFeatureExists({})", "false"},
        {"FM_GetProductValue('analytics_id')", "UA-7"},
        {"FM_GetProductValue('news_url')", "nil"},
        {"FM_GetProductValue(7)", "nil"},
        {"FM_UsesPackage('data-hd')", "true"},
        {"FM_UsesPackage('data-sd')", "false"},
        {"FM_UsesPackage(nil)", "false"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, Run(c.expression)) << c.expression;
}

} // namespace
