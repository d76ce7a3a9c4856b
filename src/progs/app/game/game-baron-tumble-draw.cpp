// The game's drawing: the world with the level's name (outlined, to read on any sky) and the
// markers of targets above the view, the ammunition row, the boss's health bar and the
// developer's texts over the screen, and the title character posed on his swing for the state he
// is in.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "components/ui-comp-textbox.h"
#include "game/game-baron-tumble.h"
#include "managers/held-resources.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "physics/actor-drawing.h"
#include "physics/actor-shape.h"
#include "physics/actor.h"
#include "physics/angles.h"
#include "physics/game-names.h"
#include "screens/screen-manager.h"

namespace {

const int32_t kLevelNameMs = 1500;
// The level's name is shown in the sky, below the ammunition row and the buttons: the levels
// build their stands and towers on the ground, where a name would run across them.
const float kLevelNameHeight = 0.16f; // of the virtual height
// The skies run from night blue to white paper and snow: the name's white letters are outlined
// all round in near black, as text boxes outline theirs, a pixel of the game's typeface wide
// (reference pixels), so that they read on every one of them.
const float kLevelNameOutline = 3.0f;
// The tongue's middle keeps this far inside the screen's edges (reference pixels): half its
// picture's width.
const float kTongueEdgeInset = 14.0f;
// Targets above the view get a marker, fully opaque this far above (reference pixels).
const float kMarkerFadeHeight = 60.0f;
const float kMarkerScale = 0.75f;
const float kBossBarWidth = 0.5f;   // of the virtual width
const float kBossBarHeight = 8.0f;  // reference pixels
const float kBossBarBorder = 2.0f;  // reference pixels
// The bar sits in the band of ground at the foot of the view, its border this far above the
// view's lower edge: higher up it would cut across the structures standing on the ground line.
const float kBossBarBottom = 6.0f;  // reference pixels

void ResetDrawState() {
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
}

Vector2 Lerp2(const Vector2 &a, const Vector2 &b, float t) { return a * (1.0f - t) + b * t; }

Vector2 Direction(float angle) { return Vector2(cosf(angle), sinf(angle)); }

// White text with the text boxes' outline of the given width round every letter.
void DrawOutlinedText(KvFont *font, const Vector2 &at, float width, const char *text) {
    DrawTextOutline(font, at.x, at.y, width, text);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->DrawText(font, at.x, at.y, "%s", text);
}

} // namespace

float GameBaronTumble::GetMirrorAxisX() { return (float)(ProgramRecord()->parms.width / 2); }

Matrix4 GameBaronTumble::GetMirrorTransform() {
    float half = GetMirrorAxisX();
    return Matrix4::Translation(half, 0.0f) * Matrix4::Scale(-1.0f, 1.0f) *
           Matrix4::Translation(-half, 0.0f);
}

Vector2 GameBaronTumble::AsDrawn(const Vector2 &screen_point) const {
    if (!level_.mirrored)
        return screen_point;
    return Vector2(2.0f * GetMirrorAxisX() - screen_point.x, screen_point.y);
}

bool GameBaronTumble::IsDeveloperMode() { return PhysicsServices::IsDeveloperMode(); }

bool GameBaronTumble::IsKeyHeld(int key_code) { return PhysicsServices::IsKeyDown(key_code); }

void GameBaronTumble::Draw() {
    ResetDrawState();
    if (world_.GetWorld() == nullptr)
        return;
    world_.Draw();

    const OwnedString &name = world_.GetWorldName();
    if (level_.ms_in_level < kLevelNameMs && name.Length() > 1) {
        Vector2 at = g_ScreenManager.ApplyReferenceScale(
            Vector2(GetScreenSize().width * 0.5f, GetScreenSize().height * kLevelNameHeight));
        float s = GetScreenSize().reference_scale;
        kv->SetTextAlign(KV_ALIGN_CENTER);
        kv->SetTextTransform(s, s, 0.0f);
        // The world is drawn in the mirror on a mirrored level; the name reads as written.
        Matrix4 unmirror = GetMirrorTransform();
        if (level_.mirrored)
            kv->PushTransform(&unmirror);
        // The level's name as the player's language has it.
        const char *shown = g_LocalizationManager.Translate(name.CStr());
        DrawOutlinedText(g_ScreenManager.GetDefaultFont(), at, kLevelNameOutline * s,
                         shown != nullptr ? shown : name.CStr());
        if (level_.mirrored)
            kv->PopTransform();
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    }

    ResetDrawState();
    KvBitmap *arrow = g_HeldResources.Bitmap("game/trajectory-arrow.png");
    float reference = GetScreenSize().reference_scale;
    const DynArray<Actor *> &actors = world_.GetActors();
    for (int i = 0; i < actors.Count(); i++) {
        Actor *actor = actors[i];
        if (actor->GetShape()->GetSettings().body_type != BODY_DYNAMIC ||
            !actor->HasFlag(ActorFlags::REQUIRED_TARGET | ActorFlags::AMMO))
            continue;
        Vector2 position = actor->GetPosition();
        if (!world_.IsAboveView(position, 0.0f))
            continue;
        Vector2 marker = world_.WorldToScreen(world_.ClampToView(position, 1.0f, 1.0f));
        float above = -world_.WorldToScreen(position).y;
        kv->SetAlpha((1.0f - actor->GetFadeOut()) *
                     KV_Clamp01(above / (kMarkerFadeHeight * reference)));
        kv->DrawBitmapRS(arrow, marker.x, marker.y, -kHalfPi, kMarkerScale * reference);
    }
    ResetDrawState();
}

void GameBaronTumble::DrawHUD() {
    ResetDrawState();
    if (!hud_hidden_) {
        int count = ammo_.Queued();
        for (int i = count - 1; i >= 0; i--) {
            const AmmoQueueEntry &entry = ammo_.Entry(i);
            float e = KV_EaseInOut(KV_Clamp01((entry.progress - 0.2f) * 1.25f));
            Vector2 at = Lerp2(entry.start_position, GetAmmoSlotPosition(count - i - 1), e);
            kv->SetAlpha(KV_Clamp01(15.0f * entry.progress));
            kv->DrawBitmapRS(entry.shape->GetBitmap(), at.x, at.y, 0.0f,
                             world_.GetZoom() * (1.0f + 0.4f * sinf(e * kPi)));
        }
    } else {
        for (const char *name : {"Pause", "Restart", "EditLevel"})
            g_ScreenManager.SetCompVisible(GetScreenComp(name), false);
    }
    kv->SetAlpha(1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);

    if (level_.boss != nullptr)
        level_.boss = FindActorOfShape(kBossShapeName);
    if (level_.boss != nullptr) {
        float reference = GetScreenSize().reference_scale;
        Vector2 origin = GetScreenSize().origin;
        float w = GetScreenSize().width * kBossBarWidth;
        float h = kBossBarHeight * reference;
        float x = origin.x + GetScreenSize().width * 0.5f - w / 2.0f;
        float b = kBossBarBorder * reference;
        float y = origin.y + GetScreenSize().height - kBossBarBottom * reference - b - h;
        kv->SetAlpha(1.0f - level_.boss->GetFadeOut());
        kv->SetColor(0.0f, 0.0f, 0.0f);
        kv->DrawRect(x - b, y - b, w + 2.0f * b, h + 2.0f * b);
        kv->SetColor(0.9f, 0.0f, 0.0f);
        kv->DrawRect(x, y, HealthShare(level_.boss, 1.0f) * w, h);
        kv->SetColor(1.0f, 1.0f, 1.0f);
    }

    if (IsDeveloperMode() && IsKeyHeld(kDeveloperInfoKey))
        kv->DrawText(g_ScreenManager.GetDefaultFont(), 200.0f, 10.0f,
                     "action %d timer %.2f. throwsleft %d dist %g", swing_.state, (double)swing_.state_progress,
                     ammo_.Left(), projectile_.distance);
    if (search_.on)
        DrawTimingSearch();
}

void GameBaronTumble::DrawBaronAndSwing(Actor *swing) {
    if (swing == nullptr)
        swing = FindActorOfShape(kSwingShapeName);
    if (swing == nullptr)
        return;
    float a = swing_.angle;
    float p = swing_.state_progress;
    head_.SetEmotion(level_.cleared ? EMOTION_RAGE : (ammo_.Left() > 0 ? EMOTION_IDLE : EMOTION_SAD));

    swing_.tongue_extension = 1.0f;
    float k = 1.0f;
    Vector2 place = swing_.rest_position;
    float units = world_.GetUnitsPerPixel();
    auto top = [&](float extra) {
        return world_.GetCameraCenter().y -
               0.5f * (GetScreenSize().height * units / world_.GetZoom() + extra);
    };
    if (swing_.state == BARON_EXIT) {
        float e = KV_EaseInOut(p);
        place.y = (1.0f - e) * swing_.rest_position.y + e * top(7.0f);
    } else if (swing_.state == BARON_ENTER) {
        head_.SetEmotion(EMOTION_RAGE);
        swing_.tongue_extension = 0.0f;
        float g = KV_EaseInOut(1.0f - KV_Clamp01(p));
        place.y = (1.0f - g) * swing_.rest_position.y + g * top(5.0f);
    }
    // A level tried out from the editor keeps the swing where the editor placed it.
    if (editor_.from_editor && (swing_.state == BARON_EXIT || swing_.state == BARON_ENTER))
        place = swing->GetPosition();
    else if (swing_.state != BARON_EXIT && swing_.state != BARON_ENTER)
        place = swing_.rest_position;

    switch (swing_.state) {
    case BARON_FOLLOW_THROUGH:
        swing_.tongue_extension = KV_Clamp01(1.0f - 2.0f * KV_Clamp01(p));
        k = KV_Clamp01(1.0f - 4.0f * KV_Clamp01(p));
        break;
    case BARON_FETCH:
        swing_.tongue_extension = KV_Clamp01(2.0f * p);
        break;
    case BARON_WAITING:
    case BARON_OUT_OF_AMMO:
    case BARON_EXIT:
        swing_.tongue_extension = 0.0f;
        break;
    case BARON_CLEARED:
        swing_.tongue_extension = KV_Clamp01(1.0f - 2.0f * p);
        break;
    default:
        break;
    }

    float tilt = k * swing_.tongue_extension * swing_.direction * sinf(a) * 0.92f;
    if (swing->GetBody() != nullptr && !swing->GetBody()->GetWorld()->IsLocked() &&
        std::isfinite(place.x) && std::isfinite(place.y) && std::isfinite(a + tilt))
        swing->GetBody()->SetTransform(b2Vec2(place.x, place.y), a + tilt);

    head_.SetPosition(swing->GetPosition());
    head_.SetAngle(a + tilt);
    head_.SetScale(units);
    head_.SetSize(PhysicsHead::SIZE_SMALL);
    Vector2 mouth = head_.GetMouthPosition();
    tongue_.SetStart(mouth.x, mouth.y, a);
    swing_.tongue_tip = mouth + Direction(a) * (swing_.tongue_length * swing_.tongue_extension);
    if (swing_.tongue_extension > 0.01f)
        head_.SetEmotion(EMOTION_IDLE);
    head_.Draw();

    float bend = -swing_.direction * 0.6f * sinf(a);
    float start_length = swing_.tongue_extension * 20.0f;
    float end_angle = a + kPi + bend;
    tongue_.SetControlScale(KV_Clamp01(swing_.tongue_length * swing_.tongue_extension * 0.1f));
    if (swing_.state == BARON_FETCH || swing_.state == BARON_FETCH_PAUSE_BUTTON) {
        float reach = swing_.tongue_length * KV_Clamp01(2.0f * p);
        if (swing_.state == BARON_FETCH) {
            swing_.fetch_target = world_.ScreenToWorld(GetAmmoSlotPosition(ammo_.Queued() - 1));
            swing_.fetch_from_queue = 1.0f;
        } else {
            // The button is drawn unmirrored, the tongue with the world.
            swing_.fetch_target = world_.ScreenToWorld(
                AsDrawn(g_ScreenManager.GetCompPosition(GetScreenComp("Pause"))));
            swing_.fetch_from_queue = 0.0f;
        }
        start_length += sinf(p * kPi) * 20.0f;
        swing_.tongue_tip = Lerp2(mouth + Direction(a) * reach, swing_.fetch_target, p);
        end_angle = (1.0f - p) * kPi + p * a + bend;
    } else if (swing_.state == BARON_BRING_UP) {
        swing_.tongue_tip = Lerp2(swing_.fetch_target, mouth + Direction(a) * swing_.tongue_length, p);
        if (swing_.fetch_from_queue != 0.0f)
            end_angle = (1.0f - p) * kPi + p * (a + kPi) + bend;
        else
            end_angle = (1.0f - p) * a + p * (a + kPi) + bend;
    }
    tongue_.SetEnd(swing_.tongue_tip.x, swing_.tongue_tip.y, end_angle);
    // The tongue stays where the player sees it, its width clear of the screen's edges: beside a
    // Baron hanging near an edge it would bend out past it, and a piece of it show in the sky cut
    // off from him.
    const Vector2 inset =
        Vector2(kTongueEdgeInset, kTongueEdgeInset) * GetScreenSize().reference_scale;
    Vector2 corner_a = world_.ScreenToWorld(GetScreenSize().origin + inset);
    Vector2 corner_b = world_.ScreenToWorld(
        GetScreenSize().origin +
        Vector2((float)GetScreenSize().width, (float)GetScreenSize().height) - inset);
    tongue_.SetView({Vector2(std::min(corner_a.x, corner_b.x), std::min(corner_a.y, corner_b.y)),
                     Vector2(std::max(corner_a.x, corner_b.x), std::max(corner_a.y, corner_b.y))});
    tongue_.SetStartLength(start_length);
    tongue_.SetEndLength(swing_.tongue_extension * 30.0f);

    swing_.held_ammo_angle = a - kHalfPi;
    if (swing_.state == BARON_BRING_UP)
        swing_.held_ammo_angle *= p;
    if (swing_.state == BARON_SWING) {
        projectile_.aim_start = swing_.tongue_tip;
        projectile_.aim_velocity = GetReleaseVelocity(0.0f);
    }
}
