/*
 * Turns drags, wheel notches and script properties into a selected cell per axis and lets the view
 * glide there. Input reaches OnInputEvent, which hands pointer movement through DragStep to each
 * axis's Drag; that selects a cell with SetStep, which sets the target, and the frame's Update
 * moves the offset toward it. The children's position and the hit test both follow from that
 * offset. The cell and grid sizes are derived from the axes, so a change of step size or cell
 * count has to be followed by UpdateSize before they agree again. The property table reaches both
 * axes through one template.
 */
#include "components/ui-comp-touchgrid.h"

#include <math.h>

#include "components/scroll-axis.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "managers/held-resources.h"

namespace {

const float kFirstStepFraction = 0.25f; // of a cell
const float kFirstStepLimit = 20.0f;    // units
// The glide: the distance to go sets the speed, within these many units, times a hundredth
// of a cell a second.
const float kGlideMinDistance = 2.0f;
const float kGlideMaxDistance = 600.0f;
const float kGlideRate = 0.01f;
const int kWheelNotch = 120;

// The sum is formed in 64 bits, so it cannot overflow before it is clamped.
int32_t ClampedSum(int64_t a, int64_t b) { return KV_ClampToInt32(a + b); }

using Grid = UICompTouchGrid;
using Prop = UIProp<UICompTouchGrid>;

// One axis's properties; CopyFrom copies the axes whole.
template <TouchGridAxis UICompTouchGrid::*axis> struct AxisProps {
    // Goes through the clamp of TouchGridAxis::SetStep, so a script may pass any whole number;
    // with 5 cells, 9 selects cell 4.
    static void SetStep(Grid &g, const UIPropArgs &args) { (g.*axis).SetStep(args.Whole(0)); }
    static void GetStep(const Grid &g, UIPropAnswer &answer) {
        answer.Integer((g.*axis).selected_step);
    }
    static void SetStepInstant(Grid &g, const UIPropArgs &args) {
        (g.*axis).SetStepInstant(args.Whole(0));
    }
    // The sum is widened to 64 bits first, so a large offset from a script ends at the first or
    // last cell instead of wrapping round.
    static void OffsetStep(Grid &g, const UIPropArgs &args) {
        (g.*axis).SetStep((int64_t)(g.*axis).selected_step + args.Whole(0));
    }
    // The target follows at the next change of step.
    static void SetStepSize(Grid &g, const UIPropArgs &args) {
        (g.*axis).step_size = args.Number(0);
        // The cell, the whole grid and the component's own box are derived from the step size and
        // have to be recomputed with it.
        g.UpdateSize();
    }
    static void GetStepSize(const Grid &g, UIPropAnswer &answer) {
        answer.Number((g.*axis).step_size);
    }
    // The selection is clamped at the next change of step, not here.
    static void SetNumSteps(Grid &g, const UIPropArgs &args) {
        (g.*axis).num_steps = args.Whole(0);
        g.UpdateSize();
    }
    static void GetNumSteps(const Grid &g, UIPropAnswer &answer) {
        answer.Integer((g.*axis).num_steps);
    }
    // A Lua boolean reads as 0.
    static void SetEnabled(Grid &g, const UIPropArgs &args) {
        (g.*axis).enabled = args.Whole(0) != 0;
    }
    static void GetOffset(const Grid &g, UIPropAnswer &answer) {
        answer.Integer(KV_FloatToInt32((g.*axis).offset));
    }

    static void WriteEnabled(UIExportWriter &out, const char *property, const Grid &g,
                             const Grid &t) {
        // Written as 1 or 0 and not as true or false, since SetEnabled would read a boolean back
        // as 0.
        if ((g.*axis).enabled != (t.*axis).enabled)
            out.Printf("SetProperty (\"%s\", %d);\n", property, (g.*axis).enabled ? 1 : 0);
    }
    static void WriteNumSteps(UIExportWriter &out, const char *property, const Grid &g,
                              const Grid &t) {
        if ((g.*axis).num_steps != (t.*axis).num_steps)
            out.Printf("SetProperty (\"%s\", %d);\n", property, (g.*axis).num_steps);
    }
    // Written as a whole number, so compared as it is written: what reads back writes the same
    // again.
    static void WriteStepSize(UIExportWriter &out, const char *property, const Grid &g,
                              const Grid &t) {
        // Both sides are converted before the comparison, so a difference that the conversion
        // drops writes no line.
        int32_t own = KV_FloatToInt32((g.*axis).step_size);
        if (own != KV_FloatToInt32((t.*axis).step_size))
            out.Printf("SetProperty (\"%s\", %d);\n", property, own);
    }
};
} // namespace

// The grid's entries; a friend of the kind, as they name its axes.
struct UICompTouchGridProps {
    using AxisX = AxisProps<&UICompTouchGrid::axis_x_>;
    using AxisY = AxisProps<&UICompTouchGrid::axis_y_>;

    // In the order of the export; the properties that are only set or only read last.
    static inline const Prop kProps[] = {
        Prop::Custom("touchgrid.axis_x_enabled", AxisX::SetEnabled, nullptr, nullptr,
                     [](UIExportWriter &out, const Grid &g, const Grid &t) {
                         AxisX::WriteEnabled(out, "touchgrid.axis_x_enabled", g, t);
                     }),
        Prop::Custom("touchgrid.axis_y_enabled", AxisY::SetEnabled, nullptr, nullptr,
                     [](UIExportWriter &out, const Grid &g, const Grid &t) {
                         AxisY::WriteEnabled(out, "touchgrid.axis_y_enabled", g, t);
                     }),
        Prop::Custom("touchgrid.num_steps_axis_x", AxisX::SetNumSteps, AxisX::GetNumSteps, nullptr,
                     [](UIExportWriter &out, const Grid &g, const Grid &t) {
                         AxisX::WriteNumSteps(out, "touchgrid.num_steps_axis_x", g, t);
                     }),
        Prop::Custom("touchgrid.num_steps_axis_y", AxisY::SetNumSteps, AxisY::GetNumSteps, nullptr,
                     [](UIExportWriter &out, const Grid &g, const Grid &t) {
                         AxisY::WriteNumSteps(out, "touchgrid.num_steps_axis_y", g, t);
                     }),
        Prop::Custom("touchgrid.step_size_axis_x", AxisX::SetStepSize, AxisX::GetStepSize, nullptr,
                     [](UIExportWriter &out, const Grid &g, const Grid &t) {
                         AxisX::WriteStepSize(out, "touchgrid.step_size_axis_x", g, t);
                     }),
        Prop::Custom("touchgrid.step_size_axis_y", AxisY::SetStepSize, AxisY::GetStepSize, nullptr,
                     [](UIExportWriter &out, const Grid &g, const Grid &t) {
                         AxisY::WriteStepSize(out, "touchgrid.step_size_axis_y", g, t);
                     }),
        Prop::Custom("touchgrid.selected_step_axis_x", AxisX::SetStep, AxisX::GetStep, nullptr,
                     nullptr),
        Prop::Custom("touchgrid.selected_step_axis_y", AxisY::SetStep, AxisY::GetStep, nullptr,
                     nullptr),
        Prop::Custom("touchgrid.selected_step_axis_x_instant", AxisX::SetStepInstant, nullptr,
                     nullptr, nullptr),
        Prop::Custom("touchgrid.selected_step_axis_y_instant", AxisY::SetStepInstant, nullptr,
                     nullptr, nullptr),
        Prop::Custom("touchgrid.offset_selected_step_axis_x", AxisX::OffsetStep, nullptr, nullptr,
                     nullptr),
        Prop::Custom("touchgrid.offset_selected_step_axis_y", AxisY::OffsetStep, nullptr, nullptr,
                     nullptr),
        Prop::Custom("touchgrid.current_offset_x", nullptr, AxisX::GetOffset, nullptr, nullptr),
        Prop::Custom("touchgrid.current_offset_y", nullptr, AxisY::GetOffset, nullptr, nullptr),
    };

    // The axes go along whole, their selection and glide included, and the sizes derived from
    // them.
    static void CopyOwn(UICompTouchGrid &g, const UICompTouchGrid &t) {
        // The derived sizes are taken over together with the axes they come from, so the two agree
        // without a call of UpdateSize. The press flag and its two points stay the copy's own,
        // although the drag counters inside the axes do go along.
        g.cell_width_ = t.cell_width_;
        g.cell_height_ = t.cell_height_;
        g.grid_width_ = t.grid_width_;
        g.grid_height_ = t.grid_height_;
        g.axis_x_ = t.axis_x_;
        g.axis_y_ = t.axis_y_;
    }
};

namespace {

const UIPropTable<UICompTouchGrid> kTable(UICompTouchGridProps::kProps);
constexpr UICompKindTables<UICompTouchGrid> kKind =
    UICompKindTables<UICompTouchGrid>(kTable).Copying(UICompTouchGridProps::CopyOwn);

Vector2 EventPoint(const KvEvent *event) {
    return Vector2((float)event->pointer.x, (float)event->pointer.y);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TouchGridAxis

void TouchGridAxis::SetStep(int64_t n) {
    // Widened before the subtraction, so even the smallest num_steps cannot overflow. With 5 cells
    // last is 4: 7 gives 4 and -1 gives 0. With no cells last is -1, and the inner test turns that
    // into 0.
    int64_t last = (int64_t)num_steps - 1;
    // Without cells there is still the first: the children never move off by a cell.
    selected_step = (int32_t)(n > last ? (last > 0 ? last : 0) : (n < 0 ? 0 : n));
    // The target is computed here and nowhere else, from the step size of this moment; selecting
    // the same cell again is enough to refresh it after the step size has changed.
    target = (float)selected_step * step_size;
}

void TouchGridAxis::SetStepInstant(int64_t n) {
    // SetStep has to come first, as it clamps the cell and sets the target that the offset is then
    // put on.
    SetStep(n);
    offset = target;
}

// Called on each new press, so that a leftover of the last drag does not count and the short first
// threshold applies again.
void TouchGridAxis::ResetDrag() {
    drag_accumulator = 0.0f;
    steps_dragged = 0;
}

float TouchGridAxis::GetFirstStepThreshold() const {
    // Cells of 64 units give 16, cells of 400 give the limit of 20 instead of 100.
    return KV_Min(kFirstStepFraction * step_size, kFirstStepLimit);
}

// Collects movement until it exceeds a threshold, then turns it into steps and keeps the
// remainder. With cells of 64 units, a first movement of -40 exceeds 16 and takes one step,
// leaving 24; from then on a whole cell is needed, so the next step comes after more than 40
// further units. A disabled axis returns true without collecting anything, which lets DragStep
// move the press point along with the pointer.
bool TouchGridAxis::Drag(float delta) {
    if (!enabled)
        return true;
    // A movement to the left or up asks for a later cell.
    drag_accumulator -= delta;
    float threshold = steps_dragged != 0 ? step_size : GetFirstStepThreshold();
    // Cells of no size are never stepped over (and never divided by).
    if (!(threshold > 0.0f))
        return false;
    // The negated comparison also turns away a NaN, which would otherwise reach the conversion to
    // a whole number.
    if (!(KV_Abs(drag_accumulator) > threshold))
        return false;
    // The division drops the fraction or leaves it to the conversion; its sign gives the
    // direction. On the first step the result is held to one cell, since the short threshold would
    // otherwise turn a flick of 40 units into two cells.
    int32_t n = KV_FloatToInt32(drag_accumulator / threshold);
    if (steps_dragged == 0)
        n = KV_Clamp(n, -1, 1);
    steps_dragged = ClampedSum(steps_dragged, n);
    SetStep((int64_t)selected_step + n);
    // Takes off what the steps used, at the threshold that was in force, so the rest counts toward
    // the next step.
    drag_accumulator -= (float)n * threshold;
    return true;
}

void TouchGridAxis::Update(float dt) {
    // A negative cell size would drive the glide away from the target for ever.
    if (!(step_size > 0.0f))
        return;
    // The speed follows the distance left, so the glide slows as it arrives, and the lower bound
    // keeps it from creeping ever more slowly. With cells of 64 units, 128 units to go give 128 x
    // 0.01 x 64, about 82 units a second; the last 2 units go at 1.28 a second.
    float distance = KV_Abs(target - offset);
    float reach = distance < kGlideMinDistance
                      ? kGlideMinDistance
                      : (distance > kGlideMaxDistance ? kGlideMaxDistance : distance);
    offset = ApproachValue(offset, target, reach * kGlideRate * step_size * dt);
}

// Less than one unit away counts as settled, although Update still carries the offset on to the
// target. This keeps the slow end of the glide from blocking clicks.
bool TouchGridAxis::IsSettled() const { return KV_Abs(offset - target) < 1.0f; }

// ---------------------------------------------------------------------------------------------
// UICompTouchGrid

UICompTouchGrid::UICompTouchGrid()
    : UIComp(kKind), cell_width_(0.0f), cell_height_(0.0f), grid_width_(0.0f), grid_height_(0.0f),
      pressed_(false), press_point_(0.0f, 0.0f), current_point_(0.0f, 0.0f) {
    SetInteractive(false);
    // The axes already hold their defaults here, so the box starts as one cell of 64 x 64 units.
    UpdateSize();
}

void UICompTouchGrid::UpdateSize() {
    cell_width_ = axis_x_.step_size;
    cell_height_ = axis_y_.step_size;
    grid_width_ = (float)axis_x_.num_steps * cell_width_;
    grid_height_ = (float)axis_y_.num_steps * cell_height_;
    // Only one cell is reported as the component's size; the whole grid is kept apart for the hit
    // test and the overlay. Five cells of 64 units make a grid 320 wide in a box 64 wide.
    SetContentSize(cell_width_, cell_height_);
}

bool UICompTouchGrid::IsInsideGrid(const Vector2 &point) const {
    float s = GetDynamicScale();
    // The grid slides left and up as the offset grows. At x 100, offset 64 and scale 2 the corner
    // is at -28, and three cells of 64 units reach up to, but not including, 356.
    Vector2 corner = GetAlignedPosition() - Vector2(axis_x_.offset, axis_y_.offset) * s;
    return corner.x <= point.x && point.x < corner.x + s * grid_width_ && corner.y <= point.y &&
           point.y < corner.y + s * grid_height_;
}

bool UICompTouchGrid::IsSettled() const { return axis_x_.IsSettled() && axis_y_.IsSettled(); }

void UICompTouchGrid::SetVerticalPages(int32_t num_pages) { axis_y_.num_steps = num_pages; }

Vector2 UICompTouchGrid::GetWholeOffset() const {
    // Truncation is toward zero, so an offset of 63.9 moves the children by 63 units.
    return Vector2(truncf(axis_x_.offset), truncf(axis_y_.offset));
}

void UICompTouchGrid::Update(float dt) {
    UIComp::Update(dt);
    UICompHost *host = GetUICompHost();
    // A press ends when another UI set comes to the top, as its release may go there. This stands
    // before the disabled test so that a disabled grid drops its press too.
    if (pressed_ && host->GetUISetOfScreen(GetScreen()) != host->GetTopScreenUISet())
        ClearPress();
    if (IsDisabled())
        return;
    for (TouchGridAxis *a : {&axis_x_, &axis_y_}) {
        TouchGridAxis &axis = *a;
        if (!axis.enabled) {
            // The selected step and target are left alone, so an axis enabled again glides from 0
            // back to its cell.
            axis.offset = 0.0f;
            continue;
        }
        axis.Update(dt);
        // While the page moves, nothing under the finger may be clicked.
        if (!axis.IsSettled() && host->IsCursorLockedWithin(this))
            host->ResetCursors();
    }
}

// Input.

void UICompTouchGrid::DragStep(const KvEvent *event) {
    // Recorded before the scale test, so the pointer position stays current even when no movement
    // can be measured.
    current_point_ = EventPoint(event);
    // A grid of no scale has no content units to measure the movement in.
    if (GetDynamicScale() == 0.0f)
        return;
    float dx = (float)event->pointer.x - (float)event->pointer.prev_x;
    float dy = (float)event->pointer.y - (float)event->pointer.prev_y;
    // Pointer movement is in screen pixels and the axes count content units: 30 pixels at scale 2
    // are 15 units. Each axis moves only its own coordinate of the press point, so the overlay's
    // line shows the movement since the last step per axis.
    if (axis_x_.Drag(dx / GetDynamicScale()))
        press_point_.x = current_point_.x;
    if (axis_y_.Drag(dy / GetDynamicScale()))
        press_point_.y = current_point_.y;
}

bool UICompTouchGrid::OnInputEvent(KvEvent *event) {
    if (IsDisabled())
        return true;
    int index = event->pointer.index;
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
        if (index != 0)
            return true;
        // Tested against the whole sliding grid and not against the component's one-cell box.
        if (!IsInsideGrid(EventPoint(event)))
            return false;
        pressed_ = true;
        press_point_ = current_point_ = EventPoint(event);
        axis_x_.ResetDrag();
        axis_y_.ResetDrag();
        return true;
    case KV_EVENT_POINTER_MOVE:
        if (index != 0)
            return true;
        if (!pressed_)
            return false;
        DragStep(event);
        return true;
    case KV_EVENT_BUTTON_UP:
        if (!pressed_)
            return false;
        if (index == 0) {
            // The movement up to the release still counts and may take a last step, so it has to
            // be fed in before the press ends. The release of another pointer leaves the press
            // running.
            DragStep(event);
            pressed_ = false;
        }
        return true;
    case KV_EVENT_WHEEL:
        if (index != 0)
            return false;
        // One notch up selects the previous cell; half a notch does nothing.
        axis_y_.SetStep((int64_t)axis_y_.selected_step - event->pointer.wheel / kWheelNotch);
        return true;
    default:
        return false;
    }
}

void UICompTouchGrid::OnScreenEnter(Screen *entered) {
    (void)entered;
    // A press does not outlive a change of screen: its release might not arrive here, and later
    // moves would then drag the grid.
    ClearPress();
}

void UICompTouchGrid::OnScreenLeave(Screen *left) {
    (void)left;
    ClearPress();
}

void UICompTouchGrid::OnEditDrag(float dt) {
    (void)dt;
    Vector2 span = UIDragSpan(*this);
    // The dragged span becomes the size of one cell, not of the whole grid; the cell counts stay
    // as they are.
    axis_x_.step_size = span.x;
    axis_y_.step_size = span.y;
    UpdateSize();
}

// Drawing.

void UICompTouchGrid::Draw() {
    if (!UICompDebugOverlayShown())
        return;
    Vector2 p = GetAlignedPosition();
    float s = GetDynamicScale();
    kv->SetAlpha(GetStaticAlpha() * GetColor().a);
    kv->SetBlend(GetBlendMode());
    kv->SetPixelFilter(GetPixelFilter());
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->DrawRect(p.x, p.y, GetWidth(), GetHeight());
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(0.75f);
    // The same corner as in IsInsideGrid, so the overlay outlines the area that accepts a press.
    Vector2 corner = p - Vector2(axis_x_.offset, axis_y_.offset) * s;
    float w = s * grid_width_, h = s * grid_height_;
    kv->DrawRect(corner.x, corner.y, w, h);
    // Starts at 1 because the outer edge is already there, which also means the division is
    // reached only with two or more cells. A width of 320 with 5 cells gives lines at 64, 128, 192
    // and 256.
    for (int i = 1; i < axis_x_.num_steps; i++) {
        float x = corner.x + (float)i * w / (float)axis_x_.num_steps;
        kv->DrawLine(x, corner.y, x, corner.y + h);
    }
    for (int i = 1; i < axis_y_.num_steps; i++) {
        float y = corner.y + (float)i * h / (float)axis_y_.num_steps;
        kv->DrawLine(corner.x, y, corner.x + w, y);
    }
    if (pressed_)
        kv->DrawLine(press_point_.x, press_point_.y, current_point_.x, current_point_.y);
    kv->DrawText(g_HeldResources.Font("core/console.mft"), p.x, p.y, "acc %.2f %.2f",
                 axis_x_.drag_accumulator, axis_y_.drag_accumulator);
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

// Copying and properties.
