// What the game hears of its world: kills become statistics, combo sounds, combo pop-ups and
// extra rocks; contacts restart the projectile's flight distance. And the game's drawing over the
// world: the dotted path of a throw.
#include <cmath>

#include "bitmap.h"
#include "game/achievement-gate.h"
#include "game/game-baron-tumble.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "particles/particle-graph.h"
#include "particles/particle-pool.h"
#include "physics/achievement-ids.h"
#include "physics/actor.h"
#include "physics/game-names.h"

namespace {

const int kKillsForAchievement = 1000;
// Combo pop-ups show for 2 to 6 kills of one throw, each for this long, turning a little.
const int kFirstPopup = 2;
const int kLastPopup = 6;
const float kPopupLife = 0.75f;
const float kPopupTurn = 0.1f;
// The trajectory's step: 1/15 s.
const float kTrajectoryStep = 1.0f / 15.0f;

} // namespace

// Runs for each destroyed actor, but all that follows the flag test counts targets alone. Without
// an active profile the statistics and the achievement for the total are skipped, while the combo,
// its sound and the extra rocks go on.
void BaronTumblePhysicsEventListener::OnActorDestroyed(Actor *actor) {
    GameBaronTumble *game = GameBaronTumble::GetCurrent();
    if (game == nullptr)
        return;
    // This stands before the target test because a projectile that is no target must be forgotten
    // too; otherwise OnActorsContact would go on comparing actors with a pointer to a destroyed
    // one.
    if (actor == game->projectile_.actor)
        game->projectile_.actor = nullptr;
    if (!actor->HasFlag(ActorFlags::REQUIRED_TARGET))
        return;
    if (g_ActiveProfile != nullptr &&
        g_ActiveProfile->ChangeStatisticsInt("ENEMIES_DESTROYED", 1) >= kKillsForAchievement)
        g_AchievementGate.Unlock(AchievementIds::kDestroyed1000);

    // The count before this kill sets the sound's last argument: 1.1 on the second kill, 1.2 on
    // the third.
    int previous = game->level_.combo_count;
    int combo = ++game->level_.combo_count;
    game->projectile_.distance = 0.0;
    // Each further kill of the same throw sounds higher.
    if (combo > 1)
        g_AudioManager.PlaySound(g_HeldResources.Sound("sfx/combo"), 1.0f, 0.0f,
                                 1.0f + 0.1f * previous);
    // Every size passed on the way is counted, so three kills add one each to COMBO_1Xs, COMBO_2Xs
    // and COMBO_3Xs.
    if (g_ActiveProfile != nullptr)
        g_ActiveProfile->ChangeStatisticsInt(OwnedString::Format("COMBO_%dXs", combo).CStr(), 1);
    if (combo == 4)
        g_AchievementGate.Unlock(AchievementIds::kCombo4x);
    else if (combo == 6)
        g_AchievementGate.Unlock(AchievementIds::kCombo6x);

    PhysicsManager &world = game->world_;
    // The divisor must not be zero. ApplyWorldModifiers sets 3, or 2 under COMBO_2X_BONUS, so by
    // default the kills 3, 6, 9 and so on each bring a rock.
    if (combo % game->level_.kills_per_extra_rock == 0 && !game->WorldTagExists("NO_EXTRA_ROCKS"))
        game->AddFlyingAmmoNow("ROCK_EXTRA", world.WorldToScreen(actor->GetPosition()),
                               g_HeldResources.Sound("sfx/extra-rock"));

    if (combo < kFirstPopup || combo > kLastPopup)
        return;
    PhysicsParticleLayer *layer = world.GetFrontLayer();
    ParticlePool *pool = layer != nullptr ? layer->GetPool() : nullptr;
    KvBitmap *bitmap = g_HeldResources.Bitmap(OwnedString::Format("game/%dx.png", combo).CStr());
    if (pool == nullptr || bitmap == nullptr)
        return;
    float units = world.GetUnitsPerPixel();
    // A target may die outside the view; the clamp takes the picture's size converted to world
    // units, as the position is in them.
    Vector2 at = world.ClampToView(actor->GetPosition(), bitmap->width * units,
                                   bitmap->height * units);
    Particle *popup = pool->SpawnBitmapParticle(at, bitmap, kPopupLife);
    popup->scale = units;
    // The particle holds the graphs by address, so they must outlive it.
    popup->scale_graph = &graph_pop;
    popup->alpha_graph = &graph_fade_in_out;
    popup->start_angle = -kPopupTurn;
    popup->end_angle = kPopupTurn;
}

// The projectile may come as either actor. Touching a target leaves the distance running;
// OnActorDestroyed restarts it if the target dies.
void BaronTumblePhysicsEventListener::OnActorsContact(Actor *actor_a, Actor *actor_b) {
    GameBaronTumble *game = GameBaronTumble::GetCurrent();
    if (game == nullptr || game->projectile_.actor == nullptr)
        return;
    Actor *projectile = game->projectile_.actor;
    if ((actor_a == projectile && !actor_b->HasFlag(ActorFlags::REQUIRED_TARGET)) ||
        (actor_b == projectile && !actor_a->HasFlag(ActorFlags::REQUIRED_TARGET)))
        game->projectile_.distance = 0.0;
}

void BaronTumblePhysicsGameHooks::DrawOverlay() {
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    GameBaronTumble *game = GameBaronTumble::GetCurrent();
    if (game == nullptr || !GameBaronTumble::IsDeveloperMode() ||
        !GameBaronTumble::IsKeyHeld(kDeveloperInfoKey))
        return;
    const GameBaronTumble::Projectile &thrown = game->projectile_;
    // InitLevel zeroes the release velocity, so zero on both axes means there is no throw to show
    // yet.
    if (thrown.release_velocity.x != 0.0f || thrown.release_velocity.y != 0.0f)
        game->DrawAimTrajectory(thrown.release_position, thrown.release_velocity, 100);
}

void GameBaronTumble::DrawAimTrajectory(const Vector2 &start, const Vector2 &velocity,
                                        int steps) {
    if (steps < 2)
        return;
    const float h = kTrajectoryStep;
    Vector2 g = world_.GetGravity();
    float units = world_.GetUnitsPerPixel();
    KvBitmap *dot = g_HeldResources.Bitmap("game/trajectory-dot.png");
    KvBitmap *arrow = g_HeldResources.Bitmap("game/trajectory-arrow.png");
    // Position after n steps when gravity is added to the velocity before each move, as Box2D
    // does: the gravity terms sum to 1 + 2 + ... + n = (n + n * n) / 2. For n = 2 that is 3 * h *
    // h * g, where the exact parabola would give 2.
    auto point = [&](int n) {
        float fn = (float)n;
        return start + velocity * (fn * h) + g * ((fn + fn * fn) * 0.5f * h * h);
    };
    // Points 0 and 1 get no dot, and the last point is left to the arrow: 100 steps give dots at 2
    // to 99.
    for (int n = 2; n < steps; n++) {
        Vector2 p = point(n);
        kv->DrawBitmapRS(dot, p.x, p.y, 0.0f, units);
    }
    // With only two steps there is no dot before the arrow: it points from p(1).
    Vector2 end = point(steps);
    Vector2 before = point(steps - 1);
    kv->DrawBitmapRS(arrow, end.x, end.y, atan2f(end.y - before.y, end.x - before.x), units);
}
