// The bounded string functions against the library they replace: one state with Lua's own string
// library and one with the bounded functions run the same calls, which must give the same values
// and the same errors; and the one limit of their own, the nesting of a pattern.
#include "lua/bounded-strings.h"

#include <gtest/gtest.h>

#include <lauxlib.h>
#include <lualib.h>

#include <string>

#include "stock-and-bounded.h"

namespace {

// Only the string functions are replaced in the bounded state, so a difference between the two
// states points to them and not to another bounded function such as table.sort.
class BoundedStringsTest : public StockAndBoundedTest {
  protected:
    void Bound(lua_State *state) override {
        LuaInstallBoundedStringFunctions(state);
    }
};

// No expected values are written down: the stock state's answer is the expectation, errors
// included. A new case is therefore just one more Lua expression in the list, and it must give the
// same result on each run, so nothing random or tied to an address, such as a printed table,
// belongs there.
TEST_F(BoundedStringsTest, EveryCallGivesWhatLuasOwnLibraryGives) {
    // These are C strings, so a zero byte is written as \\0 for Lua to turn into the byte; a real
    // one would cut the call short. The cases sit on edges of Lua's rules: find with start -3 in
    // the 11 letters of 'hello world' begins at position 9 and finds the 'l' at 10, while -100 is
    // moved up to 1 and finds the one at 3. The last call asks for 33 captures, one more than
    // Lua's usual 32, to reach the error for too many.
    const char *calls[] = {
        // find: plain and pattern searches, start positions, anchors, captures.
        "string.find('hello world', 'o w')",
        "string.find('hello world', 'o', 6)",
        "string.find('hello world', 'l', -3)",
        "string.find('hello world', 'l', -100)",
        "string.find('hello world', 'l', 100)",
        "string.find('hello', '')",
        "string.find('hello', '', 10)",
        "string.find('a.b', '.', 1, true)",
        "string.find('a+b', '+', 1, true)",
        "string.find('hello', 'l+')",
        "string.find('hello', '^h(.)(l*)')",
        "string.find('hello', '^e')",
        "string.find('hello', '()ll()')",
        "string.find('x\\0y', '\\0')",
        "string.find('x\\0y', '%z')",
        "('hello'):find('l')",
        // match: classes, sets, repetitions, back references, balances, frontiers, anchors.
        "string.match('key = value', '(%w+)%s*=%s*(%w+)')",
        "string.match('2024-10-31', '(%d+)-(%d+)-(%d+)')",
        "string.match('  trim  ', '^%s*(.-)%s*$')",
        "string.match('abc123', '%a+')",
        "string.match('ABC', '%u%l?')",
        "string.match('a,b;c', '[,;]')",
        "string.match('x-y', '[%-]')",
        "string.match('hello', '[^aeiou]+')",
        "string.match('k]', '[]]')",
        "string.match('a]b', '[%]]')",
        "string.match('0x1F', '0x(%x+)')",
        "string.match('f(a(b)c)d', '%b()')",
        "string.match('THE (quick) fox', '%f[%a]%a+')",
        "string.match('hello hello', '(h%a+) %1')",
        "string.match('aaa', 'a-b')",
        "string.match('aaab', 'a-b')",
        "string.match('end$', 'd$')",
        "string.match('a$b', '$b')",
        "string.match('hello', '.-(l+)(.*)')",
        "string.match('hello', '()')",
        "string.match('', '.*')",
        "string.match('abc', 'b', -2)",
        "string.match('%', '%%')",
        "string.match('\\n\\t', '%c+')",
        "string.match('punct!?', '%p+')",
        // gmatch: every match, empty matches, captures.
        "(function() local t = {} for w in string.gmatch('one two  three', '%a+') do "
        "t[#t + 1] = w end return table.concat(t, '|') end)()",
        "(function() local t = {} for k, v in string.gmatch('a=1, b=2', '(%w+)=(%w+)') do "
        "t[#t + 1] = k .. v end return table.concat(t, '|') end)()",
        "(function() local n = 0 for _ in string.gmatch('abc', '') do n = n + 1 end return n "
        "end)()",
        "(function() local t = {} for p in string.gmatch('abc', '()') do t[#t + 1] = p end "
        "return table.concat(t, ',') end)()",
        "(function() local t = {} for w in string.gfind('a b', '%a') do t[#t + 1] = w end "
        "return table.concat(t) end)()",
        "string.gfind == string.gmatch",
        // gsub: text, captures, tables, functions, counts, anchors.
        "string.gsub('hello world', 'o', '0')",
        "string.gsub('hello world', 'o', '0', 1)",
        "string.gsub('hello', '', '-')",
        "string.gsub('hello world', '(%w+)', '<%1>')",
        "string.gsub('hello', 'l', '%0%0')",
        "string.gsub('abc', '%w', '%%')",
        "string.gsub('abc', '%w', '%x')",
        "string.gsub('abc', 'b', '%')",
        "string.gsub('$name is $age', '%$(%w+)', {name = 'Ann', age = 7})",
        "string.gsub('$name is $x', '%$(%w+)', {name = 'Ann'})",
        "string.gsub('abc', '%w', function(c) return c:upper() .. '.' end)",
        "string.gsub('abc', '%w', function(c) if c == 'b' then return false end return 1 end)",
        "string.gsub('abc', '^a', 'A')",
        "string.gsub('aaa', '^a', 'A')",
        "string.gsub('abc', '.', 'x', -1)",
        "string.gsub('abc', '.', 'x', 2.9)",
        "string.gsub('abc', 'b', 5)",
        "string.gsub('hello', '(l)(l)', '%2%1')",
        // rep.
        "string.rep('ab', 3)",
        "string.rep('ab', 0)",
        "string.rep('ab', -5)",
        "string.rep('', 1000)",
        "string.rep('x', 2.7)",
        // Errors, word for word.
        "string.find('a', '%')",
        "string.find('a', '[a')",
        "string.find('a', '[')",
        "string.find('a', '(')",
        "string.find('a', ')')",
        "string.find('a', '%1')",
        "string.find('aa', '(a)%2')",
        "string.find('a', '%b')",
        "string.find('a', '%f')",
        "string.find('a', '%fa')",
        "string.match('a', '(()')",
        "string.gsub('abc', '%w', '%2')",
        "string.gsub('abc', '%w', {a = {}})",
        "string.gsub('abc', '%w', true)",
        "string.gsub('abc')",
        "string.find()",
        "string.find('a', {})",
        "string.rep('x')",
        "string.gmatch(nil, 'a')",
        "string.match(string.rep('a', 40), string.rep('(a)', 33))",
    };
    for (const char *call : calls) {
        // The same two states serve the whole list, so a call should keep its variables local: a
        // global left behind could change what later calls see.
        std::string expected = Run(stock, call);
        // EXPECT rather than ASSERT lets the loop go on after a difference, and printing the call
        // tells which one differed.
        EXPECT_EQ(expected, Run(bounded, call)) << call;
    }
}

TEST_F(BoundedStringsTest, APatternNestedDeeperThanTheLimitIsTooComplexInsteadOfOverflowing) {
    // In Lua's matcher an optional item that takes a letter calls the matcher again for the rest
    // of the pattern. The 500 letters, not the 5000 items, thus set the depth: about 500 nested
    // calls, after which the remaining items match nothing.
    std::string deep = "string.find(string.rep('a', 500), string.rep('a?', 5000))";
    // Only the bounded state runs this call, since the limit is the one place where the two may
    // differ.
    std::string shown = Run(bounded, deep);
    // Run shows a failed call as text beginning with "error: ", so finding it at 0 proves that the
    // call failed and returned no values.
    EXPECT_EQ(0u, shown.find("error: ")) << shown;
    // The ":1:" is the line within the chunk, so the error carries a position as Lua's own errors
    // do; the chunk's name before it is left unchecked.
    EXPECT_NE(std::string::npos, shown.find(":1: pattern too complex")) << shown;
    // Nesting within the limit is Lua's own result.
    std::string shallow = "string.find(string.rep('a', 50), string.rep('a?', 60))";
    // Here 50 letters give about 50 nested calls and the last ten items match nothing, so a limit
    // set too low would show up as an error on the bounded side alone.
    EXPECT_EQ(Run(stock, shallow), Run(bounded, shallow));
}

} // namespace
