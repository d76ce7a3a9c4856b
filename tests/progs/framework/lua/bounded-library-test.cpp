// The library functions the scripts' states get in place of Lua's own, against Lua's: a state with
// Lua's own libraries and one with the bounded ones run the same calls, which must give the same
// values, the same order of equal elements and the same errors; and table.sort's one difference,
// that no order of the elements makes it quadratic.
#include "lua/bounded-library.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lualib.h>

#include <cmath>
#include <string>

#include "stock-and-bounded.h"
#include "lua/bounded-strings.h"

namespace {

class BoundedLibraryTest : public StockAndBoundedTest {
  protected:
    void Bound(lua_State *state) override {
        LuaInstallBoundedStringFunctions(state);
        LuaInstallBoundedLibrary(state);
    }
};

// Numbers 0..96 in a scrambled order, many of them twice or more.
const std::string kNumbers = "local t, x = {}, 7 for i = 1, 500 do x = (x * 7919 + 13) % 1009 "
                             "t[i] = x % 97 end ";

TEST_F(BoundedLibraryTest, EveryCallGivesWhatLuasOwnLibraryGives) {
    const std::string calls[] = {
        // sort: numbers, texts, a comparator, equal elements (their order shows through the
        // records' names), the two- and three-element cases.
        "(function() " + kNumbers + "table.sort(t) return table.concat(t, ',') end)()",
        "(function() " + kNumbers + "table.sort(t, function(a, b) return a > b end) "
                                    "return table.concat(t, ',') end)()",
        "(function() " + kNumbers + "local r = {} for i, v in ipairs(t) do r[i] = {key = v % 5, "
                                    "name = i} end table.sort(r, function(a, b) return a.key < "
                                    "b.key end) local names = {} for i, v in ipairs(r) do "
                                    "names[i] = v.name end return table.concat(names, ',') end)()",
        "(function() local t = {'pear', 'apple', 'fig', 'apple', 'kiwi'} table.sort(t) return "
        "table.concat(t, ' ') end)()",
        "(function() local t = {2, 1} table.sort(t) return table.concat(t, ',') end)()",
        "(function() local t = {3, 1, 2} table.sort(t) return table.concat(t, ',') end)()",
        "(function() local t = {} table.sort(t) return #t end)()",
        // sort's errors, word for word.
        "table.sort({3, 1, 'x'})",
        "table.sort({3, 1, {}, 2})",
        "table.sort({5, 3, 4, 1, 2, 8, 7, 6}, function(a, b) return true end)",
        "table.sort({2, 1, 3}, function() error('boom') end)",
        "table.sort(nil)",
        "table.sort({}, 5)",
        "table.sort()",
        // The wrapped functions name themselves in their errors as Lua's do.
        "table.insert(nil, 1)",
        "table.concat({1, {}, 3})",
        "string.upper()",
        "('x'):rep()",
        "string.format('%d', 'x')",
        "unpack({1, 2, 3})",
        "select('#', unpack({}, 1, 200))",
        "tostring(nil) .. tonumber('12')",
        "collectgarbage('count') > 0",
        "string.gfind == string.gmatch",
        "string.len == ('').len",
        // Catching errors.
        "pcall(error, 'plain')",
        "pcall(error, 42)",
        "xpcall(function() error('x') end, function(e) return 'handled ' .. e end)",
        "xpcall(function() return 1, 2 end, print)",
        "xpcall(function() error('x') end, nil)",
        "xpcall(function() error('x') end, function(e) error('again') end)",
        "xpcall(function() error('x') end)",
        "coroutine.resume(coroutine.create(function() error('x') end))",
        "coroutine.resume(coroutine.create(function(a) return a + coroutine.yield(a) end), 1)",
        "coroutine.wrap(function() error('x') end)()",
    };
    for (const std::string &call : calls) {
        std::string expected = Run(stock, call);
        EXPECT_EQ(expected, Run(bounded, call)) << call;
    }
}

// An adversary that decides the elements' order only as the sort asks, always so that the sort
// learns as little as possible (McIlroy's "killer adversary"): Lua's quicksort then needs about
// n*n/4 comparisons. The comparisons made are counted.
int CountAdversaryComparisons(lua_State *state, int n) {
    const char chunk[] =
        "local n = ... local gas = n + 1 local value, t = {}, {} local solid, candidate, count = "
        "0, 0, 0 for i = 1, n do value[i] = gas t[i] = i end "
        "local function freeze(x) solid = solid + 1 value[x] = solid end "
        "table.sort(t, function(x, y) count = count + 1 "
        "  if value[x] == gas and value[y] == gas then if x == candidate then freeze(x) else "
        "freeze(y) end end "
        "  if value[x] == gas then candidate = x elseif value[y] == gas then candidate = y end "
        "  return value[x] < value[y] end) "
        "for i = 2, n do if value[t[i - 1]] > value[t[i]] then return -1 end end "
        "return count";
    if (luaL_loadstring(state, chunk) != 0)
        return -2;
    lua_pushinteger(state, n);
    if (lua_pcall(state, 1, 1, 0) != 0) {
        ADD_FAILURE() << lua_tostring(state, -1);
        lua_pop(state, 1);
        return -3;
    }
    int count = (int)lua_tointeger(state, -1);
    lua_pop(state, 1);
    return count;
}

TEST_F(BoundedLibraryTest, NoOrderOfTheElementsMakesTheSortQuadratic) {
    const int n = 4000;
    const double n_log_n = n * std::log2((double)n);
    // The adversary works: Lua's own sort is quadratic on it.
    EXPECT_GT(CountAdversaryComparisons(stock, n), n * n / 8);
    int count = CountAdversaryComparisons(bounded, n);
    EXPECT_GT(count, 0); // sorted, in the adversary's order
    EXPECT_LT(count, 4 * n_log_n);
}

} // namespace
