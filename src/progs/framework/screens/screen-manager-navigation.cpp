// The screen manager's keyboard and gamepad navigation: how a navigation cursor moves between
// components, the key and pad tests per player, the choice of the next component by list order
// and by direction, the control interfaces with the focus selector's fade, and which keys count
// as navigation keys. Frame thread.
#include "components/ui-comp.h"
#include "korva-names.h"
#include "managers/feature-manager.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

const int kPads = 4;
// Controls of a pad, added to its base code.
const int kPadPresence = 0;
const int kPadRightTrigger = 2;
const int kPadLeftThumbX = 4;
const int kPadLeftThumbY = 5;
const int kPadRightThumbX = 6;
const int kPadRightThumbY = 7;
const int kPadDpadUp = 10;
const int kPadDpadDown = 11;
const int kPadDpadLeft = 12;
const int kPadDpadRight = 13;
const int kPadButtonA = 26;
const int kPadButtonB = 27;
const int kPadButtonX = 28;
const int kPadButtonY = 29;

// The comparison is strict and applies to both signs: 0.3 is ignored, 0.36 and -0.36 count.
const float kStickThreshold = 0.35f;
const float kRepeatDelay = 0.25f;       // between moves while a direction is held
const float kTakenKeyDelay = 0.1f;      // before a component that took a key is asked again
// Any value at or below zero already permits a move, so this floor just keeps the countdown from
// running on without end.
const float kMinRepeatDelay = -5.0f;
const float kSilentHover = 0.2f;        // a hover clock that keeps the next hover sound silent
const float kSelectorFadeIn = 3.0f;     // per second
const float kSelectorFadeOut = 1.5f;
// The starting best score; a candidate has to score below it to be chosen.
const float kNoScore = 100000.0f;
const float kSideways = 1.65f;          // how far off the line a candidate may lie, in summed sizes
const float kAhead = 0.25f;             // how far ahead it must lie at least
const float kSidewaysWeight = 5.0f;

// Each pad's codes form a block of one stride: button A of player 1 is the base plus one stride
// plus 26.
int PadKey(int player, int control) {
    return KV_KEY_GAMEPAD_BASE + KV_KEY_GAMEPAD_STRIDE * player + control;
}
float Axis(int player, int control) { return kv->GetKeyStateFloat(PadKey(player, control)); }

// Whether the test holds for one of the four players: what "any player" (-1) means.
template <class Test> bool ForAnyPlayer(Test test) {
    for (int p = 0; p < kPads; p++)
        if (test(p))
            return true;
    return false;
}

Vector2 CentreOf(const UIComp *comp) {
    return comp->GetAlignedPosition() + Vector2(comp->GetWidth() * 0.5f, comp->GetHeight() * 0.5f);
}

} // namespace

// Runs one step for one cursor: find the screen, make sure the cursor has a usable component on
// it, read the held keys, move, then record the result. Player -1 stands for any player.
void ScreenManager::NavigateCursor(ScreenCursor *cursor, float dt) {
    Screen *screen = nullptr;
    // The top of the stack is its last entry, so this finds the uppermost screen that is not on
    // its way out.
    for (int i = stack_.Count() - 1; i >= 0 && !screen; i--)
        if (!stack_[i]->IsLeaving())
            screen = stack_[i];
    if (!screen || screen->IsPlayerControlDisabled()) {
        // With no screen to control, the cursor lets go of its component, and its active time
        // starts again from zero.
        cursor->comp = nullptr;
        cursor->active_time = 0.0f;
        return;
    }
    cursor->active_time += dt;
    // A component can stop being interactive while the cursor is on it; letting go here makes the
    // next block choose another.
    if (cursor->comp && !cursor->comp->IsInteractive())
        SetCursorComp(cursor, nullptr);
    UISet *set = screen->GetUISet();
    // Also true when a different screen has come to the top, since the old component belongs to
    // the screen below. The default component is preferred, which brings the cursor back to where
    // it was when the screen was last used.
    if (!cursor->comp || cursor->comp->GetScreen() != screen) {
        if (screen->GetDefaultComp() && screen->GetDefaultComp()->IsInteractive()) {
            cursor->comp = screen->GetDefaultComp();
        } else if (set) {
            // Set before the cursor is placed, because this choice was not made by the player and
            // should make no sound.
            hover_sound_timer_ = kSilentHover;
            SetCursorComp(cursor, GetFirstCompForPlayer(cursor));
        }
    }

    cursor->repeat_delay -= dt;
    if (cursor->repeat_delay < kMinRepeatDelay)
        cursor->repeat_delay = kMinRepeatDelay;
    cursor->button_held = IsConfirmDown(cursor->player);
    // While confirm is held, direction keys are not read, so the cursor cannot slide off the
    // component being pressed.
    if (!cursor->button_held) {
        bool held = false;
        if (IsDeveloperMode() && Held(KV_KEY_TAB)) {
            held = true;
            int direction = Held(KV_KEY_SHIFT) ? -1 : 1;
            if (cursor->repeat_delay <= 0.0f) {
                // This also blocks a direction key in the same pass, as the tests below need a
                // delay of zero or less.
                cursor->repeat_delay = kRepeatDelay;
                if (set)
                    SetCursorComp(cursor, GetNextComp(set, cursor->comp, direction));
            }
        }
        // A component may take the key for itself (a slider moves its knob).
        auto offer = [&](int key) {
            // Returns 0 when the component took the key, so no move follows. The short delay set
            // then also keeps a second direction held in the same pass from being offered or from
            // moving the cursor.
            if (cursor->comp && key && cursor->repeat_delay <= 0.0f &&
                cursor->comp->OnNavigationKey(cursor, key, dt)) {
                cursor->repeat_delay = kTakenKeyDelay;
                return 0;
            }
            return key;
        };
        // Right wins when both left and right are down.
        int horizontal = IsDirectionKeyDown(cursor->player, KV_KEY_RIGHT)  ? KV_KEY_RIGHT
                         : IsDirectionKeyDown(cursor->player, KV_KEY_LEFT) ? KV_KEY_LEFT
                                                                           : 0;
        // Noted before the offer, which may turn the key into 0; a key taken by a component still
        // counts as held.
        held = held || horizontal;
        horizontal = offer(horizontal);
        // Up or down wins over a sideways key; with neither down, the sideways key left over from
        // the offer above is used.
        int vertical = IsDirectionKeyDown(cursor->player, KV_KEY_UP)     ? KV_KEY_UP
                       : IsDirectionKeyDown(cursor->player, KV_KEY_DOWN) ? KV_KEY_DOWN
                                                                         : horizontal;
        held = held || vertical;
        int key = offer(vertical);
        if (key && cursor->repeat_delay <= 0.0f) {
            // Exactly one axis is set. Up is negative because y grows downwards.
            Vector2 direction(key == KV_KEY_LEFT ? -1.0f : key == KV_KEY_RIGHT ? 1.0f : 0.0f,
                              key == KV_KEY_UP ? -1.0f : key == KV_KEY_DOWN ? 1.0f : 0.0f);
            // A held direction thus moves at most four times a second.
            cursor->repeat_delay = kRepeatDelay;
            if (set)
                SetCursorComp(cursor,
                              FindCompInDirection(set, cursor->comp, direction, cursor->player));
        }
        if (held) {
            cursor->idle_time = 0.0f;
        } else {
            // Clearing the delay on release lets the next press act at once, so quick taps are not
            // limited by the repeat time.
            cursor->repeat_delay = 0.0f;
            cursor->idle_time += dt;
        }
    }

    if (!cursor->comp)
        return;
    // Remembers the place for the shared cursor, so that the default branch above finds it again.
    // Cursors of single players leave the default alone.
    if (cursor->comp->GetScreen() == screen && cursor->player == -1)
        screen->SetDefaultComp(cursor->comp);
    cursor->position = cursor->comp->GetAlignedCenter();
}

// The keyboard counts as player 0's input, so that player is present without a pad when the
// keyboard interface is supported.
bool ScreenManager::IsPlayerInputPresent(int player) const {
    if (player == -1)
        return ForAnyPlayer([this](int p) { return IsPlayerInputPresent(p); });
    if (player < 0 || player >= kPads)
        return false;
    return Held(PadKey(player, kPadPresence)) || (player == 0 && keyboard_interface_);
}

// True while the direction is held on the keyboard (player 0), either stick or the directional
// pad. Negative players other than -1 are treated as player 0; numbers past the last pad give
// false.
bool ScreenManager::IsDirectionKeyDown(int player, int key) const {
    if (player == -1)
        return ForAnyPlayer([this, key](int p) { return IsDirectionKeyDown(p, key); });
    if (player < 0)
        player = 0;
    if (player >= kPads)
        return false;
    // With other keys turned away here, the default case below can only mean down.
    if (key != KV_KEY_LEFT && key != KV_KEY_RIGHT && key != KV_KEY_UP && key != KV_KEY_DOWN)
        return false;
    if (keyboard_interface_ && player == 0 && Held(key))
        return true;
    // Left and right read the x axes, up and down the y axes; negative values mean left or up.
    bool horizontal = key == KV_KEY_LEFT || key == KV_KEY_RIGHT;
    float left_stick = Axis(player, horizontal ? kPadLeftThumbX : kPadLeftThumbY);
    float right_stick = Axis(player, horizontal ? kPadRightThumbX : kPadRightThumbY);
    switch (key) {
    case KV_KEY_LEFT:
        return left_stick < -kStickThreshold || right_stick < -kStickThreshold ||
               Held(PadKey(player, kPadDpadLeft));
    case KV_KEY_RIGHT:
        return left_stick > kStickThreshold || right_stick > kStickThreshold ||
               Held(PadKey(player, kPadDpadRight));
    case KV_KEY_UP:
        return left_stick < -kStickThreshold || right_stick < -kStickThreshold ||
               Held(PadKey(player, kPadDpadUp));
    default:
        return left_stick > kStickThreshold || right_stick > kStickThreshold ||
               Held(PadKey(player, kPadDpadDown));
    }
}

bool ScreenManager::IsConfirmDown(int player) const {
    if (player == -1)
        return (keyboard_interface_ && Held(KV_KEY_RETURN)) ||
               ForAnyPlayer([this](int p) { return IsConfirmDown(p); });
    if (player < 0 || player >= kPads)
        return false;
    return Held(PadKey(player, kPadButtonA)) || Held(PadKey(player, kPadRightTrigger)) ||
           (player == 0 && Held(KV_KEY_RETURN));
}

// Picks by list order, not by position on the screen: the first component that is interactive and
// controlled by this cursor's player. Null when the top screen has none or has player control
// disabled.
UIComp *ScreenManager::GetFirstCompForPlayer(const ScreenCursor *cursor) const {
    Screen *top = PeekScreen(0);
    if (!cursor || !top || top->IsPlayerControlDisabled() || !top->GetUISet())
        return nullptr;
    UISet *set = top->GetUISet();
    for (int i = 0; i < set->GetNumComps(); i++)
        if (set->GetComps()[i]->IsInteractive() &&
            set->GetComps()[i]->IsControlledBy(cursor->player))
            return set->GetComps()[i];
    return nullptr;
}

// Steps through the interactive components in list order without wrapping. Of three, stepping
// forward from index 2 gives 3, which is out of range, so the current one is returned. With no
// current component the first is returned; a current one that is not interactive gives null.
UIComp *ScreenManager::GetNextComp(UISet *set, UIComp *current, int direction) const {
    if (!set)
        return nullptr;
    DynArray<UIComp *> interactive;
    for (int i = 0; i < set->GetNumComps(); i++)
        if (set->GetComps()[i]->IsInteractive())
            interactive.Add(set->GetComps()[i]);
    if (!current)
        return interactive.Count() ? interactive[0] : nullptr;
    int index = interactive.Find(current);
    if (index < 0)
        return nullptr;
    // A direction of zero counts as backwards.
    int next = index + (direction >= 1 ? 1 : -1);
    return next >= 0 && next < interactive.Count() ? interactive[next] : current;
}

// Looks for the nearest component lying roughly in the given direction; the lowest score wins. A
// zero direction or a missing set returns the current component, but null is returned when no
// candidate passes the tests.
UIComp *ScreenManager::FindCompInDirection(UISet *set, UIComp *current, const Vector2 &direction,
                                           int player) const {
    if (direction.Length() < 0.001f || !set)
        return current;
    Vector2 centre(0.0f, 0.0f);
    if (current) {
        centre = CentreOf(current);
    } else {
        // Without a current component the search starts from (0, 0), and the first interactive
        // component lends its size for the tests.
        for (int i = 0; i < set->GetNumComps() && !current; i++)
            if (set->GetComps()[i]->IsInteractive())
                current = set->GetComps()[i];
    }
    float current_width = current ? current->GetWidth() : 0.0f;
    float current_height = current ? current->GetHeight() : 0.0f;
    float best_score = kNoScore;
    UIComp *best = nullptr;
    for (int i = 0; i < set->GetNumComps(); i++) {
        UIComp *comp = set->GetComps()[i];
        if (comp == current || !comp->IsInteractive() || !comp->IsControlledBy(player))
            continue;
        Vector2 d = CentreOf(comp) - centre;
        // Sizes are summed so that half the sum is the centre distance at which two components
        // just touch.
        float w = comp->GetWidth() + current_width;
        float h = comp->GetHeight() + current_height;
        float ax = KV_Abs(d.x), ay = KV_Abs(d.y);
        // The candidate must lie on the right side, not too far off the line and far enough ahead.
        // For two 100 by 40 components w is 200 and h is 80, so it needs more than 50 ahead and
        // less than 132 sideways.
        if (direction.x != 0.0f && (direction.x > 0.0f) == (d.x >= 0.0f) && ay < kSideways * h &&
            ax > kAhead * w) {
            // Gap ahead plus five times the sideways gap; overlap makes a term negative and
            // improves the score. With those sizes, an offset of (150, 20) scores 50 - 100 = -50
            // and beats (120, 70), which scores 20 + 150 = 170.
            float score = (ax - w * 0.5f) + kSidewaysWeight * (ay - h * 0.5f);
            // Strictly lower, so on a tie the component earlier in the list stays.
            if (score < best_score) {
                best_score = score;
                best = comp;
            }
        }
        // The same tests with the axes exchanged, for up and down.
        if (direction.y != 0.0f && (direction.y > 0.0f) == (d.y >= 0.0f) && ax < kSideways * w &&
            ay > kAhead * h) {
            float score = (ay - h * 0.5f) + kSidewaysWeight * (ax - w * 0.5f);
            if (score < best_score) {
                best_score = score;
                best = comp;
            }
        }
    }
    return best;
}

void ScreenManager::UpdateControlInterfaces(float dt) {
    touch_interface_ = g_FeatureManager.IsControlInterfaceSupported("TOUCH");
    mouse_interface_ = g_FeatureManager.IsControlInterfaceSupported("MOUSE");
    keyboard_interface_ = g_FeatureManager.IsControlInterfaceSupported("KEYBOARD");
    gamepad_interface_ = g_FeatureManager.IsControlInterfaceSupported("GAMEPAD");
    if (gamepad_interface_) {
        bool connected = g_FeatureManager.IsGamepadConnected();
        // Acts on a change only, so the idle timer is not switched again on each update.
        if (connected != gamepad_connected_) {
            gamepad_connected_ = connected;
            // A pad player touches no screen: the display must not sleep under them.
            kv->CallExtension(connected ? "DisableIdleTimer" : "EnableIdleTimer", nullptr);
        }
    }
    selector_wanted_ = false;
    // DispatchEvent grants this on the first navigation key; here it leads to a visible selector
    // only with a connected pad or a keyboard. In developer mode, holding H takes it back until
    // another navigation key arrives.
    if (selector_allowed_) {
        if (IsDeveloperMode() && Held('H'))
            selector_allowed_ = false;
        else if (gamepad_connected_ || keyboard_interface_)
            selector_wanted_ = true;
    }
    // From 0 to 1 the fade takes a third of a second, and back two thirds. The clamp below absorbs
    // any overshoot from a long frame.
    float step = selector_wanted_ ? kSelectorFadeIn * dt : -kSelectorFadeOut * dt;
    selector_alpha_ = KV_Clamp01(selector_alpha_ + step);
}

// Decides which keys may wake the selector in DispatchEvent. On the keyboard these are the four
// arrows; on a pad, the controls listed below.
bool ScreenManager::IsNavigationKey(int key) const {
    if (keyboard_interface_ &&
        (key == KV_KEY_LEFT || key == KV_KEY_UP || key == KV_KEY_RIGHT || key == KV_KEY_DOWN))
        return true;
    if (!gamepad_interface_)
        return false;
    static const int kControls[] = {kPadButtonA,  kPadButtonB,    kPadButtonX,     kPadButtonY,
                                    kPadDpadUp,   kPadDpadDown,   kPadDpadLeft,    kPadDpadRight,
                                    kPadLeftThumbX, kPadLeftThumbY};
    // The key code already contains the player, so the controls are compared for all four pads in
    // turn.
    for (int p = 0; p < kPads; p++)
        for (int control : kControls)
            if (key == PadKey(p, control))
                return true;
    return false;
}
