// The level editor's palette "WorldLabObjectSelector": every actor shape in a row of cells on the
// touch field "TF", filtered by the category check boxes "FILTER_<category>"; hovering a cell
// chooses the shape the editor places, a tap on one (or SPACE) closes the palette. Developer mode.
// Frame thread (Load also on a screen loader thread).
#pragma once

#include "editors/screen-world-lab-panel.h"
#include "korva-math.h"

class ActorShape;
class UICompTouchField;

class ScreenWorldLabObjectSelector : public ScreenWorldLabPanel {
  public:
    // A press and release closer than this (screen pixels) is a tap, not a drag of the row.
    static constexpr float kTapDistance = 4.0f;
    static constexpr float kCellSize = 64.0f;

    explicit ScreenWorldLabObjectSelector(ScreenWorldLab *editor);

    void Draw(float dt) override;
    // The row is "TF"; the editor places what is chosen (ModeCreate).
    void OnEnter() override;
    bool OnCompClicked(UIComp *comp, int code) override;
    bool OnInputEvent(KvEvent *event) override;

    // A shape without category always passes; else unless its filter box is cleared.
    bool PassesFilter(const ActorShape *shape);
    // The centre of the k-th passing shape's cell, the row's scroll taken off.
    Vector2 GetCellCenter(int k);
    float GetContentWidth();
    // The shape of the cell under the point becomes the one placed, and its actor file the
    // editor's shape index, which A and Z step on from; false when no cell is hit.
    bool PickShapeAt(const Vector2 &point);
    void DrawPalette();

  private:
    friend struct ScreenWorldLabObjectSelectorTestAccess;

    // The passing shapes in the order of the actor files: visit (shape, k of the passing ones,
    // index of its actor file) until it answers false.
    template <class Visit> void ForEachPassingShape(Visit visit);

    UICompTouchField *strip_;
    Vector2 down_point_;
    float cell_size_;
};
