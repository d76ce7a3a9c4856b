/*
 * Plays the program by feeding made-up pointer input to the screen manager. Each Update first
 * finishes a smooth move under way; otherwise it acts on where the program is: in the game, on a
 * custom screen or in a menu. Derived players supply the game's decisions, such as where to click,
 * while menus are handled here with the manager's navigation table. One timer paces the clicks,
 * and most pointer actions set the mouse position in the key states before sending the matching
 * event, so screens that read either see the same place.
 */
#include "screens/ai-player.h"

#include <math.h>
#include <string.h>

#include "components/ui-comp.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "screens/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// Together these keep the wander target between 200 and 600 across and 150 and 450 down.
const Vector2 kWanderCentre(400.0f, 300.0f);
const Vector2 kWanderRadius(200.0f, 150.0f);
const float kNearWanderFraction = 0.4f;

// The points of a component that may take the click, tried in order: a component only partly
// on the virtual screen is still clicked when one of them is on it.
const Vector2 kClickFractions[] = {Vector2(0.25f, 0.25f), Vector2(0.75f, 0.25f),
                                   Vector2(0.5f, 0.75f)};

bool IsOnVirtualScreen(const Vector2 &point) {
    const ScreenSize &m = GetScreenSize();
    return point.x > m.origin.x && point.x < m.origin.x + m.width && point.y > m.origin.y &&
           point.y < m.origin.y + m.height;
}

// With the screen's origin at 0, a component 100 wide at x = -30 has its first point at -5, off
// the screen, but the second at 45, so it still counts as clickable if that point's height is on
// the screen.
bool IsClickable(UIComp *comp) {
    if (!comp->IsVisible() || !comp->IsInView())
        return false;
    Vector2 corner = comp->GetAlignedPosition();
    for (const Vector2 &fraction : kClickFractions)
        if (IsOnVirtualScreen(
                corner + Vector2(fraction.x * comp->GetWidth(), fraction.y * comp->GetHeight())))
            return true;
    return false;
}

} // namespace

AIPlayer::AIPlayer()
    : timer_(0.0f), move_progress_(0.0f), game_click_interval_(0.55f), menu_click_interval_(3.0f),
      total_time_(0.0f), wander_target_(kWanderCentre), hover_only_(false), moving_(false),
      move_rate_(1.0f), move_from_(0.0f, 0.0f), move_to_(0.0f, 0.0f) {}

void AIPlayer::Update(float dt) {
    OnUpdate(dt);

    // While a move runs, nothing else is decided, so no click can land in the middle of a drag.
    if (moving_) {
        // The old progress gives the event its previous position. Capping the new one at 1 makes
        // the last step end exactly on the target, however long the frame was.
        float old = move_progress_;
        move_progress_ += dt * move_rate_;
        if (move_progress_ > 1.0f)
            move_progress_ = 1.0f;
        Vector2 span = move_to_ - move_from_;
        DragTo(move_from_ + span * old, move_from_ + span * move_progress_);
        if (move_progress_ >= 1.0f) {
            moving_ = false;
            move_progress_ = 0.0f;
            // Starting the timer afresh makes the player wait a full interval after a move before
            // it clicks.
            timer_ = 0.0f;
            // A hover move sent no press at its start, so it sends no release either.
            if (!hover_only_)
                ReleaseAt(move_to_);
        }
        return;
    }

    timer_ += dt;
    if (IsInGame()) {
        // A derived player that acted itself returns true, which restarts the wait for the general
        // click below.
        if (UpdateGame(dt))
            timer_ = 0.0f;
        total_time_ += dt;
        // The speed factor shortens the wait: at factor 2 the default 0.55 s is passed after about
        // 0.275 s.
        if (game_click_interval_ < timer_ * GetSpeedFactor()) {
            // The target is moved first so that a click point chosen next can be compared with its
            // new place through IsNearWanderTarget.
            WanderPointer();
            timer_ = 0.0f;
            bool valid = true;
            Vector2 point = GetGameClickPoint(valid);
            if (valid)
                ClickAt(point, false);
        }
    } else if (IsOnCustomScreen()) {
        total_time_ = 0.0f;
        UpdateCustomScreen(dt, g_ScreenManager.PeekScreen(0));
    } else if (timer_ > menu_click_interval_) {
        UpdateMenu();
    }
}

// Only the preferred component, or else the one the navigation table chooses, is tried: when it
// cannot be clicked nothing is, and the timer keeps running so the next update tries again.
void AIPlayer::UpdateMenu() {
    total_time_ = 0.0f;
    Screen *screen = g_ScreenManager.PeekScreen(0);
    // A screen still in transition is left alone; the timer is not reset, so the click follows as
    // soon as the transition ends.
    if (!screen || !screen->IsTransitionFinished())
        return;
    UIComp *comp = screen->GetComp(GetPreferredComponent(screen));
    if (!comp)
        comp = screen->GetComp(g_AIPlayerManager.ChooseComponent(screen, "forward"));
    if (!comp || !IsClickable(comp))
        return;
    ClickComponent(screen, comp);
    kv->Print("AI clicked %s\n", comp->GetName());
    timer_ = 0.0f;
}

// Paints a crosshair at the mouse position held in the key states, which is where the player last
// put the pointer unless real input moved it.
void AIPlayer::Draw() {
    float x = kv->GetKeyStateFloat(KV_KEY_MOUSE_X);
    float y = kv->GetKeyStateFloat(KV_KEY_MOUSE_Y);
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 0.0f, 1.0f);
    kv->DrawRect(x - 1.0f, y - 10.0f, 3.0f, 20.0f);
    kv->DrawRect(x - 10.0f, y - 1.0f, 20.0f, 3.0f);
}

void AIPlayer::SetMousePosition(const Vector2 &position) {
    kv->SetKeyStateFloat(KV_KEY_MOUSE_X, position.x);
    kv->SetKeyStateFloat(KV_KEY_MOUSE_Y, position.y);
}

void AIPlayer::SendPointerEvent(int type, const Vector2 &position, const Vector2 &previous,
                                int button) {
    KvEvent event;
    // Zeroed first so that fields not set below do not carry leftover stack contents.
    memset(&event, 0, sizeof(event));
    event.type = type;
    event.pointer.index = 0;
    // Fractions are cut off here, so 10.9 is sent as 10, while the key states keep the full value.
    event.pointer.x = (int32_t)position.x;
    event.pointer.y = (int32_t)position.y;
    event.pointer.prev_x = (int32_t)previous.x;
    event.pointer.prev_y = (int32_t)previous.y;
    event.pointer.button = (int16_t)button;
    // Handed straight to the screen manager, so the screens have handled the event by the time
    // this returns.
    g_ScreenManager.OnEvent(&event);
}

// Press and release go out in the same call, with the same position as their previous one, so the
// click contains no movement.
void AIPlayer::ClickAt(const Vector2 &position, bool secondary) {
    int button = secondary ? KV_KEY_MOUSE_BUTTON_RIGHT : KV_KEY_MOUSE_BUTTON_LEFT;
    SetMousePosition(position);
    SendPointerEvent(KV_EVENT_BUTTON_DOWN, position, position, button);
    SendPointerEvent(KV_EVENT_BUTTON_UP, position, position, button);
    timer_ = 0.0f;
}

void AIPlayer::PressAt(const Vector2 &position) {
    SetMousePosition(position);
    SendPointerEvent(KV_EVENT_BUTTON_DOWN, position, position, KV_KEY_MOUSE_BUTTON_LEFT);
}

void AIPlayer::MovePointerTo(const Vector2 &position) {
    SetMousePosition(position);
    SendPointerEvent(KV_EVENT_POINTER_MOVE, position, position, KV_KEY_MOUSE_BUTTON_LEFT);
}

void AIPlayer::DragTo(const Vector2 &from, const Vector2 &to) {
    SetMousePosition(to);
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 1);
    SendPointerEvent(KV_EVENT_POINTER_MOVE, to, from, KV_KEY_MOUSE_BUTTON_LEFT);
}

// DragTo holds the button down in the key states; a release must let it go there too, or the
// screens would see the left button held for ever after a smooth move.
void AIPlayer::ReleaseAt(const Vector2 &position) {
    kv->SetKeyState(KV_KEY_MOUSE_BUTTON_LEFT, 0);
    SendPointerEvent(KV_EVENT_BUTTON_UP, position, position, KV_KEY_MOUSE_BUTTON_LEFT);
}

// The rate is progress per second: 0.5 seconds gives 2, and a duration of zero or less falls back
// to one second. A drag presses at the start point now, and Update releases it on arrival.
void AIPlayer::StartMove(const Vector2 &from, const Vector2 &to, float seconds, bool hover_only) {
    move_from_ = from;
    move_to_ = to;
    move_rate_ = seconds > 0.0f ? 1.0f / seconds : 1.0f;
    if (hover_only) {
        hover_only_ = true;
    } else {
        PressAt(from);
        hover_only_ = false;
    }
    moving_ = true;
}

// Moves only the target, not the mouse. The target goes round an ellipse with time spent in the
// game: after 100 s at speed 1, u is 0.001 * 200 = 0.2 and the target is about (440, 447).
void AIPlayer::WanderPointer() {
    float u = 0.001f * truncf(total_time_ * 2.0f * GetSpeedFactor());
    wander_target_ = Vector2(kWanderCentre.x + kWanderRadius.x * sinf(u),
                             kWanderCentre.y + kWanderRadius.y * cosf(u));
}

// Near means inside a box, not a circle: on a screen 1000 wide, less than 400 to either side.
bool AIPlayer::IsNearWanderTarget(const Vector2 &point) const {
    const ScreenSize &m = GetScreenSize();
    return fabsf(point.x - wander_target_.x) < kNearWanderFraction * m.width &&
           fabsf(point.y - wander_target_.y) < kNearWanderFraction * m.height;
}

// The click goes to the component itself and not through a pointer position, so it does not depend
// on what lies at that point. The pointer is then moved to the component's centre, where the
// crosshair shows what was clicked.
void AIPlayer::ClickComponent(Screen *screen, UIComp *comp) {
    g_ScreenManager.ClickComponent(comp, screen->GetUISet());
    MovePointerTo(comp->GetAlignedPosition() +
                  Vector2(comp->GetWidth() * 0.5f, comp->GetHeight() * 0.5f));
    timer_ = 0.0f;
}
