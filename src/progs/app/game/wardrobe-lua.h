// The wardrobe's Lua functions (Wardrobe_); an item id is argument 1 as a string. Registered by
// Wardrobe::Initialize; they act on g_Wardrobe. Frame thread.
#pragma once

struct lua_State;

// (id) -> boolean: whether that item is worn
int Wardrobe_IsActiveItem(lua_State *L);
// (id or "DEFAULT") -> none
int Wardrobe_SetActiveItem(lua_State *L);
// () -> string: the worn item's small bitmap, "!NONE" when no item is worn or the id names none
int Wardrobe_GetActiveItemBitmapSmall(lua_State *L);
