// The world map: the board of cells and districts on which the campaign's levels lie, with the
// player's place on it. A map is a folder of the data ("map-1" ...) holding "info.xml" (size,
// districts, special cells), "terrain.xml", the cell levels "cell-<x>-<y>.xml" and the map image.
// One global object, g_WorldMap, for the whole run; the map screen loads the current map into it
// each time it is entered and lays it out on two marker components of its UI. This file pair holds
// the record, the layout and the queries; world-map-load.cpp reads a map's files and
// world-map-tools.cpp holds the developer's file writers. Frame thread only.
#pragma once

#include <cstdint>

#include "korva-math.h"
#include "korva-string.h"
#include "managers/asset-manager.h"
#include "map/map-cell.h"

struct KvBitmap;
struct KvSound;
class UIComp;
class WorldPreview;

class WorldMap {
  public:
    // Cells per side beyond which a map description is refused.
    static const int kMaxMapSide = 100;
    // The grid a description without sizes has, and the district blocks.
    static const int kDefaultWidth = 10;
    static const int kDefaultHeight = 5;
    static const int kDefaultDistrictSize = 4;

    // No map: no name, no cells, zoom 1, the district transition done, the avatar at rest on no
    // cell.
    WorldMap();
    // Frees the cells' memory; the engine's bitmaps are the core's to release at its shutdown.
    ~WorldMap();
    WorldMap(const WorldMap &) = delete;
    WorldMap &operator=(const WorldMap &) = delete;

    // A map name is a plain folder name of the data: letters, digits, '-' and '_', at least one.
    // Anything else (a prefix, a path, "http://...") would take the map's files from elsewhere.
    static bool IsValidMapName(const char *map_name);

    // Reads the map's description, terrain and cell levels and builds its grid. False, leaving
    // the map as it was (name and grid alike), for an invalid name, a description without its
    // array "info" or a grid larger than kMaxMapSide a side. The notes are translated afresh in
    // any case.
    bool LoadMap(const char *map_name);
    // A new grid of width x height reset cells, each knowing its column and row, with the map
    // image (cache mode 4) and the zoom back at 1.
    void SetSize(int new_width, int new_height, const char *image_name);
    // Destroys the cells and releases the map image.
    void FreeCells();
    // Lays the map out on the screen's two markers: the centre anchor and the cell area, whose
    // size is the grid's and whose dynamic scale is the zoom. Both lose their position offset.
    // Nothing changes while either is missing.
    void AttachComponents(UIComp *center, UIComp *cell_area);
    // Cell size and grid origin from the cell area.
    void UpdateGeometry();
    // Makes the map the player's current one and restarts the world map through the timeline
    // event "WorldMap"; the map is loaded when its screen is entered. A name that is not a plain
    // folder name, or a folder without "info.xml", is refused with a popup and changes nothing.
    void SetCurrentMap(const char *map_name);

    // Queries; none changes the map.
    // Null outside the grid.
    MapCell *GetCell(int x, int y) const;
    // Without the camera offset, which the drawing transform adds.
    Vector2 GetCellCenter(int x, int y) const;
    // The cell under a screen point. Coordinates are truncated toward zero, so a point up to one
    // cell left of or above the grid still finds column or row 0.
    MapCell *GetCellAt(const Vector2 &point) const;
    // "<map>/cell-<x>-<y>.xml".
    OwnedString GetCellLevelFile(int x, int y) const;
    // Nodes of the description's array "districts"; 0 without it.
    int GetDistrictCount() const;
    // The district's "effects" list; null when the array, the node or the value is absent.
    const char *GetDistrictEffects(int district) const;
    // The district's "entry_point" "x,y" (each 0 when absent); false when the description has no
    // array "districts", leaving x and y as they are.
    bool GetDistrictEntryPoint(int district, int *x, int *y) const;
    // The mean centre of the district's cells; the centre of the cell area for a district without
    // cells.
    Vector2 GetDistrictCenter(int district) const;
    // The district's "name"; "" when the array, the node or the value is absent.
    const char *GetDistrictName(int district) const;
    // The folder name of the map the player is on: the active profile's
    // ("worldmap", "current_map", "value"), or "map-1" without a profile or value.
    OwnedString GetCurrentMapName() const;

    // Developer's writers (world-map-tools.cpp).
    // Writes the terrain of every cell that has one into "res://data/<map>/terrain.xml", keeping
    // the file's other nodes, and drops the file from the databases. Nothing (false) for a map
    // name shorter than 3 characters or when the save fails.
    bool SaveTerrain();
    // Replaces "TERRAIN_ID" (or "DECO_ID") in the actor file's ("info", "bitmap", "value") by the
    // id and saves the file under its own name, unscrambled. False when the file has no such
    // value or the save fails.
    bool SetTerrainActorId(const char *actor_file, const char *id);
    bool SetDecoActorId(const char *actor_file, const char *id);

    // The record. The animation, avatar and layout fields serve the progress, drawing and screen
    // code of the map.
    OwnedString name;      // the map folder; null before the first load
    OwnedString info_path; // "<map>/info.xml"
    AssetManager assets;   // the map screen's images and sounds
    OwnedString zoom_out_note, secret_note;
    int32_t emotion; // the avatar head's emotion
    float emotion_timer;
    KvBitmap *bm_darkener, *bm_avatar_shadow, *bm_enemy, *bm_enemy_halloween, *bm_district_edge,
        *bm_district_edge_6, *bm_cell_unknown;
    KvSound *snd_move_start, *snd_move_land, *snd_attack;
    bool edit_mode;
    MapCell *hovered_cell;
    MapCell *cells; // width x height, row-major, owned
    int32_t width, height;
    int32_t district_width, district_height;
    float cell_width, cell_height;
    float zoom; // the dynamic scale of the cell area
    int32_t entry_x, entry_y; // entry point of district 0
    Vector2 avatar_pos;
    int16_t prev_x, prev_y;
    Vector2 move_from, move_to;
    float move_progress; // 1 at rest
    int16_t avatar_x, avatar_y;
    float district_blend; // 1 done
    int16_t district_from, district_to;
    float clear_fade;
    KvBitmap *map_image; // owned
    Vector2 origin;      // top-left corner of the cell area
    Vector2 center_pos, cells_pos;
    Vector2 camera;
    float area_width, area_height;
    UIComp *center_marker, *cells_marker;
    bool first_visit;
    float hint_time;
    WorldPreview *preview; // the last cell level previewed
    bool zoom_active;
    float zoom_progress, zoom_scale, zoom_target;
    Vector2 zoom_offset;

  private:
    bool ReplaceActorBitmapWord(const char *actor_file, const char *word, const char *id,
                                const char *caller);
};

extern WorldMap g_WorldMap;
