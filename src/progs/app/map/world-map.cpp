#include "map/world-map.h"

#include <cstring>
#include <string>

#include "components/ui-comp.h"
#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "map/map-values.h"
#include "physics/game-names.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"

WorldMap g_WorldMap;

const char kMapTimeline[] = "timeline.xml";
const char kMapTimelineEvent[] = "WorldMap";

WorldMap::WorldMap()
    : emotion(0), emotion_timer(0.0f), bm_darkener(nullptr), bm_avatar_shadow(nullptr),
      bm_enemy(nullptr), bm_enemy_halloween(nullptr), bm_district_edge(nullptr),
      bm_district_edge_6(nullptr), bm_cell_unknown(nullptr), snd_move_start(nullptr),
      snd_move_land(nullptr), snd_attack(nullptr), edit_mode(false), hovered_cell(nullptr),
      cells(nullptr), width(0), height(0), district_width(kDefaultDistrictSize),
      district_height(kDefaultDistrictSize), cell_width(0.0f), cell_height(0.0f), zoom(1.0f),
      entry_x(0), entry_y(0), avatar_pos(0.0f, 0.0f), prev_x(-1), prev_y(-1),
      move_from(0.0f, 0.0f), move_to(0.0f, 0.0f), move_progress(1.0f), avatar_x(-1),
      avatar_y(-1), district_blend(1.0f), district_from(0), district_to(0), clear_fade(0.0f),
      map_image(nullptr), origin(0.0f, 0.0f), center_pos(0.0f, 0.0f), cells_pos(0.0f, 0.0f),
      camera(0.0f, 0.0f), area_width(0.0f), area_height(0.0f), center_marker(nullptr),
      cells_marker(nullptr), first_visit(false), hint_time(0.0f), preview(nullptr),
      zoom_active(false), zoom_progress(0.0f), zoom_scale(1.0f), zoom_target(1.0f),
      zoom_offset(0.0f, 0.0f) {}

WorldMap::~WorldMap() { delete[] cells; }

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
    if (new_width < 1 || new_height < 1 || new_width > kMaxMapSide || new_height > kMaxMapSide) {
        kv->Log(KV_LOG_ERROR, "WorldMap::SetSize %d x %d is no map size (1..%d a side)\n",
                new_width, new_height, kMaxMapSide);
        return;
    }
    if (cells != nullptr)
        FreeCells();
    zoom_active = false;
    zoom_progress = 0.0f;
    width = new_width;
    height = new_height;
    cells = new MapCell[width * height];
    clear_fade = 0.0f;
    district_blend = 0.0f;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            cells[x + y * width].x = x;
            cells[x + y * width].y = y;
        }
    }
    map_image = kv->LoadBitmap(image_name, KV_CACHE_HW_DATA);
    zoom = 1.0f;
    UpdateGeometry();
}

void WorldMap::FreeCells() {
    delete[] cells;
    cells = nullptr;
    hovered_cell = nullptr; // it pointed into the cells
    width = height = 0;
    if (map_image != nullptr)
        kv->ReleaseBitmap(map_image);
    map_image = nullptr;
}

void WorldMap::AttachComponents(UIComp *center, UIComp *cell_area) {
    if (center == nullptr || cell_area == nullptr)
        return;
    center->position_offset.x = center->position_offset.y = 0.0f;
    cell_area->position_offset.x = cell_area->position_offset.y = 0.0f;
    center_marker = center;
    cells_marker = cell_area;
    center_pos = g_ScreenManager.GetCompPosition(center);
    cells_pos = g_ScreenManager.GetCompPosition(cell_area);
    area_width = cell_area->width;
    area_height = cell_area->height;
    zoom = cell_area->GetDynamicScale();
    UpdateGeometry();
}

void WorldMap::UpdateGeometry() {
    cell_width = width > 0 ? area_width / (float)width : 0.0f;
    cell_height = height > 0 ? area_height / (float)height : 0.0f;
    origin = cells_pos - Vector2(area_width * 0.5f, area_height * 0.5f);
    for (int y = 0; cells != nullptr && y < height; y++) {
        for (int x = 0; x < width; x++)
            cells[x + y * width].center = GetCellCenter(x, y);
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
    SetCurrentMapName(g_ActiveProfile, map_name);
    g_Timeline.StartEvent(kMapTimelineEvent, false, TIMELINE_TRANSITION_DEFAULT, true);
}

bool WorldMap::LoadCurrentMap() {
    OwnedString current = GetCurrentMapName();
    if (LoadMap(current.Get()))
        return true;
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
    if (cells == nullptr || x < 0 || y < 0 || x >= width || y >= height)
        return nullptr;
    return &cells[x + y * width];
}

Vector2 WorldMap::GetCellCenter(int x, int y) const {
    return origin + Vector2(((float)x + 0.5f) * cell_width, ((float)y + 0.5f) * cell_height);
}

MapCell *WorldMap::GetCellAt(const Vector2 &point) const {
    if (cells == nullptr || !(cell_width > 0.0f) || !(cell_height > 0.0f))
        return nullptr;
    float fx = (point.x - origin.x - camera.x) / cell_width;
    float fy = (point.y - origin.y - camera.y) / cell_height;
    // Checked before the conversion, which truncates toward zero: (-1, 0) is column 0 too.
    if (!(fx > -1.0f && fx < (float)width && fy > -1.0f && fy < (float)height))
        return nullptr;
    return GetCell((int)fx, (int)fy);
}

OwnedString WorldMap::GetCellLevelFile(int x, int y) const {
    return OwnedString::Format("%s/cell-%d-%d.xml", name.IsNull() ? "" : name.Get(), x, y);
}

bool WorldMap::FindLevelCell(const char *level_file, OwnedString *map, int *x, int *y) {
    const char *slash = level_file != nullptr ? strchr(level_file, '/') : nullptr;
    const char kPrefix[] = "/cell-", kSuffix[] = ".xml";
    if (slash == nullptr || !KV_StrStartsWith(slash, kPrefix) || !KV_StrEndsWith(slash, kSuffix))
        return false;
    std::string map_name(level_file, (size_t)(slash - level_file));
    const char *numbers = slash + strlen(kPrefix);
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

DataManArray *Districts(const OwnedString &info_path) {
    return info_path.IsNull() ? nullptr : g_DataMan.GetArray(info_path.Get(), "districts");
}

} // namespace

int WorldMap::GetDistrictCount() const {
    DataManArray *districts = Districts(info_path);
    return districts != nullptr ? districts->GetNodeCount() : 0;
}

const char *WorldMap::GetDistrictEffects(int district) const {
    DataManArray *districts = Districts(info_path);
    return districts != nullptr ? districts->GetValueByIndex(district, "effects") : nullptr;
}

bool WorldMap::ReadDistrictEntryPoint(int district, int *x, int *y) const {
    DataManArray *districts = Districts(info_path);
    if (districts == nullptr)
        return false;
    std::vector<std::string> point =
        SplitMapList(districts->GetValueByIndex(district, "entry_point"), ',');
    *x = point.size() > 0 ? MapIntOr(point[0].c_str(), 0) : 0;
    *y = point.size() > 1 ? MapIntOr(point[1].c_str(), 0) : 0;
    return true;
}

bool WorldMap::GetDistrictEntryPoint(int district, int *x, int *y) const {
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
    for (int i = 0; cells != nullptr && i < width * height; i++) {
        if (cells[i].district == district) {
            *x = cells[i].x;
            *y = cells[i].y;
            return true;
        }
    }
    return false;
}

Vector2 WorldMap::GetDistrictCenter(int district) const {
    Vector2 sum(0.0f, 0.0f);
    int count = 0;
    for (int i = 0; cells != nullptr && i < width * height; i++) {
        if (cells[i].district == district) {
            sum += cells[i].center;
            count++;
        }
    }
    return count > 0 ? sum / (float)count : cells_pos;
}

const char *WorldMap::GetDistrictName(int district) const {
    DataManArray *districts = Districts(info_path);
    const char *text = districts != nullptr ? districts->GetValueByIndex(district, "name") : nullptr;
    return text != nullptr ? text : "";
}

OwnedString WorldMap::GetCurrentMapName() const {
    return ::GetCurrentMapName(g_ActiveProfile);
}
