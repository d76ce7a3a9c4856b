// The level editor's input (placing, picking, dragging, turning and deleting actors, the keys)
// and the camera (CONTROL turns the selected actor instead).
#include <cmath>

#include "components/ui-comp.h"
#include "editors/screen-world-lab.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "screens/screen-manager.h"

namespace {

const char kActorPanel[] = "WorldLabActorParms";
const char kObjectSelector[] = "WorldLabObjectSelector";
// A wheel delta of 120 is one step; smaller deltas count as fractions of it.
const int kWheelStep = 120;
// Pi / 4 radians, that is 45 degrees, so eight wheel steps make a full turn.
const float kQuarterTurn = kPi / 4.0f;
// World units per second the arrows move the camera at zoom 1, and zoom per second of the page
// keys.
const float kCameraSpeed = 10.0f;
const float kZoomSpeed = 0.5f;
const int kKeyA = 65, kKeyH = 72, kKeyR = 82, kKeyZ = 90;

bool Held(int key) { return kv->GetKeyState(key) != 0; }

} // namespace

// Acts only while the editor is the top screen, so a panel or the game above it does not also
// place or drag actors. The answer is true in either case.
bool ScreenWorldLab::OnInputEvent(KvEvent *event) {
    if (event == nullptr || g_ScreenManager.PeekScreen(0) != this)
        return true;
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
        // Only the first pointer places and picks; presses of further ones are dropped.
        if (event->pointer.index == 0)
            OnButtonDown(event);
        break;
    case KV_EVENT_POINTER_MOVE:
        OnPointerMove(event);
        break;
    case KV_EVENT_WHEEL:
        OnWheel(event->pointer.wheel);
        break;
    case KV_EVENT_KEY_DOWN:
        OnKeyDown(event->key_code);
        break;
    default:
        break;
    }
    return true;
}

void ScreenWorldLab::OnButtonDown(KvEvent *event) {
    Vector2 point((float)event->pointer.x, (float)event->pointer.y);
    UIComp *panel = GetComp("panel");
    if (panel != nullptr && panel->ContainsPoint(point))
        return;
    Vector2 w = world_.ScreenToWorld(point);
    if (event->pointer.button == KV_KEY_MOUSE_BUTTON_LEFT) {
        if (mode_ == ModeCreate) {
            // SHIFT is read at the moment of the click and picks the layer, the same key that
            // moves the preview behind the world in Draw.
            int32_t kind = Held(KV_KEY_SHIFT) ? LAYER_BACKGROUND : LAYER_FOREGROUND;
            if (placing_shape_ != nullptr)
                world_.CreateActor(placing_shape_, w, placing_angle_, placing_scale_, kind);
        } else if (mode_ == ModeEdit) {
            selected_actor_ = world_.GetActorAt(w);
        }
        world_.CalculateBounds();
    } else if (event->pointer.button == KV_KEY_MOUSE_BUTTON_RIGHT) {
        if (mode_ == ModeEdit) {
            // The selection has to be set before the push, because the panel takes the editor's
            // selected actor when it is entered.
            selected_actor_ = world_.GetActorAt(w);
            g_ScreenManager.PushScreenByName(kActorPanel, 0);
        }
        world_.CalculateBounds();
    }
}

// Drags the selected actor by the pointer's movement in world units instead of snapping it to the
// pointer, so the spot where it was grabbed is kept: an actor at x = 5 with the pointer going from
// 5.5 to 6 ends at 5.5.
void ScreenWorldLab::OnPointerMove(KvEvent *event) {
    if (mode_ != ModeEdit || selected_actor_ == nullptr || selected_actor_->GetBody() == nullptr ||
        !Held(KV_KEY_MOUSE_BUTTON_LEFT))
        return;
    Vector2 now = world_.ScreenToWorld(Vector2((float)event->pointer.x, (float)event->pointer.y));
    Vector2 before =
        world_.ScreenToWorld(Vector2((float)event->pointer.prev_x, (float)event->pointer.prev_y));
    Vector2 position = selected_actor_->GetPosition() + (now - before);
    // An infinite or NaN position is dropped here, before it can reach the physics body.
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return;
    b2Body *body = selected_actor_->GetBody();
    // The body's own angle is passed back in, since SetTransform sets position and angle together
    // and a drag must not turn the actor.
    body->SetTransform(b2Vec2(position.x, position.y), body->GetAngle());
    body->SetAwake(true);
    // The initial position follows the drag as well, so it agrees with where the body now is.
    selected_actor_->SetInitialPosition(position);
}

// Changes what will be placed next, not the selected actor. A delta of 240 is two steps: 90
// degrees, or 9 with SHIFT; with ALT the scale grows by 0.2, or by 0.02 with SHIFT as well.
void ScreenWorldLab::OnWheel(int delta) {
    bool fine = Held(KV_KEY_SHIFT);
    float steps = (float)delta / (float)kWheelStep;
    if (Held(KV_KEY_ALT))
        placing_scale_ += steps * (fine ? 0.01f : 0.1f);
    else
        placing_angle_ += steps * (fine ? kQuarterTurn / 10.0f : kQuarterTurn);
}

void ScreenWorldLab::OnKeyDown(int key) {
    switch (key) {
    case KV_KEY_BACKSPACE: {
        const DynArray<Actor *> &list =
            Held(KV_KEY_SHIFT) ? world_.GetDecorations() : world_.GetActors();
        if (list.Count() == 0)
            return;
        Actor *newest = list.Last();
        // The selection is dropped before the actor is destroyed; otherwise selected_actor_ would
        // point at a destroyed actor, which DrawSelection and UpdateCamera would still use.
        if (selected_actor_ == newest)
            ClearSelection();
        world_.DestroyActor(newest);
        return;
    }
    case KV_KEY_DELETE:
        if (mode_ == ModeEdit && selected_actor_ != nullptr) {
            // Kept in a local, because the selection is cleared before the actor is destroyed.
            Actor *removed = selected_actor_;
            ClearSelection();
            world_.DestroyActor(removed);
        }
        return;
    case kKeyH:
        if (mode_ == ModeEdit && selected_actor_ != nullptr)
            selected_actor_->ToggleFlags(ActorFlags::HARDCORE_DECORATION);
        return;
    case KV_KEY_SPACE:
        g_ScreenManager.PushScreenByName(kObjectSelector, 0);
        return;
    case kKeyA:
        // SelectShape wraps at the upper end and clamps at the lower one: with 5 shapes, A on
        // index 4 goes to 0, while Z on index 0 stays there.
        SelectShape(shape_index_ + 1);
        return;
    case kKeyZ:
        SelectShape(shape_index_ - 1);
        return;
    case kKeyR:
        placing_scale_ = 1.0f;
        placing_angle_ = 0.0f;
        return;
    default:
        return;
    }
}

// Runs once per Update and reads held keys instead of key events, so movement is continuous and
// scales with dt.
void ScreenWorldLab::UpdateCamera(float dt) {
    Vector2 c = world_.GetCameraCenter();
    float zoom = world_.GetZoom();
    if (!Held(KV_KEY_CONTROL)) {
        // Divided by the zoom so that the view moves at the same speed on screen: in 0.1 s the
        // centre moves 1 unit at zoom 1 and 0.5 at zoom 2.
        float step = kCameraSpeed * dt / zoom;
        if (Held(KV_KEY_LEFT))
            c.x -= step;
        if (Held(KV_KEY_RIGHT))
            c.x += step;
        if (Held(KV_KEY_UP))
            c.y -= step;
        if (Held(KV_KEY_DOWN))
            c.y += step;
        // Zooming out stops short of 0, where the view would have no scale left.
        if (Held(KV_KEY_PAGEUP) && zoom > kMinZoom)
            world_.SetZoom(fmaxf(kMinZoom, zoom - kZoomSpeed * dt));
        // Reads the zoom again instead of using the copy from above, so that with both page keys
        // held the second change builds on the first instead of overwriting it.
        if (Held(KV_KEY_PAGEDOWN))
            world_.SetZoom(world_.GetZoom() + kZoomSpeed * dt);
    } else if (selected_actor_ != nullptr) {
        // One radian per second, and one unit per second for the constant below, whose reach
        // DrawSelection shows as bars. No mode is checked here: any selected actor responds.
        if (Held(KV_KEY_LEFT))
            selected_actor_->SetAngle(selected_actor_->GetAngle() - dt);
        if (Held(KV_KEY_RIGHT))
            selected_actor_->SetAngle(selected_actor_->GetAngle() + dt);
        if (Held(KV_KEY_UP))
            selected_actor_->SetBehaviorConstFloat(selected_actor_->GetBehaviorConstFloat() + dt);
        if (Held(KV_KEY_DOWN))
            selected_actor_->SetBehaviorConstFloat(selected_actor_->GetBehaviorConstFloat() - dt);
    }
    world_.SetCameraCenter(c);
}
