// How a physics manager draws its world, and prerenders the part of it that never changes.
#include <box2d/box2d.h>

#include "korva-interface.h"
#include "physics/actor-behavior.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/game-names.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"

// Half the size of the editor's cross on the camera centre, in world units.
static const float kCrossHalfSize = 0.5f;

static void ResetColour() {
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
}

// The scale is handed over at each draw, since the view may have been refitted after Update last
// set it. A world can lack a layer, hence the null test.
static void DrawLayer(PhysicsParticleLayer *layer, float scale) {
    if (layer == nullptr)
        return;
    layer->SetScale(scale);
    layer->Draw();
}

// Draws only the actors whose prerendered mark matches, so Draw and PrerenderStatic share out the
// same lists and no actor appears in both passes. Decorations come first and lie beneath the other
// actors; they get no foreground pass.
void PhysicsManager::DrawActors(bool prerendered) {
    for (int i = 0; i < decoration_list_.Count(); i++) {
        Actor *actor = decoration_list_[i];
        if (actor->IsPrerendered() == prerendered && actor->GetBehavior() != nullptr)
            actor->GetBehavior()->Draw(actor);
    }
    for (int i = 0; i < actor_list_.Count(); i++) {
        Actor *actor = actor_list_[i];
        if (actor->IsPrerendered() == prerendered && actor->GetBehavior() != nullptr)
            actor->GetBehavior()->Draw(actor);
    }
    // Foreground parts of every actor lie above every body.
    for (int i = 0; i < actor_list_.Count(); i++) {
        Actor *actor = actor_list_[i];
        if (actor->IsPrerendered() == prerendered && actor->GetBehavior() != nullptr)
            actor->GetBehavior()->DrawForeground(actor);
    }
}

void PhysicsManager::Draw() {
    if (PhysicsServices::IsScreenResizing())
        FitViewToBounds();
    current_ = this;
    kv->SetColor(1.0f, 1.0f, 1.0f);
    Vector2 origin = PhysicsServices::GetScreenOrigin();
    // The origin is pushed outside the view transform, so it shifts the finished view on the
    // screen and not the world within it.
    Matrix4 to_origin = Matrix4::Translation(origin.x, origin.y);
    kv->PushTransform(&to_origin);
    kv->PushTransform(&view_transform_);

    DrawLayer(back_layer_, units_per_pixel_);
    ResetColour();
    DrawActors(false);

    if (editor_mode_) {
        kv->SetColor(1.0f, 0.0f, 0.0f);
        kv->SetAlpha(1.0f);
        // With the centre at (10, 5) the strokes span 9.5 to 10.5 across and 4.5 to 5.5 down.
        float cx = camera_center_.x, cy = camera_center_.y, d = kCrossHalfSize;
        kv->DrawLine(cx - d, cy - d, cx + d, cy + d);
        kv->DrawLine(cx - d, cy + d, cx + d, cy - d);
    }
    ResetColour();

    DrawLayer(front_layer_, units_per_pixel_);
    if (game_hooks_ != nullptr)
        game_hooks_->DrawOverlay();
    // Drawn before the pops because the shapes arrive in world units.
    if (world_ != nullptr && PhysicsServices::IsDeveloperMode() &&
        PhysicsServices::IsKeyDown(kDeveloperInfoKey))
        world_->DebugDraw();

    kv->PopTransform();
    kv->PopTransform();
}

// The simulation does not move a static body and DamageActor refuses an immortal actor, so a
// picture of it taken once stays true.
bool PhysicsManager::IsPrerenderable(const Actor *actor) {
    return actor != nullptr && actor->GetShape() != nullptr &&
           actor->GetShape()->GetSettings().body_type == BODY_STATIC &&
           actor->HasFlag(ActorFlags::IMMORTAL);
}

void PhysicsManager::PrerenderStatic() {
    FitViewToBounds();
    current_ = this;
    kv->PushTransform(&view_transform_);
    ResetColour();
    // Decorations need no test: in play their bodies are inactive and have no fixtures.
    for (int i = 0; i < decoration_list_.Count(); i++)
        decoration_list_[i]->SetPrerendered(true);
    // Writes false as well as true, so running this again also unmarks an actor that no longer
    // qualifies.
    for (int i = 0; i < actor_list_.Count(); i++)
        actor_list_[i]->SetPrerendered(IsPrerenderable(actor_list_[i]));
    DrawActors(true);
    ResetColour();
    kv->PopTransform();
}
