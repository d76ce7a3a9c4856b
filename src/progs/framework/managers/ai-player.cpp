/*
 * Plays the program by itself by feeding made-up mouse input to the screen manager. Update takes
 * the elapsed seconds: a smooth move in progress uses up the whole step, and otherwise it chooses
 * between game clicks, a custom screen and menu clicks, with timer pacing the game and menu ones.
 * A move begun by StartMove advances only inside Update. The helpers that click, press or drag set
 * the mouse position in the key states before they send the event, so the two agree when a screen
 * handles it.
 */
#include "managers/ai-player.h"

#include <math.h>
#include <string.h>

#include "components/ui-comp.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "managers/ai-player-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// The wander target stays on a fixed ellipse, x from 200 to 600 and y from 150 to 450, whatever
// size GetScreenSize reports.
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

// A component 200 wide and 100 high at (-100, 10), on a screen whose origin is (0, 0), fails at
// its first point (-50, 35) but passes at the second (50, 35).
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
    : timer(0.0f), moveProgress(0.0f), gameClickInterval(0.55f), menuClickInterval(3.0f),
      totalTime(0.0f), wanderTarget(kWanderCentre), hoverOnly(false), moving(false),
      moveRate(1.0f), moveFrom(0.0f, 0.0f), moveTo(0.0f, 0.0f) {}

void AIPlayer::Update(float dt) {
    OnUpdate(dt);

    // OnUpdate has already run, so a move it starts takes its first step in this same call. While
    // a move lasts, neither timer nor totalTime grows and no click is chosen.
    if (moving) {
        float old = moveProgress;
        moveProgress += dt * moveRate;
        if (moveProgress > 1.0f)
            moveProgress = 1.0f;
        // With moveRate 2 and dt 0.1, progress goes from 0.4 to 0.6 and the drag covers that fifth
        // of the span.
        Vector2 span = moveTo - moveFrom;
        DragTo(moveFrom + span * old, moveFrom + span * moveProgress);
        if (moveProgress >= 1.0f) {
            moving = false;
            moveProgress = 0.0f;
            timer = 0.0f;
            if (!hoverOnly)
                ReleaseAt(moveTo);
        }
        return;
    }

    timer += dt;
    if (IsInGame()) {
        // A true result also holds back the click below, since a timer of 0 cannot pass a positive
        // interval.
        if (UpdateGame(dt))
            timer = 0.0f;
        totalTime += dt;
        // The speed factor shortens the wait: at 2, the interval of 0.55 is passed after 0.275
        // seconds. The menu interval is not scaled.
        if (gameClickInterval < timer * GetSpeedFactor()) {
            WanderPointer();
            // Reset before the point is asked for, so an invalid point costs a full interval
            // instead of being asked for again on the next update.
            timer = 0.0f;
            bool valid = true;
            Vector2 point = GetGameClickPoint(valid);
            if (valid)
                ClickAt(point, false);
        }
    } else if (IsOnCustomScreen()) {
        totalTime = 0.0f;
        UpdateCustomScreen(dt, g_ScreenManager.PeekScreen(0));
    } else if (timer > menuClickInterval) {
        UpdateMenu();
    }
}

// Only the preferred component, or else the one the navigation table chooses, is tried: when it
// cannot be clicked nothing is, and the timer keeps running so the next update tries again.
void AIPlayer::UpdateMenu() {
    totalTime = 0.0f;
    Screen *screen = g_ScreenManager.PeekScreen(0);
    if (!screen || !screen->IsTransitionFinished())
        return;
    UIComp *comp = screen->GetComp(GetPreferredComponent(screen));
    if (!comp)
        comp = screen->GetComp(g_AIPlayerManager.ChooseComponent(screen, "forward"));
    if (!comp || !IsClickable(comp))
        return;
    ClickComponent(screen, comp);
    kv->Print("AI clicked %s\n", comp->GetName());
    timer = 0.0f;
}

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
    memset(&event, 0, sizeof(event));
    event.type = type;
    event.pointer.index = 0;
    // The casts drop the fraction, so 439.7 is sent as 439 while the key states keep the full
    // value.
    event.pointer.x = (int32_t)position.x;
    event.pointer.y = (int32_t)position.y;
    event.pointer.prev_x = (int32_t)previous.x;
    event.pointer.prev_y = (int32_t)previous.y;
    event.pointer.button = (int16_t)button;
    g_ScreenManager.OnEvent(&event);
}

// Press and release both arrive within this call, and only as events: the button's key state is
// not touched, unlike in DragTo.
void AIPlayer::ClickAt(const Vector2 &position, bool secondary) {
    int button = secondary ? KV_KEY_MOUSE_BUTTON_RIGHT : KV_KEY_MOUSE_BUTTON_LEFT;
    SetMousePosition(position);
    SendPointerEvent(KV_EVENT_BUTTON_DOWN, position, position, button);
    SendPointerEvent(KV_EVENT_BUTTON_UP, position, position, button);
    timer = 0.0f;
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

void AIPlayer::StartMove(const Vector2 &from, const Vector2 &to, float seconds, bool hover_only) {
    moveFrom = from;
    moveTo = to;
    // Progress runs from 0 to 1, so half a second gives a rate of 2; a duration of zero or less
    // becomes one second, which avoids the division by zero.
    moveRate = seconds > 0.0f ? 1.0f / seconds : 1.0f;
    if (hover_only) {
        hoverOnly = true;
    } else {
        PressAt(from);
        hoverOnly = false;
    }
    moving = true;
}

void AIPlayer::WanderPointer() {
    // The truncation moves the target in small steps: at totalTime 100 and speed factor 1, u is
    // 0.2 and the target is about (439.7, 447.0).
    float u = 0.001f * truncf(totalTime * 2.0f * GetSpeedFactor());
    wanderTarget = Vector2(kWanderCentre.x + kWanderRadius.x * sinf(u),
                           kWanderCentre.y + kWanderRadius.y * cosf(u));
}

// Near means inside a box, not a circle: on an 800 by 600 screen, less than 320 away across and
// less than 240 down.
bool AIPlayer::IsNearWanderTarget(const Vector2 &point) const {
    const ScreenSize &m = GetScreenSize();
    return fabsf(point.x - wanderTarget.x) < kNearWanderFraction * m.width &&
           fabsf(point.y - wanderTarget.y) < kNearWanderFraction * m.height;
}

// The screen manager gets the component itself, not a point, so the click does not depend on the
// centre being on the screen; the pointer is moved there afterwards.
void AIPlayer::ClickComponent(Screen *screen, UIComp *comp) {
    g_ScreenManager.ClickComponent(comp, screen->ui_set);
    MovePointerTo(comp->GetAlignedPosition() +
                  Vector2(comp->GetWidth() * 0.5f, comp->GetHeight() * 0.5f));
    timer = 0.0f;
}
