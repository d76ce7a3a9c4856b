// A paged view: the content is a grid of num_steps cells per axis, each step_size units wide; a
// drag or a wheel notch selects the next or previous cell (page), and the view glides there. In
// play it draws nothing of its own: the base places its children at their position minus the
// grid's offset per axis (whole units, times the dynamic scale). While a page moves, a cursor
// pressing the grid or a child is let go, so nothing under the finger is clicked. Frame thread.
#pragma once

#include "components/ui-comp.h"

// One stepping axis of the grid.
struct TouchGridAxis {
    bool enabled = true; // takes drags and glides
    int32_t num_steps = 1;
    int32_t selected_step = 0;     // 0 .. num_steps - 1
    float step_size = 64.0f;       // content units per cell
    float offset = 0.0f;           // the view's scroll, content units
    float target = 0.0f;           // the selected cell's offset
    float drag_accumulator = 0.0f; // drag not yet turned into steps
    int32_t steps_dragged = 0;     // steps taken by the current press

    // Selects cell n, within the cells (never below the first); the offset glides there.
    void SetStep(int64_t n);
    // Selects cell n and puts the offset on it at once.
    void SetStepInstant(int64_t n);
    void ResetDrag();
    // The first step of a press needs a short flick: a quarter cell, at most 20 units.
    float GetFirstStepThreshold() const;
    // Feeds a pointer movement in content units (toward larger values positive); true when a
    // step was taken, and always for a disabled axis. An axis whose cells have no size takes
    // no step.
    bool Drag(float delta);
    // The glide toward the target: |target - offset| x step_size / 100 units a second, within
    // 0.02 and 6 step sizes a second. An axis whose cells have no size holds its offset.
    void Update(float dt);
    bool IsSettled() const;
};

class UICompTouchGrid : public UIComp {
  public:
    static constexpr UICompType TYPE = UICOMP_TOUCHGRID;
    static constexpr const char *CLASS_NAME = "UICompTouchGrid";

    UICompTouchGrid();

    void Update(float dt) override;
    // The debug overlay only, in developer mode while the UI edit mode is on or SHIFT is held.
    void Draw() override;
    void OnEditDrag(float dt) override;
    // Pointer 0 presses, drags and releases; the wheel pages axis_y.
    bool OnInputEvent(KvEvent *event) override;
    void OnScreenEnter(Screen *entered) override;
    void OnScreenLeave(Screen *left) override;
    // The component's own box is one cell.
    void UpdateSize() override;

    void ClearPress() { pressed_ = false; }
    // Whether a screen point lies on the grid of cells (corner in, far edges out).
    bool IsInsideGrid(const Vector2 &point) const;
    // Whether neither axis's page is moving.
    bool IsSettled() const;
    // How many pages the vertical axis steps through; the selection is clamped at its next
    // change of step.
    void SetVerticalPages(int32_t num_pages);
    // The view's scroll in whole content units per axis: what the children move by, before the
    // dynamic scale.
    Vector2 GetWholeOffset() const;

  private:
    friend struct UICompTouchGridProps;
    friend struct UICompTouchGridTestAccess;

    TouchGridAxis axis_x_, axis_y_;
    float cell_width_, cell_height_; // the axes' step sizes
    float grid_width_, grid_height_; // num_steps x step_size per axis
    bool pressed_;
    Vector2 press_point_;   // where the last step was taken (or the press)
    Vector2 current_point_; // latest pointer position

    // The pointer moved to the event's point: both axes take the movement since the event's
    // previous point.
    void DragStep(const KvEvent *event);
};
