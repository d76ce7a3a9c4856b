// The title character's swing: its drawing in a level and elsewhere, its preview, head shots and
// its own destruction.
#include "draw.h"
#include "korva-interface.h"
#include "korva-names.h"
#include "managers/held-resources.h"
#include "physics/achievement-ids.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/angles.h"
#include "physics/game-behaviors.h"
#include "physics/game-names.h"
#include "physics/physics-manager.h"
#include "physics/physics-services.h"
#include "physics/world-preview.h"

static const char *const kLevelEditorScreen = "WorldLab";
static const char *const kRestartComponent = "Restart";
static const char *const kExtraRock = "ROCK_EXTRA";
static const char *const kNoExtraRocksTag = "NO_EXTRA_ROCKS";
static const char *const kExtraRockSound = "sfx/extra-rock";
static const int kHeadShotsForAchievement = 3;
// Below this the tongue counts as in.
static const float kTongueOut = 0.001f;
static const int kAimPoints = 6;
// The reach drawn around the still swing: a little more than the tongue.
static const float kReachPerTongue = 1.1f;
static const float kReachCircleDetail = 4.0f;
// Previews show the head upright on its side, as on the swing.
static const float kPreviewHeadAngle = kHalfPi;

void ActorBehaviorSwing::Draw(Actor *actor) {
    PhysicsGame *game = PhysicsServices::GetGame();
    if (game == nullptr)
        return;
    Vector2 p = actor->GetPosition();
    float units_per_pixel = GetGameUnitsPerPixel();
    // The game's pose while the game screen lies above the level editor (a level played from
    // the editor too); under the editor, and in the editors' own worlds, it stands still.
    int game_at = PhysicsServices::GetStackIndex(kGameScreenName);
    if (game_at >= 0 && game_at > PhysicsServices::GetStackIndex(kLevelEditorScreen)) {
        game->DrawBaronAndSwing(actor);
        if (game->GetTongueExtension() > kTongueOut)
            game->DrawTongue();
        kv->SetColor(1.0f, 1.0f, 1.0f);
        PhysicsHeldAmmo held = game->GetHeldAmmo();
        if (held.shape != nullptr && held.shape->GetBitmap() != nullptr)
            kv->DrawBitmapRS(held.shape->GetBitmap(), held.position.x, held.position.y, held.angle,
                             units_per_pixel);
        PhysicsAim aim = game->GetAim();
        if (aim.shown) {
            kv->SetAlpha(aim.alpha);
            game->DrawAimTrajectory(aim.start, aim.velocity, kAimPoints);
        }
        return;
    }

    // Still, as the editors show it.
    if (actor->GetShape() != nullptr && actor->GetShape()->GetBitmap() != nullptr)
        kv->DrawBitmapRS(actor->GetShape()->GetBitmap(), p.x, p.y, 0.0f, units_per_pixel);
    PhysicsManager *world = game->GetWorld();
    if (world != nullptr)
        world->SetPixelsPerUnit(PhysicsManager::kPixelsPerUnit);
    PhysicsHead *head = game->GetSwingHead();
    if (head == nullptr)
        return;
    head->SetEmotion(PhysicsHead::EMOTION_IDLE);
    head->SetPosition(p);
    head->SetAngle(0.0f);
    head->SetScale(1.0f / PhysicsManager::kPixelsPerUnit);
    head->SetSize(PhysicsHead::SIZE_SMALL);
    head->Draw();
    float reach =
        kReachPerTongue * game->GetTongueLength() + (head->GetMouthPosition() - p).Length();
    KV_DrawCircle(p.x, p.y, reach, kReachCircleDetail);
}

void ActorBehaviorSwing::DrawPreview(WorldPreviewSprite *sprite) {
    PhysicsHead *head = PhysicsServices::GetPreviewHead();
    if (head == nullptr)
        return;
    head->SetPosition(sprite->position);
    head->SetScale(sprite->scale);
    head->SetSize(PhysicsHead::SIZE_SMALL);
    head->SetEmotion(PhysicsHead::EMOTION_IDLE);
    head->SetAngle(kPreviewHeadAngle);
    head->Draw();
}

bool ActorBehaviorSwing::OnContact(Actor *, Actor *other, b2Contact *) {
    PhysicsGame *game = PhysicsServices::GetGame();
    PhysicsManager *world = game != nullptr ? game->GetWorld() : nullptr;
    if (world == nullptr || other->IsDying() ||
        !other->HasFlag(ActorFlags::REQUIRED_TARGET | ActorFlags::AMMO))
        return true;
    // Inside the world step: the destruction only marks it, and the game queues the rock.
    world->DestroyActor(other);
    if (!game->WorldTagExists(kNoExtraRocksTag))
        game->AddFlyingAmmo(kExtraRock, world->WorldToScreen(other->GetPosition()));
    PhysicsServices::UnlockAchievementThroughGate(AchievementIds::kHeadShot);
    PhysicsServices::PlaySound(g_HeldResources.Sound(kExtraRockSound), 1.0f, 0.0f, 1.0f);
    if (game->AddHeadShot() == kHeadShotsForAchievement)
        PhysicsServices::UnlockAchievementThroughGate(AchievementIds::kThreeHeadShots);
    return true;
}

bool ActorBehaviorSwing::OnDestroy(Actor *) {
    PhysicsServices::UnlockAchievement(AchievementIds::kSelfDestruct);
    // An automatic test starts the level again rather than wait in a level it cannot win.
    if (PhysicsServices::IsAutoPlayerActive())
        PhysicsServices::ClickComponent(kGameScreenName, kRestartComponent,
                                        KV_KEY_MOUSE_BUTTON_LEFT);
    return true;
}
