// What the UI Lua function files share: reading arguments, finding the calling UI set, and the
// functions of each file, which ui-lua.cpp registers in their fixed order. Internal to the
// screens' Lua bindings; the threads are those of the script that calls (see ui-lua.cpp).
#pragma once

#include <lua.h>

class Screen;
class UIComp;
class UISet;

namespace uilua {

// Text arguments: numbers become text, a missing argument gives null.
inline const char *Text(lua_State *L, int index) { return lua_tolstring(L, index, nullptr); }

// The UI set that owns the state; null for the main state and other ownerless ones.
UISet *CallingSet(lua_State *L);
// The calling set's screen; null without a set or when the set has none (the templates set).
Screen *CallingScreen(lua_State *L);
// The calling set's component of exactly that name; null without a set or such a component.
UIComp *CallingComp(lua_State *L, const char *comp_name);

// Component functions (ui-lua-comps.cpp).
int ClearListbox(lua_State *L);
int AddListboxLine(lua_State *L);
int SetListboxLineTextRight(lua_State *L);
int SetListboxLineBitmap(lua_State *L);
int ScrollListboxUp(lua_State *L);
int ScrollListboxDown(lua_State *L);
int AutoMoveTouchfieldTo(lua_State *L);
int ZoomTouchfieldTo(lua_State *L);
int SetTouchfieldZoomPos(lua_State *L);
int SpawnEmitterFX(lua_State *L);
int ResetEmitter(lua_State *L);
int SetEmitterParticlePoolSize(lua_State *L);
int UICompEvent(lua_State *L);
int DoesCompExist(lua_State *L);
int GetComps(lua_State *L);
int GetCompNameByIndex(lua_State *L);
int GetNumberOfComps(lua_State *L);
int CompExists(lua_State *L);
int GetPathPointAt(lua_State *L);
int IsPointOverExpandedArea(lua_State *L);
int GetActiveCompName(lua_State *L);
int IsCursorOver(lua_State *L);
int IsCursorFocusOver(lua_State *L);
int IsCursorLockedTo(lua_State *L);
int SetUIFocus(lua_State *L);

// Screen functions (ui-lua-screens.cpp).
int LoadUI(lua_State *L);
int CreateScreen(lua_State *L);
int IsIntervalElapsed(lua_State *L);
int GetActiveScreenProperty(lua_State *L);
int SendScreenMessage(lua_State *L);
int GetScreenMessage(lua_State *L);
int IsScreenLeaving(lua_State *L);
int GetActiveScreenTransPhase(lua_State *L);
int GetScreenTransPhase(lua_State *L);
int GetActiveScreenAnimKey(lua_State *L);
int GetActiveScreenTimer(lua_State *L);
int GetActiveScreenName(lua_State *L);
int GetScreenPosX(lua_State *L);
int GetScreenPosY(lua_State *L);
int GetScreenWidth(lua_State *L);
int GetScreenHeight(lua_State *L);
int GetScreenReferenceScale(lua_State *L);
int GetScreenReferenceScaleBasedOnWidth(lua_State *L);
int GetScreenReferenceScaleBasedOnHeight(lua_State *L);
int GetScreenReferenceWidth(lua_State *L);
int GetScreenReferenceHeight(lua_State *L);
int IsEditModeActive(lua_State *L);
int SetCursor(lua_State *L);
int IsScreenInStack(lua_State *L);
int IsTopScreen(lua_State *L);
int PeekScreen(lua_State *L);
int GetNumberOfScreensInStack(lua_State *L);
int PushScreen(lua_State *L);
int PopScreen(lua_State *L);
int PopAllScreens(lua_State *L);
int SwitchScreen(lua_State *L);
int KorvaReInit(lua_State *L);
int PrintAllScreens(lua_State *L);
int Screens(lua_State *L);

} // namespace uilua
