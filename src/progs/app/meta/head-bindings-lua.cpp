/*
 * Lets scripts draw and animate the shared heads. Both draw functions go through DrawHead, which
 * sets position, scale, size and emotion from scratch on each call, so a script passes all four
 * arguments every time. The update functions only forward the time step, and the reset puts the
 * emotion time of both heads back to zero.
 */
#include "meta/head-bindings-lua.h"

#include <lua.h>

#include "game/character-head.h"
#include "korva-interface.h"
#include "lua/binding-helpers.h"
#include "lua/lua-manager.h"

namespace {

int DrawHead(lua_State *L, CharacterHead &head, int size) {
    head.SetPosition(NumberArgument(L, 1), NumberArgument(L, 2));
    head.SetScale(NumberArgument(L, 3));
    head.SetSize(size);
    head.SetEmotion(GetEmotionFromString(lua_tostring(L, 4)));
    head.SetAngle(CharacterHead::kUpright);
    head.Draw();
    return 0;
}

} // namespace

int BT_DrawHeadSmall(lua_State *L) { return DrawHead(L, HeadSmall, 0); }

int BT_UpdateHeadSmall(lua_State *L) {
    HeadSmall.Update(NumberArgument(L, 1));
    return 0;
}

int BT_DrawHeadMedium(lua_State *L) { return DrawHead(L, HeadMedium, 1); }

int BT_UpdateHeadMedium(lua_State *L) {
    HeadMedium.Update(NumberArgument(L, 1));
    return 0;
}

int BT_ResetHeadEmotionAnimation(lua_State *L) {
    (void)L;
    HeadSmall.SetEmotionTime(0.0f);
    HeadMedium.SetEmotionTime(0.0f);
    return 0;
}

void RegisterHeadBindings() {
    HeadSmall.Load();
    HeadMedium.Load();
    // Both heads are loaded before the lock is taken, so it is held only while the functions are
    // added.
    kv->LockMainLoop();
    g_LuaManager.AddLuaFunction("BT_DrawHeadSmall", BT_DrawHeadSmall);
    g_LuaManager.AddLuaFunction("BT_UpdateHeadSmall", BT_UpdateHeadSmall);
    g_LuaManager.AddLuaFunction("BT_DrawHeadMedium", BT_DrawHeadMedium);
    g_LuaManager.AddLuaFunction("BT_UpdateHeadMedium", BT_UpdateHeadMedium);
    g_LuaManager.AddLuaFunction("BT_ResetHeadEmotionAnimation", BT_ResetHeadEmotionAnimation);
    kv->UnlockMainLoop();
}
