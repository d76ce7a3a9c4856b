// What the world map remembers of the player, all of it in the active profile: the cells'
// flags, the avatar's cell, unlock keys, cleared districts, the statistics of the levels played
// on the cells and the map's percentage; and the rules of which cells the avatar may enter.
#include <cstdlib>

#include "components/ui-comp-marker.h"
#include "game/achievement-gate.h"
#include "game/character-head.h"
#include "game/game-resources.h"
#include "game/wardrobe.h"
#include "korva-interface.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-cell-values.h"
#include "map/map-values.h"
#include "map/world-map.h"
#include "physics/achievement-ids.h"
#include "physics/game-names.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"

namespace {

// Profile category holding the unlock keys. A key that is present counts as unlocked; the
// acknowledged mark on the same value is separate and stops TriggerUnlock from fading its cells in
// again.
const char kUnlocks[] = "map_unlocks";
// Value in a map's own category, so each map keeps its own avatar cell, district and won flag.
const char kAvatar[] = "avatar";
// The avatar's attribute that is the won-level flag: "1" while a won level of the avatar's cell
// waits to be applied.
const char kWonFlag[] = "conquered_cell";
// Layout pixels a cell takes before the cell area's scale.
const float kCellLayoutSize = 76.0f;

// Null without an active profile, so readers must treat null like a value that was never saved.
const char *ProfileValue(const char *category, const char *value_name, const char *attribute) {
    return g_ActiveProfile != nullptr ? g_ActiveProfile->GetValue(category, value_name, attribute)
                                      : nullptr;
}

int ProfileInt(const char *category, const char *value_name, const char *attribute, int fallback) {
    return MapIntOr(ProfileValue(category, value_name, attribute), fallback);
}

// Without an active profile the write is dropped silently.
void SetProfileValue(const char *category, const char *value_name, const char *attribute,
                     const char *text) {
    if (g_ActiveProfile != nullptr)
        g_ActiveProfile->SetValue(category, value_name, attribute, text);
}

// District 3 gives "district-3". That one value, in the map's category, carries both the cleared
// mark and the fade ("akey").
OwnedString DistrictKey(int district) { return OwnedString::Format("district-%d", district); }

// The progress load sizes both markers of the map screen to the grid: 76 layout pixels a cell.
void SizeMarkers(int width, int height) {
    Screen *screen = Screen::FindScreen("WorldMap");
    if (screen == nullptr)
        return;
    UIComp *cells = screen->GetComp("MapCells");
    UIComp *center = screen->GetComp("MapCenter");
    if (cells == nullptr || center == nullptr)
        return;
    for (UIComp *comp : {cells, center}) {
        // The cast below holds for markers alone, so a component of another type under either name
        // is left as it is.
        if (comp->GetType() != UICOMP_MARKER)
            continue;
        // A grid of 10 by 8 cells becomes an area of 760 by 608.
        static_cast<UICompMarker *>(comp)->SetArea((float)width * kCellLayoutSize,
                                                   (float)height * kCellLayoutSize);
    }
}

} // namespace

OwnedString WorldMap::CellKey(int x, int y) { return MapCellValues::Key(x, y); }

// A conquered or revealed cell is open by itself. Any other needs a direct neighbour, not a
// diagonal one, that is both revealed and conquered and lies in the same district; progress
// therefore never spills over a district border. The edit mode opens every cell on the grid.
bool WorldMap::IsCellEnterable(int x, int y) const {
    const MapCell *cell = GetCell(x, y);
    if (cell == nullptr)
        return false;
    if (edit_mode_ || cell->conquered || cell->revealed)
        return true;
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto &step : steps) {
        const MapCell *next = GetCell(x + step[0], y + step[1]);
        if (next != nullptr && next->district == cell->district && next->revealed &&
            next->conquered)
            return true;
    }
    return false;
}

bool WorldMap::IsCellConquered(int x, int y) const {
    const MapCell *cell = GetCell(x, y);
    return cell != nullptr && cell->conquered;
}

bool WorldMap::IsCellCleared(int x, int y) const {
    const MapCell *cell = GetCell(x, y);
    return cell != nullptr && cell->revealed && cell->conquered;
}

// A cell the avatar may be put back on: cleared, and with no content to enter. A cell with content
// still qualifies when its action is TRIGGER_UNLOCK or its required key is missing. Content
// without a required key disqualifies it, since IsUnlocked takes an empty key as unlocked.
bool WorldMap::IsEscapeCell(int x, int y) const {
    if (!IsCellCleared(x, y))
        return false;
    const MapCell *cell = GetCell(x, y);
    return cell->content_id.IsEmpty() || cell->action.Equals("TRIGGER_UNLOCK") ||
           !IsUnlocked(cell->required_unlock.Get());
}

// Tries left, up, right, then down of the avatar and takes the first match; null when none of the
// four qualifies.
MapCell *WorldMap::FindEscapeCell() const {
    const int steps[4][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (const auto &step : steps) {
        if (IsEscapeCell(avatar_x_ + step[0], avatar_y_ + step[1]))
            return GetCell(avatar_x_ + step[0], avatar_y_ + step[1]);
    }
    return nullptr;
}

// Scans row by row from the top left for a cell that can be entered but is not conquered. Either
// pointer may be null; on false neither is written.
bool WorldMap::FindOpenCell(int *x, int *y) const {
    for (int row = 0; row < height_; row++) {
        for (int column = 0; column < width_; column++) {
            if (IsCellEnterable(column, row) && !GetCell(column, row)->conquered) {
                if (x != nullptr)
                    *x = column;
                if (y != nullptr)
                    *y = row;
                return true;
            }
        }
    }
    return false;
}

// Counts the cells of the district whose given flag is set; 0 while no map is loaded. The flag is
// a member pointer, so one loop serves all three public counts.
int WorldMap::CountInDistrict(int district, bool MapCell::*flag) const {
    int count = 0;
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++)
        count += cells_[i].district == district && cells_[i].*flag;
    return count;
}

int WorldMap::CountEnemiesInDistrict(int district) const {
    return CountInDistrict(district, &MapCell::enemy);
}

int WorldMap::CountRevealedInDistrict(int district) const {
    return CountInDistrict(district, &MapCell::revealed);
}

int WorldMap::CountConqueredInDistrict(int district) const {
    return CountInDistrict(district, &MapCell::conquered);
}

// Looks for a counterexample, so a district without cells, or no loaded map, also gives true.
// DistrictHasCells tells those cases apart.
bool WorldMap::IsDistrictConquered(int district) const {
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        if (cells_[i].district == district && !cells_[i].conquered)
            return false;
    }
    return true;
}

bool WorldMap::DistrictHasCells(int district) const {
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        if (cells_[i].district == district)
            return true;
    }
    return false;
}

// Changes the loaded cells alone; the profile gets the result with the next SaveProgress.
void WorldMap::ConquerAll() {
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        cells_[i].revealed = cells_[i].conquered = true;
        if (cells_[i].has_level)
            cells_[i].enemy = false;
    }
}

// The discovered mark is kept under the content id, not under the map and cell, so cells with the
// same content share it.
bool WorldMap::IsConsumedLocation(const MapCell *cell) const {
    if (cell == nullptr || cell->content_id.IsEmpty())
        return false;
    return KV_StrEqual(ProfileValue("LOCATIONS", cell->content_id.Get(), "discovered"), "1") &&
           KV_StrHasWord(cell->tags.Get(), "CONSUMABLE");
}

int WorldMap::GetCellStat(int x, int y, const char *statistic) const {
    if (name_.IsNull())
        return 0;
    return ProfileInt(name_.Get(), CellKey(x, y).Get(), statistic, 0);
}

// While no cells are loaded, the current map's name stands in, so a won flag or a statistic still
// has a category to go to.
OwnedString WorldMap::ProgressMapName() const {
    return cells_ != nullptr && !name_.IsNull() ? name_ : GetCurrentMapName();
}

// Both outputs are written even when the result is false; a missing coordinate is -1. The upper
// bounds are not checked here, as the map may not be loaded: LoadProgress tests the cell against
// the grid.
bool WorldMap::ReadAvatarCell(const char *map, int *x, int *y) {
    *x = ProfileInt(map, kAvatar, "x", -1);
    *y = ProfileInt(map, kAvatar, "y", -1);
    return *x >= 0 && *y >= 0;
}

void WorldMap::WriteAvatarCell(const char *map, int x, int y) {
    if (Profile *profile = g_ActiveProfile) {
        profile->SetValueFormatted(map, kAvatar, "x", "%d", x);
        profile->SetValueFormatted(map, kAvatar, "y", "%d", y);
    }
}

// True says that both pointers were given, not that a cell was saved; a coordinate that was never
// saved comes back as -1.
bool WorldMap::GetSavedAvatarCell(int *x, int *y) const {
    if (x == nullptr || y == nullptr)
        return false;
    ReadAvatarCell(ProgressMapName().Get(), x, y);
    return true;
}

void WorldMap::GetAvatarPlace(int *district, int *x, int *y) const {
    OwnedString map = ProgressMapName();
    *district = KV_StrToInt(ProfileValue(map.Get(), kAvatar, "district"), 0);
    ReadAvatarCell(map.Get(), x, y);
}

// Writes the profile but not avatar_x_ and avatar_y_, so a later SaveProgress of the loaded map
// replaces this cell with the avatar's own.
void WorldMap::SetSavedAvatarCell(int x, int y) { WriteAvatarCell(ProgressMapName().Get(), x, y); }

void WorldMap::SetWonFlag(const char *map, bool won) {
    SetProfileValue(map, kAvatar, kWonFlag, won ? "1" : "0");
}

bool WorldMap::IsWonFlagSet(const char *map) {
    return KV_StrEqual(ProfileValue(map, kAvatar, kWonFlag), "1");
}

// An empty key means that nothing is required, hence unlocked, even without a profile.
bool WorldMap::IsUnlocked(const char *key) const {
    if (key == nullptr || key[0] == 0)
        return true;
    return g_ActiveProfile != nullptr && g_ActiveProfile->HasValue(kUnlocks, key);
}

bool WorldMap::IsUnlockAcknowledged(const char *key) const {
    if (key == nullptr || key[0] == 0)
        return true;
    return g_ActiveProfile != nullptr && g_ActiveProfile->IsValueAcknowledged(kUnlocks, key);
}

void WorldMap::AcknowledgeUnlock(const char *key) {
    if (key != nullptr && key[0] != 0 && g_ActiveProfile != nullptr)
        g_ActiveProfile->SetValueAcknowledged(kUnlocks, key, true);
}

// Records the key first, also when no loaded cell asks for it. Until AcknowledgeUnlock marks the
// key, each call restarts the fade of the cells that require it and zooms to them.
void WorldMap::TriggerUnlock(const char *key) {
    if (key == nullptr || key[0] == 0)
        return;
    if (g_ActiveProfile != nullptr)
        g_ActiveProfile->AddTag(kUnlocks, key);
    // Its cells were revealed before.
    if (IsUnlockAcknowledged(key))
        return;
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        if (cells_[i].required_unlock.Equals(key)) {
            cells_[i].unlock_fade = 0.0f;
            ZoomToPoint(cells_[i].center, 1.33f);
        }
    }
}

void WorldMap::CheckHalloweenUnlock() {
    const char kKey[] = "Halloween";
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        const MapCell &cell = cells_[i];
        // With an active profile the first trigger makes IsUnlocked true, so the remaining cells
        // fall through; TriggerUnlock has already handled all cells with this key.
        if (cell.required_unlock.Equals(kKey) && !IsUnlocked(kKey) && cell.x != avatar_x_ &&
            cell.y != avatar_y_ && !cell.enemy && IsSeasonActive(kKey))
            TriggerUnlock(kKey);
    }
}

bool WorldMap::IsDistrictCleared(int district) const {
    return g_ActiveProfile != nullptr && !name_.IsNull() &&
           g_ActiveProfile->IsValueAcknowledged(name_.Get(), DistrictKey(district).Get());
}

void WorldMap::SetDistrictCleared(int district) {
    if (g_ActiveProfile != nullptr && !name_.IsNull())
        g_ActiveProfile->SetValueAcknowledged(name_.Get(), DistrictKey(district).Get(), true);
}

// Kept as text with two decimals: 0.337 is read back as 0.34.
void WorldMap::SetDistrictFade(int district, float value) {
    if (g_ActiveProfile != nullptr && !name_.IsNull())
        g_ActiveProfile->SetValueFormatted(name_.Get(), DistrictKey(district).Get(), "akey", "%.2f",
                                           (double)value);
}

// A negative district counts as fully faded (1); a district with nothing saved starts at 0.
float WorldMap::GetDistrictFade(int district) const {
    if (district < 0)
        return 1.0f;
    if (name_.IsNull())
        return 0.0f;
    const char *text = ProfileValue(name_.Get(), DistrictKey(district).Get(), "akey");
    return text != nullptr ? (float)atof(text) : 0.0f;
}

// The saved district is used if it still has cells and an entry point. It defaults to -1 rather
// than 0, so an absent district goes straight to the fallback.
void WorldMap::FindEntryForLostAvatar(int *x, int *y) const {
    int district = ProfileInt(name_.Get(), kAvatar, "district", -1);
    if (district >= 0 && DistrictHasCells(district) && GetDistrictEntryPoint(district, x, y))
        return;
    // District 0's entry lies on the grid once a map is loaded.
    *x = entry_x_;
    *y = entry_y_;
}

// Applies the active profile to the cells of a map that LoadMap has read, then places the avatar.
// Flags come first, since entering and stepping back are judged by them; then the avatar's cell;
// then the outcome of the last level, won or not.
void WorldMap::LoadProgress() {
    if (cells_ == nullptr)
        return;
    SizeMarkers(width_, height_);
    const char *map = name_.Get();
    MapCellValues values(map, width_, height_);
    for (int y = 0; y < height_; y++) {
        for (int x = 0; x < width_; x++) {
            MapCell *cell = GetCell(x, y);
            cell->conquered = MapIntOr(values.Get(x, y, "conquered"), 0) != 0;
            cell->revealed = MapIntOr(values.Get(x, y, "revealed"), 0) != 0;
            // Lost tries and restarts count alike: 2 losses and 3 restarts make 5 attempts.
            cell->attempts =
                MapIntOr(values.Get(x, y, "LOSES"), 0) + MapIntOr(values.Get(x, y, "RESTARTS"), 0);
            if (cell->conquered) {
                cell->conquered_fade = 1.0f;
                cell->enemy = false;
            } else {
                // Another profile's progress may have been applied to these cells before.
                cell->enemy = cell->has_level;
            }
            cell->fog = cell->revealed ? 0.0f : 1.0f;
        }
    }
    // Once every neighbour's flags are known.
    for (int i = 0; i < width_ * height_; i++) {
        cells_[i].enterable = IsCellEnterable(cells_[i].x, cells_[i].y);
        if (cells_[i].enterable)
            cells_[i].enterable_glow = 1.0f;
    }

    int x, y;
    hint_time_ = emotion_timer_ = 0.0f;
    first_visit_ = false;
    // No saved cell means a first visit.
    if (!ReadAvatarCell(map, &x, &y)) {
        first_visit_ = true;
        avatar_x_ = (int16_t)entry_x_;
        avatar_y_ = (int16_t)entry_y_;
        MoveAvatar(entry_x_, entry_y_, false, true);
        // The entry is conquered without a fight: a cell that is neither revealed nor conquered
        // opens through a cleared neighbour, so a fresh map needs one such cell to start from.
        ConquerCell(entry_x_, entry_y_);
        SaveProgress();
    } else {
        // A warning and no more: a cell on the grid is kept even if it is not enterable.
        if (!IsCellEnterable(x, y))
            kv->Popup(KV_LOG_WARNING, "Saved avatar cell position %d-%d is not playable!", x, y);
        // Off the grid (a damaged profile, or a map an update made smaller) no move would lead
        // back: the avatar enters its district again.
        if (GetCell(x, y) == nullptr)
            FindEntryForLostAvatar(&x, &y);
        avatar_x_ = (int16_t)x;
        avatar_y_ = (int16_t)y;
        MoveAvatar(x, y, false, true);
    }

    // A won level waits to be applied.
    if (IsWonFlagSet(map)) {
        // SetLevelWon stored the won cell as the avatar's, so conquering the avatar's cell
        // conquers the level's.
        MoveAvatar(avatar_x_, avatar_y_, false, false);
        ConquerCell(avatar_x_, avatar_y_);
        // Cleared before the save, so that the profile written next no longer holds a waiting win;
        // otherwise the next load would apply it again.
        SetWonFlag(map, false);
        SaveProgress();
        emotion_ = EMOTION_HAPPY;
        return;
    }
    // Also ends the first visit, whose entry was conquered above.
    if (IsCellConquered(avatar_x_, avatar_y_))
        return;
    // The level of this cell was lost or left: step back to a cleared neighbour. The face is
    // set last: a move picks a face from the cells around, and the enemy's own cell would make
    // it angry.
    MoveAvatar(avatar_x_, avatar_y_, false, false);
    // Without a cleared neighbour to go to, the avatar stays on the unconquered cell.
    if (MapCell *escape = FindEscapeCell())
        MoveAvatar(escape->x, escape->y, true, true);
    emotion_ = EMOTION_SAD;
}

// Copies the loaded map's state into the active profile and then has the profiles saved. It also
// makes this map the current one.
void WorldMap::SaveProgress() {
    if (cells_ == nullptr || name_.IsNull())
        return;
    const char *map = name_.Get();
    SetCurrentMapName(g_ActiveProfile, map);
    WriteAvatarCell(map, avatar_x_, avatar_y_);
    MapCellValues values(map, width_, height_);
    int conquered = 0;
    for (int x = 0; x < width_; x++) {
        for (int y = 0; y < height_; y++) {
            const MapCell *cell = GetCell(x, y);
            values.Set(x, y, "conquered", cell->conquered ? "1" : "0");
            values.Set(x, y, "revealed", cell->revealed ? "1" : "0");
            conquered += cell->conquered;
        }
    }
    int count = width_ * height_;
    // Whole percent, rounded down: 37 of 64 cells give 57, and 100 appears only when every cell is
    // conquered. The count is never 0, as LoadMap takes no side below 1.
    if (g_ActiveProfile != nullptr)
        g_ActiveProfile->SetStatisticsInt(OwnedString::Format("Progress_%s", map).Get(),
                                          conquered * 100 / count);
    if (conquered == count && name_.Equals(kSecondMapName))
        g_AchievementGate.Unlock(AchievementIds::kSecretWorld);
    g_ProfileManager.SaveProfiles();
}

// Changes the cell in memory and leaves saving to the caller, except for an item cell, which saves
// by itself. Does nothing off the grid or in the edit mode.
void WorldMap::ConquerCell(int x, int y) {
    MapCell *cell = GetCell(x, y);
    if (cell == nullptr || edit_mode_)
        return;
    // Both flags are needed: neighbours open only beside a cell that is revealed and conquered.
    cell->revealed = true;
    cell->enemy = false;
    cell->conquered = true;
    if (!KV_StrHasWord(cell->action.Get(), "UNLOCK_ITEM"))
        return;
    // The cell holds a wardrobe item.
    const char *item = cell->content_id.Get();
    SetProfileValue("WARDROBE", "screen_unlocked", "value", "1");
    g_Wardrobe.SetItemFound(item);
    g_Wardrobe.SetActiveItem(item);
    // The item id is sent before the screen is pushed, so the screen has it when it opens.
    if (Screen *found = Screen::FindScreen("ItemFound"))
        g_ScreenManager.SendScreenMessage(nullptr, found, "item_id", item);
    g_ScreenManager.PushScreenByName("ItemFound", 0);
    SaveProgress();
}

void WorldMap::ReinfestCells() {
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        int roll = rand() % 100;
        MapCell &cell = cells_[i];
        // The roll is 0 to 99, so 66 to 99 pass: about 34 in 100 of the level cells without
        // content. They stay revealed, which keeps them enterable for the new fight.
        if (roll > 65 && cell.has_level && cell.content_id.IsEmpty()) {
            cell.revealed = true;
            cell.enemy = true;
            cell.conquered = false;
        }
    }
    ZoomOut();
}

// Drops the map's whole category: avatar, districts and cell statistics. Unlock keys and
// discovered locations lie in other categories and remain. The loaded cells are untouched, so a
// SaveProgress before the next LoadProgress would write their flags back.
void WorldMap::ForgetProgress() {
    if (!name_.IsNull() && g_ActiveProfile != nullptr)
        g_ActiveProfile->RemoveCategory(name_.Get());
}

// Only leaves the mark; LoadProgress conquers the saved avatar cell when it next runs.
void WorldMap::SetLastPlayedCellConquered() { SetWonFlag(ProgressMapName().Get(), true); }

// False when there is no active profile or the level file belongs to no map cell; nothing is
// recorded then. Otherwise the win waits in the profile for LoadProgress.
bool WorldMap::SetLevelWon(const char *level_file) {
    OwnedString map;
    int x, y;
    if (g_ActiveProfile == nullptr || !FindLevelCell(level_file, &map, &x, &y))
        return false;
    // The won cell is the level's own, also when the avatar has stepped away from it since the
    // level was started (a lost try, then the level resumed at the next start).
    WriteAvatarCell(map.Get(), x, y);
    SetWonFlag(map.Get(), true);
    // A save of the loaded map before it is loaded again writes the same cell.
    if (name_.Equals(map.Get()) && GetCell(x, y) != nullptr) {
        avatar_x_ = (int16_t)x;
        avatar_y_ = (int16_t)y;
    }
    return true;
}

bool WorldMap::AvatarCellStatKey(const char *statistic, OwnedString *map, OwnedString *key) const {
    if (statistic == nullptr || g_ActiveProfile == nullptr)
        return false;
    int x, y;
    // A level of the map set is credited to its own cell, even if the avatar has moved since.
    // Anything else falls back to the saved avatar cell.
    if (KV_StrEqual(GetCurrentLevelValue("set"), kMapLevelSet) &&
        FindLevelCell(GetCurrentLevelValue("level"), map, &x, &y)) {
        *key = CellKey(x, y);
        return true;
    }
    *map = ProgressMapName();
    // Without a saved cell the level was not played from this map.
    if (!ReadAvatarCell(map->Get(), &x, &y))
        return false;
    *key = CellKey(x, y);
    return true;
}

void WorldMap::AddToAvatarCellStat(const char *statistic, int amount) {
    OwnedString map, key;
    if (!AvatarCellStatKey(statistic, &map, &key))
        return;
    int value = ProfileInt(map.Get(), key.Get(), statistic, 0);
    // Added in 64 bits and clamped, so a counter at 2147483647 stays there instead of wrapping to
    // a negative number. The profile is not null here: AvatarCellStatKey has returned false
    // without one.
    g_ActiveProfile->SetValueFormatted(map.Get(), key.Get(), statistic, "%d",
                                       KV_ClampToInt32((int64_t)value + amount));
}

void WorldMap::SetAvatarCellStat(const char *statistic, int value) {
    OwnedString map, key;
    if (AvatarCellStatKey(statistic, &map, &key))
        g_ActiveProfile->SetValueFormatted(map.Get(), key.Get(), statistic, "%d", value);
}

// The same step back LoadProgress makes after a level that was not won, but without setting the
// sad face. With no escape cell the avatar stays.
void WorldMap::MoveToEscapeCell() {
    if (MapCell *escape = FindEscapeCell())
        MoveAvatar(escape->x, escape->y, true, true);
}
