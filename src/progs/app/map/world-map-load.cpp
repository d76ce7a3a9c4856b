// Reading a map's files into the world map: the description (sizes, districts and their entry
// points, special cells), the terrain file and which cells have a level.
#include <string>
#include <vector>

#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "managers/feature-manager.h"
#include "managers/localization-manager.h"
#include "managers/program-record.h"
#include "map/map-values.h"
#include "map/terrain-types.h"
#include "map/world-map.h"

namespace {

const char kZoomOutNote[] = "Conquer all squares to move to the next area!";
const char kSecretNote[] = "Well done indeed. But have you heard about the Secret World?";

// A size of the description. Zero, a negative size and a text that is no number count as
// absent: the district blocks are found by dividing by them.
int SizeOr(const char *text, int fallback) {
    int value = MapIntOr(text, fallback);
    return value >= 1 ? value : fallback;
}

// "<column>-<row>"; a part that is absent or no number is -1. A negative column ("-1-2") thus
// always reads as -1.
void ReadCellId(const char *id, int *x, int *y) {
    std::vector<std::string> parts = SplitMapList(id, '-');
    *x = parts.size() > 0 ? MapIntOr(parts[0].c_str(), -1) : -1;
    *y = parts.size() > 1 ? MapIntOr(parts[1].c_str(), -1) : -1;
}

// The cell a special-cell or terrain node names by its id. Null when the node is to be skipped:
// silently for a negative or unreadable coordinate, with a popup for a cell beyond the grid.
MapCell *NamedCell(const WorldMap &map, const DataManNode *node) {
    int x, y;
    ReadCellId(node->GetId(), &x, &y);
    if (x < 0 || y < 0)
        return nullptr;
    if (x >= map.Width() || y >= map.Height()) {
        kv->Popup(KV_LOG_WARNING, "Invalid special cell index %d-%d (map is 0..%d-0..%d)", x, y,
                  map.Width() - 1, map.Height() - 1);
        return nullptr;
    }
    return map.GetCell(x, y);
}

// The node's "required_feature" list holds, and a "SOCIAL_PLATFORM" among its
// "required_dynamic_feature" tokens finds one of the social services.
bool MeetsRequirements(const DataManNode *node) {
    const char *features = node->GetAttribute("required_feature");
    if (features != nullptr && features[0] != 0 && !g_FeatureManager.CheckFeatureList(features))
        return false;
    for (const std::string &token :
         SplitMapList(node->GetAttribute("required_dynamic_feature"), ',')) {
        if (token == "SOCIAL_PLATFORM" && !g_FeatureManager.IsServiceAvailable("Twitter") &&
            !g_FeatureManager.IsServiceAvailable("Facebook") &&
            !g_FeatureManager.IsServiceAvailable("SinaWeibo"))
            return false;
    }
    return true;
}

const char *TextOrEmpty(const char *text) { return text != nullptr ? text : ""; }

} // namespace

void WorldMap::CheckEntryPoints() const {
    for (int district = 0; district < GetDistrictCount(); district++) {
        int x = 0, y = 0;
        if (ReadDistrictEntryPoint(district, &x, &y) && GetCell(x, y) == nullptr)
            kv->Popup(KV_LOG_WARNING,
                      "WorldMap::LoadMap map '%s': the entry point %d,%d of district %d is off the "
                      "map (0..%d-0..%d); the district's first cell is its entry instead.",
                      name_.Get(), x, y, district, width_ - 1, height_ - 1);
    }
}

bool WorldMap::LoadMap(const char *map_name) {
    zoom_out_note_ = g_LocalizationManager.Translate(kZoomOutNote);
    secret_note_ = g_LocalizationManager.Translate(kSecretNote);

    // The name comes from the profile; it must name a folder of the data and nothing else.
    if (!IsValidMapName(map_name)) {
        kv->Log(KV_LOG_WARNING,
                "WorldMap::LoadMap '%s' is no map name (letters, digits, '-' and '_' only)\n",
                map_name != nullptr ? map_name : "");
        return false;
    }
    // Everything is read and checked before the map changes: a load that fails keeps the map
    // and its name together, so that its progress is never saved under another map.
    OwnedString new_info_path = OwnedString::Format("%s/info.xml", map_name);
    if (!KVFS_FileExists(new_info_path.Get())) {
        kv->Log(KV_LOG_WARNING, "WorldMap::LoadMap no map '%s': '%s' does not exist\n", map_name,
                new_info_path.Get());
        return false;
    }
    DataManDatabase *description = g_DataMan.GetDatabase(new_info_path.Get());
    DataManArray *info = description->GetArray("info");
    if (info == nullptr) {
        kv->Log(KV_LOG_WARNING, "WorldMap::LoadMap no array \"info\" in '%s'\n",
                new_info_path.Get());
        return false;
    }
    int new_width = SizeOr(info->GetValue("map_width", "value"), kDefaultWidth);
    int new_height = SizeOr(info->GetValue("map_height", "value"), kDefaultHeight);
    if (new_width > kMaxMapSide || new_height > kMaxMapSide) {
        kv->Log(KV_LOG_WARNING, "WorldMap::LoadMap '%s' is %d x %d cells; at most %d a side\n",
                map_name, new_width, new_height, kMaxMapSide);
        return false;
    }

    name_ = map_name;
    info_path_ = new_info_path;
    FreeCells();

    std::vector<std::string> sizes = SplitMapList(info->GetValue("district_size", "value"), 'x');
    district_width_ = SizeOr(sizes.size() > 0 ? sizes[0].c_str() : nullptr, kDefaultDistrictSize);
    district_height_ = SizeOr(sizes.size() > 1 ? sizes[1].c_str() : nullptr, kDefaultDistrictSize);

    std::vector<int> district_order;
    for (const std::string &token : SplitMapList(info->GetValue("district_order", "value"), ','))
        district_order.push_back(MapIntOr(token.c_str(), 0));

    const char *image = info->GetValue("map_image", "value");
    OwnedString image_name = image != nullptr ? OwnedString(image) : name_ + "/map.png";
    SetSize(new_width, new_height, image_name.Get());

    int blocks_per_row = width_ / district_width_;
    int blocks_without_entry = 0, last_block = -1;
    for (int y = 0; y < height_; y++) {
        for (int x = 0; x < width_; x++) {
            MapCell *cell = GetCell(x, y);
            cell->has_level = cell->enemy = KVFS_FileExists(GetCellLevelFile(x, y).Get());
            cell->conquered = cell->revealed = cell->enterable = false;
            // A map whose width is no multiple of the district width gives its last, narrower
            // blocks the numbers of the next block row's first blocks.
            int block = x / district_width_ + (y / district_height_) * blocks_per_row;
            if (block < (int)district_order.size()) {
                cell->district = district_order[block];
            } else {
                cell->district = 0;
                blocks_without_entry++;
                last_block = block > last_block ? block : last_block;
            }
        }
    }
    if (blocks_without_entry > 0)
        kv->Popup(KV_LOG_WARNING,
                  "WorldMap::LoadMap map '%s': district_order has %d entries but the district "
                  "blocks go up to %d; the cells of the blocks without an entry are in district 0.",
                  map_name, (int)district_order.size(), last_block);
    CheckEntryPoints();
    entry_x_ = entry_y_ = 0;
    GetDistrictEntryPoint(0, &entry_x_, &entry_y_);

    DataManArray *special = description->GetArray("special_cells");
    for (int i = 0; special != nullptr && i < special->GetNodeCount(); i++) {
        const DataManNode *node = special->GetNodeByIndex(i);
        MapCell *cell = NamedCell(*this, node);
        if (cell == nullptr || !MeetsRequirements(node))
            continue;
        cell->tags = TextOrEmpty(node->GetAttribute("tags"));
        cell->action = TextOrEmpty(node->GetAttribute("action"));
        cell->content_id = TextOrEmpty(node->GetAttribute("content_id"));
        cell->required_unlock = TextOrEmpty(node->GetAttribute("required_unlock"));
        // The cell keeps the names; the images are the assets', given back when the screen goes.
        cell->after_found_image = TextOrEmpty(node->GetAttribute("bm_after_found"));
        cell->before_found_image = TextOrEmpty(node->GetAttribute("bm_before_found"));
        for (const OwnedString *image : {&cell->after_found_image, &cell->before_found_image})
            if (!image->IsEmpty())
                assets_.LoadBitmap(image->Get());
        // An open location, not a level: it is entered, never fought.
        if (cell->has_level && !cell->content_id.IsEmpty() && cell->required_unlock.IsEmpty())
            cell->has_level = cell->enemy = false;
    }

    // The terrain file is optional.
    OwnedString terrain_path = name_ + "/terrain.xml";
    if (!KVFS_FileExists(terrain_path.Get()))
        return true;
    DataManDatabase *terrain = g_DataMan.GetDatabase(terrain_path.Get());
    DataManArray *terrain_cells = terrain->GetArray("terrain");
    for (int i = 0; terrain_cells != nullptr && i < terrain_cells->GetNodeCount(); i++) {
        const DataManNode *node = terrain_cells->GetNodeByIndex(i);
        if (MapCell *cell = NamedCell(*this, node))
            cell->terrain = TerrainTypes::Find(node->GetAttribute("type"));
    }
    // The developer edits the terrain while the game runs: the next load reads the file again.
    if (IsDeveloperMode())
        g_DataMan.FreeDatabase(terrain);
    return true;
}
