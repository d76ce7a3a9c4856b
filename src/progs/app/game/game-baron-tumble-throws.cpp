// The ammunition row, the throw and the game's input: the release, the keys of the game buttons
// and the developer's keys.
#include <box2d/box2d.h>

#include <cmath>

#include "game/achievement-gate.h"
#include "game/game-baron-tumble.h"
#include "game/game-keys.h"
#include "game/wardrobe.h"
#include "korva-names.h"
#include "managers/audio-manager.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "physics/achievement-ids.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/angles.h"
#include "physics/game-names.h"
#include "physics/shape-cache.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

const char *const kGameButtons[] = {"Pause", "Restart", "EditLevel"};
// A press this close to a game button (pixels) is the button's, not a throw.
const float kButtonMargin = 16.0f;
// A press this close (pixels at the reference size) to the held pause button presses it.
const float kPauseActorReach = 40.0f;
// The row: its first slot at the reference layout's (40, 40), slots 55 pixels apart at zoom 1,
// pieces dropping in from 100 pixels above.
const float kSlotOrigin = 40.0f;
const float kSlotSpacing = 55.0f;
const float kDropHeight = 100.0f;
const float kQueueSpeed = 1.8f;
// A flying piece covers 500 reference pixels a second, within these speeds.
const float kFlyingReach = 200.0f * 2.5f;
const float kFlyingSpeedMin = 0.5f;
const float kFlyingSpeedMax = 2.0f;
// Release speed per unit of tongue at the bottom of the swing, per unit of half the swing speed.
const float kReleaseFactor = 2.8902652f;
const float kSpinImpulse = 20.0f * 0.02f;
const int32_t kTutorialQuietMs = 5000;
const int kExtraRocksForAchievement = 5;
const int kThrowsForAchievement = 1000;

// The developer's keys (key codes are the upper-case letters). Y starts the timing search, U
// replays its last winning combination.
enum {
    KEY_A = 'A',
    KEY_C = 'C',
    KEY_F = 'F',
    KEY_U = 'U',
    KEY_Y = 'Y',
    KEY_Z = 'Z',
};

Vector2 EventPoint(const KvEvent *event) {
    return Vector2((float)event->pointer.x, (float)event->pointer.y);
}

} // namespace

Vector2 GameBaronTumble::GetAmmoSlotPosition(int slot) const {
    float reference = GetScreenSize().reference_scale;
    return Vector2(kSlotOrigin, kSlotOrigin) * reference + GetScreenSize().origin +
           Vector2((float)slot * world_.GetZoom() * kSlotSpacing, 0.0f);
}

void GameBaronTumble::AddAmmo(const char *name, float progress) { PushAmmo(name, progress); }

AmmoQueueEntry *GameBaronTumble::PushAmmo(const char *name, float progress) {
    // The timing search replays a level with the same number of throws every time: only the
    // level's own pieces are added.
    if (search_.on && !building_ammo_queue_)
        return nullptr;
    if (KV_StrEqual(name, "ROCK_EXTRA")) {
        if (++level_.extra_rocks == kExtraRocksForAchievement)
            g_AchievementGate.Unlock(AchievementIds::kFiveExtraRocks);
        if (ammo_.Queued() == 0 && g_Wardrobe.HasEffect("LAST_ROCK_IS_DIAMOND"))
            name = "DIAMOND";
        else if (g_Wardrobe.HasEffect("CANDY_INSTEAD_ROCKS"))
            name = "CANDY";
    }
    ActorShape *shape = g_ShapeCache.GetAmmoShape(name);
    if (shape == nullptr)
        return nullptr;
    AmmoQueueEntry entry;
    entry.shape = shape;
    entry.progress = progress;
    entry.speed = kQueueSpeed;
    entry.start_position = GetAmmoSlotPosition(ammo_.Queued()) +
                          Vector2(0.0f, -kDropHeight * GetScreenSize().reference_scale);
    entry.arrival_sound = nullptr;
    return &ammo_.Push(entry);
}

void GameBaronTumble::AddFlyingAmmo(const char *ammo_id, const Vector2 &screen_point) {
    AddFlyingAmmoNow(ammo_id, screen_point, nullptr);
}

void GameBaronTumble::AddFlyingAmmoNow(const char *name, const Vector2 &screen_point,
                                       KvSound *arrival_sound) {
    // Box2D is stepping: the piece joins the row once the step is over.
    if (world_.GetWorld() != nullptr && world_.GetWorld()->IsLocked()) {
        PendingAmmo pending;
        pending.name = name;
        pending.screen_point = screen_point;
        pending.arrival_sound = arrival_sound;
        pending_ammo_.Add(pending);
        return;
    }
    AmmoQueueEntry *entry = PushAmmo(name, 0.0f);
    if (entry == nullptr)
        return;
    entry->start_position = screen_point;
    entry->arrival_sound = arrival_sound;
    float distance = (screen_point - GetAmmoSlotPosition(ammo_.Queued() - 1)).Length();
    float speed = kFlyingSpeedMax;
    if (distance > 0.0f)
        speed = GetScreenSize().reference_scale * kFlyingReach / distance;
    entry->speed = KV_Clamp(speed, kFlyingSpeedMin, kFlyingSpeedMax);
}

void GameBaronTumble::AddPendingAmmo() {
    DynArray<PendingAmmo> pending = pending_ammo_;
    pending_ammo_.Clear();
    for (int i = 0; i < pending.Count(); i++)
        AddFlyingAmmoNow(pending[i].name.CStr(), pending[i].screen_point, pending[i].arrival_sound);
}

void GameBaronTumble::RemoveAmmo() { ammo_.RemoveLast(); }

float GameBaronTumble::GetThrowDirection(float offset) const {
    return swing_.angle + swing_.direction * kHalfPi + offset;
}

Vector2 GameBaronTumble::GetReleaseVelocity(float offset) const {
    float t = GetThrowDirection(offset);
    float speed = swing_.speed / 2.0f * fabsf(sinf(swing_.speed * (float)swing_.time_ms * 0.001f)) *
                  swing_.tongue_length * kReleaseFactor;
    return Vector2(cosf(t), sinf(t)) * speed;
}

ActorShape *GameBaronTumble::GetThrownPiece(ActorShape *held, int *count) const {
    if (count != nullptr)
        *count = 1;
    if (held == nullptr || !KV_StrContains(ActorShape::NameOf(held), "double-rock"))
        return held;
    if (count != nullptr)
        *count = 2;
    return g_ShapeCache.GetAmmoShape("SMALL_ROCK");
}

void GameBaronTumble::Throw() {
    if (ammo_.Held() == nullptr)
        return;
    if (world_.GetWorldTags().Contains("TUTORIAL") && level_.ms_in_level < kTutorialQuietMs)
        return;
    int pieces = 1;
    ActorShape *piece = GetThrownPiece(ammo_.Held(), &pieces);
    if (piece == nullptr)
        return;
    // The two halves of a double rock fly a little apart.
    const float offsets[2] = {pieces > 1 ? -0.05f : 0.0f, 0.05f};
    g_AudioManager.PlaySound(g_HeldResources.Sound("sfx/pendulum"), 1.0f, 0.0f, 1.0f);
    g_ScreenManager.SetCompFading(GetScreenComp("Tutorial"), true, false);
    g_ScreenManager.SetCompFading(GetScreenComp("Restart"), false, false);

    Actor *thrown = nullptr;
    float swing_share = fabsf(sinf(swing_.speed * (float)swing_.time_ms * 0.001f));
    for (int i = 0; i < pieces; i++) {
        Actor *actor =
            world_.CreateActor(piece, swing_.tongue_tip, swing_.held_ammo_angle, 1.0f, LAYER_FOREGROUND);
        if (actor == nullptr)
            continue;
        projectile_.release_position = actor->GetPosition();
        projectile_.release_velocity = GetReleaseVelocity(offsets[i]);
        actor->SetLinearVelocity(projectile_.release_velocity);
        if (actor->GetBody() != nullptr && actor->GetBody()->GetType() == b2_dynamicBody)
            actor->GetBody()->ApplyAngularImpulse(
                actor->GetBody()->GetMass() * kSpinImpulse * swing_.direction * swing_share, true);
        thrown = actor;
    }
    if (thrown == nullptr)
        return;
    projectile_.actor = thrown;
    projectile_.last_position = thrown->GetPosition();
    SetState(BARON_THROWN, 3.5f);
    ammo_.Thrown();
    level_.combo_count = 0;
    if (g_ActiveProfile != nullptr &&
        g_ActiveProfile->ChangeStatisticsInt("TOTAL_THROWS", 1) >= kThrowsForAchievement)
        g_AchievementGate.Unlock(AchievementIds::kThrown1000);
}

bool GameBaronTumble::TryRelease(KvEvent *event) {
    if (FindActorOfShape(kSwingShapeName) == nullptr || ammo_.Left() <= 0)
        return false;
    bool press = event->type == KV_EVENT_BUTTON_DOWN ||
                 (event->type == KV_EVENT_KEY_DOWN && IsConfirmKey(event->key_code));
    if (!press)
        return false;
    // A press on or near a button the player sees is the button's; where a hidden one sits
    // (restart before the first throw, the editor's outside developer mode, pause while it is
    // held) it throws.
    if (event->type == KV_EVENT_BUTTON_DOWN) {
        Vector2 point = EventPoint(event);
        for (const char *name : kGameButtons) {
            UIComp *button = GetScreenComp(name);
            if (button != nullptr && button->IsVisible() && button->HitTest(point, kButtonMargin))
                return true;
        }
    }
    Throw();
    return true;
}

void GameBaronTumble::ClickGameButton(const char *name) {
    UIComp *button = GetScreenComp(name);
    if (button != nullptr)
        screen_->OnCompClicked(button, KV_KEY_MOUSE_BUTTON_LEFT);
}

// The pause button taken as ammunition is pressed by a press on the piece, wherever it lies (and
// is drawn: mirrored with the world on a mirrored level).
bool GameBaronTumble::ClickPauseButtonActor(const KvEvent *event) {
    UIComp *pause = GetScreenComp("Pause");
    if (pause == nullptr || pause->IsVisible() || world_.GetWorld() == nullptr)
        return false;
    ActorShape *button_shape = g_ShapeCache.GetAmmoShape("PAUSE_BUTTON");
    Actor *piece = button_shape != nullptr ? world_.FindActorByShape(button_shape) : nullptr;
    if (piece == nullptr)
        return false;
    Vector2 at = AsDrawn(world_.WorldToScreen(piece->GetPosition()));
    if ((EventPoint(event) - at).Length() >= kPauseActorReach * GetScreenSize().reference_scale)
        return false;
    ClickGameButton("Pause");
    return true;
}

bool GameBaronTumble::OnInputEvent(KvEvent *event) {
    if (event->type == KV_EVENT_BUTTON_DOWN && ClickPauseButtonActor(event))
        return true;
    if (event->type == KV_EVENT_KEY_DOWN) {
        int key = event->key_code;
        if (IsBackKey(key))
            ClickGameButton("Pause");
        else if (IsRestartKey(key)) {
            UIComp *restart = GetScreenComp("Restart");
            if (restart != nullptr && restart->IsVisible())
                ClickGameButton("Restart");
        }
        if (IsDeveloperMode()) {
            if (key == KEY_F) {
                SetState(BARON_BRING_UP, 1.0f);
            } else if (key == KEY_Z) {
                hud_hidden_ = !hud_hidden_;
            } else if (key == KEY_C && world_.GetWorld() != nullptr) {
                DynArray<Actor *> targets =
                    world_.GetActorsWithFlags(ActorFlags::REQUIRED_TARGET);
                for (int i = 0; i < targets.Count(); i++)
                    world_.DestroyActor(targets[i]);
            } else if (key == KEY_A) {
                AddFlyingAmmo("ROCK_EXTRA", AsDrawn(g_ScreenManager.GetMousePosition()));
            } else if (key == KEY_Y) {
                StartTimingSearch();
                return true;
            } else if (key == KEY_U) {
                ReplayBestTimingSearch();
                return true;
            }
        }
    }
    if (CanRelease())
        TryRelease(event);
    return true;
}
