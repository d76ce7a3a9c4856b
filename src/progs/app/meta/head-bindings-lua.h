// The Lua functions (BT_) with which the UI scripts draw and animate the two shared heads,
// HeadSmall and HeadMedium. Numbers read with Lua's conversion (missing ones as 0); an emotion is
// a name ("HAPPY"), a missing one IDLE. None returns a result. The functions run on the frame
// thread; the registration may run on a screen loader thread and holds the main-loop lock.
#pragma once

struct lua_State;

// Loads both heads (once) and registers the five functions, in the order below.
void RegisterHeadBindings();

// (x, y, scale, emotion): the small head there, upright, then drawn.
int BT_DrawHeadSmall(lua_State *L);
// (dt): the small head's blink, mouth and ink ring.
int BT_UpdateHeadSmall(lua_State *L);
// (x, y, scale, emotion): the medium head there, upright, then drawn.
int BT_DrawHeadMedium(lua_State *L);
// (dt)
int BT_UpdateHeadMedium(lua_State *L);
// (): both heads' current emotion starts over.
int BT_ResetHeadEmotionAnimation(lua_State *L);
