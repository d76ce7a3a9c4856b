// The map's life from frame to frame: the avatar's face, the zoom, the camera that follows the
// avatar's district, the hop from cell to cell, the cells' fades and the fall of newly unlocked
// locations; the map screen's assets and the cached level preview.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "bitmap.h"
#include "components/ui-comp.h"
#include "file-system.h"
#include "game/character-head.h"
#include "korva-interface.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "managers/held-resources.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/world-map.h"
#include "physics/world-preview.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// LoadAssets pairs these names by position with its array of bitmap pointers, and its loop runs to
// the length of this table. A name added, removed or moved here therefore needs the same change
// there.
const char *const kImages[] = {
    "world-map/map-cell-darkener.png",   "world-map/map-avatar-shadow.png",
    "world-map/map-enemy-tank.png",      "world-map/map-enemy-tank-halloween.png",
    "world-map/district-edge.png",       "world-map/district-edge-6.png",
    "world-map/map-cell-unknown.png",
};
// Paired by position with the three sound pointers in LoadAssets.
const char *const kSounds[] = {"sfx/map-move-start", "sfx/map-move-land", "sfx/map-attack"};

// The cells' fades run at this rate per second.
const float kFadeRate = 2.0f;
// A new idle face every this many seconds (the timer restarts at -1).
const float kFaceSeconds = 3.0f;
// The hop's speed in progress per second: 250 layout pixels a second, within these limits.
const float kHopReach = 250.0f;
// Progress runs from 0 to 1, so a hop lasts between 0.25 and about 0.83 seconds. The upper limit
// applies below 62.5 layout pixels (250 / 4) and the lower one above about 208 (250 / 1.2).
const float kHopMinSpeed = 1.2f;
const float kHopMaxSpeed = 4.0f;
// The camera: the focus district's centre weighs this much against the map's centre and stands
// at this fraction of the reference height.
const float kCameraDistrictWeight = 0.7f;
const float kCameraHeight = 0.75f;
const float kZoomOutScale = 0.56f;

// The clamp ends each fade at exactly 0 or 1, so calling this every frame after the fade is over
// changes nothing. At kFadeRate a full fade takes half a second.
float MoveToward(float value, bool up, float step) {
    return KV_Clamp01(up ? value + step : value - step);
}

bool IsTopScreenNamed(const char *name) {
    Screen *top = g_ScreenManager.PeekScreen(0);
    return top != nullptr && KV_StrEqual(top->GetName(), name);
}

} // namespace

// Looked up on each call instead of being stored. Both markers are required although only the
// first one's parent is returned, because UpdateCamera hands both on to AttachComponents.
UIComp *WorldMap::ReferenceBox() const {
    if (center_marker_ == nullptr || cells_marker_ == nullptr)
        return nullptr;
    UIComp *reference = center_marker_->GetParent();
    return reference != nullptr && reference->GetType() == UICOMP_MARKER ? reference : nullptr;
}

bool WorldMap::HasLayout() const { return ReferenceBox() != nullptr; }

// The avatar's cell becomes the target as soon as a hop starts, and only avatar_pos_ travels. The
// cell it left goes into prev_x_ and prev_y_ first, because UpdateHop recomputes the start of the
// flight from them.
void WorldMap::MoveAvatar(int x, int y, bool animate, bool transition) {
    prev_x_ = avatar_x_;
    prev_y_ = avatar_y_;
    MapCell *target = GetCell(x, y);
    MapCell *current = GetCell(avatar_x_, avatar_y_);
    if (target != nullptr && current != nullptr && target->district != current->district) {
        // An animated change of district starts the camera's blend at 0. Update advances it only
        // from the middle of the hop.
        if (transition) {
            district_from_ = (int16_t)current->district;
            district_to_ = (int16_t)target->district;
            district_blend_ = animate ? 0.0f : 1.0f;
        }
        emotion_ = EMOTION_RAGE;
    } else if (emotion_ == EMOTION_RAGE) {
        emotion_ = EMOTION_IDLE;
    }
    // The emotion rules below run from weakest to strongest, each overwriting the one before: an
    // enemy next to the target tosses a coin, a neighbour with content confuses, and an enemy on
    // the target itself always enrages.
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &step : steps) {
        const MapCell *next = GetCell(x + step[0], y + step[1]);
        if (next != nullptr && next->enemy)
            emotion_ = rand() % 2 == 0 ? EMOTION_RAGE : EMOTION_IDLE;
    }
    // A second pass, so that a neighbour with content wins over an enemy neighbour whichever side
    // either is on.
    for (const auto &step : steps) {
        const MapCell *next = GetCell(x + step[0], y + step[1]);
        if (next != nullptr && !next->content_id.IsEmpty())
            emotion_ = EMOTION_CONFUSED;
    }
    if (animate) {
        move_from_ = avatar_pos_;
        move_to_ = GetCellCenter(x, y);
        move_progress_ = 0.0f;
        if (g_ScreenManager.IsScreenInStack("WorldMap"))
            g_AudioManager.PlaySound(snd_move_start_, KV_RandomFloat(0.9f, 1.0f), 0.0f,
                                     KV_RandomFloat(0.9f, 1.1f));
    } else {
        // With the progress at 1, UpdateHop only keeps the avatar centred and does not call
        // EnterCell, so placing the avatar this way sets off nothing on the cell.
        move_to_ = avatar_pos_ = move_from_ = GetCellCenter(x, y);
        move_progress_ = 1.0f;
        if (target != nullptr && transition) {
            district_from_ = district_to_ = (int16_t)target->district;
            district_blend_ = 1.0f;
        }
    }
    avatar_x_ = (int16_t)x;
    avatar_y_ = (int16_t)y;
    if (target != nullptr && target->enemy)
        emotion_ = EMOTION_RAGE;
}

bool WorldMap::CanMove() const {
    if (edit_mode_)
        return true;
    if (district_blend_ < 1.0f || move_progress_ < 1.0f)
        return false;
    Screen *top = g_ScreenManager.PeekScreen(0);
    if (top == nullptr || !KV_StrEqual(top->GetName(), "WorldMap") || !top->IsTransitionFinished())
        return false;
    const MapCell *cell = GetCell(avatar_x_, avatar_y_);
    // An avatar that stands on no cell has nothing to wait for, so it may move.
    return cell == nullptr || cell->IsSettled();
}

void WorldMap::ZoomToPoint(const Vector2 &point, float scale) {
    UIComp *reference = ReferenceBox();
    // A running zoom keeps its target and offset until EndZoomOut clears zoom_active_; a second
    // request in the meantime is dropped.
    if (zoom_active_ || reference == nullptr)
        return;
    zoom_active_ = true;
    zoom_target_ = scale;
    Vector2 v(reference->GetWidth() * 0.5f, reference->GetHeight() * kCameraHeight);
    // UpdateCamera subtracts this from v again, which leaves the scaled distance with its sign
    // turned. With a reference of 800 x 600, v is (400, 450); a point at (500, 300) in the grid
    // and scale 2 give the offset (600, 150) and the camera (-200, 300).
    zoom_offset_ = v + (point - origin_ - v) * scale;
    g_AudioManager.PlaySound(g_HeldResources.Sound("sfx/pendulum"), 1.0f, 0.0f, 1.0f);
}

void WorldMap::ZoomOut() {
    UIComp *reference = ReferenceBox();
    if (zoom_active_ || reference == nullptr)
        return;
    zoom_active_ = true;
    zoom_target_ = kZoomOutScale;
    // The offset equals the camera's own reference point, so the two cancel out in UpdateCamera
    // and the camera comes to rest at (0, 0).
    zoom_offset_ = Vector2(reference->GetWidth() * 0.5f, reference->GetHeight() * kCameraHeight);
    g_AudioManager.PlaySound(g_HeldResources.Sound("sfx/pendulum"), 1.0f, 0.0f, 1.0f);
}

bool WorldMap::FitsOnScreen() const {
    const ScreenSize &screen = GetScreenSize();
    return area_width_ < (float)screen.width && area_height_ < (float)screen.height;
}

void WorldMap::LoadAssets() {
    KvBitmap **images[] = {&bm_darkener_,        &bm_avatar_shadow_, &bm_enemy_,
                           &bm_enemy_halloween_, &bm_district_edge_, &bm_district_edge_6_,
                           &bm_cell_unknown_};
    for (size_t i = 0; i < sizeof(kImages) / sizeof(kImages[0]); i++)
        *images[i] = assets_.LoadBitmap(kImages[i]);
    KvSound **sounds[] = {&snd_move_start_, &snd_move_land_, &snd_attack_};
    // Kept from one visit to the next: a sound may still be playing as the map leaves.
    for (size_t i = 0; i < sizeof(kSounds) / sizeof(kSounds[0]); i++)
        if (*sounds[i] == nullptr)
            *sounds[i] = kv->LoadSound(kSounds[i]);
}

void WorldMap::ReleaseAssets() { assets_.ReleaseAll(); }

void WorldMap::Unload() {
    FreePreview();
    FreeCells();
    ReleaseAssets();
    // The sounds come straight from the engine and not through assets_, so ReleaseAssets does not
    // reach them. Setting the pointers to null lets a later LoadAssets load them again.
    for (KvSound **sound : {&snd_move_start_, &snd_move_land_, &snd_attack_}) {
        kv->ReleaseSound(*sound);
        *sound = nullptr;
    }
}

// Searches the loaded bitmaps for one named like the cell's image path; nothing is loaded here.
// The bitmap stays the property of assets_, so the caller must not release it.
KvBitmap *WorldMap::GetCellImage(const MapCell &cell, bool found) const {
    const OwnedString &image = found ? cell.after_found_image : cell.before_found_image;
    for (int i = 0; !image.IsEmpty() && i < assets_.GetBitmaps().Count(); i++) {
        KvBitmap *bitmap = assets_.GetBitmaps()[i];
        if (bitmap != nullptr && KV_StrEqual(bitmap->name, image.Get()))
            return bitmap;
    }
    return nullptr;
}

void WorldMap::DrawCellPreview(int x, int y, float cx, float cy, float w, float h) {
    DrawLevelPreview(GetCellLevelFile(x, y).Get(), cx, cy, w, h);
}

void WorldMap::DrawLevelPreview(const char *level_file, float cx, float cy, float w, float h) {
    // The kept preview is recognised by its path alone: while the same file is asked for, it is
    // not read again. A file that does not exist replaces the preview by null, so each further
    // call checks the disk again.
    if (preview_ == nullptr || !preview_->GetWorldFile().Equals(level_file)) {
        WorldPreview *loaded = nullptr;
        if (level_file != nullptr && KVFS_FileExists(level_file)) {
            loaded = new WorldPreview();
            loaded->Load(level_file);
        }
        delete preview_;
        preview_ = loaded;
    }
    if (preview_ != nullptr)
        preview_->Draw(Vector2(cx, cy), w, h);
}

void WorldMap::FreePreview() {
    delete preview_;
    preview_ = nullptr;
}

// The order matters. UpdateCamera refreshes the layout that the later steps measure with, and it
// puts avatar_pos_ on the target cell; UpdateHop must follow to set the place in flight, or the
// avatar would jump ahead during a hop.
void WorldMap::Update(float dt) {
    if (clear_fade_ > 0.0f)
        HeadMedium.Update(dt);
    HeadSmall.Update(dt);
    CheckRateApp();

    // Half a second to zoom in, a third of a second to run back.
    zoom_progress_ = zoom_active_ ? std::min(1.0f, zoom_progress_ + 2.0f * dt)
                                  : std::max(0.0f, zoom_progress_ - 3.0f * dt);
    float e = KV_EaseInOut(zoom_progress_);
    // Eased from 1 to the target: halfway to 0.56 the scale is 0.78.
    zoom_scale_ = (1.0f - e) + e * zoom_target_;

    // Under another screen the face and the hint's timer stand still.
    if (IsTopScreenNamed("WorldMap"))
        UpdateFaces(dt);
    UpdateCamera();
    // The camera waits for the first half of the hop, then takes a second to reach the new
    // district. A map that fits on the screen has no camera travel, so its blend is done at once
    // and CanMove is not held up by it.
    if (move_progress_ >= 0.5f)
        district_blend_ = FitsOnScreen() ? 1.0f : std::min(1.0f, district_blend_ + dt);
    UpdateHop(dt);
    UpdateCells(dt);
    UpdateUnlockReveal(dt);
}

void WorldMap::UpdateFaces(float dt) {
    if (HeadSmall.GetEmotion() != emotion_) {
        HeadSmall.SetEmotion(emotion_);
        HeadMedium.SetEmotion(emotion_);
        emotion_timer_ = 0.0f;
    }
    emotion_timer_ += dt;
    if (emotion_timer_ > kFaceSeconds) {
        // Counts only when the draw repeats the current face, which then stays about 4 seconds. A
        // different face makes the next call reset the timer to 0 and lasts about 3.
        emotion_timer_ = -1.0f;
        const int32_t faces[] = {EMOTION_IDLE, EMOTION_CONFUSED, EMOTION_HAPPY, EMOTION_ANGRY};
        emotion_ = faces[rand() % 4];
    }
    // While a district is being cleared its fade overrides the idle draw: angry below 0.15, rage
    // above 0.2, and between the two the emotion stays as it is.
    if (clear_fade_ > 0.01f) {
        if (clear_fade_ < 0.15f)
            emotion_ = EMOTION_ANGRY;
        else if (clear_fade_ > 0.2f)
            emotion_ = EMOTION_RAGE;
    }
    // Counts the seconds of the first visit, then drains ten times as fast: 5 seconds are gone in
    // half a second.
    hint_time_ = first_visit_ ? hint_time_ + dt : std::max(0.0f, hint_time_ - 10.0f * dt);
}

void WorldMap::UpdateCamera() {
    UIComp *reference = ReferenceBox();
    if (reference == nullptr)
        return;
    // Attaching the same markers again each frame rereads their position, size and scale, so the
    // grid follows a layout that moves or is resized.
    AttachComponents(center_marker_, cells_marker_);
    avatar_pos_ = GetCellCenter(avatar_x_, avatar_y_);
    Vector2 a = GetDistrictCenter(district_from_) - origin_;
    Vector2 b = GetDistrictCenter(district_to_) - origin_;
    float u = KV_EaseInOut(district_blend_);
    Vector2 focus = a * (1.0f - u) + b * u;
    float ref_width = reference->GetWidth(), ref_height = reference->GetHeight();
    // Horizontally the district is pulled toward the middle of the map: with a reference width of
    // 1000, a grid 2000 wide and a focus at 500, x is 500 - (350 + 300) = -150. Vertically the
    // focus counts in full.
    camera_ = Vector2(ref_width * 0.5f -
                          (kCameraDistrictWeight * focus.x +
                           (1.0f - kCameraDistrictWeight) * cell_width_ * (float)width_ * 0.5f),
                      ref_height * kCameraHeight - focus.y);
    if (FitsOnScreen())
        camera_ = Vector2(0.0f, 0.0f);
    // Comes after the reset for small maps, so that zooming works on them too. The same easing
    // drives zoom_scale_, which keeps place and size in step.
    if (zoom_progress_ > 0.0f) {
        float e = KV_EaseInOut(zoom_progress_);
        Vector2 zoomed(ref_width * 0.5f - zoom_offset_.x,
                       ref_height * kCameraHeight - zoom_offset_.y);
        camera_ = zoomed * e + camera_ * (1.0f - e);
    }
}

void WorldMap::UpdateHop(float dt) {
    if (move_progress_ >= 1.0f) {
        // The layout may have changed since the last frame, so a resting avatar is centred anew.
        avatar_pos_ = GetCellCenter(avatar_x_, avatar_y_);
        return;
    }
    // Dividing by the dynamic scale turns screen distance into layout pixels, so a hop takes
    // equally long at any scale.
    float distance = (move_from_ - move_to_).Length() / zoom_;
    // A scale of 0 gives infinity or NaN, and a hop onto the same cell gives 0; these take the top
    // speed. A distance of 100 gives 2.5, a hop of 0.4 seconds.
    float speed = std::isfinite(distance) && distance > 0.0f ? kHopReach / distance : kHopMaxSpeed;
    speed = std::min(kHopMaxSpeed, std::max(kHopMinSpeed, speed));
    move_progress_ += speed * dt;
    float p = KV_EaseInOut(KV_Clamp01(move_progress_));
    // Both ends are recomputed from the cells, so a hop still lands on its cell when the layout
    // changes in flight.
    move_from_ = GetCellCenter(prev_x_, prev_y_);
    move_to_ = GetCellCenter(avatar_x_, avatar_y_);
    avatar_pos_ = move_from_ * (1.0f - p) + move_to_ * p;
    if (move_progress_ >= 1.0f) {
        // Set before EnterCell, so that a new hop started from there keeps its own progress. The
        // next frame leaves at the top, which makes the landing happen once.
        move_progress_ = 1.0f;
        EnterCell(avatar_x_, avatar_y_);
    }
}

void WorldMap::UpdateCells(float dt) {
    float step = kFadeRate * dt;
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        MapCell &cell = cells_[i];
        // GetDistrictCenter averages these stored centres.
        cell.center = GetCellCenter(cell.x, cell.y);
        cell.fog = MoveToward(cell.fog, !cell.revealed, step);
        // Must precede the glow, which moves toward this answer. It is asked every frame because
        // it depends on the neighbours' state as well.
        cell.enterable = IsCellEnterable(cell.x, cell.y);
        cell.enterable_glow = MoveToward(cell.enterable_glow, cell.enterable, step);
        cell.conquered_fade = MoveToward(cell.conquered_fade, cell.conquered, step);
    }
}

void WorldMap::UpdateUnlockReveal(float dt) {
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        MapCell &cell = cells_[i];
        const char *key = cell.required_unlock.Get();
        if (cell.required_unlock.IsEmpty() || !IsUnlocked(key) || IsUnlockAcknowledged(key))
            continue;
        cell.unlock_fade += dt;
        // The location falls onto the avatar: it steps aside.
        if (cell.x == avatar_x_ && cell.y == avatar_y_ && CanMove()) {
            // CanMove is false during a hop, so the avatar steps aside once and not on every frame
            // of the fall. Without an escape cell it stays.
            if (MapCell *escape = FindEscapeCell())
                MoveAvatar(escape->x, escape->y, true, true);
        }
        if (cell.unlock_fade >= 1.0f) {
            cell.unlock_fade = 1.0f;
            // An acknowledged key no longer passes the test above, so the sound plays once and the
            // next waiting location gets its turn.
            AcknowledgeUnlock(key);
            g_AudioManager.PlaySound(g_HeldResources.Sound("sfx/extra-rock"), 1.0f, 0.0f, 1.0f);
        }
        return; // one cell a frame
    }
}

void WorldMap::CheckRateApp() {
    const MapCell *cell = GetCell(avatar_x_, avatar_y_);
    if (cell == nullptr || cell->district != 2 || CountEnemiesInDistrict(2) > 6)
        return;
    // Any stored value, whatever it says, ends the asking for this profile.
    if (g_ActiveProfile == nullptr || g_ActiveProfile->GetValue("promo", "rated", "value") != nullptr)
        return;
    // This runs every frame; the test for the open screen keeps it from being pushed again and
    // again.
    if (cell->content_id.Length() >= 3 || g_ScreenManager.IsScreenInStack("Review") ||
        !g_FeatureManager.FeatureExists("RATE_APP_POPUP"))
        return;
    g_ScreenManager.PushScreenByName("Review", 0);
}
