// A polyline of points laid out in a UI file: a track other things follow, or pick points for
// scripts. Invisible in play; the UI edit mode draws it and lets the developer add, insert, drag,
// nudge and delete points. Positions along the path, straight or with smoothed corners, come from
// per-point directions, distances and corner vectors that OnLoaded derives after every change.
// Frame thread.
#pragma once

#include "components/ui-comp.h"
#include "korva-types.h"
#include "script-keep.h"

struct PathPoint {
    Vector2 position;  // unscaled local units, from the component's static position
    Vector2 direction; // unit vector to the next point; (0, 0) for the last
    Vector2 corner;    // inner points: midpoint of the neighbours minus the point; else (0, 0)
    float distance;    // along the path from the first point
};

class UICompPath : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_PATH;
    static constexpr const char *CLASS_NAME = "UICompPath";

    UICompPath();

    // The derived fields of new points are valid after the next OnLoaded. The points are kept on
    // the account of the scripts that add them (script-keep.h): false, and no point added, when
    // they may not grow so.
    bool AddPoint(const Vector2 &position);
    // Before index; an index outside 0..count appends.
    bool InsertPoint(int index, const Vector2 &position);
    // The last point's distance; 0 without points.
    float GetLength() const;
    // The point at distance d along the path (straight, or pulled towards the inner corners
    // when smooth), relative to the static position and already scaled by dynamic_scale. Before
    // the start the first segment extends backwards; past the end it is the last point.
    Vector2 GetPointAtDistance(bool smooth, float d) const;
    // Radians, from the points 5 units either side of d.
    float GetAngleAtDistance(bool smooth, float d) const;
    // The index of the point nearest to a screen point when it is closer than max_distance;
    // -1 otherwise and for a path without points.
    int GetClosestPoint(const Vector2 &point, float max_distance) const;

    void Draw() override;
    void OnLoaded() override;
    void OnEditDrag(float dt) override { (void)dt; }
    // Point editing: every event is taken.
    bool OnEditInput(KvEvent *event) override;
    void UpdateSize() override;

  private:
    friend struct UICompPathProps;
    friend struct UICompPathTestAccess;

    int32_t selected_point_; // in the edit mode; -1 for none
    DynArray<PathPoint> points_;
    ScriptKeptHolding points_kept_; // the points' block

    void OnEditKey(int key);
    // The points' block after points went.
    void HoldPointsLeft();
    // The selection, or -1 when it no longer names a point.
    int ValidSelection() const;
};

// Distance from p to the segment a-b (to the nearer end beyond either end).
float DistanceToSegment(const Vector2 &a, const Vector2 &b, const Vector2 &p);
