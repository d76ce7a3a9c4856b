// A bitmap drawn as a grid of textured quads whose vertices sway, or whose alpha shimmers, by a
// time-driven effect: wind about a line, heat haze, an alpha ripple out from the vertical centre.
// It keeps the undisturbed grid and rebuilds the warped one from it before each draw. In the UI
// edit mode a drag places the effect's source or target and its direction and strength. Frame
// thread.
#pragma once

#include "components/ui-comp.h"
#include "script-keep.h"

enum WarpType : int32_t {
    WARP_WIND = 0,
    // Stored and exported; displaces nothing yet.
    WARP_RIPPLE = 1,
    WARP_HEAT_HAZE = 2,
    WARP_ALPHA_RIPPLE = 3,
};

// The word of a type; WIND, with a warning, for an unknown number.
const char *GetWarpTypeAsString(int type);
// The type of a word; WIND, with a warning, for an unknown word.
WarpType GetWarpTypeFromString(const char *word);

class UICompWarpGrid : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_WARPGRID;
    static constexpr const char *CLASS_NAME = "UICompWarpGrid";

    static const int MAX_GRID_SIZE = 1024;

    UICompWarpGrid();
    ~UICompWarpGrid() override;

    // Sizes outside 0..MAX_GRID_SIZE are refused with a warning and change nothing. The vertices
    // are unset until InitGridVertices. They are kept on the account of the scripts that size
    // them (script-keep.h): false, with the grid as it was, when they may not grow so.
    bool AllocateGridVertices(int new_width, int new_height);
    // Lays the undisturbed grid over the bitmap, in bitmap pixels; nothing without a bitmap.
    void InitGridVertices();
    // Warps the bitmap of that name, held by the component's cache mode.
    void SetBitmap(KvBitmap *new_bitmap);

    void Update(float dt) override;
    void Draw() override;
    void ManageResources(int action) override;
    // The left button places the target (the source with SHIFT); the cursor's offset from their
    // midpoint gives the direction and strength.
    void OnEditDrag(float dt) override;
    void UpdateSize() override;

  private:
    friend struct UICompWarpGridProps;
    friend struct UICompWarpGridTestAccess;

    double warp_akey_;            // effect clock, seconds
    double warp_time_multiplier_; // speed of the clock
    int32_t warp_type_;           // WarpType
    Vector2 warp_source_pos_;     // bitmap pixels
    Vector2 warp_target_pos_;     // with the source, the line the wind sways about
    float warp_angle_;            // direction of the wind, radians
    float warp_power_;
    KvVertex *base_vertices_;   // the undisturbed grid, row by row
    KvVertex *warped_vertices_; // this frame's grid
    int32_t num_vertices_;
    int32_t grid_width_, grid_height_; // vertices per row and per column
    KvBitmap *bitmap_;
    ScriptKeptHolding vertices_kept_; // both grids

    void FreeVertices();
    void DrawGrid(float alpha);
    void ApplyWarp(float alpha);
    void DrawDebugOverlay() const;
};
