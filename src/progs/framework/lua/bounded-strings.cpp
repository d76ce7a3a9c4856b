// The matcher follows Lua 5.1's pattern rules item by item (classes, sets, the four repetitions,
// anchors, captures and position captures, back references, %b and %f), so scripts see no
// difference but the time limit. The work is counted in steps (a call of the matcher, a character
// scanned); every kBudgetSteps steps the running call's budget is looked at.
#include "lua/bounded-strings.h"

#include <lauxlib.h>
#include <lualib.h>

#include <cctype>
#include <cstddef>
#include <cstring>

#include "lua/script-budget.h"

namespace {

const char kEscape = '%';
// string.find searches for the pattern as plain text when it holds none of these. ']' can be left
// out because outside a set it is an ordinary character.
const char kSpecials[] = "^$*+?.([%-";
const int kMaxCaptures = 32; // Lua 5.1's LUA_MAXCAPTURES
// Both marks are negative, so neither can be mistaken for the length of a closed capture, which is
// zero or more.
const ptrdiff_t kCaptureUnfinished = -1;
const ptrdiff_t kCapturePosition = -2;
// About a millisecond of matching between two looks at the clock.
const unsigned kBudgetSteps = 20000;

// char may be signed: a byte above 127 would then reach the ctype functions as a negative number,
// and would sort below the ASCII characters in the ranges of a set.
unsigned char Byte(char c) { return (unsigned char)c; }

// The state of one library call, kept on its C stack. Only the first level entries of capture hold
// anything. level starts again at 0 for each attempt at a new position, while steps runs on
// through all of the attempts, so many short failures reach the budget check as surely as one long
// one.
struct MatchState {
    const char *src_init; // the subject
    const char *src_end;  // its end
    lua_State *lua;
    int level; // captures made so far
    int nesting;
    unsigned steps;
    struct {
        const char *init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

// The check may end the call with an error and not come back, so callers must hold nothing that
// needs cleaning up afterwards.
void Count(MatchState *ms, unsigned steps) {
    ms->steps += steps;
    if (ms->steps >= kBudgetSteps) {
        ms->steps = 0;
        LuaCheckScriptBudget(ms->lua);
    }
}

// Turns the digit of a back reference into an index: '2' gives 1. '0' gives -1 and is refused, as
// is a capture that is still open, whose length isn't known yet.
int CheckCapture(MatchState *ms, int l) {
    l -= '1';
    if (l < 0 || l >= ms->level || ms->capture[l].len == kCaptureUnfinished)
        return luaL_error(ms->lua, "invalid capture index");
    return l;
}

// Searches from the newest capture back, so a ')' closes the innermost open one. In "(a(b)c)" the
// first ')' closes capture 1; the second finds that one closed and takes capture 0.
int CaptureToClose(MatchState *ms) {
    int level = ms->level;
    for (level--; level >= 0; level--)
        if (ms->capture[level].len == kCaptureUnfinished)
            return level;
    return luaL_error(ms->lua, "invalid pattern capture");
}

// Returns the place just after one single-character item, where its repetition sign would stand:
// for "[a-z]*" that is the '*'. p must not be at the end of the pattern; the callers have looked
// at that character first.
const char *ClassEnd(MatchState *ms, const char *p) {
    switch (*p++) {
    case kEscape:
        if (*p == '\0')
            luaL_error(ms->lua, "malformed pattern (ends with '%%')");
        return p + 1;
    case '[':
        if (*p == '^')
            p++;
        // The first character is taken before ']' is looked for, so in "[]]" and "[^]]" the first
        // ']' belongs to the set.
        do { // look for the closing ']'
            if (*p == '\0')
                luaL_error(ms->lua, "malformed pattern (missing ']')");
            // The test for the terminator keeps a pattern that ends in "[%" from being read past
            // its end; the next round then reports the missing ']'.
            if (*(p++) == kEscape && *p != '\0')
                p++; // an escaped character, e.g. '%]'
        } while (*p != ']');
        return p + 1;
    default:
        return p;
    }
}

// A lower-case letter names a class and its upper-case form the complement. For cl 'D' and c '7',
// isdigit holds, but 'D' isn't lower case, so the answer is turned round to false.
bool MatchClass(int c, int cl) {
    bool res;
    switch (tolower(cl)) {
    case 'a':
        res = isalpha(c);
        break;
    case 'c':
        res = iscntrl(c);
        break;
    case 'd':
        res = isdigit(c);
        break;
    case 'l':
        res = islower(c);
        break;
    case 'p':
        res = ispunct(c);
        break;
    case 's':
        res = isspace(c);
        break;
    case 'u':
        res = isupper(c);
        break;
    case 'w':
        res = isalnum(c);
        break;
    case 'x':
        res = isxdigit(c);
        break;
    case 'z':
        res = (c == 0);
        break;
    default:
        // Not a class letter, so the character stands for itself and has no complement: "%."
        // matches just a dot.
        return cl == c;
    }
    return islower(cl) ? res : !res;
}

// p points at the '[' of the set, ec at its closing ']'.
bool MatchBracketClass(int c, const char *p, const char *ec) {
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    // Each round starts on the next member and ends on its last character: the letter after a '%',
    // or the upper end of a range. A '-' right before the closing bracket makes no range, so
    // "[a-]" holds 'a' and '-'.
    while (++p < ec) {
        if (*p == kEscape) {
            p++;
            if (MatchClass(c, Byte(*p)))
                return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            // p moves to the upper end, which leaves the lower one at p - 2. "[0-9]" takes '5'
            // because 48 <= 53 <= 57; a range written backwards takes nothing.
            p += 2;
            if (Byte(*(p - 2)) <= c && c <= Byte(*p))
                return sig;
        } else if (Byte(*p) == c) {
            return sig;
        }
    }
    return !sig;
}

// Tests one character against the item from p up to ep, without its repetition sign. For a set, ep
// - 1 is the closing bracket. The callers make sure first that s is before the subject's end.
bool SingleMatch(int c, const char *p, const char *ep) {
    switch (*p) {
    case '.':
        return true;
    case kEscape:
        return MatchClass(c, Byte(*(p + 1)));
    case '[':
        return MatchBracketClass(c, p, ep - 1);
    default:
        return Byte(*p) == c;
    }
}

const char *Match(MatchState *ms, const char *s, const char *p);

const char *MatchBalance(MatchState *ms, const char *s, const char *p) {
    if (*p == 0 || *(p + 1) == 0)
        luaL_error(ms->lua, "unbalanced pattern");
    // s may be at the subject's end. It then reads the zero that Lua keeps after each string,
    // which can't equal *p, as *p was just found not to be zero.
    if (*s != *p)
        return nullptr;
    int b = *p;
    int e = *(p + 1);
    int cont = 1;
    const char *start = s;
    while (++s < ms->src_end) {
        // The closing character is tested first, so that "%b''" with two equal delimiters ends at
        // the second quote. For "%b()" on "(a(b)c)d", cont goes 1, 2, 1, 0 and the match ends
        // before 'd'.
        if (*s == e) {
            if (--cont == 0) {
                Count(ms, (unsigned)(s - start));
                return s + 1;
            }
        } else if (*s == b) {
            cont++;
        }
    }
    Count(ms, (unsigned)(s - start));
    return nullptr; // the subject ends out of balance
}

// Greedy repetition. For "a*a" on "aaa" the item takes three, the rest fails at the end, and with
// two the rest takes the last 'a'. i is signed so that the loop can end after trying zero
// repetitions.
const char *MaxExpand(MatchState *ms, const char *s, const char *p, const char *ep) {
    ptrdiff_t i = 0; // the most repetitions the item can take
    while (s + i < ms->src_end && SingleMatch(Byte(*(s + i)), p, ep))
        i++;
    Count(ms, (unsigned)i);
    // Tries the rest with the most repetitions first.
    while (i >= 0) {
        const char *res = Match(ms, s + i, ep + 1);
        if (res)
            return res;
        i--;
    }
    return nullptr;
}

// Shortest first: "a.-b" on "axbxb" tries the rest before 'x', takes the 'x', and then matches the
// first 'b', giving "axb". The scan needs no Count of its own, since each round's Match counts at
// least one step.
const char *MinExpand(MatchState *ms, const char *s, const char *p, const char *ep) {
    for (;;) {
        const char *res = Match(ms, s, ep + 1);
        if (res != nullptr)
            return res;
        if (s < ms->src_end && SingleMatch(Byte(*s), p, ep))
            s++; // one more repetition
        else
            return nullptr;
    }
}

// The rest of the pattern is matched inside this call, so a failure comes back here and the slot
// is freed before an earlier item tries its next choice. A position capture needs no closing.
const char *StartCapture(MatchState *ms, const char *s, const char *p, ptrdiff_t what) {
    int level = ms->level;
    if (level >= kMaxCaptures)
        luaL_error(ms->lua, "too many captures");
    ms->capture[level].init = s;
    ms->capture[level].len = what;
    ms->level = level + 1;
    const char *res = Match(ms, s, p);
    if (res == nullptr)
        ms->level--; // undo the capture
    return res;
}

// A failure opens the capture again, because an earlier item may then close it elsewhere. "(a*)ab"
// on "aab" closes it first with length 2, fails on the rest, and closes it again with length 1.
const char *EndCapture(MatchState *ms, const char *s, const char *p) {
    int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init; // close the capture
    const char *res = Match(ms, s, p);
    if (res == nullptr)
        ms->capture[l].len = kCaptureUnfinished; // undo it
    return res;
}

// An empty capture matches anywhere. A position capture's negative mark becomes a huge size_t
// here, longer than what is left of the subject, so a reference to one fails before memcmp runs.
const char *MatchCapture(MatchState *ms, const char *s, int l) {
    l = CheckCapture(ms, l);
    size_t len = (size_t)ms->capture[l].len;
    Count(ms, (unsigned)len);
    if ((size_t)(ms->src_end - s) >= len && memcmp(ms->capture[l].init, s, len) == 0)
        return s + len;
    return nullptr;
}

// Keeps the depth of the matcher's own recursion, which the pattern decides.
class Nesting {
  public:
    explicit Nesting(MatchState *ms) : ms_(ms) {
        if (++ms_->nesting > LUA_PATTERN_MAX_NESTING)
            luaL_error(ms_->lua, "pattern too complex");
    }
    // An error may jump past this without running it. That does no harm to the count, as the
    // MatchState belongs to the call that the error ends.
    ~Nesting() { ms_->nesting--; }

  private:
    MatchState *ms_;
};

const char *MatchItem(MatchState *ms, const char *s, const char *p);

// Returns the end of the match, or null. Items that may have to be undone come through here and
// cost one level of nesting; plain items stay in MatchItem's loop, so a long literal pattern costs
// none.
const char *Match(MatchState *ms, const char *s, const char *p) {
    Nesting nesting(ms);
    return MatchItem(ms, s, p);
}

// One item after the other; the items that need no backtracking loop here instead of nesting.
const char *MatchItem(MatchState *ms, const char *s, const char *p) {
    for (;;) {
        Count(ms, 1);
        switch (*p) {
        case '(':
            if (*(p + 1) == ')') // a position capture
                return StartCapture(ms, s, p + 2, kCapturePosition);
            return StartCapture(ms, s, p + 1, kCaptureUnfinished);
        case ')':
            return EndCapture(ms, s, p + 1);
        case '\0': // the end of the pattern
            return s;
        case '$':
            // Anywhere but at the end, '$' falls through to the single-character code and stands
            // for itself.
            if (*(p + 1) == '\0') // the '$' ends the pattern: the subject must end here
                return s == ms->src_end ? s : nullptr;
            break;
        case kEscape:
            if (*(p + 1) == 'b') { // a balanced string
                s = MatchBalance(ms, s, p + 2);
                if (s == nullptr)
                    return nullptr;
                // Skips "%b" and its two delimiters. MatchBalance has already refused a pattern
                // that lacks either, so this can't pass the terminator.
                p += 4;
                continue;
            }
            if (*(p + 1) == 'f') { // a frontier
                p += 2;
                if (*p != '[')
                    luaL_error(ms->lua, "missing '[' after '%%f' in pattern");
                const char *ep = ClassEnd(ms, p);
                // The subject counts as having a zero character before its start and after its
                // end. On " cat", "%f[%a]" matches between the space and the 'c': the previous
                // character is outside the set and the next one inside. It takes no characters.
                char previous = (s == ms->src_init) ? '\0' : *(s - 1);
                if (MatchBracketClass(Byte(previous), p, ep - 1) ||
                    !MatchBracketClass(Byte(*s), p, ep - 1))
                    return nullptr;
                p = ep;
                continue;
            }
            if (isdigit(Byte(*(p + 1)))) { // a back reference, %1 to %9
                s = MatchCapture(ms, s, Byte(*(p + 1)));
                if (s == nullptr)
                    return nullptr;
                p += 2;
                continue;
            }
            break;
        default:
            break;
        }
        // A single-character item, perhaps repeated.
        const char *ep = ClassEnd(ms, p);
        // False at the subject's end as well, where items marked '?', '*' or '-' can still match
        // with no repetitions.
        bool m = s < ms->src_end && SingleMatch(Byte(*s), p, ep);
        switch (*ep) {
        case '?': {
            const char *res;
            // Tries with the character first. If the rest fails, the loop goes on as if the item
            // weren't there, from the same s.
            if (m && (res = Match(ms, s + 1, ep + 1)) != nullptr)
                return res;
            p = ep + 1;
            continue;
        }
        case '*':
            return MaxExpand(ms, s, p, ep);
        case '+':
            // The first repetition is taken here, so MaxExpand's zero further ones still make one.
            return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-':
            return MinExpand(ms, s, p, ep);
        default:
            if (!m)
                return nullptr;
            s++;
            p = ep;
            continue;
        }
    }
}

void PushOneCapture(MatchState *ms, int i, const char *s, const char *e) {
    // Without captures, index 0 means the whole match, so "%1" in a replacement works for a
    // pattern that has no parentheses.
    if (i >= ms->level) {
        if (i == 0) // no captures: the whole match
            lua_pushlstring(ms->lua, s, (size_t)(e - s));
        else
            luaL_error(ms->lua, "invalid capture index");
        return;
    }
    ptrdiff_t l = ms->capture[i].len;
    if (l == kCaptureUnfinished)
        luaL_error(ms->lua, "unfinished capture");
    // A position is pushed as a number counted from 1: a "()" at the subject's start gives 1.
    if (l == kCapturePosition)
        lua_pushinteger(ms->lua, ms->capture[i].init - ms->src_init + 1);
    else
        lua_pushlstring(ms->lua, ms->capture[i].init, (size_t)l);
}

int PushCaptures(MatchState *ms, const char *s, const char *e) {
    // A null s means that the caller wants no whole match in place of missing captures:
    // string.find has already pushed the start and the end.
    int nlevels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->lua, nlevels, "too many captures");
    for (int i = 0; i < nlevels; i++)
        PushOneCapture(ms, i, s, e);
    return nlevels;
}

// The capture array stays unset, which is fine as long as its readers keep below level.
void StartMatching(MatchState *ms, lua_State *L, const char *s, size_t length) {
    ms->lua = L;
    ms->src_init = s;
    ms->src_end = s + length;
    ms->level = 0;
    ms->nesting = 0;
    ms->steps = 0;
}

// A position counted from 1, negative from the end.
ptrdiff_t RelativePosition(ptrdiff_t pos, size_t len) {
    // For a length of 5, -1 becomes 5 and -5 becomes 1; anything further back becomes 0, which the
    // caller moves to the start.
    if (pos < 0)
        pos += (ptrdiff_t)len + 1;
    return pos >= 0 ? pos : 0;
}

int FindOrMatch(lua_State *L, bool find) {
    size_t l1, l2;
    const char *s = luaL_checklstring(L, 1, &l1);
    const char *p = luaL_checklstring(L, 2, &l2);
    ptrdiff_t init = RelativePosition((ptrdiff_t)luaL_optinteger(L, 3, 1), l1) - 1;
    if (init < 0)
        init = 0;
    else if ((size_t)init > l1)
        init = (ptrdiff_t)l1;
    if (find && (lua_toboolean(L, 4) || strpbrk(p, kSpecials) == nullptr)) {
        // A plain search, in time linear in the two lengths.
        const void *found = memmem(s + init, l1 - (size_t)init, p, l2);
        if (found != nullptr) {
            const char *s2 = static_cast<const char *>(found);
            // The end is inclusive: "ll" in "hello" gives 3 and 4. An empty pattern gives an end
            // one below its start.
            lua_pushinteger(L, s2 - s + 1);
            lua_pushinteger(L, (lua_Integer)(s2 - s + (ptrdiff_t)l2));
            return 2;
        }
    } else {
        MatchState ms;
        bool anchor = (*p == '^');
        if (anchor)
            p++;
        const char *s1 = s + init;
        StartMatching(&ms, L, s, l1);
        // The subject's end is tried too, so that a pattern that can match nothing also matches in
        // an empty subject.
        do {
            ms.level = 0;
            const char *res = Match(&ms, s1, p);
            if (res != nullptr) {
                if (find) {
                    lua_pushinteger(L, s1 - s + 1); // start
                    lua_pushinteger(L, res - s);    // end
                    return PushCaptures(&ms, nullptr, nullptr) + 2;
                }
                return PushCaptures(&ms, s1, res);
            }
        } while (s1++ < ms.src_end && !anchor);
    }
    lua_pushnil(L);
    return 1;
}

int Find(lua_State *L) { return FindOrMatch(L, true); }

int MatchFirst(lua_State *L) { return FindOrMatch(L, false); }

// The iterator keeps the subject, the pattern and the next start as upvalues, and builds a new
// MatchState on each call. A leading '^' isn't taken off here, so it matches a literal '^'.
int GmatchNext(lua_State *L) {
    MatchState ms;
    size_t ls;
    const char *s = lua_tolstring(L, lua_upvalueindex(1), &ls);
    const char *p = lua_tostring(L, lua_upvalueindex(2));
    StartMatching(&ms, L, s, ls);
    for (const char *src = s + (size_t)lua_tointeger(L, lua_upvalueindex(3)); src <= ms.src_end;
         src++) {
        ms.level = 0;
        const char *e = Match(&ms, src, p);
        if (e != nullptr) {
            // An empty match must move the start on, or the iterator would give it again for ever.
            // "x*" on "ab" matches at 0, 1 and 2; the start is then 3, past the end, and the loop
            // finishes.
            lua_Integer next = e - s;
            if (e == src)
                next++; // an empty match: go on one character further
            lua_pushinteger(L, next);
            lua_replace(L, lua_upvalueindex(3));
            return PushCaptures(&ms, src, e);
        }
    }
    return 0;
}

int Gmatch(lua_State *L) {
    luaL_checkstring(L, 1);
    luaL_checkstring(L, 2);
    // Drops extra arguments, so that the closure's three upvalues are exactly the subject, the
    // pattern and the offset.
    lua_settop(L, 2);
    lua_pushinteger(L, 0);
    lua_pushcclosure(L, GmatchNext, 3);
    return 1;
}

void AddReplacementText(MatchState *ms, luaL_Buffer *b, const char *s, const char *e) {
    size_t l;
    const char *news = lua_tolstring(ms->lua, 3, &l);
    for (size_t i = 0; i < l; i++) {
        if (news[i] != kEscape) {
            luaL_addchar(b, news[i]);
            continue;
        }
        i++; // the escape itself
        if (!isdigit(Byte(news[i]))) {
            luaL_addchar(b, news[i]);
        } else if (news[i] == '0') {
            luaL_addlstring(b, s, (size_t)(e - s));
        } else {
            // The digit counts from 1 and the index from 0. The capture goes on top of the stack,
            // where luaL_addvalue takes it from before the next piece is added.
            PushOneCapture(ms, news[i] - '1', s, e);
            luaL_addvalue(b);
        }
    }
    Count(ms, (unsigned)l);
}

void AddReplacement(MatchState *ms, luaL_Buffer *b, const char *s, const char *e) {
    lua_State *L = ms->lua;
    // The replacement is reached by its fixed index 3, because the buffer may keep pieces on the
    // stack above the arguments. Text adds itself to the buffer and returns; a function or a table
    // leaves one value on top for the checks below.
    switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING:
        AddReplacementText(ms, b, s, e);
        return;
    case LUA_TFUNCTION: {
        lua_pushvalue(L, 3);
        int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        PushOneCapture(ms, 0, s, e);
        lua_gettable(L, 3);
        break;
    }
    if (!lua_toboolean(L, -1)) { // nil or false: the match stays as it was
        lua_pop(L, 1);
        lua_pushlstring(L, s, (size_t)(e - s));
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

int Gsub(lua_State *L) {
    size_t srcl;
    const char *src = luaL_checklstring(L, 1, &srcl);
    const char *p = luaL_checkstring(L, 2);
    int tr = lua_type(L, 3);
    // The default allows one match at each position and one at the end, the most there can be: an
    // empty pattern on "abc" matches 4 times.
    int max_s = luaL_optint(L, 4, (int)(srcl + 1));
    bool anchor = (*p == '^');
    if (anchor)
        p++;
    luaL_argcheck(L,
                  tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION ||
                      tr == LUA_TTABLE,
                  3, "string/function/table expected");
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    MatchState ms;
    StartMatching(&ms, L, src, srcl);
    int n = 0;
    while (n < max_s) {
        // A successful match leaves its captures in place, so they have to be dropped before the
        // next attempt.
        ms.level = 0;
        const char *e = Match(&ms, src, p);
        if (e) {
            n++;
            AddReplacement(&ms, &b, src, e);
        }
        // An empty match copies one character and moves on, so the loop ends. Replacing "b*" by
        // "-" in "abc" gives "-a--c-" with 4 matches, one of them the 'b' and three empty.
        if (e && e > src) // a match that took something: go on after it
            src = e;
        else if (src < ms.src_end)
            luaL_addchar(&b, *src++);
        else
            break;
        if (anchor)
            break;
    }
    // Copies what is left when the limit or an anchor stopped the loop early.
    luaL_addlstring(&b, src, (size_t)(ms.src_end - src));
    luaL_pushresult(&b);
    lua_pushinteger(L, n);
    return 2;
}

int Rep(lua_State *L) {
    size_t l;
    const char *s = luaL_checklstring(L, 1, &l);
    int n = luaL_checkint(L, 2);
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    // Repeating nothing gives nothing, however often: no need to count the times.
    if (l == 0)
        n = 0;
    // A negative or zero count skips the loop and gives an empty string.
    for (unsigned steps = 0; n-- > 0;) {
        luaL_addlstring(&b, s, l);
        // A long text counts as one full share at most, which keeps steps below twice
        // kBudgetSteps, so it can't overflow. A text of 5 characters is checked every 4000 copies.
        steps += (unsigned)(l < kBudgetSteps ? l : kBudgetSteps);
        if (steps >= kBudgetSteps) {
            steps = 0;
            LuaCheckScriptBudget(L);
        }
    }
    luaL_pushresult(&b);
    return 1;
}

} // namespace

void LuaInstallBoundedStringFunctions(lua_State *state) {
    lua_getfield(state, LUA_GLOBALSINDEX, LUA_STRLIBNAME);
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return;
    }
    // The old name of gmatch, where the library still gives it, stays the same function.
    lua_getfield(state, -1, "gfind");
    lua_getfield(state, -2, "gmatch");
    // Compared before gmatch is replaced, as the two would differ afterwards. The test for nil
    // keeps two missing functions from counting as the same one.
    bool gfind_is_gmatch = !lua_isnil(state, -1) && lua_rawequal(state, -1, -2);
    lua_pop(state, 2);
    const luaL_Reg functions[] = {
        {"find", Find}, {"match", MatchFirst}, {"gmatch", Gmatch}, {"gsub", Gsub}, {"rep", Rep},
    };
    for (const luaL_Reg &function : functions) {
        lua_pushcfunction(state, function.func);
        lua_setfield(state, -2, function.name);
    }
    if (gfind_is_gmatch) {
        // Reads back the new gmatch, so that both names hold the same function value again.
        lua_getfield(state, -1, "gmatch");
        lua_setfield(state, -2, "gfind");
    }
    lua_pop(state, 1);
}
