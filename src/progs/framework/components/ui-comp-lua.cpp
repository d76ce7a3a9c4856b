/*
 * Carries property values between a script's Lua stack and a component. On a set, the bytes of the
 * string arguments first go to KeepScriptTexts, and only if it agrees does SetProperty read the
 * arguments, through an adapter that turns an index counted from 0 into a stack slot. On a get, a
 * second adapter pushes each value the component answers with. Both adapters borrow the Lua state
 * for a single call.
 */
#include "components/ui-comp-lua.h"

#include <lua.h>

#include "components/ui-comp-host.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp.h"
#include "lua/binding-helpers.h"

namespace {

// A script's arguments from `first` on.
class LuaPropArgs final : public UIPropArgs {
  public:
    LuaPropArgs(lua_State *L, int first) : lua_(L), first_(first) {}

    bool IsNone(int index) const override { return lua_isnoneornil(lua_, At(index)); }
    bool IsBoolean(int index) const override { return lua_isboolean(lua_, At(index)); }
    // A number is not a string here, though lua_isstring would accept it.
    bool IsString(int index) const override { return lua_type(lua_, At(index)) == LUA_TSTRING; }
    double Raw(int index) const override { return lua_tonumber(lua_, At(index)); }
    bool Truth(int index) const override { return lua_toboolean(lua_, At(index)) != 0; }
    // lua_tostring changes a number into a string in its own stack slot, and the pointer is good
    // only while Lua still holds that value.
    const char *Text(int index) const override { return lua_tostring(lua_, At(index)); }
    UICompSet *CallingSet() const override { return GetUICompHost()->GetUISetOfLuaState(lua_); }

  private:
    // With first_ at 2, index 0 is stack slot 2 and index 1 is slot 3.
    int At(int index) const { return first_ + index; }

    lua_State *lua_;
    int first_;
};

class LuaPropAnswer final : public UIPropAnswer {
  public:
    explicit LuaPropAnswer(lua_State *L) : lua_(L) {}

    void Number(double value) override { lua_pushnumber(lua_, value); }
    void Integer(long long value) override { lua_pushinteger(lua_, (lua_Integer)value); }
    void Boolean(bool value) override { lua_pushboolean(lua_, value ? 1 : 0); }
    void Text(const char *value) override { lua_pushstring(lua_, value); }
    void Nil() override { lua_pushnil(lua_); }

  private:
    lua_State *lua_;
};

// Index 1 holds the property's path; the values follow it.
const int kFirstValue = 2;

// The texts among the values, which the component may keep.
size_t TextBytes(lua_State *L) {
    // Each string counts with one byte for its terminator, so "ab" and "icon" come to 3 + 5 = 8;
    // numbers and booleans add nothing.
    size_t bytes = 0;
    for (int i = kFirstValue; i <= lua_gettop(L); i++)
        if (lua_type(L, i) == LUA_TSTRING)
            bytes += lua_objlen(L, i) + 1;
    return bytes;
}

} // namespace

int LuaSetCompProperty(UIComp *comp, const char *property, lua_State *L) {
    // A property a script sets keeps the texts it is given: on the script's account, before it
    // takes them (script-keep.h).
    if (!comp->KeepScriptTexts(property, TextBytes(L)))
        return 0;
    LuaPropArgs args(L, kFirstValue);
    return comp->SetProperty(property, args);
}

int LuaGetCompProperty(UIComp *comp, const char *property, lua_State *L) {
    LuaPropAnswer answer(L);
    return comp->GetProperty(property, answer);
}

// The given slot becomes the first argument, so Whole(0) reads exactly that slot.
int UIPropWhole(lua_State *L, int index) { return LuaPropArgs(L, index).Whole(0); }

float UIPropNumber(lua_State *L, int index) { return LuaPropArgs(L, index).Number(0); }
