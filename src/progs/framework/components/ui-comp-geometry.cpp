// Where a component is and how big: placement through the parent chain, inherited angle and
// scale, the dynamic scale that follows the screen, hit tests, view tests, depth and transforms.
// Outside a chain pass every answer is recomputed from the chain, so a parent's change shows in
// its children at once; inside one each component's answer is worked out once.
#include "components/ui-comp-geometry.h"

#include <atomic>

#include "components/ui-comp-host.h"
#include "components/ui-comp-touchfield.h"
#include "components/ui-comp-touchgrid.h"
#include "components/ui-comp.h"
#include "font.h"
#include "lua/script-budget.h"
#include "managers/held-resources.h"

namespace {

// Bumped by every change a pass must not miss; a pass that opens bumps it too, so that each
// pass works its answers out afresh. 0 is never a stamp.
std::atomic<uint32_t> g_chain_stamp{1};
// Depth of nested passes on this thread. Only the step from 0 to 1 sets up a pass, and at 0 no
// stamp is handed out.
thread_local int t_open_passes = 0;
// Set by the outermost pass alone; a nested pass that asks for placement inside one that did not
// gets no placement stamps.
thread_local bool t_pass_placement = false;
// The scripts this thread had run when the stamp was last looked at: a script may move anything.
thread_local uint64_t t_scripts_seen = 0;

// Radians. At this angle a side of 10000 pixels swings by about 0.01 pixel, so treating it as
// unturned cannot be seen.
const float kAngleEpsilon = 1e-6f;

bool Turned(float angle) { return !(KV_Abs(angle) < kAngleEpsilon); }

// With y growing downwards a positive angle turns clockwise on screen: (10, 0) by a quarter turn
// becomes (0, 10).
Vector2 Rotate(const Vector2 &v, float angle) {
    float c = cosf(angle), s = sinf(angle);
    return Vector2(c * v.x - s * v.y, s * v.x + c * v.y);
}

// The whole-pixel position of a value placed on a pixel grid.
float Snap(float pixels) { return truncf(pixels + 0.5f); }

// The position part snapped when asked, the offset part never.
float Place(float size, float position, float offset, bool snap) {
    // For size 101, position 0.5, offset 0.1 and snap on: 50.5 snaps to 51, then 10.1 is added,
    // giving 61.1. Snapping the sum instead would make small offset movements jump by whole
    // pixels.
    float placed = size * position;
    return (snap ? Snap(placed) : placed) + size * offset;
}

} // namespace

// Asks the host again at each call and keeps nothing, so a resized screen shows in the next
// answer.
UIScreenFrame UIScreenFrame::Current() {
    UIScreenMetrics m = GetUICompHost()->GetScreenMetrics();
    UIScreenFrame f;
    f.width = (float)m.width;
    f.height = (float)m.height;
    f.origin = m.origin;
    f.display_width = (float)m.display_width;
    f.display_height = (float)m.display_height;
    f.depth_unit = KV_Min(f.width, f.height);
    // Without a reference size the factor is 1, which also avoids a division by zero. A 1920x1080
    // screen against a 1280x1080 reference gives 1.5 and 1.0; size_factor takes the 1.0, so
    // content scaled by it outgrows neither side.
    f.width_factor = m.reference_width > 0 ? f.width / (float)m.reference_width : 1.0f;
    f.height_factor = m.reference_height > 0 ? f.height / (float)m.reference_height : 1.0f;
    f.size_factor = KV_Min(f.width_factor, f.height_factor);
    return f;
}

// Read from right to left: the pivot goes to the origin, the turn happens there, and the pivot
// goes back, so (x, y) itself stays put.
Matrix4 RotationAboutPoint(float angle, float x, float y) {
    return Matrix4::Translation(x, y) * Matrix4::RotationZ(angle) * Matrix4::Translation(-x, -y);
}

Matrix4 RotationXYZAboutPoint(float ax, float ay, float az, float x, float y, float z) {
    return Matrix4::Translation3(x, y, z) * Matrix4::RotationXYZ(ax, ay, az) *
           Matrix4::Translation3(-x, -y, -z);
}

// The scaling stands left of the rotation, so it acts after the turn and along the fixed axes.
// Swapping the two would stretch along the component's own axes whenever the scales differ.
Matrix4 ScaleRotationAboutPoint(const Vector3 &scales, const Vector3 &angles, float x, float y,
                                float z) {
    Matrix4 scaling;
    scaling.SetScale3(scales.x, scales.y, scales.z);
    return Matrix4::Translation3(x, y, z) * scaling *
           Matrix4::RotationXYZ(angles.x, angles.y, angles.z) * Matrix4::Translation3(-x, -y, -z);
}

// A fit needs a size; a component that has none yet keeps its own scale.
float UIFitFactor(float screen_w, float screen_h, float w, float h, bool cover) {
    // A side of zero or less has no say, and the other decides alone; UpdateDynamicScale passes
    // width 0 to fit by height. For 960x1080 on a 1920x1080 screen the ratios are 2 and 1:
    // covering takes 2, fitting inside takes 1.
    bool by_width = w > 0.0f, by_height = h > 0.0f;
    if (!by_width && !by_height)
        return 1.0f;
    if (!by_width)
        return screen_h / h;
    if (!by_height)
        return screen_w / w;
    float across = screen_w / w, down = screen_h / h;
    return cover ? KV_Max(across, down) : KV_Min(across, down);
}

// Distance from the top-left corner to the point the flags name, so subtracting it from that point
// gives the corner. HCENTER with BOTTOM on 200x100 gives (100, 100); no flags means left and top,
// a zero step.
Vector2 UIAlignOffset(int flags, float w, float h) {
    Vector2 step(0.0f, 0.0f);
    if (flags & KV_ALIGN_HCENTER)
        step.x += w * 0.5f;
    if (flags & KV_ALIGN_RIGHT)
        step.x += w;
    if (flags & KV_ALIGN_VCENTER)
        step.y += h * 0.5f;
    if (flags & KV_ALIGN_BOTTOM)
        step.y += h;
    return step;
}

float UIContentScaleFactor(const UIComp &comp, float w, float h, bool cover_takes_larger) {
    UIScreenFrame frame = UIScreenFrame::Current();
    switch (comp.GetScaleType()) {
    case UICOMP_SCALE_FIT_INSIDE_SCREEN:
        return UIFitFactor(frame.width, frame.height, w, h, false);
    case UICOMP_SCALE_FIT_TO_COVER_SCREEN:
        // With cover_takes_larger false this takes the smaller ratio, the same answer as fitting
        // inside.
        return UIFitFactor(frame.width, frame.height, w, h, cover_takes_larger);
    case UICOMP_SCALE_RELATIVE_TO_SCREEN_WIDTH:
        return frame.width_factor;
    case UICOMP_SCALE_RELATIVE_TO_SCREEN_HEIGHT:
        return frame.height_factor;
    case UICOMP_SCALE_RELATIVE_TO_SCREEN_SIZE:
        return frame.size_factor;
    case UICOMP_SCALE_RELATIVE_TO_PARENT:
        return comp.GetParent() ? comp.GetParent()->GetDynamicScale() : frame.height_factor;
    default:
        return 1.0f;
    }
}

// Size in screen pixels that would bring the component's edge to the cursor. A centred axis grows
// both ways from its point, so its distance counts twice: 40 pixels from the centre means a width
// of 80. The absolute value lets the drag go in either direction.
Vector2 UIDragSpan(const UIComp &comp) {
    Vector2 d = GetUICompHost()->GetCursorPosition() - comp.GetStaticPosition();
    Vector2 span(KV_Abs(d.x), KV_Abs(d.y));
    if (comp.GetAlign() & KV_ALIGN_HCENTER)
        span.x *= 2.0f;
    if (comp.GetAlign() & KV_ALIGN_VCENTER)
        span.y *= 2.0f;
    return span;
}

bool UIDragArea(const UIComp &comp, float *w, float *h) {
    // A component of no scale has no unscaled size to give.
    if (comp.GetDynamicScale() == 0.0f)
        return false;
    // The span is in screen pixels and the result in unscaled units: 80 pixels at dynamic scale
    // 0.5 give 160. When the function returns false, the outputs are left untouched.
    Vector2 span = UIDragSpan(comp);
    *w = span.x / comp.GetDynamicScale();
    *h = span.y / comp.GetDynamicScale();
    return true;
}

// True tells the caller that the size has been settled here and must not be worked out from the
// content. UpdateDynamicScale gives this scale type a factor of 1, so the screen's size is not
// fitted a second time.
bool UIComp::StretchToScreen() {
    if (scale_type_ != UICOMP_SCALE_STRETCH_TO_COVER_SCREEN)
        return false;
    UIScreenFrame frame = UIScreenFrame::Current();
    width_ = frame.width;
    height_ = frame.height;
    return true;
}

// The same 0.3 stands in GetDepth for a component without a parent and in GetTransform3D; the
// three must change together.
float UIBaseDepth() { return 0.3f * UIScreenFrame::Current().depth_unit; }

// The script count is noted when the outermost pass opens, so scripts that ran earlier do not make
// the first Stamp call invalidate again.
UIChainPass::UIChainPass(bool placement) {
    if (t_open_passes++ == 0) {
        t_pass_placement = placement;
        t_scripts_seen = LuaScriptCallsOnThisThread();
        Invalidate();
    }
}

// Nothing has to be cleared on closing: with no pass open Stamp gives 0, and the next outermost
// pass starts with a new stamp.
UIChainPass::~UIChainPass() { t_open_passes--; }

// The counter is shared by all threads, so a change on one also outdates answers remembered in
// passes on the others. That costs them a recomputation, not a wrong answer.
void UIChainPass::Invalidate() {
    uint32_t next = g_chain_stamp.fetch_add(1, std::memory_order_relaxed) + 1;
    if (next == 0) // wrapped: 0 means "nothing known"
        g_chain_stamp.fetch_add(1, std::memory_order_relaxed);
}

// 0 means that nothing may be remembered: no pass is open, or a placement answer is wanted in a
// pass that was not opened for placement.
uint32_t UIChainPass::Stamp(bool placement) {
    if (t_open_passes == 0 || (placement && !t_pass_placement))
        return 0;
    uint64_t scripts = LuaScriptCallsOnThisThread();
    // A script that ran since the last look may have moved any component, so what was remembered
    // before it is dropped, once per change of the count.
    if (scripts != t_scripts_seen) {
        t_scripts_seen = scripts;
        Invalidate();
    }
    return g_chain_stamp.load(std::memory_order_relaxed);
}

// PlaceInChain asks the parent through this method too, so within a placement pass siblings share
// the one answer worked out for their parent.
Vector2 UIComp::GetStaticPosition() const {
    return UIChainMemo::Remember(true, chain_memo_.position_stamp, chain_memo_.position,
                                 [this] { return PlaceInChain(); });
}

Vector2 UIComp::PlaceInChain() const {
    UIScreenFrame frame = UIScreenFrame::Current();
    bool snap = snap_position_to_pixels_;
    if (!parent_) {
        // The origin type chooses the starting point and the size the anchors use. The position
        // fractions are of the frame's width and height in both cases.
        Vector2 s = screen_origin_ == UICOMP_ORIGIN_VIRTUAL ? frame.origin : Vector2(0.0f, 0.0f);
        s.x += Place(frame.width, position_.x, position_offset_.x, snap);
        s.y += Place(frame.height, position_.y, position_offset_.y, snap);
        // Anchors at the middle of a side sit on whole pixels: an odd side loses the half.
        int w = (int)(screen_origin_ == UICOMP_ORIGIN_VIRTUAL ? frame.width : frame.display_width);
        int h =
            (int)(screen_origin_ == UICOMP_ORIGIN_VIRTUAL ? frame.height : frame.display_height);
        if (parent_anchor_ & KV_ALIGN_HCENTER)
            s.x += (float)(w / 2);
        if (parent_anchor_ & KV_ALIGN_RIGHT)
            s.x += (float)w;
        if (parent_anchor_ & KV_ALIGN_VCENTER)
            s.y += (float)(h / 2);
        if (parent_anchor_ & KV_ALIGN_BOTTOM)
            s.y += (float)h;
        return s;
    }
    // Kept apart from s, which the steps below move: the final turn must be about the parent's own
    // point, not the shifted one.
    const Vector2 pivot = parent_->GetStaticPosition();
    Vector2 s = pivot;
    // Children of a paged grid or a scrolling field move with its content; a grid moves them by
    // whole units of its offset.
    if (parent_->type_ == UICOMP_TOUCHGRID) {
        const UICompTouchGrid *grid = static_cast<const UICompTouchGrid *>(parent_);
        // The grid's offset is in its unscaled units and is scaled here; the field's scroll offset
        // below is subtracted as it is.
        s -= grid->GetWholeOffset() * grid->dynamic_scale_;
    } else if (parent_->type_ == UICOMP_TOUCHFIELD) {
        const UICompTouchField *field = static_cast<const UICompTouchField *>(parent_);
        s -= Vector2(field->GetScrollOffsetX(), field->GetScrollOffsetY());
    }
    // A non-zero anchor is measured from the parent's top-left corner; 0 keeps the point the
    // parent's own align names.
    if (parent_anchor_ != 0) {
        // Adding the anchor and taking away the parent's align moves from the parent's point to
        // its corner and on to the anchor. A 200x100 parent centred at (500, 300) with anchor
        // RIGHT: plus (200, 0), minus (100, 50), gives (600, 250), its top-right corner.
        s += UIAlignOffset(parent_anchor_, parent_->width_, parent_->height_);
        s -= UIAlignOffset(parent_->align_, parent_->width_, parent_->height_);
    }
    // Only the unit of the position changes: a screen-relative child still starts from its
    // parent's point, but its fractions are of the screen.
    bool on_screen = position_type_ == UICOMP_POSITION_RELATIVE_TO_SCREEN;
    float w = on_screen ? frame.width : parent_->width_;
    float h = on_screen ? frame.height : parent_->height_;
    s.x += Place(w, position_.x, position_offset_.x, snap);
    s.y += Place(h, position_.y, position_offset_.y, snap);
    // As ToParentSpace, with the parent's position already known: asking for it again would
    // double the work at every step up the chain.
    if (!inherit_angle_)
        return s;
    // The scroll, anchor and position steps were all made along unturned axes, so they are turned
    // together here.
    return pivot + Rotate(s - pivot, parent_->GetAngle());
}

// Must stay the same turn as the one that ends PlaceInChain, or points passed through here would
// part from the children placed there.
Vector2 UIComp::ToParentSpace(const Vector2 &point) const {
    if (!parent_ || !inherit_angle_)
        return point;
    Vector2 pivot = parent_->GetStaticPosition();
    return pivot + Rotate(point - pivot, parent_->GetAngle());
}

Vector2 UIComp::ToParentLocal(const Vector2 &point) const {
    if (!parent_ || !inherit_angle_)
        return point;
    return Rotate(GetStaticPosition() - parent_->GetStaticPosition(), -parent_->GetAngle());
}

// The top-left corner before the component's own turn; once it is turned, this is no longer a
// corner of what is seen.
Vector2 UIComp::GetAlignedPosition() const {
    return GetStaticPosition() - UIAlignOffset(align_, width_, height_);
}

Vector2 UIComp::GetAlignedCenter() const {
    return GetAlignedPosition() + Vector2(width_ * 0.5f, height_ * 0.5f);
}

Vector2 UIComp::GetCenter() const {
    float a = GetAngle();
    if (!Turned(a))
        return GetAlignedCenter();
    // u and v are the turned width and height sides. For 200x100 after a quarter turn they are (0,
    // 200) and (-100, 0), so with top-left align the centre lies at (-50, 100) from the position.
    // The align steps below go back along the same turned sides.
    Vector2 u = Vector2(cosf(a), sinf(a)) * width_;
    Vector2 v = Vector2(-sinf(a), cosf(a)) * height_;
    Vector2 c = GetStaticPosition() + (u + v) * 0.5f;
    if (align_ & KV_ALIGN_HCENTER)
        c -= u * 0.5f;
    if (align_ & KV_ALIGN_RIGHT)
        c -= u;
    if (align_ & KV_ALIGN_VCENTER)
        c -= v * 0.5f;
    if (align_ & KV_ALIGN_BOTTOM)
        c -= v;
    return c;
}

// Size of the upright box around the turned rectangle: 200x100 after a quarter turn gives 100x200.
Vector2 UIComp::GetRotatedExtent() const {
    float a = GetAngle();
    float c = KV_Abs(cosf(a)), s = KV_Abs(sinf(a));
    return Vector2(width_ * c + height_ * s, width_ * s + height_ * c);
}

// A component that does not inherit ends the sum, so its children get nothing from the ancestors
// above it either.
float UIComp::GetAngle() const {
    return UIChainMemo::Remember(true, chain_memo_.angle_stamp, chain_memo_.angle, [this] {
        float own = angle_.z + angle_offset_.z;
        return parent_ && inherit_angle_ ? own + parent_->GetAngle() : own;
    });
}

// The X and Y angles are not remembered, so each call walks up the chain even inside a pass.
float UIComp::GetAngleX() const {
    float own = angle_.x + angle_offset_.x;
    return parent_ && inherit_angle_ ? own + parent_->GetAngleX() : own;
}

float UIComp::GetAngleY() const {
    float own = angle_.y + angle_offset_.y;
    return parent_ && inherit_angle_ ? own + parent_->GetAngleY() : own;
}

// The product of the chain's own scales, without any screen factor; UpdateDynamicScale multiplies
// that in.
float UIComp::GetScale() const {
    return UIChainMemo::Remember(true, chain_memo_.scale_stamp, chain_memo_.scale, [this] {
        float own = scale_ * scale_multiplier_;
        return parent_ && inherit_scale_ ? own * parent_->GetScale() : own;
    });
}

// Stores its result, so it has to run again after a change to the size, a scale in the chain or
// the screen; readers of dynamic_scale_ see the old value until then.
void UIComp::UpdateDynamicScale() {
    UIScreenFrame frame = UIScreenFrame::Current();
    switch (scale_type_) {
    case UICOMP_SCALE_FIT_INSIDE_SCREEN:
    case UICOMP_SCALE_FIT_TO_COVER_SCREEN:
        scale_type_factor_ = UIFitFactor(frame.width, frame.height, width_, height_,
                                         scale_type_ == UICOMP_SCALE_FIT_TO_COVER_SCREEN);
        break;
    case UICOMP_SCALE_FIT_TO_SCREEN_HEIGHT:
        scale_type_factor_ = UIFitFactor(frame.width, frame.height, 0.0f, height_, false);
        break;
    case UICOMP_SCALE_RELATIVE_TO_SCREEN_WIDTH:
        scale_type_factor_ = frame.width_factor;
        break;
    case UICOMP_SCALE_RELATIVE_TO_SCREEN_HEIGHT:
        scale_type_factor_ = frame.height_factor;
        break;
    case UICOMP_SCALE_RELATIVE_TO_SCREEN_SIZE:
        scale_type_factor_ = frame.size_factor;
        break;
    case UICOMP_SCALE_RELATIVE_TO_PARENT:
        // Takes the parent's stored factor, so the parent must be updated first. Its dynamic scale
        // would be wrong here, since GetScale already carries an inherited parent scale: factor
        // 0.5, parent scale 2 and own scale 3 give 0.5 * 6 = 3.
        scale_type_factor_ = parent_ ? parent_->scale_type_factor_ : frame.size_factor;
        break;
    default: // ACTUAL_SIZE, STRETCH_TO_COVER_SCREEN
        scale_type_factor_ = 1.0f;
        break;
    }
    dynamic_scale_ = scale_type_factor_ * GetScale();
}

// Only the top of the chain adds the base 0.3. With a depth unit of 1000, a root at z 0.1 lies at
// 400 and its child at z 0.05 at 450. No inherit flag applies to depth.
float UIComp::GetDepth() const {
    return UIChainMemo::Remember(true, chain_memo_.depth_stamp, chain_memo_.depth, [this] {
        float z = position_.z + position_offset_.z;
        float unit = UIScreenFrame::Current().depth_unit;
        return parent_ ? parent_->GetDepth() + unit * z : unit * (0.3f + z);
    });
}

bool UIComp::ContainsPoint(const Vector2 &point) const {
    float a = GetAngle();
    if (!Turned(a)) {
        Vector2 corner = GetAlignedPosition();
        return point.x >= corner.x && point.x <= corner.x + width_ && point.y >= corner.y &&
               point.y <= corner.y + height_;
    }
    // Turning the point back about the position, instead of turning the rectangle, leaves a plain
    // test against 0 to width and 0 to height. Edges count as inside, so two touching components
    // both contain their shared edge.
    Vector2 d = Rotate(point - GetStaticPosition(), -a) + UIAlignOffset(align_, width_, height_);
    return d.x >= 0.0f && d.x <= width_ && d.y >= 0.0f && d.y <= height_;
}

bool UIComp::HitTest(const Vector2 &point, float margin) const {
    float m = margin * dynamic_scale_;
    for (int i = -1; i <= 1; i++)
        for (int j = -1; j <= 1; j++)
            if (ContainsPoint(point - Vector2((float)i * m, (float)j * m)))
                return true;
    return false;
}

bool UIComp::IsInView() const {
    if (type_ == UICOMP_MARKER || GetDepth() > 0.001f)
        return true;
    Vector2 low, high;
    if (!Turned(GetAngle())) {
        low = GetAlignedPosition();
        high = low + Vector2(width_, height_);
    } else {
        // The upright box around a turned component may reach into the screen where the component
        // does not, so this errs towards in view.
        Vector2 half = GetRotatedExtent() * 0.5f;
        Vector2 center = GetCenter();
        low = center - half;
        high = center + half;
    }
    UIScreenFrame frame = UIScreenFrame::Current();
    return !(high.x < frame.origin.x || high.y < frame.origin.y ||
             low.x > frame.origin.x + frame.width || low.y > frame.origin.y + frame.height);
}

// UIAlignOffset for a size of 1 with the sign reversed: centred both ways gives (-0.5, -0.5).
// Times a size, it leads from the aligned point to the top-left corner.
Vector2 UIComp::GetAlignFraction(int flags) {
    Vector2 fraction(0.0f, 0.0f);
    if (flags & KV_ALIGN_RIGHT)
        fraction.x -= 1.0f;
    if (flags & KV_ALIGN_HCENTER)
        fraction.x -= 0.5f;
    if (flags & KV_ALIGN_BOTTOM)
        fraction.y -= 1.0f;
    if (flags & KV_ALIGN_VCENTER)
        fraction.y -= 0.5f;
    return fraction;
}

// Turns a movement in pixels into the unit position_ is kept in: 50 pixels in a parent 200 wide
// are 0.25.
Vector2 UIComp::ToPositionUnits(float dx, float dy) const {
    if (position_type_ == UICOMP_POSITION_RELATIVE_TO_PARENT && parent_)
        return Vector2(dx / parent_->width_, dy / parent_->height_);
    UIScreenFrame frame = UIScreenFrame::Current();
    return Vector2(dx / frame.width, dy / frame.height);
}

void UIComp::SetPositionType(int new_type) {
    UIScreenFrame frame = UIScreenFrame::Current();
    Vector2 unit(frame.width, frame.height);
    if (position_type_ == UICOMP_POSITION_RELATIVE_TO_PARENT && parent_)
        unit = Vector2(parent_->width_, parent_->height_);
    // Goes through pixels to keep the distance position_ stands for: 0.1 of a 1000-wide screen is
    // 100 pixels, which becomes 0.5 of a 200-wide parent. This must be read with the old type's
    // unit before the new one is chosen.
    float x = position_.x * unit.x, y = position_.y * unit.y;
    unit = Vector2(frame.width, frame.height);
    // A parent without area cannot serve as a unit, so the screen's is kept and nothing is divided
    // by zero; the new type is recorded all the same.
    if (new_type == UICOMP_POSITION_RELATIVE_TO_PARENT && parent_ && parent_->width_ > 0.0f &&
        parent_->height_ > 0.0f)
        unit = Vector2(parent_->width_, parent_->height_);
    position_.x = x / unit.x;
    position_.y = y / unit.y;
    position_type_ = new_type;
}

// Maps the content's centre, not its corner, to the origin: the added 0.5 leaves no shift for a
// centred align and half a width for a left one. The sizes are unscaled because the scale to their
// left in the product applies to them.
Matrix4 UIComp::GetTransform() const {
    Vector2 s = GetStaticPosition();
    Vector2 f = GetAlignFraction(align_);
    return Matrix4::Translation(s.x, s.y) * Matrix4::UniformScale(dynamic_scale_) *
           Matrix4::RotationZ(GetAngle()) *
           Matrix4::Translation((f.x + 0.5f) * GetUnscaledWidth(),
                                (f.y + 0.5f) * GetUnscaledHeight());
}

namespace {

// A component's place in its parent's 3-D frame: its position in the parent's content size, or
// in the screen without a parent.
Matrix4 Placement3D(const UIComp &comp, const UIScreenFrame &frame) {
    Vector3 v = comp.GetPosition() + comp.GetOffset();
    if (comp.GetParent()) {
        const UIComp &p = *comp.GetParent();
        // Uses the base size with the scale type's factor only. The parent's own scale is left out
        // because GetTransform3D applies it in the product, and it would otherwise count twice.
        v = Vector3(v.x * p.GetBaseWidth() * p.GetScaleTypeFactor(),
                    v.y * p.GetBaseHeight() * p.GetScaleTypeFactor(),
                    v.z * p.GetBaseHeight() * p.GetScaleTypeFactor());
    } else {
        v = Vector3(v.x * frame.width, v.y * frame.height, v.z * frame.depth_unit);
    }
    return Matrix4::Translation3(v.x, v.y, v.z);
}

Matrix4 Scale3(float sx, float sy, float sz) {
    Matrix4 m;
    m.SetScale3(sx, sy, sz);
    return m;
}

} // namespace

Matrix4 UIComp::GetTransform3D() const {
    UIScreenFrame frame = UIScreenFrame::Current();
    float own = scale_ * scale_multiplier_;
    // The screen factor goes into x and y only; depth takes just the component's own scale.
    float k = own * scale_type_factor_;
    Vector2 f = GetAlignFraction(align_);
    Matrix4 m = Placement3D(*this, frame) * Scale3(k, k, own) *
                Matrix4::RotationXYZ(angle_.x, angle_.y, -angle_.z) *
                Matrix4::Translation3(f.x * base_width_, f.y * base_height_, 0.0f);
    // Goes from the nearest parent up to the root, each put on the left, so the outermost acts
    // last. Ancestors bring only their own scale, as Placement3D has already put their screen
    // factor into the child's position.
    for (const UIComp *a = parent_; a; a = a->parent_) {
        float s = a->scale_ * a->scale_multiplier_;
        m = Placement3D(*a, frame) * Scale3(s, s, s) *
            Matrix4::RotationXYZ(a->angle_.x, a->angle_.y, -a->angle_.z) * m;
    }
    return Matrix4::Translation3(frame.origin.x, frame.origin.y, 0.3f * frame.depth_unit) * m;
}

// (x, y) is where the text starts; the panel reaches 5 units beyond it. The drawing colour is left
// white and the alpha 1, not restored.
void UIComp::DrawDebugInfo(float x, float y) {
    KvFont *font = g_HeldResources.Font("core/console.mft");
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(0.8f);
    kv->DrawRect(x - 5.0f, y - 5.0f, 400.0f, 200.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
    float line = font ? (float)font->line_spacing : 0.0f;
    kv->DrawText(font, x, y, "Name: '%s'", name_ ? name_ : "");
    y += line;
    if (parent_) {
        kv->DrawText(font, x, y, "Parent: '%s'", parent_->name_ ? parent_->name_ : "");
        y += line;
    }
    kv->DrawText(font, x, y, "X: %g  Y: %g type: %s", position_.x, position_.y,
                 position_type_ == UICOMP_POSITION_RELATIVE_TO_SCREEN ? "RELATIVE_TO_SCREEN"
                                                                      : "RELATIVE_TO_PARENT");
}
