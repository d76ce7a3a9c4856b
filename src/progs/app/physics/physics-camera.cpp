// The camera of a physics manager: centre and zoom turned into the world-to-screen transform,
// the fitting of the view to the world's 4:3 rectangle, the editors' bounds from the terrain,
// and the conversions and tests the game places things with.
#include <algorithm>
#include <cmath>

#include "bitmap.h"
#include "korva-interface.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"

void PhysicsManager::RebuildViewTransform() {
    Matrix4::SetTransform2D(viewTransform, viewOffset, 0.0f, pixelsPerUnit * zoom);
}

void PhysicsManager::SetCameraCenter(const Vector2 &centre) {
    cameraCenter = centre;
    float half_width = PhysicsServices::GetScreenWidth() * unitsPerPixel * 0.5f / zoom;
    float half_height = PhysicsServices::GetScreenHeight() * unitsPerPixel * 0.5f / zoom;
    viewOffset = Vector2(half_width - centre.x, half_height - centre.y);
    RebuildViewTransform();
}

void PhysicsManager::SetZoom(float new_zoom) {
    if (!std::isfinite(new_zoom) || new_zoom <= 0.0f) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SetZoom: %g is not a positive zoom.\n",
                (double)new_zoom);
        return;
    }
    zoom = new_zoom;
    SetCameraCenter(cameraCenter);
}

void PhysicsManager::SetPixelsPerUnit(float pixels_per_unit) {
    if (!std::isfinite(pixels_per_unit) || pixels_per_unit <= 0.0f) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SetPixelsPerUnit: %g is not a positive scale.\n",
                (double)pixels_per_unit);
        return;
    }
    pixelsPerUnit = pixels_per_unit;
    unitsPerPixel = 1.0f / pixels_per_unit;
}

void PhysicsManager::FitViewToBounds() {
    const WorldRect &r = view4x3;
    float w = fabsf(r.x1 - r.x2);
    float h = fabsf(r.y1 - r.y2);
    Vector2 centre((r.x1 + r.x2) * 0.5f, (r.y1 + r.y2) * 0.5f);
    float screen_w = PhysicsServices::GetScreenWidth();
    float screen_h = PhysicsServices::GetScreenHeight();
    float fitted = screen_w / (pixelsPerUnit * w);
    // A rectangle without width or height (no terrain yet) gives no zoom: keep the one there is.
    if (!(h > 0.0f) || !std::isfinite(fitted) || !(fitted > 0.0f)) {
        SetCameraCenter(centre);
        return;
    }
    // A rectangle relatively wider than the screen shows its bottom part: the centre moves up.
    float excess = (w / h - screen_w / screen_h) * h / fitted;
    if (excess > 0.0f)
        centre.y -= 0.5f * excess * fitted;
    zoom = fitted;
    SetCameraCenter(centre);
    SetZoom(fitted);
}

void PhysicsManager::CalculateBounds() {
    // The origin is always inside.
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    for (b2Body *body = world != nullptr ? world->GetBodyList() : nullptr; body != nullptr;
         body = body->GetNext()) {
        const Actor *actor = b2compat::GetActor(body);
        const ActorShape *shape = actor != nullptr ? actor->shape : nullptr;
        if (shape == nullptr || shape->kind != SHAPE_CHAIN || shape->bitmap == nullptr)
            continue;
        const b2Vec2 &p = body->GetPosition();
        float half_w = unitsPerPixel * (float)shape->bitmap->width * 0.5f;
        float half_h = unitsPerPixel * (float)shape->bitmap->height * 0.5f;
        x1 = std::min(x1, p.x - half_w);
        x2 = std::max(x2, p.x + half_w);
        y1 = std::min(y1, p.y - half_h);
        y2 = std::max(y2, p.y + half_h);
    }
    // 4:3, measured up from the bottom of the terrain.
    y1 = y2 - (x2 - x1) / 4.0f * 3.0f;
    float w = x2 - x1;
    float cy = (y1 + y2) * 0.5f;
    view16x9 = WorldRect(x1, cy - w * 9.0f / 32.0f, x2, cy + w * 9.0f / 32.0f);
    view4x3 = WorldRect(x1, cy - w * 3.0f / 8.0f, x2, cy + w * 3.0f / 8.0f);
    worldBounds = view16x9;
}

Vector2 PhysicsManager::WorldToScreen(const Vector2 &world_point) const {
    return viewTransform.TransformPoint(world_point) + PhysicsServices::GetScreenOrigin();
}

Vector2 PhysicsManager::ScreenToWorld(const Vector2 &screen_point) const {
    Matrix4 inverse = viewTransform;
    inverse.Invert();
    return inverse.TransformPoint(screen_point - PhysicsServices::GetScreenOrigin());
}

// Half the view's size in world units, less half the margins.
static Vector2 HalfView(float zoom, float units_per_pixel, float margin_x, float margin_y) {
    return Vector2((PhysicsServices::GetScreenWidth() * units_per_pixel / zoom - margin_x) * 0.5f,
                   (PhysicsServices::GetScreenHeight() * units_per_pixel / zoom - margin_y) * 0.5f);
}

Vector2 PhysicsManager::ClampToView(const Vector2 &point, float margin_x, float margin_y) const {
    Vector2 half = HalfView(zoom, unitsPerPixel, margin_x, margin_y);
    const Vector2 &c = cameraCenter;
    // Raised to the low end first, then lowered to the high end, like the engine's clamps.
    float x = std::min(std::max(point.x, c.x - half.x), c.x + half.x);
    float y = std::min(std::max(point.y, c.y - half.y), c.y + half.y);
    return Vector2(x, y);
}

bool PhysicsManager::IsAboveView(const Vector2 &point, float margin) const {
    return point.y < cameraCenter.y - HalfView(zoom, unitsPerPixel, 0.0f, margin).y;
}

bool PhysicsManager::IsOutsideView(const Vector2 &point, float margin_x, float margin_y) const {
    Vector2 half = HalfView(zoom, unitsPerPixel, margin_x, margin_y);
    const Vector2 &c = cameraCenter;
    return point.x < c.x - half.x || point.x > c.x + half.x || point.y < c.y - half.y ||
           point.y > c.y + half.y;
}

bool PhysicsManager::IsOutsideWorld(float x, float y, float margin) const {
    const WorldRect &b = worldBounds;
    return b.x1 > x + margin || x - margin > b.x2 || y - margin > b.y2;
}
