// Drawing the map: its image, the fog, enemies and locations of the cells, the district edges,
// the avatar's head with its shadow and the first visit's pointing hand, all in the camera's and
// the zoom's transform; in edit mode the developer's overlay of statistics and terrains instead
// of the cells.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "bitmap.h"
#include "draw.h"
#include "game/character-head.h"
#include "korva-interface.h"
#include "managers/held-resources.h"
#include "map/terrain-types.h"
#include "map/world-map.h"
#include "physics/angles.h"
#include "physics/game-names.h"
#include "screens/screen-manager.h"

namespace {

// Districts whose clearing fades the next district's locations in.
const int kFadedDistricts = 9;

// The upper limit is applied last, so it wins if the two limits ever cross.
float Clamp(float value, float low, float high) { return std::min(high, std::max(low, value)); }

float ClockSeconds() { return (float)g_ScreenManager.GetClockMs() / 1000.0f; }

void DrawSquare(const Vector2 &centre, float side) {
    kv->DrawRect(centre.x - side * 0.5f, centre.y - side * 0.5f, side, side);
}

} // namespace

// Paints back to front: image, cells, edges, avatar, hint. Once the transform is pushed there must
// be no early return, or the matching pop would be missed.
void WorldMap::Draw() {
    if (cells_ == nullptr)
        return;
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    // p is drawn at center_pos + zoom_scale (p - center_pos) + camera.
    Matrix4 transform = Matrix4::Translation(center_pos_.x + camera_.x, center_pos_.y + camera_.y) *
                        Matrix4::UniformScale(zoom_scale_) *
                        Matrix4::Translation(-center_pos_.x, -center_pos_.y);
    // Example for one axis: with centre 500, zoom_scale_ 0.5 and camera 20, the point 700 lands at
    // 500 + 0.5 * 200 + 20 = 620.
    kv->PushTransform(&transform);

    // zoom_ sizes the single images, while zoom_scale_ in the transform also moves their
    // positions.
    kv->DrawBitmapRS(map_image_, center_pos_.x, center_pos_.y, 0.0f, zoom_);
    float fades[kFadedDistricts];
    for (int i = 0; i < kFadedDistricts; i++)
        fades[i] = GetDistrictFade(i);
    for (int i = 0; i < width_ * height_; i++) {
        if (edit_mode_)
            DrawEditOverlay(cells_[i]);
        else
            DrawCell(cells_[i], fades);
    }
    if (edit_mode_ && hovered_cell_ != nullptr) {
        int x = 0, y = 0;
        if (GetDistrictEntryPoint(hovered_cell_->district, &x, &y)) {
            Vector2 entry = GetCellCenter(x, y);
            kv->SetColor(1.0f, 1.0f, 1.0f);
            kv->SetAlpha(1.0f);
            kv->SetTextAlign(KV_ALIGN_CENTER);
            kv->SetTextTransform(0.55f, 0.55f, kPi / 4.0f);
            kv->DrawText(g_ScreenManager.GetDefaultFont(), entry.x, entry.y, "ENTRY");
            // Text transform and alignment stay set on the device, so both are put back for
            // whatever draws text next.
            kv->SetTextTransform(1.0f, 1.0f, 0.0f);
            kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        }
    }
    DrawDistrictEdges();
    DrawAvatar();
    DrawHint();
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->PopTransform();
}

// Layers fog, enemy and location image. The cell is not const because an acknowledged unlock
// finishes its unlock_fade here.
void WorldMap::DrawCell(MapCell &cell, const float *district_fades) {
    const Vector2 c = cell.center;
    const int x = cell.x, y = cell.y;
    kv->SetColor(1.0f, 1.0f, 1.0f);
    if (cell.fog > 0.0f) {
        // Each cell its own fixed shade of the fog.
        int shade = (7 * x + 3 * y + x * y + x * x + y * y * y) % 7;
        // Cell (1, 1) gives 13 % 7 = 6 and so b of about 0.965, against 0.986 for shade 0. A full
        // enterable_glow leaves 40 percent of the fog.
        float b = (1.0f - 0.025f * (float)shade / 7.0f) * 0.986f;
        kv->SetAlpha(b * cell.fog * (1.0f - 0.6f * cell.enterable_glow));
        // The quarter turn is picked anew on each draw, so the fog stirs while its shade stays
        // fixed.
        kv->DrawBitmapRS(bm_darkener_, c.x, c.y, (float)(rand() % 4) * kPi * 0.5f, zoom_);
    }
    if (cell.enterable_glow > 0.0f && cell.enemy) {
        KvBitmap *enemy_image = name_.Equals(kHalloweenMapName) ? bm_enemy_halloween_ : bm_enemy_;
        kv->SetAlpha(cell.enterable_glow * (1.0f - cell.conquered_fade));
        // Smaller once the player has failed there.
        kv->DrawBitmapRS(enemy_image, c.x, c.y, 0.0f, cell.attempts > 0 ? 0.75f * zoom_ : zoom_);
    }

    // District 0 shows its locations at once. Others wait for the fade of the district before
    // them: district 3 reads entry 2, and district 12 is held to the last entry, 8. A glowing cell
    // shows regardless of that fade.
    float a = cell.district == 0
                  ? 1.0f
                  : std::max(cell.enterable_glow,
                             district_fades[std::min(kFadedDistricts - 1,
                                                     std::max(0, cell.district - 1))]);
    if (!(a > 0.0f) || cell.content_id.IsEmpty() || !IsUnlocked(cell.required_unlock.Get()) ||
        IsConsumedLocation(&cell))
        return;
    if (IsUnlockAcknowledged(cell.required_unlock.Get()))
        cell.unlock_fade = 1.0f;
    // An unlock location whose key is set has done its work.
    if (cell.action.Equals("TRIGGER_UNLOCK") && IsUnlocked(cell.content_id.Get()))
        return;
    // A newly unlocked location falls in from above: unlock_fade 0 starts it 1.2 screen heights
    // over its cell, and 1 puts it in place.
    float drop = -KV_EaseInOut(1.0f - cell.unlock_fade) * (float)GetScreenSize().height * 1.2f;
    // One swing per second, with a phase taken from position and district so that neighbouring
    // cells do not swing in step.
    float wobble =
        0.15f * cosf(0.1f + (float)(x + y + cell.district) + 2.0f * kPi * ClockSeconds());
    kv->SetAlpha(a);
    // A conquered cell without a found image draws nothing; only an unconquered one falls back to
    // the unknown sign, which also swings the widest.
    if (cell.conquered) {
        if (KvBitmap *found = GetCellImage(cell, true))
            kv->DrawBitmapRS(found, c.x, c.y + drop, 0.2f * wobble, zoom_);
    } else if (KvBitmap *before = GetCellImage(cell, false)) {
        kv->DrawBitmapRS(before, c.x, c.y + drop, 0.5f * wobble, zoom_);
    } else {
        kv->DrawBitmapRS(bm_cell_unknown_, c.x, c.y + drop, wobble, zoom_);
    }
}

void WorldMap::DrawEditOverlay(const MapCell &cell) {
    const Vector2 c = cell.center;
    const float l = c.x - cell_width_ * 0.5f, t = c.y - cell_height_ * 0.5f;
    const float reference = GetScreenSize().reference_scale;
    kv->SetAlpha(1.0f);
    kv->SetColor(0.0f, 1.0f, 0.0f);
    kv->DrawRect(l, t, 3.0f, 3.0f);
    int wins = GetCellStat(cell.x, cell.y, "WINS");
    int fails = GetCellStat(cell.x, cell.y, "LOSES") + GetCellStat(cell.x, cell.y, "RESTARTS");
    // Green marks cells that were won, larger for no failure than for one. Two to five failures
    // draw no square. From six on it is red, won or not, and grows with the count up to the cell's
    // width: 6 failures give a side of 21 times the reference scale.
    if (fails == 0 && wins > 0)
        DrawSquare(c, 40.0f * reference);
    else if (fails == 1 && wins > 0)
        DrawSquare(c, 30.0f * reference);
    else if (fails > 5) {
        kv->SetColor(0.9f, 0.0f, 0.0f);
        DrawSquare(c, std::min((float)(fails + 15) * reference, cell_width_));
    }
    kv->SetColor(1.0f, 1.0f, 1.0f);
    // Compared by address, so the cell has to be passed by reference from the map's own array; a
    // copy would never match.
    if (&cell == hovered_cell_) {
        kv->SetTextAlign(KV_ALIGN_RIGHT);
        kv->DrawText(g_ScreenManager.GetDefaultFont(), l + cell_width_ - 4.0f, t, "%d", fails);
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->DrawText(g_ScreenManager.GetDefaultFont(), l + 4.0f, t, "%d", wins);
    }
    if (cell.has_level)
        kv->DrawBitmapRS(bm_enemy_, c.x, c.y, 0.0f, 0.6f * zoom_);
    KvBitmap *found = GetCellImage(cell, true);
    KvBitmap *image = found != nullptr ? found : GetCellImage(cell, false);
    // The image found after conquest is preferred, and ids of a single character draw none.
    if (cell.content_id.Length() > 1 && image != nullptr)
        kv->DrawBitmapRS(image, c.x, c.y,
                         0.15f * cosf(0.1f + (float)cell.district + 2.0f * kPi * ClockSeconds()),
                         zoom_);
    if (cell.terrain != nullptr) {
        kv->SetColor(cell.terrain->r, cell.terrain->g, cell.terrain->b);
        DrawSquare(c, 10.0f * reference);
        kv->SetColor(1.0f, 1.0f, 1.0f);
    }
    if (&cell == hovered_cell_)
        KV_DrawRectOutline(l, t, cell_width_, cell_height_);
}

void WorldMap::DrawDistrictEdges() {
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    // An edge stands between two districts that both have cells: the placements below assume a
    // square of nine districts round district 8.
    auto edge = [this](KvBitmap *bitmap, int a, int b, float angle) {
        if (!DistrictHasCells(a) || !DistrictHasCells(b))
            return;
        // The edge sits midway between the two district centres: (100, 200) and (300, 200) give
        // (200, 200).
        Vector2 at = (GetDistrictCenter(a) + GetDistrictCenter(b)) * 0.5f;
        kv->DrawBitmapRS(bitmap, at.x, at.y, angle, zoom_);
    };
    if (district_width_ == 3 && district_height_ == 3) {
        // The same image is drawn twice at one spot, a quarter turn apart.
        edge(bm_district_edge_6_, 0, 2, kPi * 0.5f);
        edge(bm_district_edge_6_, 0, 2, kPi);
    } else if (district_width_ < width_) {
        edge(bm_district_edge_, 8, 1, kPi * 0.5f);
        edge(bm_district_edge_, 8, 3, kPi);
        edge(bm_district_edge_, 8, 5, -kPi * 0.5f);
        edge(bm_district_edge_, 8, 7, 0.0f);
    } else {
        edge(bm_district_edge_, 0, 1, kPi);
    }
}

void WorldMap::DrawAvatar() {
    float base = edit_mode_ ? 0.25f : 1.0f;
    // The hop's height follows its length: 200 units give h 0.45 and so a peak w of 1.45 halfway,
    // while 50 units are raised to the minimum of 0.25. At both ends of the move the sine is 0 and
    // w is 1.
    float d = (move_from_ - move_to_).Length() * zoom_;
    float h = Clamp(d / 200.0f * 0.45f, 0.25f, 1.0f);
    float w = 1.0f + h * sinf(kPi * move_progress_); // the hop's rise
    float s = zoom_;
    float lift = s * 100.0f * (w - 1.0f);
    float r = 0.0f;
    if (clear_fade_ > 0.0f) {
        // The district-cleared animation: the avatar swells and shakes.
        float k = KV_Clamp01(1.2f * clear_fade_);
        // k reaches 1 when clear_fade_ is about 0.83, so the head is back to its normal size
        // before the district is marked cleared. The peak is four times the size, at k 0.5.
        s *= 1.0f + 3.0f * sinf(kPi * k);
        lift *= s;
        r = 0.2f * sinf(kPi * k) * cosf(8.0f * kPi * k);
    }
    // The shadow weakens as the avatar rises: 0.5 at rest, and no less than 0.2 from w 1.3 on.
    kv->SetAlpha(base * Clamp(1.5f - w, 0.2f, 1.0f));
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->DrawBitmapRS(bm_avatar_shadow_, avatar_pos_.x + lift, avatar_pos_.y + lift, 0.0f,
                     s * (1.0f + 0.2f * (w - 1.0f)));
    kv->SetAlpha(base);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    CharacterHead *head = &HeadSmall;
    if (clear_fade_ > 0.1f) {
        head = &HeadMedium;
        // Changed only after the shadow is drawn, because this factor converts the scale for the
        // other head and must not shrink the shadow.
        s *= CharacterHead::kSmallScale;
        head->SetSize(1);
    } else {
        head->SetSize(0);
    }
    // The head objects outlive this call, so size, alpha, position, scale and angle are all set
    // again on every draw.
    head->SetAlpha(base);
    head->SetPosition(avatar_pos_);
    head->SetScale(0.75f * s * w);
    head->SetAngle(kPi * 0.5f + r);
    head->Draw();
}

void WorldMap::DrawHint() {
    kv->SetAlpha(1.0f);
    if (hint_time_ < 3.0f)
        return;
    // The gesture repeats every 3 seconds.
    if (hint_time_ >= 9.0f)
        hint_time_ -= 3.0f;
    // The hint belongs to this one fixed cell; a map without it shows no hand.
    const MapCell *cell = GetCell(1, 11);
    KvBitmap *hand = g_HeldResources.Bitmap("ui/gfx/tutorial-hand.png");
    if (cell == nullptr || hand == nullptr)
        return;
    // The gesture takes two seconds of each three, then q stays at 1 for the last one.
    float q = KV_Clamp01(fmodf(hint_time_ - 3.0f, 3.0f) / 2.0f);
    // Squared, this is 1 at both ends and 0 in the middle. At hint_time_ 4 q is 0.5 and g is 0:
    // the hand is at its smallest, with its corner on the cell's centre. At g 1 it is drawn back
    // and larger.
    float g = sinf(kPi * q + kPi * 0.5f);
    g *= g;
    float z = zoom_ * (0.7f + 0.4f * g);
    Vector2 at = cell->center + Vector2((float)hand->width * 0.5f, (float)hand->height * 0.5f) * z +
                 Vector2(60.0f, 40.0f) * (g * z);
    // Full after half a second. The wrap above goes back to 6 and not to 3, so this fade-in does
    // not repeat.
    kv->SetAlpha(KV_Clamp01(2.0f * (hint_time_ - 3.0f)));
    kv->DrawBitmapRS(hand, at.x, at.y, 0.0f, z);
    kv->SetAlpha(1.0f);
}
