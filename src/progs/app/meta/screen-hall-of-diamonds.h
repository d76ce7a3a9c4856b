// The hall of diamonds "HallOfDiamonds": the conquered levels of the first world map, "map-1",
// listed by terrain for replay. A replay runs as the level set "REPLAY" with the effect
// LAST_ROCK_IS_DIAMOND; one won with throws left earns that level a diamond, which the hall
// awards with a flash and a sound on its next visit. With every diamond collected it unlocks
// "DIAMONDS" and shows a watermark of the player's statistics. One global object; frame thread
// (Load also on the screen loader thread).
#pragma once

#include "korva-string.h"
#include "korva-types.h"
#include "particles/particle-pool.h"
#include "screens/screen.h"

class DataManArray;

struct HallOfDiamondsLevel {
    OwnedString cell_id;
    OwnedString level_file; // "map-1/cell-<id>.xml"
    OwnedString terrain;
    bool conquered;
    bool acknowledged; // the diamond was awarded
};

class ScreenHallOfDiamonds : public Screen {
  public:
    static const int kMapSide = 12;
    static const int kMapCells = kMapSide * kMapSide;
    static const int kTerrainButtons = 10;

    ScreenHallOfDiamonds();

    bool Load() override;
    void Draw(float dt) override;
    // The selected level's preview (the world map's) in every custom-drawn component.
    void OnDrawComp(UIComp *comp) override;
    void Update(float dt) override;
    void OnEnter() override;
    // "Level_<n>" selects a conquered level and takes the focus, or replays the selected one;
    // "Terrain_<type>" lists that terrain's levels; "Play" replays; "Exit" leaves.
    bool OnCompClicked(UIComp *comp, int code) override;
    // Escape acts as "Exit".
    bool OnInputEvent(KvEvent *event) override;

    // The 144 cell indices of the map in district order.
    void BuildCellOrder();
    // Lists the terrain's replayable levels and shows them; a terrain without a conquered level
    // is not taken.
    void SelectTerrain(const char *type);
    // Levels of the terrain whose file exists, and of those the conquered ones.
    void CountTerrainLevels(const char *type, int *existing, int *conquered);
    void RebuildLevelList();
    void AddLevel(const char *cell_id, bool conquered);
    void UpdateTerrainButtons();
    void UpdateLevelButtons();
    // Only a conquered level of the list can be selected.
    bool SelectLevel(int n);
    // Whether the selection is a conquered level of the list as it is now: what Play starts.
    bool HasPlayableSelection() const;
    // The selected level while it has no diamond, else the first without one; true when such a
    // level was selected.
    bool SelectStartLevel();
    // Awards every diamond won since the last visit.
    void AwardDiamonds();
    // The level file of button n; "" beyond the list.
    const char *GetLevelFile(int n) const;
    bool HasDiamond(const char *level_file) const;
    // The terrain word of a level's background ("Terrain_<word>"); "" when none.
    static OwnedString GetLevelTerrain(const char *level_file);

  private:
    friend struct ScreenHallOfDiamondsTestAccess;

    OwnedString set_name_; // "REPLAY"
    OwnedString selected_level_file_;
    int selected_level_; // 1-based button number; 0 for none
    OwnedString selected_level_terrain_;
    int button_limit_;
    int diamonds_total_;
    int diamonds_won_;
    ParticlePool flashes_;
    bool award_done_;
    OwnedString selected_terrain_;
    float award_timer_;
    DynArray<HallOfDiamondsLevel> levels_;
    bool terrain_chosen_;
    DynArray<int> cell_order_;

    // The map's terrain array; null without the file.
    static DataManArray *GetTerrainArray();
    static bool IsCellConquered(const char *cell_id);
    static OwnedString CellLevelFile(const char *cell_id);
    const char *ProfileText(const char *level_file, const char *attribute) const;
};

extern ScreenHallOfDiamonds g_ScreenHallOfDiamonds;
