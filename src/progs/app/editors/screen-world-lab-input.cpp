// The level editor's input (placing, picking, dragging, turning and deleting actors, the keys)
// and its frame (the camera, CONTROL turns of the selected actor, the standing world).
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
const int kWheelStep = 120;
const float kQuarterTurn = kPi / 4.0f;
// World units per second the arrows move the camera at zoom 1, and zoom per second of the page
// keys.
const float kCameraSpeed = 10.0f;
const float kZoomSpeed = 0.5f;
const int kKeyA = 65, kKeyH = 72, kKeyR = 82, kKeyZ = 90;

bool Held(int key) { return kv->GetKeyState(key) != 0; }

} // namespace

bool ScreenWorldLab::OnInputEvent(KvEvent *event) {
    if (event == nullptr || g_ScreenManager.PeekScreen(0) != this)
        return true;
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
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
    Vector2 w = world.ScreenToWorld(point);
    if (event->pointer.button == KV_KEY_MOUSE_BUTTON_LEFT) {
        if (mode == ModeCreate) {
            int32_t kind = Held(KV_KEY_SHIFT) ? LAYER_BACKGROUND : LAYER_FOREGROUND;
            if (placingShape != nullptr)
                world.CreateActor(placingShape, w, placingAngle, placingScale, kind);
        } else if (mode == ModeEdit) {
            selectedActor = world.GetActorAt(w);
        }
        world.CalculateBounds();
    } else if (event->pointer.button == KV_KEY_MOUSE_BUTTON_RIGHT) {
        if (mode == ModeEdit) {
            selectedActor = world.GetActorAt(w);
            g_ScreenManager.PushScreenByName(kActorPanel, 0);
        }
        world.CalculateBounds();
    }
}

void ScreenWorldLab::OnPointerMove(KvEvent *event) {
    if (mode != ModeEdit || selectedActor == nullptr || selectedActor->GetBody() == nullptr ||
        !Held(KV_KEY_MOUSE_BUTTON_LEFT))
        return;
    Vector2 now = world.ScreenToWorld(Vector2((float)event->pointer.x, (float)event->pointer.y));
    Vector2 before =
        world.ScreenToWorld(Vector2((float)event->pointer.prev_x, (float)event->pointer.prev_y));
    Vector2 position = selectedActor->GetPosition() + (now - before);
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return;
    b2Body *body = selectedActor->GetBody();
    body->SetTransform(b2Vec2(position.x, position.y), body->GetAngle());
    body->SetAwake(true);
    selectedActor->SetInitialPosition(position);
}

void ScreenWorldLab::OnWheel(int delta) {
    bool fine = Held(KV_KEY_SHIFT);
    float steps = (float)delta / (float)kWheelStep;
    if (Held(KV_KEY_ALT))
        placingScale += steps * (fine ? 0.01f : 0.1f);
    else
        placingAngle += steps * (fine ? kQuarterTurn / 10.0f : kQuarterTurn);
}

void ScreenWorldLab::OnKeyDown(int key) {
    switch (key) {
    case KV_KEY_BACKSPACE: {
        const DynArray<Actor *> &list =
            Held(KV_KEY_SHIFT) ? world.GetDecorations() : world.GetActors();
        if (list.Count() == 0)
            return;
        Actor *newest = list.Last();
        if (selectedActor == newest)
            ClearSelection();
        world.DestroyActor(newest);
        return;
    }
    case KV_KEY_DELETE:
        if (mode == ModeEdit && selectedActor != nullptr) {
            Actor *removed = selectedActor;
            ClearSelection();
            world.DestroyActor(removed);
        }
        return;
    case kKeyH:
        if (mode == ModeEdit && selectedActor != nullptr)
            selectedActor->ToggleFlags(ActorFlags::HARDCORE_DECORATION);
        return;
    case KV_KEY_SPACE:
        g_ScreenManager.PushScreenByName(kObjectSelector, 0);
        return;
    case kKeyA:
        SelectShape(shapeIndex + 1);
        return;
    case kKeyZ:
        SelectShape(shapeIndex - 1);
        return;
    case kKeyR:
        placingScale = 1.0f;
        placingAngle = 0.0f;
        return;
    default:
        return;
    }
}

void ScreenWorldLab::Update(float dt) {
    UpdateCamera(dt);
    world.Update(0.0f);
}

void ScreenWorldLab::UpdateCamera(float dt) {
    Vector2 c = world.GetCameraCenter();
    float zoom = world.GetZoom();
    if (!Held(KV_KEY_CONTROL)) {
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
            world.SetZoom(fmaxf(kMinZoom, zoom - kZoomSpeed * dt));
        if (Held(KV_KEY_PAGEDOWN))
            world.SetZoom(world.GetZoom() + kZoomSpeed * dt);
    } else if (selectedActor != nullptr) {
        if (Held(KV_KEY_LEFT))
            selectedActor->SetAngle(selectedActor->GetAngle() - dt);
        if (Held(KV_KEY_RIGHT))
            selectedActor->SetAngle(selectedActor->GetAngle() + dt);
        if (Held(KV_KEY_UP))
            selectedActor->SetBehaviorConstFloat(selectedActor->GetBehaviorConstFloat() + dt);
        if (Held(KV_KEY_DOWN))
            selectedActor->SetBehaviorConstFloat(selectedActor->GetBehaviorConstFloat() - dt);
    }
    world.SetCameraCenter(c);
}
