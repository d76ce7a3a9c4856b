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
    Matrix4::SetTransform2D(view_transform_, view_offset_, 0.0f, pixels_per_unit_ * zoom_);
}

void PhysicsManager::SetCameraCenter(const Vector2 &centre) {
    camera_center_ = centre;
    float half_width = PhysicsServices::GetScreenWidth() * units_per_pixel_ * 0.5f / zoom_;
    float half_height = PhysicsServices::GetScreenHeight() * units_per_pixel_ * 0.5f / zoom_;
    view_offset_ = Vector2(half_width - centre.x, half_height - centre.y);
    RebuildViewTransform();
}

void PhysicsManager::SetZoom(float new_zoom) {
    if (!std::isfinite(new_zoom) || new_zoom <= 0.0f) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SetZoom: %g is not a positive zoom.\n",
                (double)new_zoom);
        return;
    }
    zoom_ = new_zoom;
    SetCameraCenter(camera_center_);
}

void PhysicsManager::SetPixelsPerUnit(float pixels_per_unit) {
    if (!std::isfinite(pixels_per_unit) || pixels_per_unit <= 0.0f) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::SetPixelsPerUnit: %g is not a positive scale.\n",
                (double)pixels_per_unit);
        return;
    }
    pixels_per_unit_ = pixels_per_unit;
    units_per_pixel_ = 1.0f / pixels_per_unit;
}

void PhysicsManager::FitViewToBounds() {
    const WorldRect &r = view_4x3_;
    float w = fabsf(r.x1 - r.x2);
    float h = fabsf(r.y1 - r.y2);
    Vector2 centre((r.x1 + r.x2) * 0.5f, (r.y1 + r.y2) * 0.5f);
    float screen_w = PhysicsServices::GetScreenWidth();
    float screen_h = PhysicsServices::GetScreenHeight();
    float fitted = screen_w / (pixels_per_unit_ * w);
    // A rectangle without width or height (no terrain yet) gives no zoom: keep the one there is.
    if (!(h > 0.0f) || !std::isfinite(fitted) || !(fitted > 0.0f)) {
        SetCameraCenter(centre);
        return;
    }
    // A rectangle relatively wider than the screen shows its bottom part: the centre moves up.
    float excess = (w / h - screen_w / screen_h) * h / fitted;
    if (excess > 0.0f)
        centre.y -= 0.5f * excess * fitted;
    zoom_ = fitted;
    SetCameraCenter(centre);
    SetZoom(fitted);
}

namespace {

// What holds the level up: terrain pieces of any outline, and every chain.
bool IsTerrain(const ActorShape *shape) {
    return shape != nullptr && (shape->GetSettings().kind == SHAPE_CHAIN ||
                                KV_StrEqual(shape->GetSettings().category.CStr(), "TERRAIN"));
}

// A box in world units, grown point by point.
struct Extent {
    float x1, y1, x2, y2;
    void Add(float x, float y) {
        x1 = std::min(x1, x);
        y1 = std::min(y1, y);
        x2 = std::max(x2, x);
        y2 = std::max(y2, y);
    }
};

// Where a terrain actor reaches: its fixtures, and its picture as drawn (turned and scaled with
// the actor), which may reach further than the outline.
void AddTerrainExtent(b2Body *body, const Actor *actor, float units_per_pixel, Extent *extent) {
    const b2Transform &transform = body->GetTransform();
    for (b2Fixture *fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext()) {
        const b2Shape *shape = fixture->GetShape();
        // Box2D's boxes include the thin skin it keeps around edges and polygons; the outline
        // is what the actor file gives.
        float skin = shape->GetType() == b2Shape::e_circle ? 0.0f : shape->m_radius;
        for (int child = 0; child < shape->GetChildCount(); child++) {
            b2AABB box;
            shape->ComputeAABB(&box, transform, child);
            extent->Add(box.lowerBound.x + skin, box.lowerBound.y + skin);
            extent->Add(box.upperBound.x - skin, box.upperBound.y - skin);
        }
    }
    const KvBitmap *bitmap = actor->GetShape()->GetBitmap();
    if (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0)
        return;
    float s = units_per_pixel * actor->GetScale();
    float half_w = s * (float)bitmap->width * 0.5f;
    float half_h = s * (float)bitmap->height * 0.5f;
    for (float cx : {-half_w, half_w}) {
        for (float cy : {-half_h, half_h}) {
            b2Vec2 corner = b2Mul(transform.q, b2Vec2(cx, cy)) + transform.p;
            extent->Add(corner.x, corner.y);
        }
    }
}

} // namespace

void PhysicsManager::SetBoundsAndViews(const WorldRect &bounds) {
    world_bounds_ = bounds;
    view_16x9_ = bounds;
    float width = bounds.x2 - bounds.x1;
    float centre_y = (bounds.y1 + bounds.y2) * 0.5f;
    view_4x3_ = WorldRect(bounds.x1, centre_y - 3.0f * width / 8.0f, bounds.x2,
                          centre_y + 3.0f * width / 8.0f);
}

bool PhysicsManager::CalculateBounds() {
    // The origin is always inside.
    Extent extent = {0.0f, 0.0f, 0.0f, 0.0f};
    bool found = false;
    for (b2Body *body = world_ != nullptr ? world_->GetBodyList() : nullptr; body != nullptr;
         body = body->GetNext()) {
        const Actor *actor = b2compat::GetActor(body);
        if (actor == nullptr || !IsTerrain(actor->GetShape()))
            continue;
        AddTerrainExtent(body, actor, units_per_pixel_, &extent);
        found = true;
    }
    float w = extent.x2 - extent.x1;
    if (!found || !(w > 0.0f) || !std::isfinite(w) || !std::isfinite(extent.y2)) {
        const WorldRect &b = world_bounds_;
        kv->Popup(KV_LOG_WARNING,
                  "PhysicsManager::CalculateBounds: the world has no terrain to take bounds "
                  "from; it keeps its bounds (%g, %g, %g, %g).",
                  (double)b.x1, (double)b.y1, (double)b.x2, (double)b.y2);
        return false;
    }
    // 4:3, measured up from the bottom of the terrain: what the player's screen shows, and the
    // world ends no higher than the terrain's bottom, so nothing on the terrain falls out of it.
    // These are the bounds as a world file keeps them, so the rectangles are those a load makes.
    SetBoundsAndViews(WorldRect(extent.x1, extent.y2 - w * 3.0f / 4.0f, extent.x2, extent.y2));
    return true;
}

bool PhysicsManager::HasTerrain() const {
    for (int i = 0; i < actor_list_.Count(); i++)
        if (IsTerrain(actor_list_[i]->GetShape()))
            return true;
    return false;
}

bool PhysicsManager::IsInsideTerrain(const Vector2 &point) const {
    const b2Vec2 p(point.x, point.y);
    for (b2Body *body = world_ != nullptr ? world_->GetBodyList() : nullptr; body != nullptr;
         body = body->GetNext()) {
        const Actor *actor = b2compat::GetActor(body);
        if (actor == nullptr || !IsTerrain(actor->GetShape()))
            continue;
        // A chain is made of one edge fixture per segment. Upwards (towards lower y) from the
        // point, an odd number of them crossed: the point is below the surface. Each edge holds
        // its first end and not its second, so a vertex the ray meets counts once; an upright
        // edge is never crossed.
        int crossed = 0;
        const b2Transform &transform = body->GetTransform();
        for (const b2Fixture *fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext()) {
            if (fixture->GetType() != b2Shape::e_edge) {
                if (fixture->TestPoint(p))
                    return true;
                continue;
            }
            const b2EdgeShape *edge = static_cast<const b2EdgeShape *>(fixture->GetShape());
            b2Vec2 a = b2Mul(transform, edge->m_vertex1), b = b2Mul(transform, edge->m_vertex2);
            if ((a.x <= p.x) == (b.x <= p.x))
                continue;
            float y = a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
            crossed += y < p.y;
        }
        if (crossed % 2 == 1)
            return true;
    }
    return false;
}

Vector2 PhysicsManager::WorldToScreen(const Vector2 &world_point) const {
    return view_transform_.TransformPoint(world_point) + PhysicsServices::GetScreenOrigin();
}

Vector2 PhysicsManager::ScreenToWorld(const Vector2 &screen_point) const {
    Matrix4 inverse = view_transform_;
    inverse.Invert();
    return inverse.TransformPoint(screen_point - PhysicsServices::GetScreenOrigin());
}

// Half the view's size in world units, less half the margins.
static Vector2 HalfView(float zoom, float units_per_pixel, float margin_x, float margin_y) {
    return Vector2((PhysicsServices::GetScreenWidth() * units_per_pixel / zoom - margin_x) * 0.5f,
                   (PhysicsServices::GetScreenHeight() * units_per_pixel / zoom - margin_y) * 0.5f);
}

Vector2 PhysicsManager::ClampToView(const Vector2 &point, float margin_x, float margin_y) const {
    Vector2 half = HalfView(zoom_, units_per_pixel_, margin_x, margin_y);
    const Vector2 &c = camera_center_;
    // Raised to the low end first, then lowered to the high end, like the engine's clamps.
    float x = std::min(std::max(point.x, c.x - half.x), c.x + half.x);
    float y = std::min(std::max(point.y, c.y - half.y), c.y + half.y);
    return Vector2(x, y);
}

bool PhysicsManager::IsAboveView(const Vector2 &point, float margin) const {
    return point.y < camera_center_.y - HalfView(zoom_, units_per_pixel_, 0.0f, margin).y;
}

bool PhysicsManager::IsOutsideView(const Vector2 &point, float margin_x, float margin_y) const {
    Vector2 half = HalfView(zoom_, units_per_pixel_, margin_x, margin_y);
    const Vector2 &c = camera_center_;
    return point.x < c.x - half.x || point.x > c.x + half.x || point.y < c.y - half.y ||
           point.y > c.y + half.y;
}

bool PhysicsManager::IsOutsideWorld(float x, float y, float margin) const {
    const WorldRect &b = world_bounds_;
    return b.x1 > x + margin || x - margin > b.x2 || y - margin > b.y2;
}
