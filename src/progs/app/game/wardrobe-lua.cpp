/*
 * Thin bridges from Lua to g_Wardrobe: each reads its arguments from the stack, calls the wardrobe
 * and returns the number of results it pushed.
 */
#include "game/wardrobe-lua.h"

#include <lua.h>

#include "bitmap.h"
#include "game/wardrobe.h"

namespace {

const char *Id(lua_State *L) {
    // The type is tested first because lua_tostring would also accept a number and convert it in
    // place.
    return lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : nullptr;
}

} // namespace

int Wardrobe_IsActiveItem(lua_State *L) {
    lua_pushboolean(L, g_Wardrobe.IsActiveItem(Id(L)));
    return 1;
}

int Wardrobe_SetActiveItem(lua_State *L) {
    g_Wardrobe.SetActiveItem(Id(L));
    return 0;
}

int Wardrobe_GetActiveItemBitmapSmall(lua_State *L) {
    const WardrobeItem *item = g_Wardrobe.GetItem(g_Wardrobe.GetActiveItemId());
    const char *name =
        item != nullptr && item->small_bitmap != nullptr ? item->small_bitmap->name : nullptr;
    lua_pushstring(L, name != nullptr ? name : "!NONE");
    return 1;
}
