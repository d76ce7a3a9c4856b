// The screen manager's cursors: the per-step hover search, presses and clicks with their sounds
// and Lua events, the focus component, the cursor queries and the pointer events. Frame thread.
#include <math.h>

#include "components/ui-comp.h"
#include "korva-names.h"
#include "lua/lua-manager.h"
#include "managers/audio-manager.h"
#include "screens/screen-manager.h"
#include "managers/program-record.h"
#include "screens/screen.h"
#include "screens/ui-comp-selector.h"
#include "screens/ui-set.h"

namespace {

const float kAbsentIdleTime = 5.0f;  // a cursor idle longer than this counts as absent
// Must stay above kAbsentIdleTime, so that a cursor given this value counts as absent at once and
// not only after a wait.
const float kResetIdleTime = 6.0f;   // what a reset or a lifted finger sets
const float kClickMargin = 16.0f;    // how far off the pressed component a release still clicks
const float kHoverSoundGap = 0.2f;   // least time between two hover sounds
const float kClickableTrans = 0.999f; // a screen still fading in takes no clicks
const int kPointerCursors = 3;
const int kFirstNavigationCursor = 3;
const int kPlayers = 4;
const float kMinDragReach = 5.0f; // a scale drag needs the pointer this far from the pivot

bool IsPresent(const ScreenCursor &cursor) { return cursor.idle_time <= kAbsentIdleTime; }

void PlayCompSound(KvSound *sound) {
    if (sound)
        g_AudioManager.PlaySound(sound, 1.0f, 0.0f, 1.0f);
}

} // namespace

// Forgets components and presses on all cursors, used or not, but keeps their positions. The idle
// time makes them absent to the queries until they move, are pressed or take the focus.
void ScreenManager::ResetCursors() {
    for (ScreenCursor &cursor : cursors_) {
        cursor.comp = nullptr;
        cursor.locked_comp = nullptr;
        cursor.focus_comp = nullptr;
        cursor.button_held = false;
        cursor.repeat_delay = 0.3f;
        cursor.idle_time = kResetIdleTime;
    }
}

// One match resets all the cursors, so a press held by another cursor is dropped too. Cursors out
// of use are searched as well, since they may still hold a pointer from when they were in use.
void ScreenManager::ReleaseCompFromCursors(UIComp *comp) {
    if (!comp)
        return;
    for (const ScreenCursor &cursor : cursors_) {
        if (cursor.comp == comp || cursor.locked_comp == comp || cursor.focus_comp == comp) {
            ResetCursors();
            return;
        }
    }
}

// The reset also lets go of the button, so the next full pass of UpdateCursors treats the
// placeholder as released and drops the lock. Until then these cursors start no hover or press on
// a real component.
void ScreenManager::LockCursorsToPlaceholder() {
    ResetCursors();
    for (int i = 0; i < cursor_count_; i++)
        if (cursors_[i].in_use)
            cursors_[i].locked_comp = &empty_comp_;
}

Vector2 ScreenManager::GetCursorPosition() const { return cursors_[0].position; }

// Pointer events call this with dt 0 and the new position, UpdateCursors with the old position and
// the step's dt. So time is counted once per step, however many events arrive in between. A held
// button counts as activity even when the pointer rests.
void ScreenManager::MoveCursor(ScreenCursor *cursor, const Vector2 &new_position, float dt) {
    cursor->active_time += dt;
    cursor->idle_time += dt;
    if (cursor->button_held || KV_Abs(new_position.x - cursor->position.x) > 1e-6f ||
        KV_Abs(new_position.y - cursor->position.y) > 1e-6f)
        cursor->idle_time = 0.0f;
    // On a touch interface there is no pointer without a finger, so a cursor that is not pressed
    // is absent even if its position just changed.
    if (touch_interface_ && !cursor->button_held)
        cursor->idle_time = kResetIdleTime;
    cursor->position = new_position;
    // Called on each pass while the press lasts, also without movement. In edit mode the component
    // must not react to the drag itself, since DragComp moves it.
    if (cursor->locked_comp && !edit_mode_)
        cursor->locked_comp->OnCursorDrag(cursor, new_position, dt);
}

void ScreenManager::SetCursorComp(ScreenCursor *cursor, UIComp *comp) {
    // A navigation cursor's place is remembered per screen.
    if (comp && cursor->key_driven && comp->GetScreen() &&
        comp->GetScreen()->GetDefaultComp() != comp)
        comp->GetScreen()->SetDefaultComp(comp);
    // The Lua event below shares this condition, so a component without an over sound raises no
    // OnCursorEnter. The time gap holds back only the sound, not the event.
    if (comp && comp != cursor->comp && comp->GetOverSound() && comp->IsInteractive()) {
        if (hover_sound_timer_ > kHoverSoundGap) {
            hover_sound_timer_ = 0.0f;
            if (!touch_interface_)
                PlayCompSound(comp->GetOverSound());
        }
        UISet *set = stack_.Count() ? stack_[stack_.Count() - 1]->GetUISet() : nullptr;
        if (set && set->GetLua() && set->HasFunction(UISET_ON_CURSOR_ENTER))
            g_LuaManager.CallLuaFunctionS(set->GetLua(), "OnCursorEnter", comp->GetName());
    }
    cursor->comp = comp;
}

// The default component is set even if no cursor is on the screen. Only the cursor of a one-player
// screen, with player -1, is moved; those that belong to a numbered player stay where they are.
void ScreenManager::MoveNavigationTo(UIComp *comp) {
    Screen *screen = comp != nullptr ? comp->GetScreen() : nullptr;
    if (screen == nullptr || !comp->IsInteractive())
        return;
    screen->SetDefaultComp(comp);
    for (int i = kFirstNavigationCursor; i < kMaxCursors; i++) {
        ScreenCursor &cursor = cursors_[i];
        if (cursor.key_driven && cursor.player == -1 && cursor.comp != nullptr &&
            cursor.comp->GetScreen() == screen) {
            // A navigation cursor rests on its component's middle, where the hover search finds
            // the component again.
            cursor.comp = comp;
            cursor.position = comp->GetAlignedCenter();
        }
    }
}

// Stores the state at the press, from which DragComp works and to which it can return. Anything
// that changes the component must therefore come after this call. A null comp ends the press and
// sets neutral values.
void ScreenManager::LockCursor(ScreenCursor *cursor, UIComp *comp) {
    if (!edit_mode_ && comp && comp != cursor->locked_comp && comp->IsInteractive())
        PlayCompSound(comp->GetPressSound());
    cursor->locked_comp = comp;
    cursor->press_position = cursor->position;
    if (comp) {
        cursor->grab_offset = cursor->position - comp->GetStaticPosition();
        cursor->press_comp_position = Vector2(comp->GetPosition().x, comp->GetPosition().y);
        cursor->press_comp_scale = comp->GetOwnScale();
        cursor->press_comp_angles[0] = comp->GetOwnAngle().x;
        cursor->press_comp_angles[1] = comp->GetOwnAngle().y;
        cursor->press_comp_angles[2] = comp->GetOwnAngle().z;
    } else {
        cursor->grab_offset = Vector2(0.0f, 0.0f);
        cursor->press_comp_position = Vector2(0.0f, 0.0f);
        cursor->press_comp_scale = 1.0f;
        cursor->press_comp_angles[0] = cursor->press_comp_angles[1] =
            cursor->press_comp_angles[2] = 0.0f;
    }
}

void ScreenManager::ClickComponent(UIComp *comp, UISet *set) {
    if (!comp || !set || !comp->IsActive() || !comp->GetScreen() || stack_.Count() == 0)
        return;
    Screen *screen = comp->GetScreen();
    // A screen still fading in refuses the click, while one that is already leaving accepts it at
    // any stage of its fade.
    if (screen->GetTrans() < kClickableTrans && !screen->IsLeaving())
        return;
    if (screen != stack_[stack_.Count() - 1])
        return;
    // Set before the handlers run, so they already find the clicked component as the active one.
    set->SetActiveComp(comp);
    kv->CallExtension(comp->GetType() == UICOMP_EDITBOX ? "BeginKeyboardInput" : "EndKeyboardInput",
                      nullptr);
    PlayCompSound(comp->GetReleaseSound());
    // The component reacts first, then the Lua function, then the component's own Lua file, and
    // the screen's code last. Each step still uses comp, set or screen, so a handler must not
    // destroy them.
    comp->OnClick();
    if (set->GetLua() && set->HasFunction(UISET_ON_CLICK))
        g_LuaManager.CallLuaFunctionS(set->GetLua(), "OnClick", comp->GetName());
    const char *click_file = comp->GetHandler(UICOMP_HANDLER_ON_CLICK);
    if (click_file && *click_file && set->GetLua())
        g_LuaManager.ExecLuaFile(set->GetLua(), click_file);
    screen->OnCompClicked(comp, 0);
}

// Works on the first cursor only and clears its idle time, since the focus queries ignore an
// absent cursor. Setting null sends neither keyboard call, and so does setting the same component
// again.
void ScreenManager::SetFocusComp(UIComp *comp) {
    ScreenCursor &cursor = cursors_[0];
    cursor.idle_time = 0.0f;
    if (comp && comp != cursor.focus_comp)
        kv->CallExtension(comp->GetType() == UICOMP_EDITBOX ? "BeginKeyboardInput" : "EndKeyboardInput",
                          nullptr);
    cursor.focus_comp = comp;
}

bool ScreenManager::IsCursorOver(UIComp *comp) const {
    for (int i = 0; i < cursor_count_; i++)
        if (cursors_[i].in_use && IsPresent(cursors_[i]) && cursors_[i].comp == comp)
            return true;
    return false;
}

bool ScreenManager::IsCursorFocusOver(UIComp *comp) const {
    for (int i = 0; i < cursor_count_; i++)
        if (IsPresent(cursors_[i]) && cursors_[i].focus_comp == comp)
            return true;
    return false;
}

bool ScreenManager::IsCursorLockedTo(const UIComp *comp) const {
    for (int i = 0; i < cursor_count_; i++)
        if (IsPresent(cursors_[i]) && cursors_[i].locked_comp == comp)
            return true;
    return false;
}

// Idle time plays no part here, unlike in the queries above: a lock counts for as long as the
// cursor is in use.
bool ScreenManager::IsCursorLockedWithin(const UIComp *ancestor) const {
    if (!ancestor)
        return false;
    for (int i = 0; i < cursor_count_; i++) {
        const UIComp *locked = cursors_[i].locked_comp;
        if (cursors_[i].in_use && locked &&
            (locked == ancestor || locked->IsDescendantOf(ancestor)))
            return true;
    }
    return false;
}

// The input components reach the cursors through the components' host.
void ScreenManager::ClickComponent(UIComp *comp, UICompSet *set) {
    // Every set the components belong to is a UISet.
    ClickComponent(comp, static_cast<UISet *>(set));
}

UICompSet *ScreenManager::GetTopScreenUISet() const {
    return stack_.Count() ? stack_[stack_.Count() - 1]->GetUISet() : nullptr;
}

bool ScreenManager::IsCompFocused(const UIComp *comp) const {
    for (int i = 0; i < cursor_count_; i++)
        if (IsPresent(cursors_[i]) && cursors_[i].focus_comp == comp)
            return true;
    return false;
}

bool ScreenManager::IsCursorButtonHeld(const ScreenCursor *cursor) const {
    return cursor && cursor->button_held;
}

UIComp *ScreenManager::GetCompAtPosition(Screen *screen, const Vector2 &point) const {
    if (!screen || !screen->GetUISet())
        return nullptr;
    UIComp *found = nullptr;
    UISet *set = screen->GetUISet();
    // Goes through to the end because later components are drawn over earlier ones: if 2 and 5
    // both contain the point, 5 is the answer. Hidden components count too.
    for (int i = 0; i < set->GetNumComps(); i++)
        if (set->GetComps()[i]->ContainsPoint(point))
            found = set->GetComps()[i];
    return found;
}

// Ages the cursors, places the navigation cursors, then handles for each cursor either its running
// press or the hover search and a new press. It runs once per step and again, with dt 0, from the
// button events.
void ScreenManager::UpdateCursors(float dt) {
    for (int i = 0; i < kPointerCursors; i++) {
        ScreenCursor &cursor = cursors_[i];
        cursor.key_driven = false;
        cursor.in_use = true;
        MoveCursor(&cursor, cursor.position, dt);
    }
    // Starts again at 3 on each pass; the navigation cursors below raise it to 4 or 7, so cursors_
    // needs room for at least 7.
    cursor_count_ = kPointerCursors;

    Screen *top = stack_.Count() ? stack_[stack_.Count() - 1] : nullptr;
    // Navigation cursors: one for whoever plays a one-player screen, else one per player.
    if (!edit_mode_ && HasNavigationInterface() && top) {
        if (top->GetNumPlayers() == 1) {
            ScreenCursor &cursor = cursors_[kFirstNavigationCursor];
            if (IsPlayerInputPresent(-1)) {
                cursor.key_driven = true;
                cursor.in_use = true;
                // Has to be written each time, because the same cursor serves player 0 on a screen
                // for several players.
                cursor.player = -1;
                NavigateCursor(&cursor, dt);
            } else {
                cursor.in_use = false;
                cursor.active_time = 0.0f;
            }
            cursor_count_ = kFirstNavigationCursor + 1;
        } else {
            for (int player = 0; player < kPlayers; player++) {
                ScreenCursor &cursor = cursors_[kFirstNavigationCursor + player];
                cursor.in_use = false;
                if (top->HasCompForPlayer(player) && IsPlayerInputPresent(player)) {
                    cursor.in_use = true;
                    cursor.key_driven = true;
                    cursor.player = (int16_t)player;
                    NavigateCursor(&cursor, dt);
                }
            }
            cursor_count_ = kFirstNavigationCursor + kPlayers;
        }
    }

    // Positions and idle times are up to date by now, but until the top screen is fully shown no
    // hover, press or release is handled; a lock simply waits.
    if (!top || top->GetTrans() < 1.0f || (edit_mode_ && isolated_comp_))
        return;

    bool shift = Held(KV_KEY_SHIFT);
    for (int i = 0; i < cursor_count_; i++) {
        ScreenCursor &cursor = cursors_[i];
        if (cursor.locked_comp) {
            UIComp *pressed = cursor.locked_comp;
            selected_comp_ = pressed;
            if (!cursor.button_held) {
                // A release up to 16 pixels off the pressed component still clicks it. Beyond that
                // the press ends without a click.
                if (!edit_mode_ && pressed->IsActive() &&
                    pressed->HitTest(cursor.position, kClickMargin) && pressed->GetScreen())
                    ClickComponent(pressed, pressed->GetScreen()->GetUISet());
                // Done after the click, and without touching the pressed component again, since a
                // handler may have reset the cursors by then.
                LockCursor(&cursor, nullptr);
            } else if (i == 0 && edit_mode_) {
                DragComp(&cursor);
            }
            continue;
        }
        // Reached only while nothing is locked, so the mode chosen at the press holds until the
        // release, even if the modifier keys change in between.
        cursor.drag_mode = 0;
        // Only the topmost screen with a UI set is searched, front to back.
        UISet *set = nullptr;
        // A top screen without a set lets the search through to the one below, but ClickComponent
        // still refuses clicks there.
        for (int s = stack_.Count() - 1; s >= 0 && !set; s--)
            set = stack_[s]->GetUISet();
        UIComp *hit = nullptr;
        UIChainPass pass;
        for (int c = set ? set->GetNumComps() - 1 : -1; c >= 0 && !hit; c--) {
            UIComp *comp = set->GetComps()[c];
            if (edit_mode_) {
                // Hidden components can be grabbed in edit mode only with SHIFT down.
                if (comp->ContainsPoint(cursor.position) && (comp->IsVisible() || shift))
                    hit = comp;
            } else if (!comp->IsDisabled() && comp->IsVisible() &&
                       ((comp->GetExpandedHitArea() > 0.0f &&
                         comp->HitTest(cursor.position, comp->GetExpandedHitArea())) ||
                        comp->ContainsPoint(cursor.position))) {
                // The first hit from the front wins, also through its expanded area: with an area
                // of 20, a front component takes a point 15 pixels beside it even where one behind
                // contains that point. Disabled or hidden components let the search pass on.
                hit = comp;
            }
        }
        // The placeholder stands for empty ground. A button pressed there locks to it, so sliding
        // onto a component afterwards does not press that component.
        SetCursorComp(&cursor, hit ? hit : &empty_comp_);

        if (!cursor.comp || !cursor.button_held)
            continue;
        // A component can be locked by one cursor at a time; the later one only hovers.
        bool taken = false;
        for (int j = 0; j < cursor_count_; j++)
            if (j != i && cursors_[j].locked_comp == cursor.comp)
                taken = true;
        if (taken)
            continue;
        bool alt = Held(KV_KEY_ALT);
        // ALT acts on the selected component, whatever lies under the cursor, so it can be dragged
        // from behind others.
        if (edit_mode_ && alt)
            cursor.comp = selected_comp_;
        // The corners of the selected component's frame scale, tilt or rotate it.
        if (edit_mode_ && selected_comp_) {
            SelectionFrame frame;
            frame.SetFromComp(selected_comp_);
            if (frame.GetCornerAt(cursor.position.x, cursor.position.y) >= 0) {
                cursor.comp = selected_comp_;
                // On a corner, no key scales, ALT rotates, and ALT with SHIFT tilts.
                cursor.drag_mode = alt ? (shift ? 4 : 5) : 3;
            }
        }
        // Null here when ALT was held with nothing selected.
        if (!cursor.comp)
            continue;
        // Comes last, so CONTROL moves the component even when the press is on a corner. Without
        // it and off the corners the mode stays 0, and the press only selects.
        if (edit_mode_ && Held(KV_KEY_CONTROL))
            cursor.drag_mode = 2;
        LockCursor(&cursor, cursor.comp);
        // Set directly, without the keyboard calls of SetFocusComp; ClickComponent makes them if
        // the press ends as a click.
        cursor.focus_comp = cursor.comp;
    }
}

void ScreenManager::OnPointerEvent(KvEvent *event) {
    // The focus components get the event before the cursor is updated, so a press is still seen by
    // the component that had the focus until now, not by the one being pressed.
    for (int i = 0; i < cursor_count_; i++) {
        UIComp *focus = cursors_[i].focus_comp;
        if (focus && focus->IsInteractive())
            focus->OnInputEvent(event);
    }
    if (event->type != KV_EVENT_POINTER_MOVE && event->type != KV_EVENT_BUTTON_DOWN &&
        event->type != KV_EVENT_BUTTON_UP)
        return;
    if (event->pointer.index != 0)
        return;
    ScreenCursor &cursor = cursors_[0];
    Vector2 at((float)event->pointer.x, (float)event->pointer.y);
    if (event->type == KV_EVENT_POINTER_MOVE) {
        MoveCursor(&cursor, at, 0.0f);
    } else if (event->type == KV_EVENT_BUTTON_DOWN) {
        cursor.button_held = true;
        cursor.position = at;
        // Handled at once, not at the next step: a press and release between two steps would
        // otherwise leave button_held false by then, and the click would be lost.
        UpdateCursors(0.0f);
    } else {
        cursor.button_held = false;
        cursor.position = at;
        UpdateCursors(0.0f);
        // Set again after the update, because a click handler may have cleared the idle time
        // through SetFocusComp.
        if (touch_interface_)
            cursor.idle_time = kResetIdleTime;
    }
}

// The edit mode's drags of the pressed component: move, scale, tilt or rotate it from its state
// at the press; the right button or ESCAPE puts it back and drops the press.
void ScreenManager::DragComp(ScreenCursor *cursor) {
    UIComp *comp = cursor->locked_comp;
    if (!comp || comp == &empty_comp_)
        return;
    if (Held(KV_KEY_MOUSE_BUTTON_RIGHT) || Held(KV_KEY_ESCAPE)) {
        // Everything is put back before the lock below, which overwrites the stored press values.
        comp->MoveTo(cursor->press_comp_position.x, cursor->press_comp_position.y);
        comp->SetOwnAngle(Vector3(cursor->press_comp_angles[0], cursor->press_comp_angles[1],
                                  cursor->press_comp_angles[2]));
        comp->SetOwnScale(cursor->press_comp_scale);
        // With the placeholder locked, the button that is still down cannot grab the component
        // again before it is released.
        LockCursor(cursor, &empty_comp_);
        return;
    }
    Vector2 pivot = comp->GetStaticPosition();
    switch (cursor->drag_mode) {
    case 2: {
        // Keeps the grabbed spot under the cursor: grabbed at (120, 80) with the component at
        // (100, 50), the offset is (20, 30), and a cursor at (150, 90) asks for (130, 60). The
        // branches below turn that screen point into the units of the position type.
        Vector2 target = cursor->position - cursor->grab_offset;
        Vector2 position(comp->GetPosition().x, comp->GetPosition().y);
        Vector2 screen_size((float)size_.width, (float)size_.height);
        Vector2 moved;
        if (comp->GetPositionType() == UICOMP_POSITION_RELATIVE_TO_PARENT && !comp->GetParent()) {
            // Without a parent the position is a share of the screen: 320 pixels from the origin
            // on a width of 1280 give 0.25.
            moved = target - size_.origin;
            moved = Vector2(moved.x / screen_size.x, moved.y / screen_size.y);
        } else if (comp->GetPositionType() == UICOMP_POSITION_RELATIVE_TO_PARENT) {
            Vector2 shift = target - pivot;
            if (comp->InheritsAngle()) {
                // Turns the shift from screen axes into the parent's: under a parent rotated by 90
                // degrees, (10, 0) becomes (0, -10).
                float a = -comp->GetParent()->GetAngle();
                shift = Vector2(shift.x * cosf(a) - shift.y * sinf(a),
                                shift.x * sinf(a) + shift.y * cosf(a));
            }
            float parent_width = comp->GetParent()->GetWidth(),
                  parent_height = comp->GetParent()->GetHeight();
            // A shift of 10 in a parent 200 wide adds 0.05. Along an axis where the parent has no
            // size the position stays.
            moved = position + Vector2(parent_width != 0.0f ? shift.x / parent_width : 0.0f,
                                       parent_height != 0.0f ? shift.y / parent_height : 0.0f);
        } else if (comp->GetPositionType() == UICOMP_POSITION_RELATIVE_TO_SCREEN) {
            Vector2 own(position.x * screen_size.x, position.y * screen_size.y);
            // The pixels the parent adds to the component's own share. At width 1000 and origin 0,
            // position 0.2 is 200; with the pivot at 260 the parent adds 60, so a target of 300
            // gives 0.24.
            Vector2 parent_share = pivot - own - size_.origin;
            moved = target - size_.origin - parent_share;
            moved = Vector2(moved.x / screen_size.x, moved.y / screen_size.y);
        } else {
            // Here the position is in pixels, and its distance from the pivot is carried over
            // unchanged.
            moved = target - (pivot - position);
        }
        comp->MoveTo(moved.x, moved.y);
        break;
    }
    case 3: {
        float now = (cursor->position - pivot).Length();
        float then = (cursor->press_position - pivot).Length();
        // Scales from the value at the press, so passes do not add up: pressed 50 from the pivot
        // and now 75 away, a scale of 2 becomes 3. Near the pivot the ratio would jump or divide
        // by zero, so the scale is left alone.
        if (now > kMinDragReach && then > kMinDragReach)
            comp->SetOwnScale(cursor->press_comp_scale * now / then);
        break;
    }
    case 4: {
        const KvVideoParams &display = ProgramRecord()->parms;
        Vector2 d = cursor->position - cursor->press_position;
        // Two full turns across the whole display, so half its height turns the component once.
        // Vertical movement changes the x angle, horizontal movement the y angle.
        float turn = 4.0f * kPi;
        Vector3 angle = comp->GetOwnAngle();
        if (display.height > 0)
            angle.x = cursor->press_comp_angles[0] + turn * d.y / (float)display.height;
        if (display.width > 0)
            angle.y = cursor->press_comp_angles[1] + turn * d.x / (float)display.width;
        comp->SetOwnAngle(angle);
        break;
    }
    case 5: {
        Vector2 from = cursor->press_position - pivot;
        Vector2 to = cursor->position - pivot;
        // Cross and dot product give the signed angle between the two directions: from (10, 0) to
        // (0, 10) they are 100 and 0, a quarter turn. If either point lies on the pivot both are
        // 0, and the angle at the press returns.
        comp->SetOwnAngle(cursor->press_comp_angles[2] +
                          atan2f(from.x * to.y - from.y * to.x, from.x * to.x + from.y * to.y));
        break;
    }
    default:
        break;
    }
}
