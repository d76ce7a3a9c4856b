// The UI Lua functions on components: list boxes, touch fields, emitters and paths addressed by
// exact name in the calling set (a missing name or a component of another kind does nothing),
// the calling set's component queries, the event slots, and the cursor queries, which look at the
// top screen whichever script asks. They run on the thread of the calling script.
#include <lauxlib.h>
#include <lua.h>

#include "components/ui-comp-emitter.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-lua.h"
#include "components/ui-comp-path.h"
#include "components/ui-comp-touchfield.h"
#include "components/ui-comp.h"
#include "lua/binding-helpers.h"
#include "lua/lua-text.h"
#include "particles/part-fx-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-lua.h"
#include "screens/ui-set.h"

namespace uilua {

namespace {

// The calling set's component of that name when it is of Kind; null otherwise.
template <class Kind> Kind *CallingCompOfKind(lua_State *L, int name_index) {
    UIComp *comp = CallingComp(L, Text(L, name_index));
    return comp && comp->GetType() == Kind::TYPE ? static_cast<Kind *>(comp) : nullptr;
}

Vector2 PointArgument(lua_State *L, int index) {
    return Vector2(UIPropNumber(L, index), UIPropNumber(L, index + 1));
}

// A missing ease flag, or one that is not a boolean, eases.
bool EaseFlag(lua_State *L, int index) {
    return lua_type(L, index) == LUA_TBOOLEAN ? lua_toboolean(L, index) != 0 : true;
}

// The component of that name in the top screen's set; null when the stack is empty.
UIComp *TopScreenComp(lua_State *L) {
    Screen *top = g_ScreenManager.PeekScreen(0);
    const char *comp_name = Text(L, 1);
    return top && top->GetUISet() && comp_name ? top->GetUISet()->GetComp(comp_name) : nullptr;
}

int PushBoolean(lua_State *L, bool value) {
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int AnswerOnTopScreen(lua_State *L, bool (ScreenManager::*query)(UIComp *) const) {
    UIComp *comp = TopScreenComp(L);
    return comp ? PushBoolean(L, (g_ScreenManager.*query)(comp)) : 0;
}

// The text stays an argument of "%s": a '%' in a translation or a player's name is shown as it
// is and never reads arguments that are not there.
const char *LineText(lua_State *L) {
    const char *text = Text(L, 2);
    return text ? text : "";
}

} // namespace

int ClearListbox(lua_State *L) {
    if (UICompListbox *listbox = CallingCompOfKind<UICompListbox>(L, 1))
        listbox->Clear();
    return 0;
}

// The lines and texts a script gives are kept on its state's account until the list lets go of
// them (script-keep.h).
int AddListboxLine(lua_State *L) {
    if (UICompListbox *listbox = CallingCompOfKind<UICompListbox>(L, 1))
        listbox->AddScriptLine(LineText(L));
    return 0;
}

int SetListboxLineTextRight(lua_State *L) {
    if (UICompListbox *listbox = CallingCompOfKind<UICompListbox>(L, 1))
        listbox->SetScriptLineTextRight(listbox->GetNumLines() - 1, LineText(L));
    return 0;
}

int SetListboxLineBitmap(lua_State *L) {
    KvBitmap *bitmap = kv->LoadBitmap(ResourceNameArgument(L, 2), (KvCacheMode)4);
    if (UICompListbox *listbox = CallingCompOfKind<UICompListbox>(L, 1))
        listbox->SetLineBitmap(listbox->GetNumLines() - 1, bitmap);
    return 0;
}

int ScrollListboxUp(lua_State *L) {
    if (UICompListbox *listbox = CallingCompOfKind<UICompListbox>(L, 1))
        listbox->Scroll(false);
    return 0;
}

int ScrollListboxDown(lua_State *L) {
    if (UICompListbox *listbox = CallingCompOfKind<UICompListbox>(L, 1))
        listbox->Scroll(true);
    return 0;
}

// AutoMoveTouchfieldTo (comp, axis, target, duration, ease in, ease out): the target comes to the
// middle of a reference-sized view.
int AutoMoveTouchfieldTo(lua_State *L) {
    UICompTouchField *field = CallingCompOfKind<UICompTouchField>(L, 1);
    if (!field)
        return 0;
    bool vertical = KV_StrEqualNoCase(Text(L, 2), "y");
    float size =
        (float)(vertical ? GetScreenSize().reference_height : GetScreenSize().reference_width);
    float target = UIPropNumber(L, 3) - size * 0.5f / field->GetOwnScale();
    field->MoveAxisTo(vertical, target, UIPropNumber(L, 4), EaseFlag(L, 5), EaseFlag(L, 6));
    return 0;
}

int ZoomTouchfieldTo(lua_State *L) {
    if (UICompTouchField *field = CallingCompOfKind<UICompTouchField>(L, 1))
        field->ZoomTo(UIPropNumber(L, 2));
    return 0;
}

int SetTouchfieldZoomPos(lua_State *L) {
    if (UICompTouchField *field = CallingCompOfKind<UICompTouchField>(L, 1))
        field->SetZoomPoint(PointArgument(L, 2));
    return 0;
}

// SpawnEmitterFX (comp, fx name, x, y, angle, delay).
int SpawnEmitterFX(lua_State *L) {
    if (UICompEmitter *emitter = CallingCompOfKind<UICompEmitter>(L, 1))
        emitter->SpawnFX(g_PartFXManager.GetFX(ResourceNameArgument(L, 2)), PointArgument(L, 3),
                         UIPropNumber(L, 5), UIPropNumber(L, 6), true);
    return 0;
}

int ResetEmitter(lua_State *L) {
    if (UICompEmitter *emitter = CallingCompOfKind<UICompEmitter>(L, 1))
        emitter->ResetParticles();
    return 0;
}

// The count is read whole and clamped, so a huge one reaches the emitter's cap as it is.
int SetEmitterParticlePoolSize(lua_State *L) {
    if (UICompEmitter *emitter = CallingCompOfKind<UICompEmitter>(L, 1))
        emitter->SetParticlePoolSize(UIPropWhole(L, 2));
    return 0;
}

// UICompEvent (event): the event's slot of the active component takes the event's own name.
int UICompEvent(lua_State *L) {
    UISet *set = CallingSet(L);
    const char *event = Text(L, 1);
    if (!set || !set->GetActiveComp() || !event)
        return 0;
    for (int i = 0; i < UICOMP_HANDLER_COUNT; i++)
        if (KV_StrEqualNoCase(event, UICOMP_HANDLER_NAMES[i]))
            set->GetActiveComp()->SetHandler(UICOMP_HANDLER_NAMES[i], event);
    return 0;
}

int DoesCompExist(lua_State *L) { return PushBoolean(L, CallingComp(L, Text(L, 1)) != nullptr); }

int GetComps(lua_State *L) {
    UISet *set = CallingSet(L);
    if (!set)
        return 0;
    int count = set->GetNumComps();
    // One result per component: a large set needs more than the few slots Lua guarantees.
    if (!lua_checkstack(L, count)) {
        kv->Log(KV_LOG_WARNING, "GetComps: the Lua stack cannot hold %d component names of '%s'.\n",
                count, set->GetUISetName() ? set->GetUISetName() : "");
        return 0;
    }
    for (int i = 0; i < count; i++)
        lua_pushstring(L, set->GetCompAt(i)->GetName());
    return count;
}

int GetCompNameByIndex(lua_State *L) {
    UISet *set = CallingSet(L);
    UIComp *comp = set ? set->GetCompAt(LuaToInt(L, 1)) : nullptr;
    return comp ? PushTextOrNothing(L, comp->GetName()) : 0;
}

int GetNumberOfComps(lua_State *L) {
    UISet *set = CallingSet(L);
    lua_pushinteger(L, set ? set->GetNumComps() : 0);
    return 1;
}

int CompExists(lua_State *L) {
    if (!CallingSet(L))
        return 0;
    return DoesCompExist(L);
}

int GetPathPointAt(lua_State *L) {
    UICompPath *path = CallingCompOfKind<UICompPath>(L, 1);
    int index =
        path ? path->GetClosestPoint(PointArgument(L, 2), 50.0f * GetScreenSize().reference_scale)
             : -1;
    lua_pushinteger(L, index);
    return 1;
}

int IsPointOverExpandedArea(lua_State *L) {
    UIComp *comp = CallingComp(L, Text(L, 1));
    return PushBoolean(L, comp && comp->HitTest(PointArgument(L, 2), comp->GetExpandedHitArea()));
}

int GetActiveCompName(lua_State *L) {
    UISet *set = CallingSet(L);
    UIComp *active = set ? set->GetActiveComp() : nullptr;
    lua_pushstring(L, active && active->GetName() ? active->GetName() : "");
    return 1;
}

int IsCursorOver(lua_State *L) { return AnswerOnTopScreen(L, &ScreenManager::IsCursorOver); }

int IsCursorFocusOver(lua_State *L) {
    return AnswerOnTopScreen(L, &ScreenManager::IsCursorFocusOver);
}

int IsCursorLockedTo(lua_State *L) {
    UIComp *comp = TopScreenComp(L);
    return comp ? PushBoolean(L, g_ScreenManager.IsCursorLockedTo(comp)) : 0;
}

int SetUIFocus(lua_State *L) {
    if (UIComp *comp = CallingComp(L, Text(L, 1)))
        g_ScreenManager.SetFocusComp(comp);
    return 0;
}

} // namespace uilua
