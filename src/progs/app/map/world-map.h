// The world map: the board of cells and districts on which the campaign's levels lie, with the
// player's place on it. A map is a folder of the data ("map-1" ...) holding "info.xml" (size,
// districts, special cells), "terrain.xml", the cell levels "cell-<x>-<y>.xml" and the map image.
// One global object, g_WorldMap, for the whole run; the map screen loads the current map into it
// each time it is entered and lays it out on two marker components of its UI. It is also the
// game's map progress (game/map-progress.h), the game's only way to the map: the game hands it
// won cells, writes the statistics of the played cell and the unlock keys through it, and reads
// the avatar's place from it. Its record is private; the screens and dialogs read it through the
// accessors below. This file pair holds the record, the layout and the queries;
// world-map-load.cpp reads a map's files, world-map-tools.cpp holds the developer's file writers,
// world-map-progress.cpp the player's progress and unlock keys in the profile, world-map-cells.cpp
// what entering a cell does, world-map-update.cpp the animation, zooms and previews,
// world-map-draw.cpp the drawing and world-map-lua.cpp the map's Lua functions. Frame thread only.
#pragma once

#include <cstdint>

#include "korva-math.h"
#include "game/map-progress.h"
#include "korva-string.h"
#include "managers/asset-manager.h"
#include "map/map-cell.h"

struct KvBitmap;
struct KvSound;
class UIComp;
class WorldPreview;

class WorldMap : public MapProgress {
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
    // Frees the cells' memory; the engine's resources were given back by Unload, or go with the
    // engine.
    ~WorldMap() override;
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
    // Loads the player's current map. One that cannot be loaded (gone with an update, or a name
    // that is no folder name) gives way to the campaign map, which becomes the current one, with
    // a popup naming the missing map. False when no map could be loaded.
    bool LoadCurrentMap();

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
    // The map and the cell a level file belongs to, read back from the form GetCellLevelFile
    // gives (a plain map name, a column and a row of no sign); false for any other file.
    static bool FindLevelCell(const char *level_file, OwnedString *map, int *x, int *y);
    // Nodes of the description's array "districts"; 0 without it.
    int GetDistrictCount() const;
    // The district's "effects" list; null when the array, the node or the value is absent.
    const char *GetDistrictEffects(int district) const;
    // The cell where the avatar enters the district: its "entry_point" "x,y" (each 0 when
    // absent), or, when that lies off the grid, the district's first cell row by row (LoadMap
    // reports such a point). False when the description has no array "districts", or the point
    // is off the grid and the district has no cell, leaving x and y as they are.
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

    // --- Progress and unlock keys (world-map-progress.cpp). The map's values live in the active
    // profile under the map's folder name; without a profile nothing is read or written.
    // False outside the grid; true in edit mode and for a conquered or revealed cell; otherwise
    // whether a neighbour (left, right, above, below) of the same district is cleared.
    bool IsCellEnterable(int x, int y) const;
    bool IsCellConquered(int x, int y) const;
    // Revealed and conquered.
    bool IsCellCleared(int x, int y) const;
    // A cleared cell that is no active location: no content, an action of exactly
    // "TRIGGER_UNLOCK", or a required key that is not set.
    bool IsEscapeCell(int x, int y) const;
    // The first escape cell next to the avatar: left, above, right, below; null when none.
    MapCell *FindEscapeCell() const;
    // The first enterable cell not conquered, row by row from the top left; false when none.
    bool FindOpenCell(int *x, int *y) const;
    int CountEnemiesInDistrict(int district) const;
    int CountRevealedInDistrict(int district) const;
    int CountConqueredInDistrict(int district) const;
    // Every cell of the district conquered; true for a district that has no cells.
    bool IsDistrictConquered(int district) const;
    // Whether any cell lies in the district.
    bool DistrictHasCells(int district) const;
    // Every cell revealed and conquered, no enemy left; nothing is saved.
    void ConquerAll();
    // A "CONSUMABLE" location that was discovered.
    bool IsConsumedLocation(const MapCell *cell) const;
    // The cell's statistic on this map; 0 when absent.
    int GetCellStat(int x, int y, const char *statistic) const;
    // The avatar's saved cell, each -1 when absent; false when an output is missing. It is read
    // from the map the progress belongs to: the loaded map, or the current one before any load.
    bool GetSavedAvatarCell(int *x, int *y) const;
    // Writes the avatar's saved cell of that same map.
    void SetSavedAvatarCell(int x, int y);
    // The avatar's district and saved cell, both of that same map.
    void GetAvatarPlace(int *district, int *x, int *y) const override;

    // Unlock keys: free words in the profile's category "map_unlocks". An empty key is always
    // set and acknowledged.
    bool IsUnlocked(const char *key) const;
    bool IsUnlockAcknowledged(const char *key) const;
    void AcknowledgeUnlock(const char *key);
    // Sets the key; unless it was acknowledged before, the cells it opens fall in one after the
    // other (the map's update) and the map zooms to the first. A null key does nothing.
    void TriggerUnlock(const char *key) override;
    // In the Halloween season, sets "Halloween" once the avatar stands away from the row and
    // column of a cell that needs it and that holds no enemy.
    void CheckHalloweenUnlock();

    // The clearing of a district: acknowledged once shown, its animation's progress ("%.2f").
    bool IsDistrictCleared(int district) const;
    void SetDistrictCleared(int district);
    void SetDistrictFade(int district, float value);
    // 1 for a negative district; 0 when absent.
    float GetDistrictFade(int district) const;

    // Reads the loaded map's progress: the cells' flags and attempts, the avatar's cell (a first
    // visit starts on district 0's entry point and conquers it; a cell off the grid is reported
    // and gives way to the entry of the avatar's district, or of district 0), a won level to
    // apply, or a lost one to step back from. Nothing without cells. Its time grows with the
    // number of cells and of the map's values in the profile, not with their product.
    void LoadProgress() override;
    // Writes the current map, the avatar's cell, every cell's flags and the map's percentage, then
    // saves the profiles. Nothing without a loaded map. As LoadProgress, in proportion to the
    // cells.
    void SaveProgress();
    // Reveals and conquers the cell; a cell holding a wardrobe item ("UNLOCK_ITEM") hands it over
    // and shows "ItemFound". Nothing outside the grid or in edit mode.
    void ConquerCell(int x, int y);
    // About a third of the plain level cells hold an enemy again (rand()); then the map zooms
    // out. Nothing is saved.
    void ReinfestCells();
    // A player's "Reset progress": every value the loaded map keeps in the active profile (its
    // cells, the Baron's cell, the cleared districts, the cells' statistics) is forgotten, so
    // that the next LoadProgress finds the map as a new profile does. The unlock keys, the
    // locations found, the wardrobe and the level sets stay the player's. Nothing without a map
    // or a profile.
    void ForgetProgress();
    // Raises the won-level flag of the avatar's cell (see SetLevelWon), applied at the next
    // LoadProgress.
    void SetLastPlayedCellConquered();
    // The level of a map cell was won: the avatar's saved cell on that map becomes the level's
    // cell, and its won-level flag is raised, so that the next LoadProgress of that map conquers
    // it. The cell is the level's own, wherever the avatar stood when the level was started.
    // False, changing nothing, for a file that is no map cell's level or without a profile.
    bool SetLevelWon(const char *level_file) override;
    // The statistic of the cell whose level is played: the cell of the current level when it is
    // a level of the map ("Main") on a map cell, else the avatar's saved cell on the map the
    // progress belongs to; nothing without either.
    void AddToAvatarCellStat(const char *statistic, int amount) override;
    void SetAvatarCellStat(const char *statistic, int value) override;
    // Hops the avatar to the nearest escape cell, when there is one.
    void MoveToEscapeCell();

    // --- Entering and playing cells (world-map-cells.cpp).
    // What the end of a hop onto the cell does: a location's actions, a landing, a claim or the
    // cell's level. Nothing outside the grid or in edit mode.
    void EnterCell(int x, int y);
    // Starts the cell's level with its district's effects in the map's timeline (StartLevel).
    // Nothing outside the grid.
    void PlayCell(int x, int y);

    // --- Animation (world-map-update.cpp).
    // The layout can be used: both markers are attached and the anchor's parent is a Marker,
    // whose size is the reference size of the camera.
    bool HasLayout() const;
    // One frame: heads, zoom, the avatar's face, camera, district transition, hop, cell fades and
    // the reveal of unlocked locations. The camera needs the layout.
    void Update(float dt);
    // Starts a hop (animate) or puts the avatar there at once; transition moves the camera to
    // the target's district.
    void MoveAvatar(int x, int y, bool animate, bool transition);
    // The player may move: in edit mode always; otherwise once the hop and the district
    // transition are done, the map screen is on top and faded in, and the avatar's cell settled.
    bool CanMove() const;
    // Zooms to the point at that scale (nothing while a zoom runs or without the layout).
    void ZoomToPoint(const Vector2 &point, float scale);
    // Shrinks the whole map into view.
    void ZoomOut();
    bool IsZoomedOut() const { return zoom_active_; }
    bool IsZoomOutComplete() const { return zoom_active_ && zoom_progress_ >= 1.0f; }
    // The zoom then runs back.
    void EndZoomOut() { zoom_active_ = false; }
    // The cell area is smaller than the virtual screen both ways.
    bool FitsOnScreen() const;
    // The map screen's images into `assets`; its sounds, the first time, with one engine
    // reference each, kept until Unload.
    void LoadAssets();
    // Gives back `assets` (the images, the special cells' images included).
    void ReleaseAssets();
    // At the orderly shutdown, before the shape cache lets go of its bitmaps: gives back
    // everything the map holds (the kept preview, the cells with the map image, the screen's
    // images and sounds).
    void Unload();
    // A special cell's image, after or before it is found, while the map's assets hold it; null
    // for a cell without one and once the assets are given back.
    KvBitmap *GetCellImage(const MapCell &cell, bool found) const;
    // The level of the cell, or of the file, drawn into the box of that centre and size. The
    // preview of the last file is kept; a file that does not exist draws nothing.
    void DrawCellPreview(int x, int y, float cx, float cy, float w, float h);
    void DrawLevelPreview(const char *level_file, float cx, float cy, float w, float h);
    // Drops the kept preview: its world holds shapes of the shape cache, which must not go first.
    void FreePreview();

    // --- Drawing (world-map-draw.cpp): the map image, cells, locations, district edges, the
    // avatar and the first visit's hand, in the camera's and the zoom's transform. Needs cells.
    void Draw();

    // The record as the map's screens and dialogs read it.
    // The map folder; null before the first load.
    const OwnedString &Name() const { return name_; }
    // "<map>/info.xml".
    const OwnedString &InfoPath() const { return info_path_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    int DistrictWidth() const { return district_width_; }
    int DistrictHeight() const { return district_height_; }
    // The entry point of district 0.
    int EntryX() const { return entry_x_; }
    int EntryY() const { return entry_y_; }
    // The map image; null without cells.
    KvBitmap *MapImage() const { return map_image_; }
    // The translated notes shown when the map zooms out and for the secret map.
    const OwnedString &ZoomOutNote() const { return zoom_out_note_; }
    const OwnedString &SecretNote() const { return secret_note_; }
    // The avatar's cell (-1 before any) and its drawn place.
    int AvatarX() const { return avatar_x_; }
    int AvatarY() const { return avatar_y_; }
    const Vector2 &AvatarPos() const { return avatar_pos_; }
    // The hop's progress, 1 at rest.
    float MoveProgress() const { return move_progress_; }
    // The avatar head's emotion.
    int32_t Emotion() const { return emotion_; }
    // The first visit of the map shows the hand until the player's first move.
    bool IsFirstVisit() const { return first_visit_; }
    void EndFirstVisit() { first_visit_ = false; }
    // The developer's edit mode: cells enter nothing, the hovered cell is shown and edited.
    bool IsEditMode() const { return edit_mode_; }
    void SetEditMode(bool on) { edit_mode_ = on; }
    // Turns the edit mode over with the landing sound; the new mode.
    bool ToggleEditMode();
    // The cell under the pointer in edit mode; null for none.
    MapCell *HoveredCell() const { return hovered_cell_; }
    void SetHoveredCell(MapCell *cell) { hovered_cell_ = cell; }
    // Shows the clearing of the district a step further. Once the fade is full the district is
    // cleared, the landing sound plays, the fade starts over, and the call is true.
    bool AdvanceDistrictClearing(int district, float step);

  private:
    friend struct WorldMapTestAccess;

    // The record. The animation, avatar and layout fields serve the progress, drawing and screen
    // code of the map.
    OwnedString name_;      // the map folder; null before the first load
    OwnedString info_path_; // "<map>/info.xml"
    AssetManager assets_;   // the map screen's images and sounds
    OwnedString zoom_out_note_, secret_note_;
    int32_t emotion_; // the avatar head's emotion
    float emotion_timer_;
    KvBitmap *bm_darkener_, *bm_avatar_shadow_, *bm_enemy_, *bm_enemy_halloween_,
        *bm_district_edge_, *bm_district_edge_6_, *bm_cell_unknown_;
    KvSound *snd_move_start_, *snd_move_land_, *snd_attack_;
    bool edit_mode_;
    MapCell *hovered_cell_;
    MapCell *cells_; // width x height, row-major, owned
    int32_t width_, height_;
    int32_t district_width_, district_height_;
    float cell_width_, cell_height_;
    float zoom_;                // the dynamic scale of the cell area
    int32_t entry_x_, entry_y_; // entry point of district 0
    Vector2 avatar_pos_;
    int16_t prev_x_, prev_y_;
    Vector2 move_from_, move_to_;
    float move_progress_; // 1 at rest
    int16_t avatar_x_, avatar_y_;
    float district_blend_; // 1 done
    int16_t district_from_, district_to_;
    float clear_fade_;
    KvBitmap *map_image_; // owned
    Vector2 origin_;      // top-left corner of the cell area
    Vector2 center_pos_, cells_pos_;
    Vector2 camera_;
    float area_width_, area_height_;
    UIComp *center_marker_, *cells_marker_;
    bool first_visit_;
    float hint_time_;
    WorldPreview *preview_; // the last cell level previewed
    bool zoom_active_;
    float zoom_progress_, zoom_scale_, zoom_target_;
    Vector2 zoom_offset_;

    // Parts of Update and Draw.
    void UpdateFaces(float dt);
    void UpdateCamera();
    void UpdateHop(float dt);
    void UpdateCells(float dt);
    void UpdateUnlockReveal(float dt);
    void CheckRateApp();
    // The reference box (the anchor's parent marker); null without the layout.
    UIComp *ReferenceBox() const;
    void DrawCell(MapCell &cell, const float *district_fades);
    void DrawEditOverlay(const MapCell &cell);
    void DrawDistrictEdges();
    void DrawAvatar();
    void DrawHint();
    // The district's cells whose flag is set.
    int CountInDistrict(int district, bool MapCell::*flag) const;
    // The map and the value name of the cell a statistic goes to (see AddToAvatarCellStat);
    // false without a statistic, a profile or such a cell.
    bool AvatarCellStatKey(const char *statistic, OwnedString *map, OwnedString *key) const;
    // The cell's "%d-%d" value name.
    static OwnedString CellKey(int x, int y);
    // The map whose values in the profile the avatar's cell and the won-level flag are: the
    // loaded map, or the current one before any load.
    OwnedString ProgressMapName() const;
    // The one reader and writer of the avatar's saved cell of a map; the reader gives -1 for an
    // absent coordinate and false unless both are there.
    static bool ReadAvatarCell(const char *map, int *x, int *y);
    static void WriteAvatarCell(const char *map, int x, int y);
    // The won-level flag of a map: raised once the level of the avatar's cell is won, lowered
    // once applied or when another level starts from the map.
    static void SetWonFlag(const char *map, bool won);
    static bool IsWonFlagSet(const char *map);
    // Reports every district entry point that lies off the grid.
    void CheckEntryPoints() const;
    // The district's "entry_point" as the description gives it (each 0 when absent); false
    // without the array "districts".
    bool ReadDistrictEntryPoint(int district, int *x, int *y) const;
    // Where an avatar found off the grid goes: the entry of its district, else of district 0.
    void FindEntryForLostAvatar(int *x, int *y) const;
    // The district's first cell, row by row; false when it has none.
    bool FindFirstCellOfDistrict(int district, int *x, int *y) const;
    void PlayLandingSound();
    bool ReplaceActorBitmapWord(const char *actor_file, const char *word, const char *id,
                                const char *caller);
};

extern WorldMap g_WorldMap;
