// For the tests that hold the game's library functions against Lua's own: a state with Lua's own
// libraries and one whose libraries the test replaces (Bound), and a call's results (or its
// error) as one text, each value with its type.
#pragma once

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <string>

class StockAndBoundedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        stock = luaL_newstate();
        bounded = luaL_newstate();
        for (lua_State *state : {stock, bounded})
            luaL_openlibs(state);
        Bound(bounded);
    }

    void TearDown() override {
        lua_close(stock);
        lua_close(bounded);
    }

    virtual void Bound(lua_State *state) = 0;

    static std::string Run(lua_State *state, const std::string &call) {
        std::string chunk = "local function show(ok, ...) if not ok then return 'error: ' .. "
                            "tostring((...)) end local t = {} for i = 1, select('#', ...) do "
                            "local v = select(i, ...) t[#t + 1] = type(v) .. ' ' .. tostring(v) "
                            "end return table.concat(t, ', ') end return show(pcall(function() "
                            "return " +
                            call + " end))";
        if (luaL_dostring(state, chunk.c_str()) != 0) {
            std::string error = lua_tostring(state, -1);
            lua_pop(state, 1);
            return "(did not run) " + error;
        }
        std::string shown = lua_tostring(state, -1);
        lua_pop(state, 1);
        return shown;
    }

    lua_State *stock = nullptr;
    lua_State *bounded = nullptr;
};
