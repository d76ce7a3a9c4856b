// Which actors lie at a point or in a box (Box2D's broad phase), and which carry given flags or
// come from a given shape (walks of the actor list).
#include <cmath>

#include <box2d/box2d.h>

#include "korva-interface.h"
#include "physics/actor.h"
#include "physics/box2d-compat.h"
#include "physics/physics-manager.h"

namespace {

// Collects the actor of every fixture the broad phase reports, once per fixture (a chain's
// actor once per edge). The results belong to the query, so they reach whoever asked, whichever
// manager happens to be current.
class PhysicsQuery : public b2QueryCallback {
  public:
    explicit PhysicsQuery(DynArray<Actor *> *results) : results_(results) {}

    bool ReportFixture(b2Fixture *fixture) override {
        // The ground body has no actor.
        if (Actor *actor = b2compat::GetActor(fixture->GetBody()))
            results_->Add(actor);
        return true;
    }

  private:
    DynArray<Actor *> *results_;
};

} // namespace

// Every actor whose fixtures' broad-phase boxes overlap the box of that centre and half size.
static DynArray<Actor *> QueryWorld(b2World *world, const Vector2 &centre, float half_width,
                                    float half_height, const char *caller) {
    DynArray<Actor *> results;
    if (world == nullptr)
        return results;
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(half_width) ||
        !std::isfinite(half_height) || half_width < 0.0f || half_height < 0.0f) {
        kv->Log(KV_LOG_ERROR, "PhysicsManager::%s: the box is not a finite, positive size.\n",
                caller);
        return results;
    }
    b2AABB box;
    box.lowerBound.Set(centre.x - half_width, centre.y - half_height);
    box.upperBound.Set(centre.x + half_width, centre.y + half_height);
    PhysicsQuery query(&results);
    world->QueryAABB(&query, box);
    return results;
}

Actor *PhysicsManager::GetActorAt(const Vector2 &point) {
    current_ = this;
    float half = 1.0f / kPixelsPerUnit; // one pixel at zoom 1
    DynArray<Actor *> found = QueryWorld(world_, point, half, half, "GetActorAt");
    return found.Count() > 0 ? found[0] : nullptr;
}

DynArray<Actor *> PhysicsManager::QueryBox(const Vector2 &centre, float width, float height) {
    return QueryWorld(world_, centre, 0.5f * width, 0.5f * height, "QueryBox");
}

DynArray<Actor *> PhysicsManager::GetActorsWithFlags(uint32_t bits) const {
    DynArray<Actor *> found;
    for (int i = 0; i < actor_list_.Count(); i++) {
        if (actor_list_[i]->HasFlag(bits) && !actor_list_[i]->IsDying())
            found.Add(actor_list_[i]);
    }
    return found;
}

int32_t PhysicsManager::CountActorsWithFlags(uint32_t bits) const {
    int32_t n = 0;
    for (int i = 0; i < actor_list_.Count(); i++)
        n += actor_list_[i]->HasFlag(bits) && !actor_list_[i]->IsDying();
    return n;
}

Actor *PhysicsManager::FindActorWithFlags(uint32_t bits) const {
    for (int i = 0; i < actor_list_.Count(); i++) {
        if ((actor_list_[i]->GetFlags() & bits) == bits)
            return actor_list_[i];
    }
    return nullptr;
}

Actor *PhysicsManager::FindActorByShape(const ActorShape *shape) const {
    for (int i = 0; i < actor_list_.Count(); i++) {
        if (actor_list_[i]->GetShape() == shape)
            return actor_list_[i];
    }
    return nullptr;
}

int32_t PhysicsManager::CountActorsByShape(const ActorShape *shape) const {
    int32_t n = 0;
    for (int i = 0; i < actor_list_.Count(); i++)
        n += actor_list_[i]->GetShape() == shape;
    return n;
}
