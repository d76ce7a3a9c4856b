/*
 * Scrolls and zooms a content area behind a rectangular view, by finger, wheel, script or
 * property. The input handlers record the fingers, drag the two ScrollAxis members and set
 * target_zoom_; Update then limits that target, moves zoom_ towards it through SetZoom, has
 * UpdateSize derive the view's extent and the scroll limits from the new zoom, and lets the
 * enabled axes move. Scroll values and sizes are kept in content units, while points are in screen
 * pixels, so GetDynamicScale is the factor between the two. The property table reads, sets, copies
 * and exports the same members. The finger state is static and thus shared between touch fields,
 * which is why a field can find itself in a pinch whose first finger went down elsewhere.
 */
#include "components/ui-comp-touchfield.h"

#include <math.h>

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "korva-names.h"
#include "managers/held-resources.h"
#include "managers/program-record.h"

namespace {

// Zoom limits closer together than this count as equal, and the field then does not zoom.
const float kZoomEpsilon = 0.000001f;
// While pinching, and briefly after the target leaves the limits, the zoom may pass the maximum
// by this much.
const float kZoomOvershoot = 0.1f;
// Units per second of zoom_out_of_range_time_, which permits the overshoot up to 1: at 5 a second
// that is about 0.2 seconds.
const float kZoomOutOfRangeRate = 5.0f;
// Pixels of finger spread per unit of zoom.
const float kPinchPixelsPerZoom = 200.0f;
// How far pinch panning and its clamp reach beyond the limits, in content units.
const float kPinchReach = 50.0f;
// Handed to both axes as fling_block_time when one finger of a pinch lifts and the other goes on
// dragging.
const float kPinchFlingBlock = 0.3f;
// A wheel notch and what it does: zoom by a tenth, or flick the content 8 units.
const float kWheelNotch = 120.0f;
const float kWheelZoomStep = 0.1f;
const float kWheelScrollStep = 8.0f;
const int kCenterKey = 'G';

Vector2 EventPoint(const KvEvent *event) {
    return Vector2((float)event->pointer.x, (float)event->pointer.y);
}

} // namespace

// The touch field's table and the functions it uses; a friend of the touch field, as the entries
// set and read its private settings.
struct UICompTouchFieldProps {
    // Pointers to the two axis members, so that a loop can do the same to both on whichever field
    // it is given.
    static constexpr ScrollAxis UICompTouchField::*kAxes[] = {&UICompTouchField::axis_x_,
                                                              &UICompTouchField::axis_y_};

    using Field = UICompTouchField;
    using Prop = UIProp<UICompTouchField>;

    // One scroll axis's properties; CopyFrom copies the axes whole.
    template <ScrollAxis UICompTouchField::*axis> struct AxisProps {
        // A Lua boolean reads as 0.
        static void SetEnabled(Field &f, const UIPropArgs &args) {
            (f.*axis).enabled = args.Whole(0) != 0;
        }
        // Minimum first, then maximum, in content units. UpdateSize sets both again from the
        // content and view sizes, so a pair set here lasts until the next size update.
        static void SetLimits(Field &f, const UIPropArgs &args) {
            (f.*axis).SetLimits(args.Number(0), args.Number(1));
        }
        static void GetLimits(const Field &f, UIPropAnswer &answer) {
            answer.Number((f.*axis).min);
            answer.Number((f.*axis).max);
        }
        static void GetValue(const Field &f, UIPropAnswer &answer) {
            answer.Number((f.*axis).value);
        }
    };
    using AxisX = AxisProps<&UICompTouchField::axis_x_>;
    using AxisY = AxisProps<&UICompTouchField::axis_y_>;

    // Writes the switch only where it differs from the reference, as the digit 1 or 0 that
    // SetEnabled reads back with Whole.
    static void WriteEnabled(UIExportWriter &out, const char *property, const ScrollAxis &axis,
                             const ScrollAxis &was) {
        if (axis.enabled != was.enabled)
            out.Printf("SetProperty (\"%s\", %d);\n", property, axis.enabled ? 1 : 0);
    }

    // The zoom limits are written when the field zooms at all, whatever the reference holds.
    static void WriteZoomLimit(UIExportWriter &out, const char *property, const Field &f,
                               float limit) {
        // A field whose limits are equal, such as the default 1 and 1, writes neither of them.
        if (f.IsZoomable())
            out.Printf("SetProperty (\"%s\", %.6f);\n", property, limit);
    }

    // In the order of the export; the properties that are only set or only read last. The view as
    // set (base_area_*) is written, at any zoom: it reads back as the same view; the area shown at
    // the current zoom goes along in a copy, and is what is read.
    static inline const Prop kProps[] = {
    Prop::Flag("touchfield.allow_dragging_only_inside_view_area",
               &Field::allow_dragging_only_inside_view_area_, UIPropExport::PLAIN),
    Prop::Number("touchfield.area_width", &Field::base_area_width_, UIPropExport::PLAIN)
        .Setting([](Field &f, const UIPropArgs &args) { f.SetAreaWidth(args.Number(0)); })
        .Getting([](const Field &f, UIPropAnswer &answer) { answer.Number(f.area_width_); })
        .Copying([](Field &f, const Field &t) {
            // The base width has to go along: UpdateSize works out area_width_ from it, so a shown
            // width copied alone would be lost at the next size update.
            f.area_width_ = t.area_width_;
            f.base_area_width_ = t.base_area_width_;
        }),
    Prop::Number("touchfield.area_height", &Field::base_area_height_, UIPropExport::PLAIN)
        .Setting([](Field &f, const UIPropArgs &args) { f.SetAreaHeight(args.Number(0)); })
        .Getting([](const Field &f, UIPropAnswer &answer) { answer.Number(f.area_height_); })
        .Copying([](Field &f, const Field &t) {
            f.area_height_ = t.area_height_;
            f.base_area_height_ = t.base_area_height_;
        }),
    Prop::Number("touchfield.content_width", &Field::content_width_, UIPropExport::PLAIN,
                 UI_PROP_READABLE | UI_PROP_RESIZES),
    Prop::Number("touchfield.content_height", &Field::content_height_, UIPropExport::PLAIN,
                 UI_PROP_READABLE | UI_PROP_RESIZES),
    Prop::Custom("touchfield.axis_x_enabled", AxisX::SetEnabled, nullptr, nullptr,
                 [](UIExportWriter &out, const Field &f, const Field &t) {
                     WriteEnabled(out, "touchfield.axis_x_enabled", f.axis_x_, t.axis_x_);
                 }),
    Prop::Custom("touchfield.axis_y_enabled", AxisY::SetEnabled, nullptr, nullptr,
                 [](UIExportWriter &out, const Field &f, const Field &t) {
                     WriteEnabled(out, "touchfield.axis_y_enabled", f.axis_y_, t.axis_y_);
                 }),
    Prop::Flag("touchfield.automatic_content_width", &Field::automatic_content_width_,
               UIPropExport::DIGIT, UI_PROP_NO_COPY),
    Prop::Flag("touchfield.automatic_content_height", &Field::automatic_content_height_,
               UIPropExport::DIGIT, UI_PROP_NO_COPY),
    Prop::Flag("touchfield.clip_children", &Field::clip_children_, UIPropExport::DIGIT),
    // Both axes take it; the x axis's is written.
    Prop::Custom(
        "touchfield.limit_type",
        [](Field &f, const UIPropArgs &args) {
            f.axis_x_.limit_type = f.axis_y_.limit_type = ScrollLimitTypeFromWord(args.Text(0));
        },
        nullptr, nullptr,
        [](UIExportWriter &out, const Field &f, const Field &t) {
            if (f.axis_x_.limit_type != t.axis_x_.limit_type)
                out.Printf("SetProperty (\"touchfield.limit_type\", \"%s\");\n",
                           ScrollLimitTypeWord(f.axis_x_.limit_type));
        }),
    Prop::Number("touchfield.min_zoom_factor", &Field::min_zoom_factor_, UIPropExport::NONE)
        .Setting([](Field &f, const UIPropArgs &args) {
            // SetZoomLimit may refuse the number, in which case the old limit stays. An accepted
            // limit does not touch the zoom here; Update brings the target within the limits and
            // the zoom follows.
            f.SetZoomLimit(&f.min_zoom_factor_, "touchfield.min_zoom_factor",
                           args.NumberAsGiven(0));
        })
        .Writing([](UIExportWriter &out, const Field &f, const Field &) {
            WriteZoomLimit(out, "touchfield.min_zoom_factor", f, f.min_zoom_factor_);
        }),
    Prop::Number("touchfield.max_zoom_factor", &Field::max_zoom_factor_, UIPropExport::NONE)
        .Setting([](Field &f, const UIPropArgs &args) {
            f.SetZoomLimit(&f.max_zoom_factor_, "touchfield.max_zoom_factor",
                           args.NumberAsGiven(0));
        })
        .Writing([](UIExportWriter &out, const Field &f, const Field &) {
            WriteZoomLimit(out, "touchfield.max_zoom_factor", f, f.max_zoom_factor_);
        }),
    Prop::Custom(
        "touchfield.value_x", [](Field &f, const UIPropArgs &args) { f.SetValueX(args.Number(0)); },
        AxisX::GetValue, nullptr, nullptr),
    Prop::Custom(
        "touchfield.value_y", [](Field &f, const UIPropArgs &args) { f.SetValueY(args.Number(0)); },
        AxisY::GetValue, nullptr, nullptr),
    Prop::Custom(
        "touchfield.target_value_x",
        [](Field &f, const UIPropArgs &args) { f.SetTargetValueX(args.Number(0)); }, nullptr,
        nullptr, nullptr),
    Prop::Custom(
        "touchfield.target_value_y",
        [](Field &f, const UIPropArgs &args) { f.SetTargetValueY(args.Number(0)); }, nullptr,
        nullptr, nullptr),
    Prop::Custom("touchfield.limits_x", AxisX::SetLimits, AxisX::GetLimits, nullptr, nullptr),
    Prop::Custom("touchfield.limits_y", AxisY::SetLimits, AxisY::GetLimits, nullptr, nullptr),
    // The zoom, within the limits; the target goes with it.
    Prop::Number("touchfield.zoom_factor", &Field::zoom_, UIPropExport::NONE,
                 UI_PROP_READABLE | UI_PROP_NO_COPY | UI_PROP_RESIZES)
        .Setting([](Field &f, const UIPropArgs &args) {
            // Sets zoom_ directly instead of through SetZoom, so the scroll values are not shifted
            // to hold a point in place, and with the target equal to it Update has nothing left to
            // approach. The limits have to be set first: with the default 1 and 1 a zoom of 3
            // becomes 1, with 0.5 and 2 it becomes 2.
            f.zoom_ = f.target_zoom_ = KV_Clamp(args.Number(0), f.min_zoom_factor_,
                                              f.max_zoom_factor_);
        }),
    // Read only.
    Prop::Custom("touchfield.values", nullptr,
                 [](const Field &f, UIPropAnswer &answer) {
                     answer.Number(f.axis_x_.value);
                     answer.Number(f.axis_y_.value);
                 },
                 nullptr, nullptr),
    Prop::Custom("touchfield.zoom_pos", nullptr,
                 [](const Field &f, UIPropAnswer &answer) {
                     // The point the zoom holds still: the midpoint of the last pinch or the place
                     // of the last zooming wheel turn, whichever came later.
                     answer.Number(f.zoom_pos_.x);
                     answer.Number(f.zoom_pos_.y);
                 },
                 nullptr, nullptr),
    Prop::Custom(
        "touchfield.dragging", nullptr,
        [](const Field &f, UIPropAnswer &answer) { answer.Boolean(f.pressed_ ? 1 : 0); }, nullptr,
        nullptr),
};

    // The axes go along whole: their limits, limit type and scroll state.
    static void CopyOwn(UICompTouchField &f, const UICompTouchField &t) {
        f.axis_x_ = t.axis_x_;
        f.axis_y_ = t.axis_y_;
    }
};

namespace {

const UIPropTable<UICompTouchField> kTable(UICompTouchFieldProps::kProps);
constexpr UICompKindTables<UICompTouchField> kKind =
    UICompKindTables<UICompTouchField>(kTable).Copying(UICompTouchFieldProps::CopyOwn);

} // namespace

// Last known positions of pointers 0 and 1. Being static, they serve all touch fields at once, so
// a finger that went down on one field counts as the first finger of a pinch on another.
Vector2 UICompTouchField::touch_points_[2] = {Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f)};
// Whether each of the two pointers is down; OnButtonDown takes a second one that is down as the
// start of a pinch.
bool UICompTouchField::touch_down_[2] = {false, false};

// Starts with a view and content of 100 by 100 and both zoom limits at 1, so there is nothing to
// scroll and no zooming until properties say otherwise. zoom_out_of_range_time_ starts at 2, past
// the 1 up to which overshoot is permitted. UpdateSize asks the host for the screen's set, so the
// host must exist before a field is built.
UICompTouchField::UICompTouchField()
    : UIComp(kKind), content_width_(100.0f), content_height_(100.0f), area_width_(100.0f),
      area_height_(100.0f), base_area_width_(100.0f), base_area_height_(100.0f),
      clip_children_(false), pressed_(false), press_point_(0.0f, 0.0f), current_point_(0.0f, 0.0f),
      drag_origin_(0.0f, 0.0f), pinching_(false), pinch_start_distance_(0.0f),
      pinch_distance_change_(0.0f), pinch_start_zoom_(1.0f), automatic_content_width_(false),
      automatic_content_height_(false), zoom_(1.0f), target_zoom_(1.0f), min_zoom_factor_(1.0f),
      max_zoom_factor_(1.0f), zoom_pos_(0.0f, 0.0f), zoom_out_of_range_time_(2.0f),
      drag_started_(false), drag_threshold_(10.0f), allow_dragging_only_inside_view_area_(false) {
    SetInteractive(false);
    UpdateSize();
}

// Geometry and scrolling.

float UICompTouchField::GetScrollOffsetX() const {
    // Content units to pixels. When snapping, the fraction is cut towards zero: a value of 10.3 at
    // scale 1.5 is 15.45 pixels and gives 15.
    float offset = axis_x_.value * GetDynamicScale();
    return SnapsToPixels() ? truncf(offset) : offset;
}

float UICompTouchField::GetScrollOffsetY() const {
    float offset = axis_y_.value * GetDynamicScale();
    return SnapsToPixels() ? truncf(offset) : offset;
}

// Brings everything that depends on zoom, content or view size into step. The order matters:
// automatic content is measured first, then the view's extent follows from the zoom, then the
// scroll limits from both, and last the scale and the size in pixels. It must run after a change
// to one of those inputs, as the setters below do.
void UICompTouchField::UpdateSize() {
    SetSize(area_width_ * GetDynamicScale(), area_height_ * GetDynamicScale());
    UICompSet *set = GetUICompHost()->GetUISetOfScreen(GetScreen());
    // A field of no scale has no content units to measure its children in.
    if (set && (automatic_content_width_ || automatic_content_height_) &&
        GetDynamicScale() > 0.0f) {
        // Where the content's top left corner lies on screen, scrolling included. Measuring
        // children from here gives the same extent wherever the content is scrolled to.
        Vector2 origin =
            GetAlignedPosition() - Vector2(axis_x_.value, axis_y_.value) * GetDynamicScale();
        // In pixels. Content without descendants still measures 4 by 4, so an automatic size never
        // comes out as zero.
        Vector2 extent(4.0f, 4.0f);
        for (int i = 0; i < set->GetNumComps(); i++) {
            UIComp *comp = set->GetCompAt(i);
            if (!comp->IsDescendantOf(this))
                continue;
            // The right and bottom edges of a descendant, at whatever depth. A component left of
            // or above the origin does not enlarge the content. A reach of 300 pixels at scale 1.5
            // makes 200 content units.
            Vector2 reach =
                comp->GetAlignedPosition() - origin + Vector2(comp->GetWidth(), comp->GetHeight());
            extent.x = KV_Max(extent.x, reach.x);
            extent.y = KV_Max(extent.y, reach.y);
        }
        if (automatic_content_width_)
            content_width_ = extent.x / GetDynamicScale();
        if (automatic_content_height_)
            content_height_ = extent.y / GetDynamicScale();
    }
    // Zooming in shows less content: a base width of 400 at zoom 2 shows 200 units. The division
    // needs a zoom other than 0, which is what SetZoomLimit guards by refusing limits of 0 and
    // below.
    area_width_ = base_area_width_ / zoom_;
    area_height_ = base_area_height_ / zoom_;
    SetBaseSize(area_width_, area_height_);
    // Content 1000 wide behind a view of 200 scrolls from 0 to 800. This replaces limits set
    // through the touchfield.limits properties.
    axis_x_.SetLimits(0.0f, content_width_ - area_width_);
    axis_y_.SetLimits(0.0f, content_height_ - area_height_);
    UpdateDynamicScale();
    // The new zoom reaches dynamic_scale at the next size update.
    SetOwnScale(zoom_);
    SetSize(area_width_ * GetDynamicScale(), area_height_ * GetDynamicScale());
}

// The width is meant at zoom 1. UpdateSize at once divides it by the zoom, so 300 set at zoom 2
// leaves area_width_ at 150 and base_area_width_ at 300.
void UICompTouchField::SetAreaWidth(float w) {
    base_area_width_ = area_width_ = w;
    UpdateSize();
}

void UICompTouchField::SetAreaHeight(float h) {
    base_area_height_ = area_height_ = h;
    UpdateSize();
}

void UICompTouchField::SetContentWidth(float w) {
    content_width_ = w;
    UpdateSize();
}

void UICompTouchField::SetContentHeight(float h) {
    content_height_ = h;
    UpdateSize();
}

// Jumps: with the target set along with the value, no distance is left to travel. The number is
// not limited here.
void UICompTouchField::SetValueX(float v) { axis_x_.value = axis_x_.target = v; }

void UICompTouchField::SetValueY(float v) { axis_y_.value = axis_y_.target = v; }

// Sets only the target, not the value, so the content is left to travel there instead of jumping
// as in SetValueX.
void UICompTouchField::SetTargetValueX(float v) {
    axis_x_.target = v;
    axis_x_.EndDrag();
}

void UICompTouchField::SetTargetValueY(float v) {
    axis_y_.target = v;
    axis_y_.EndDrag();
}

// Changes the zoom while holding the content under zoom_pos_ in place. For a field at the screen's
// origin with scale 1, going from zoom 1 to 2 about x = 100 shifts the value by 1 * 100 / (1 * 2)
// = 50: the point showed value + 100 before and shows value + 50 + 100 / 2 after. target_zoom_ is
// left alone, so Update pulls the zoom back towards it unless it is set too. The caller runs
// UpdateSize afterwards, since the view's extent still belongs to the old zoom.
void UICompTouchField::SetZoom(float z) {
    float d = z - zoom_;
    float s = GetDynamicScale() * z;
    if (s != 0.0f) {
        float shift_x = d * zoom_pos_.x / s, shift_y = d * zoom_pos_.y / s;
        axis_x_.value += shift_x;
        axis_y_.value += shift_y;
        // The target of a scripted move shifts by the same amount, so the distance it has left
        // does not change.
        if (axis_x_.moving)
            axis_x_.target += shift_x;
        if (axis_y_.moving)
            axis_y_.target += shift_y;
    }
    zoom_ = z;
}

// Only sets the target; Update moves the zoom there over the following frames. zoom_pos_ is not
// set, so the zoom goes about the last pinch or wheel point.
void UICompTouchField::ZoomTo(float z) {
    target_zoom_ = KV_Clamp(z, min_zoom_factor_, max_zoom_factor_);
}

void UICompTouchField::MoveAxisTo(bool vertical, float target, float duration, bool ease_in,
                                  bool ease_out) {
    (vertical ? axis_y_ : axis_x_).MoveTo(target, duration, ease_in, ease_out);
}

// Scrolls at once so that a screen point comes to the middle of the view, as near as the limits
// permit. A scale of 0 has no content units to convert to, so nothing happens.
void UICompTouchField::CenterOn(const Vector2 &point) {
    if (GetDynamicScale() == 0.0f)
        return;
    // For a field at 100, scrolled by 50 pixels at scale 2, the point 500 is 450 pixels into the
    // content, or 225 units; with a view 200 wide the scroll value becomes 125.
    Vector2 c = point - GetStaticPosition() + Vector2(GetScrollOffsetX(), GetScrollOffsetY());
    c = c * (1.0f / GetDynamicScale());
    // Within the axes' limits: content smaller than the view scrolls nowhere.
    float x = KV_Clamp(c.x - area_width_ / 2.0f, 0.0f, KV_Max(0.0f, content_width_ - area_width_));
    float y =
        KV_Clamp(c.y - area_height_ / 2.0f, 0.0f, KV_Max(0.0f, content_height_ - area_height_));
    axis_x_.value = axis_x_.target = x;
    axis_y_.value = axis_y_.target = y;
}

// Ends the drag as if the finger had lifted, without waiting for a button event. pinching_ and the
// shared finger state stay as they are; OnButtonUp clears them when the fingers lift.
void UICompTouchField::ReleaseAll() {
    if (axis_x_.enabled)
        axis_x_.EndDrag();
    if (axis_y_.enabled)
        axis_y_.EndDrag();
    pressed_ = false;
}

// The left and top edges belong to the view, the right and bottom ones do not, so a point on the
// border between two adjoining views is in one of them only.
bool UICompTouchField::IsInsideView(const Vector2 &point) const {
    Vector2 p = GetAlignedPosition();
    float s = GetDynamicScale();
    return p.x <= point.x && point.x < p.x + s * area_width_ && p.y <= point.y &&
           point.y < p.y + s * area_height_;
}

// The content's rectangle moves with the scroll and can reach outside the view, so this accepts
// points that IsInsideView refuses.
bool UICompTouchField::IsInsideContent(const Vector2 &point) const {
    float s = GetDynamicScale();
    Vector2 p = GetAlignedPosition() - Vector2(axis_x_.value, axis_y_.value) * s;
    return p.x <= point.x && point.x < p.x + s * content_width_ && p.y <= point.y &&
           point.y < p.y + s * content_height_;
}

bool UICompTouchField::IsZoomable() const {
    return KV_Abs(min_zoom_factor_ - max_zoom_factor_) > kZoomEpsilon;
}

// Update.

void UICompTouchField::Update(float dt) {
    UIComp::Update(dt);
    UICompHost *host = GetUICompHost();
    // Automatic content is measured again at each update, as children may have moved or changed
    // size since the last one.
    if (host->IsResizeModeActive() || automatic_content_width_ || automatic_content_height_)
        UpdateSize();
    // A field whose screen is no longer the top one lets go, so that a drag does not carry on
    // beneath another screen.
    if (pressed_ && host->GetUISetOfScreen(GetScreen()) != host->GetTopScreenUISet())
        ReleaseAll();

    // Runs only while the target is outside the limits and starts again from 0 once it is back
    // within them.
    if (target_zoom_ < min_zoom_factor_ || target_zoom_ > max_zoom_factor_)
        zoom_out_of_range_time_ += kZoomOutOfRangeRate * dt;
    else
        zoom_out_of_range_time_ = 0.0f;
    // With limits 1 and 2 the target may reach 2.1 during a pinch, or for about 0.2 seconds after
    // a wheel turn; then it is cut to 2 and the zoom eases back. A field with equal limits gets no
    // overshoot.
    float upper = max_zoom_factor_;
    if ((pinching_ || zoom_out_of_range_time_ <= 1.0f) && max_zoom_factor_ > min_zoom_factor_)
        upper += kZoomOvershoot;
    // The fingers' start distance follows, so spreading them further does not build up a zoom
    // that has to be pinched away first.
    if (pinching_ && target_zoom_ > upper)
        pinch_start_distance_ += kPinchPixelsPerZoom * (target_zoom_ - upper);
    // Has to follow the correction of the start distance, which needs the surplus that is cut off
    // here: a target of 2.3 against 2.1 moves the distance by 40 pixels.
    target_zoom_ = KV_Clamp(target_zoom_, min_zoom_factor_, upper);

    if (zoom_ != target_zoom_) {
        // Ten times the remaining distance per second, so the zoom slows as it arrives: 5 a second
        // with 0.5 to go. The floor of 1 keeps the last tenth from slowing down without end.
        float speed = KV_Max(10.0f * KV_Abs(zoom_ - target_zoom_), 1.0f);
        // SetZoom comes first, as its shift needs the scale from before the resize; UpdateSize
        // then takes the view and scroll limits from the new zoom.
        SetZoom(ApproachValue(zoom_, target_zoom_, speed * dt));
        UpdateSize();
    }
    // Asked again because the step above may have reached the target. While the zoom is still
    // under way, the shifts made by SetZoom may not carry the content past its limits, or by more
    // than kPinchReach during a pinch.
    if (zoom_ != target_zoom_) {
        for (ScrollAxis UICompTouchField::*a : UICompTouchFieldProps::kAxes) {
            ScrollAxis &axis = this->*a;
            float reach = pinching_ ? kPinchReach : 0.0f;
            axis.value = KV_Clamp(axis.value, axis.min - reach, axis.max + reach);
        }
    }

    // A disabled axis is put back to 0 at each update, which also undoes shifts from SetZoom, as
    // that moves both axes whether enabled or not.
    for (ScrollAxis UICompTouchField::*a : UICompTouchFieldProps::kAxes) {
        ScrollAxis &axis = this->*a;
        if (axis.enabled)
            axis.Update(dt);
        else
            axis.value = 0.0f;
        // Once the content moves, nothing under the finger is pressed or clicked.
        if (!axis.IsClick())
            host->LockCursorsToPlaceholder();
    }
}

// Input.

UIComp *UICompTouchField::GetCompAt(const Vector2 &point) const {
    // The search does not stop at the first hit, so of several components containing the point the
    // last in the set wins. The result can be this field itself, and is null when there is no set
    // or no hit.
    UICompSet *set = GetUICompHost()->GetUISetOfScreen(GetScreen());
    UIComp *found = nullptr;
    for (int i = 0; set && i < set->GetNumComps(); i++)
        if (set->GetCompAt(i)->ContainsPoint(point))
            found = set->GetCompAt(i);
    return found;
}

bool UICompTouchField::OnInputEvent(KvEvent *event) {
    if (IsDisabled())
        return false;
    // The key is acted on and still falls through to the switch, which returns false for it.
    if (event->type == KV_EVENT_KEY_DOWN && event->key_code == kCenterKey && IsDeveloperMode())
        CenterOn(GetUICompHost()->GetCursorPosition());
    switch (event->type) {
    case KV_EVENT_BUTTON_DOWN:
        return OnButtonDown(event->pointer.index, EventPoint(event));
    case KV_EVENT_BUTTON_UP:
        return OnButtonUp(event->pointer.index, EventPoint(event));
    case KV_EVENT_POINTER_MOVE:
        return OnPointerMove(event->pointer.index, EventPoint(event));
    case KV_EVENT_WHEEL:
        // Returns false even when the wheel has zoomed or scrolled the field.
        OnWheel(EventPoint(event), event->pointer.wheel);
        return false;
    default:
        return false;
    }
}

bool UICompTouchField::OnButtonDown(int index, const Vector2 &point) {
    // A scripted move is not interrupted.
    if (axis_x_.moving || axis_y_.moving)
        return true;
    // Only two pointers are tracked, and the index goes into arrays of two, so others return
    // before touching them.
    if (index < 0 || index > 1)
        return true;
    // Recorded before the tests of where the finger landed: a finger that misses this field must
    // still be known as the first of a possible pinch.
    touch_points_[index] = point;
    touch_down_[index] = true;
    // The second finger starts a pinch wherever it lands. The spread and zoom of this moment are
    // the base OnPointerMove measures from, and zoom_pos_ starts at the midpoint so that the first
    // move does not make the content jump.
    if (touch_down_[1 - index]) {
        pinching_ = true;
        axis_x_.moved = axis_y_.moved = true;
        pinch_start_distance_ = (touch_points_[0] - touch_points_[1]).Length();
        pinch_start_zoom_ = zoom_;
        zoom_pos_ = (touch_points_[0] + touch_points_[1]) * 0.5f;
        press_point_ = current_point_ = drag_origin_ = point;
        return true;
    }
    // By default a drag may start on content that lies outside the view; the setting confines it
    // to the view.
    if (allow_dragging_only_inside_view_area_ ? !IsInsideView(point) : !IsInsideContent(point))
        return false;
    // The press belongs to an interactive component outside the field.
    UIComp *under = GetCompAt(point);
    // Interactive children do not stop the press: the field takes it as well, and OnPointerMove
    // decides whether it becomes a drag.
    if (under && under != this && under->IsInteractive() && !under->IsDescendantOf(this))
        return false;
    if (axis_x_.enabled)
        axis_x_.BeginDrag();
    if (axis_y_.enabled)
        axis_y_.BeginDrag();
    pressed_ = true;
    drag_started_ = false;
    press_point_ = current_point_ = drag_origin_ = point;
    return true;
}

bool UICompTouchField::OnButtonUp(int index, const Vector2 &point) {
    if (index < 0 || index > 1)
        return false;
    // Cleared before the early returns below; a finger left marked as down would turn the next
    // single press into a pinch.
    touch_down_[index] = false;
    // The press ends without EndDrag, which leaves the scripted move to run on.
    if (axis_x_.moving || axis_y_.moving) {
        pressed_ = false;
        return true;
    }
    if (!pressed_) {
        // A pinch that began away from this field ends with the fingers too; left on, the field
        // would take every cursor of its screen at each update from then on.
        if (pinching_) {
            pinching_ = false;
            axis_x_.moved = axis_y_.moved = false;
        }
        return false;
    }
    // One finger of the pinch has lifted and the other carries on as a drag, so pressed_ stays
    // true. The drag's origin moves to the remaining finger and each axis starts from its present
    // value; measured from the old press, the content would jump.
    if (pinching_) {
        pinching_ = false;
        press_point_ = drag_origin_ = touch_points_[1 - index];
        for (ScrollAxis UICompTouchField::*a : UICompTouchFieldProps::kAxes) {
            ScrollAxis &axis = this->*a;
            axis.start = axis.value;
            axis.fling_block_time = kPinchFlingBlock;
        }
        return true;
    }
    pressed_ = false;
    axis_x_.moved = axis_y_.moved = false;
    if (axis_x_.enabled)
        axis_x_.EndDrag();
    if (axis_y_.enabled)
        axis_y_.EndDrag();
    current_point_ = point;
    drag_started_ = false;
    return true;
}

// Pans by the movement of the fingers' midpoint, with growing resistance beyond a limit: the full
// shift at the limit, none at kPinchReach past it. With a minimum of 0, a value of -20 and a shift
// of 5, the factor is (50 - 20) / 50 = 0.6 and the value becomes -23. The clamp holds the factor
// at 1 for a value still inside the limits and at 0 for one beyond the reach.
void UICompTouchField::PanWhilePinching(ScrollAxis &axis, float shift) {
    float f = 1.0f;
    if (shift > 0.0f && axis.value - shift < axis.min)
        f = (kPinchReach - (axis.min - axis.value)) / kPinchReach;
    else if (shift < 0.0f && axis.value - shift > axis.max)
        f = (kPinchReach + axis.max - axis.value) / kPinchReach;
    axis.value -= KV_Clamp(f, 0.0f, 1.0f) * shift;
}

bool UICompTouchField::OnPointerMove(int index, const Vector2 &point) {
    if (index < 0 || index > 1)
        return false;
    touch_points_[index] = point;
    if (pinching_) {
        float distance = (touch_points_[0] - touch_points_[1]).Length();
        pinch_distance_change_ = distance - pinch_start_distance_;
        // The previous midpoint is kept, since the pan is the distance the midpoint has moved
        // since the last event.
        Vector2 old = zoom_pos_;
        zoom_pos_ = (touch_points_[0] + touch_points_[1]) * 0.5f;
        if (GetDynamicScale() != 0.0f) {
            PanWhilePinching(axis_x_, (zoom_pos_.x - old.x) / GetDynamicScale());
            PanWhilePinching(axis_y_, (zoom_pos_.y - old.y) / GetDynamicScale());
        }
        // Measured from the start of the pinch, not from the last event: fingers spread from 200
        // to 300 pixels add 100 / 200 = 0.5 to the zoom the pinch began with.
        target_zoom_ = pinch_start_zoom_ + pinch_distance_change_ / kPinchPixelsPerZoom;
        if (target_zoom_ < min_zoom_factor_) {
            // Squeezing past the minimum pulls the start distance along, so spreading the fingers
            // again zooms in at once. A target of 0.8 against a minimum of 1 lowers it by 40
            // pixels. Update does the same at the upper end.
            pinch_start_distance_ += kPinchPixelsPerZoom * (target_zoom_ - min_zoom_factor_);
            target_zoom_ = min_zoom_factor_;
        }
        return true;
    }
    if (!pressed_)
        return false;
    current_point_ = point;
    Vector2 from_press(KV_Abs(press_point_.x - point.x), KV_Abs(press_point_.y - point.y));
    // The distance counts from the press, while drag_origin_ follows the finger as long as it
    // waits. Pressed at 100 over a button and moved to 106, the field waits; at 112 the 12 pixels
    // pass the threshold of 10 and the drag starts with the 6 since 106, not with all 12.
    bool dragging = drag_started_ || from_press.Length() >= drag_threshold_;
    // A point claimed by the screen waits for the threshold just as one over a button does.
    if (!dragging && GetScreen() && GetUIScreenQueries().ClaimsPoint(GetScreen(), point)) {
        drag_origin_ = point;
        return true;
    }
    UIComp *under = GetCompAt(point);
    if (!dragging && under && under->IsInteractive()) {
        // The finger may still be aiming at a button: the drag starts from where it leaves it.
        drag_origin_ = point;
        return true;
    }
    // From here on the drag continues even if the finger returns to within the threshold or passes
    // over a button. With nothing interactive or claimed beneath, the first move gets here
    // whatever its length.
    drag_started_ = true;
    if (GetDynamicScale() != 0.0f) {
        // The whole way from the origin, not the step since the last event. It is positive when
        // the finger moves left or up.
        Vector2 offset = (drag_origin_ - current_point_) * (1.0f / GetDynamicScale());
        if (axis_x_.enabled)
            axis_x_.Drag(offset.x);
        if (axis_y_.enabled)
            axis_y_.Drag(offset.y);
    }
    return true;
}

// Zooms when the zoom limits differ, otherwise flicks the y axis. A finger holding the content
// keeps the wheel from scrolling, as BeginDrag and EndDrag here would break into its drag.
void UICompTouchField::OnWheel(const Vector2 &point, int delta) {
    if (IsZoomable()) {
        zoom_pos_ = point - GetUICompHost()->GetScreenMetrics().origin;
        float step = kWheelZoomStep * (float)delta / kWheelNotch;
        // May go past the limits; Update cuts it back. A delta of 120 adds 0.1, one of 60 adds
        // 0.05.
        target_zoom_ += step;
        if (axis_x_.moving)
            axis_x_.target -= step;
        if (axis_y_.moving)
            axis_y_.target -= step;
    } else if (!pressed_ && axis_y_.enabled) {
        // A scripted flick: the release turns the step into a fling.
        axis_y_.BeginDrag();
        // A full notch of 120 drags by 8 units and half a notch by 4.
        axis_y_.Drag((float)delta * kWheelScrollStep / kWheelNotch);
        axis_y_.EndDrag();
    }
}

void UICompTouchField::OnScreenEnter(Screen *entered) {
    (void)entered;
    // Entering or leaving a screen drops the press whichever screen it is, as the argument is not
    // looked at.
    ReleaseAll();
}

void UICompTouchField::OnScreenLeave(Screen *left) {
    (void)left;
    ReleaseAll();
}

void UICompTouchField::OnEditDrag(float dt) {
    (void)dt;
    // The dragged span is stored as the view's size at zoom 1, so at another zoom area_width_ and
    // area_height_ differ from it.
    Vector2 span = UIDragSpan(*this);
    SetAreaWidth(span.x);
    SetAreaHeight(span.y);
    UpdateSize();
}

// Drawing.

void UICompTouchField::Draw() {
    // The field has no look of its own; it draws only with the debug overlay: the view as a dark
    // rectangle, the content as a paler one shifted by the scroll, then the drag and the numbers.
    if (!UICompDebugOverlayShown())
        return;
    Vector2 p = GetAlignedPosition();
    float s = GetDynamicScale();
    kv->SetAlpha(0.4f * GetStaticAlpha() * GetColor().a);
    kv->SetBlend(GetBlendMode());
    kv->SetPixelFilter(GetPixelFilter());
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->DrawRect(p.x, p.y, GetWidth(), GetHeight());
    kv->SetColor(1.0f, 1.0f, 1.0f);
    // Fixed, so from here on the overlay ignores the field's own alpha.
    kv->SetAlpha(0.3f);
    Vector2 content = p - Vector2(axis_x_.value, axis_y_.value) * s;
    kv->DrawRect(content.x, content.y, s * content_width_, s * content_height_);
    if (pressed_) {
        // White from the press to the finger; the red line that follows shows the drag momentum of
        // both axes at twice its length.
        kv->DrawLine(press_point_.x, press_point_.y, current_point_.x, current_point_.y);
        kv->SetColor(1.0f, 0.0f, 0.0f);
        Vector2 momentum =
            press_point_ + Vector2(axis_x_.drag_momentum, axis_y_.drag_momentum) * 2.0f;
        kv->DrawLine(press_point_.x, press_point_.y, momentum.x, momentum.y);
    }
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->DrawText(g_HeldResources.Font("core/console.mft"), p.x, p.y, "vel %.2f zoom %.3f",
                 axis_y_.velocity, zoom_);
}

// Copying and properties.

void UICompTouchField::SetZoomLimit(float *limit, const char *property, float value) {
    // At a zoom of 0 the view would take in an infinite area, and below it nothing at all.
    if (!(value > 0.0f) || !isfinite(value)) {
        // A NaN fails the comparison with 0 and so ends up here too, while infinity passes it and
        // is caught by isfinite. The limit has not been written yet, so the message can name the
        // value that stays. A field without a name is shown as an empty one, since %s needs a
        // string.
        kv->Popup(KV_LOG_WARNING,
                  "UICompTouchField::SetProperty: '%s' of %g for '%s' makes no view; a zoom "
                  "factor must be a finite number above 0. It stays %g.\n",
                  property, value, GetName() ? GetName() : "", *limit);
        return;
    }
    *limit = value;
}
