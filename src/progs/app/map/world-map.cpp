/*
 * Holds a map's grid in memory, ties it to the screen layout and answers questions about cells,
 * districts and level files. SetSize allocates the cells and FreeCells undoes it; AttachComponents
 * reads place, size and scale from two markers, and UpdateGeometry turns them into the origin and
 * cell size on which the conversions between points and cells rest. District data is not copied:
 * the queries look it up in the map's description each time and use the cells' own district
 * numbers to find places. Switching maps only stores the name in the profile and starts a timeline
 * event; LoadCurrentMap does the loading later.
 */
#include "map/world-map.h"

#include <cstring>
#include <string>

#include "components/ui-comp.h"
#include "data-man.h"
#include "file-system.h"
#include "game/level-start.h"
#include "korva-interface.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-values.h"
#include "physics/game-names.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"

WorldMap g_WorldMap;

// The avatar's cell of -1 makes GetCell return null, so the first MoveAvatar sees no change of
// district.
WorldMap::WorldMap()
    : emotion_(0), emotion_timer_(0.0f), bm_darkener_(nullptr), bm_avatar_shadow_(nullptr),
      bm_enemy_(nullptr), bm_enemy_halloween_(nullptr), bm_district_edge_(nullptr),
      bm_district_edge_6_(nullptr), bm_cell_unknown_(nullptr), snd_move_start_(nullptr),
      snd_move_land_(nullptr), snd_attack_(nullptr), edit_mode_(false), hovered_cell_(nullptr),
      cells_(nullptr), width_(0), height_(0), district_width_(kDefaultDistrictSize),
      district_height_(kDefaultDistrictSize), cell_width_(0.0f), cell_height_(0.0f), zoom_(1.0f),
      entry_x_(0), entry_y_(0), avatar_pos_(0.0f, 0.0f), prev_x_(-1), prev_y_(-1),
      move_from_(0.0f, 0.0f), move_to_(0.0f, 0.0f), move_progress_(1.0f), avatar_x_(-1),
      avatar_y_(-1), district_blend_(1.0f), district_from_(0), district_to_(0), clear_fade_(0.0f),
      map_image_(nullptr), origin_(0.0f, 0.0f), center_pos_(0.0f, 0.0f), cells_pos_(0.0f, 0.0f),
      camera_(0.0f, 0.0f), area_width_(0.0f), area_height_(0.0f), center_marker_(nullptr),
      cells_marker_(nullptr), first_visit_(false), hint_time_(0.0f), preview_(nullptr),
      zoom_active_(false), zoom_progress_(0.0f), zoom_scale_(1.0f), zoom_target_(1.0f),
      zoom_offset_(0.0f, 0.0f) {}

WorldMap::~WorldMap() { delete[] cells_; }

// Plain ASCII ranges, so the answer does not depend on the locale. As no slash can pass, the first
// slash in a level path marks the end of the map name, which FindLevelCell relies on.
bool WorldMap::IsValidMapName(const char *map_name) {
    if (map_name == nullptr || map_name[0] == 0)
        return false;
    for (const char *p = map_name; *p != 0; p++) {
        char c = *p;
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !KV_IsDigit(c) && c != '-' && c != '_')
            return false;
    }
    return true;
}

void WorldMap::SetSize(int new_width, int new_height, const char *image_name) {
    // Checked before anything is freed, so a refused size leaves the old grid standing. The limit
    // also keeps the number of cells to 10000, far from any overflow in the products below.
    if (new_width < 1 || new_height < 1 || new_width > kMaxMapSide || new_height > kMaxMapSide) {
        kv->Log(KV_LOG_ERROR, "WorldMap::SetSize %d x %d is no map size (1..%d a side)\n",
                new_width, new_height, kMaxMapSide);
        return;
    }
    // Must run before the new sizes are stored, because FreeCells sets both to 0.
    if (cells_ != nullptr)
        FreeCells();
    zoom_active_ = false;
    zoom_progress_ = 0.0f;
    width_ = new_width;
    height_ = new_height;
    cells_ = new MapCell[width_ * height_];
    clear_fade_ = 0.0f;
    // Starts the district blend over; CanMove refuses until Update has brought it to 1.
    district_blend_ = 0.0f;
    for (int y = 0; y < height_; y++) {
        for (int x = 0; x < width_; x++) {
            cells_[x + y * width_].x = x;
            cells_[x + y * width_].y = y;
        }
    }
    map_image_ = kv->LoadBitmap(image_name, KV_CACHE_HW_DATA);
    zoom_ = 1.0f;
    // Uses the area of the last attached layout; before the first one the area is 0 and so is the
    // cell size.
    UpdateGeometry();
}

// A second call finds only nulls and changes nothing. With both sizes at 0, loops over the grid
// end at once.
void WorldMap::FreeCells() {
    delete[] cells_;
    cells_ = nullptr;
    hovered_cell_ = nullptr; // it pointed into the cells
    width_ = height_ = 0;
    if (map_image_ != nullptr)
        kv->ReleaseBitmap(map_image_);
    map_image_ = nullptr;
}

void WorldMap::AttachComponents(UIComp *center, UIComp *cell_area) {
    if (center == nullptr || cell_area == nullptr)
        return;
    // The offsets are cleared first, so that the positions read below do not contain them.
    center->SetOffset(0.0f, 0.0f);
    cell_area->SetOffset(0.0f, 0.0f);
    // Kept because UpdateCamera attaches the same pair again every frame; the map does not own
    // them.
    center_marker_ = center;
    cells_marker_ = cell_area;
    center_pos_ = g_ScreenManager.GetCompPosition(center);
    cells_pos_ = g_ScreenManager.GetCompPosition(cell_area);
    area_width_ = cell_area->GetWidth();
    area_height_ = cell_area->GetHeight();
    zoom_ = cell_area->GetDynamicScale();
    UpdateGeometry();
}

// The cell area's position is its centre, hence the half sizes. An area of 1000 x 500 centred on
// (640, 360) with 10 x 5 cells gives cells of 100 x 100 and the origin (140, 110); the first
// cell's centre is then (190, 160).
void WorldMap::UpdateGeometry() {
    cell_width_ = width_ > 0 ? area_width_ / (float)width_ : 0.0f;
    cell_height_ = height_ > 0 ? area_height_ / (float)height_ : 0.0f;
    origin_ = cells_pos_ - Vector2(area_width_ * 0.5f, area_height_ * 0.5f);
    for (int y = 0; cells_ != nullptr && y < height_; y++) {
        for (int x = 0; x < width_; x++)
            cells_[x + y * width_].center = GetCellCenter(x, y);
    }
}

void WorldMap::SetCurrentMap(const char *map_name) {
    if (!IsValidMapName(map_name) ||
        !KVFS_FileExists(OwnedString::Format("%s/info.xml", map_name).Get())) {
        kv->Popup(KV_LOG_WARNING,
                  "WorldMap::SetCurrentMap invalid map '%s'. Map should have a folder and info.xml "
                  "file inside it.",
                  map_name != nullptr ? map_name : "");
        return;
    }
    // Only the profile changes here; the grid in memory stays the old map's until the next load.
    SetCurrentMapName(g_ActiveProfile, map_name);
    g_Timeline.StartEvent(kMapLevels.return_event, false, TIMELINE_TRANSITION_DEFAULT, true);
}

bool WorldMap::LoadCurrentMap() {
    OwnedString current = GetCurrentMapName();
    if (LoadMap(current.Get()))
        return true;
    // The campaign map itself has failed, so there is nothing left to fall back on.
    if (current.Equals(kCampaignMapName))
        return false;
    kv->Popup(KV_LOG_WARNING,
              "WorldMap: the current map '%s' cannot be loaded (no map folder of that name with "
              "an info.xml); the map '%s' opens instead.",
              current.Get(), kCampaignMapName);
    if (!LoadMap(kCampaignMapName))
        return false;
    // The next start opens it at once; the progress on the missing map stays in the profile.
    SetCurrentMapName(g_ActiveProfile, kCampaignMapName);
    return true;
}

MapCell *WorldMap::GetCell(int x, int y) const {
    // Each axis is checked by itself: a column equal to the width would otherwise land on the
    // first cell of the next row.
    if (cells_ == nullptr || x < 0 || y < 0 || x >= width_ || y >= height_)
        return nullptr;
    return &cells_[x + y * width_];
}

Vector2 WorldMap::GetCellCenter(int x, int y) const {
    return origin_ + Vector2(((float)x + 0.5f) * cell_width_, ((float)y + 0.5f) * cell_height_);
}

MapCell *WorldMap::GetCellAt(const Vector2 &point) const {
    // Written as negated comparisons so that NaN is refused along with 0, before the divisions
    // below.
    if (cells_ == nullptr || !(cell_width_ > 0.0f) || !(cell_height_ > 0.0f))
        return nullptr;
    // The camera offset is taken out here because GetCellCenter does not contain it. With origin
    // 140, camera -40 and cells 100 wide, x = 355 gives 2.55, column 2.
    float fx = (point.x - origin_.x - camera_.x) / cell_width_;
    float fy = (point.y - origin_.y - camera_.y) / cell_height_;
    // Checked before the conversion, which truncates toward zero: (-1, 0) is column 0 too.
    if (!(fx > -1.0f && fx < (float)width_ && fy > -1.0f && fy < (float)height_))
        return nullptr;
    return GetCell((int)fx, (int)fy);
}

OwnedString WorldMap::GetCellLevelFile(int x, int y) const {
    return OwnedString::Format("%s/cell-%d-%d.xml", name_.IsNull() ? "" : name_.Get(), x, y);
}

// For "map-1/cell-3-2.xml" the part before the slash is the map, and "3-2" between prefix and
// suffix is split into column 3 and row 2. The outputs are optional and are written only once
// every check has passed.
bool WorldMap::FindLevelCell(const char *level_file, OwnedString *map, int *x, int *y) {
    const char *slash = level_file != nullptr ? strchr(level_file, '/') : nullptr;
    const char kPrefix[] = "/cell-", kSuffix[] = ".xml";
    if (slash == nullptr || !KV_StrStartsWith(slash, kPrefix) || !KV_StrEndsWith(slash, kSuffix))
        return false;
    std::string map_name(level_file, (size_t)(slash - level_file));
    const char *numbers = slash + strlen(kPrefix);
    // The prefix and the suffix share no characters, so a string that has both is long enough for
    // this subtraction not to wrap around.
    std::vector<std::string> cell =
        SplitMapList(std::string(numbers, strlen(numbers) - strlen(kSuffix)).c_str(), '-');
    int column = -1, row = -1;
    if (!IsValidMapName(map_name.c_str()) || cell.size() != 2 ||
        !ReadMapInt(cell[0].c_str(), &column) || !ReadMapInt(cell[1].c_str(), &row) || column < 0 ||
        row < 0)
        return false;
    // Only the form the map writes: no blanks, signs or leading zeros.
    if (!OwnedString::Format("%s/cell-%d-%d.xml", map_name.c_str(), column, row).Equals(level_file))
        return false;
    if (map != nullptr)
        *map = map_name.c_str();
    if (x != nullptr)
        *x = column;
    if (y != nullptr)
        *y = row;
    return true;
}

namespace {

// Asked anew on every call, so no pointer outlives a change of map. Null before a map is loaded or
// when the array is absent.
DataManArray *Districts(const OwnedString &info_path) {
    return info_path.IsNull() ? nullptr : g_DataMan.GetArray(info_path.Get(), "districts");
}

} // namespace

int WorldMap::GetDistrictCount() const {
    DataManArray *districts = Districts(info_path_);
    return districts != nullptr ? districts->GetNodeCount() : 0;
}

const char *WorldMap::GetDistrictEffects(int district) const {
    DataManArray *districts = Districts(info_path_);
    return districts != nullptr ? districts->GetValueByIndex(district, "effects") : nullptr;
}

// A missing or unreadable coordinate counts as 0 and still yields true: "3" gives (3, 0). The
// point is not checked against the grid, and both outputs must be given.
bool WorldMap::ReadDistrictEntryPoint(int district, int *x, int *y) const {
    DataManArray *districts = Districts(info_path_);
    if (districts == nullptr)
        return false;
    std::vector<std::string> point =
        SplitMapList(districts->GetValueByIndex(district, "entry_point"), ',');
    *x = point.size() > 0 ? MapIntOr(point[0].c_str(), 0) : 0;
    *y = point.size() > 1 ? MapIntOr(point[1].c_str(), 0) : 0;
    return true;
}

bool WorldMap::GetDistrictEntryPoint(int district, int *x, int *y) const {
    // Works on local values, so a failure leaves the caller's variables untouched.
    int column = 0, row = 0;
    if (!ReadDistrictEntryPoint(district, &column, &row))
        return false;
    // A point off the grid would put the avatar where no move leads back from.
    if (GetCell(column, row) == nullptr && !FindFirstCellOfDistrict(district, &column, &row))
        return false;
    if (x != nullptr)
        *x = column;
    if (y != nullptr)
        *y = row;
    return true;
}

bool WorldMap::FindFirstCellOfDistrict(int district, int *x, int *y) const {
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        if (cells_[i].district == district) {
            *x = cells_[i].x;
            *y = cells_[i].y;
            return true;
        }
    }
    return false;
}

// Goes through the whole grid on each call and uses the stored centres, so UpdateGeometry must
// have run for the current layout.
Vector2 WorldMap::GetDistrictCenter(int district) const {
    Vector2 sum(0.0f, 0.0f);
    int count = 0;
    for (int i = 0; cells_ != nullptr && i < width_ * height_; i++) {
        if (cells_[i].district == district) {
            sum += cells_[i].center;
            count++;
        }
    }
    // The fallback also avoids a division by zero for a district without cells.
    return count > 0 ? sum / (float)count : cells_pos_;
}

const char *WorldMap::GetDistrictName(int district) const {
    DataManArray *districts = Districts(info_path_);
    const char *text = districts != nullptr ? districts->GetValueByIndex(district, "name") : nullptr;
    return text != nullptr ? text : "";
}

OwnedString WorldMap::GetCurrentMapName() const {
    // The "::" is needed: inside the class the member of the same name hides the free function,
    // and the call would not compile.
    return ::GetCurrentMapName(g_ActiveProfile);
}
