/*
 * Changes the renderer's scissor and transform stacks at one point of the drawing order, and draws
 * no picture. Four switches, set through the property table, decide what Draw pushes or pops, and
 * the area's width and height give the box that the scissor uses. A push stays in force after Draw
 * returns, so a later marker has to pop it, or CloseWhatDrawOpened when the marker is drawn by
 * itself. Changes of the area made by SetArea, a drag or a clone are followed by UpdateSize, which
 * rebuilds the box.
 */
#include "components/ui-comp-marker.h"

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"

// The marker's entries and the scissor setters they use; a friend of the kind, as they reach its
// switches and transform.
struct UICompMarkerProps {
    using Prop = UIProp<UICompMarker>;

    // A marker opens the scissor or closes it, never both.
    static void SetOpensScissor(UICompMarker &m, const UIPropArgs &args) {
        // Setting false clears this switch alone and setting true also clears the other, so a
        // marker may have neither but not both.
        m.enables_scissor_rectangle_ = args.Truth(0);
        if (m.enables_scissor_rectangle_)
            m.disables_scissor_rectangle_ = false;
    }
    static void SetClosesScissor(UICompMarker &m, const UIPropArgs &args) {
        m.disables_scissor_rectangle_ = args.Truth(0);
        if (m.disables_scissor_rectangle_)
            m.enables_scissor_rectangle_ = false;
    }

    // In the order of the export. The switches are written as Lua booleans: the setter reads Lua
    // truth, to which a 0 is true.
    static inline const Prop kProps[] = {
        Prop::Number("marker.area_width", &UICompMarker::area_width_, UIPropExport::PLAIN,
                     UI_PROP_READABLE),
        Prop::Number("marker.area_height", &UICompMarker::area_height_, UIPropExport::PLAIN,
                     UI_PROP_READABLE),
        Prop::Truth("marker.enables_scissor_rectangle", &UICompMarker::enables_scissor_rectangle_,
                    UIPropExport::PLAIN)
            .Setting(SetOpensScissor),
        Prop::Truth("marker.disables_scissor_rectangle", &UICompMarker::disables_scissor_rectangle_,
                    UIPropExport::PLAIN)
            .Setting(SetClosesScissor),
        Prop::Truth("marker.push_transform", &UICompMarker::push_transform_, UIPropExport::PLAIN),
        Prop::Truth("marker.pop_transform", &UICompMarker::pop_transform_, UIPropExport::PLAIN),
        Prop::Axis("marker.transform_angle.x", &UICompMarker::transform_angle_, &Vector3::x,
                   UIPropExport::TIDY),
        Prop::Axis("marker.transform_angle.y", &UICompMarker::transform_angle_, &Vector3::y,
                   UIPropExport::TIDY),
        Prop::Axis("marker.transform_angle.z", &UICompMarker::transform_angle_, &Vector3::z,
                   UIPropExport::TIDY),
        Prop::Axis("marker.transform_scale.x", &UICompMarker::transform_scale_, &Vector3::x,
                   UIPropExport::TIDY),
        Prop::Axis("marker.transform_scale.y", &UICompMarker::transform_scale_, &Vector3::y,
                   UIPropExport::TIDY),
        Prop::Axis("marker.transform_scale.z", &UICompMarker::transform_scale_, &Vector3::z,
                   UIPropExport::TIDY),
    };
};

namespace {

const UIPropTable<UICompMarker> kTable(UICompMarkerProps::kProps);
// A template leaves a marker's own box and transform as they are; a clone takes them.
constexpr UICompKindTables<UICompMarker> kKind =
    UICompKindTables<UICompMarker>(kTable).KeepingOwnOnCopy();

} // namespace

// A new marker has a 64 by 64 area and all four switches off, so its Draw leaves both stacks
// alone. The scale starts at 1 on each axis, so that a push with nothing else set neither shrinks
// nor turns what follows.
UICompMarker::UICompMarker()
    : UIComp(kKind), area_width_(64.0f), area_height_(64.0f), enables_scissor_rectangle_(false),
      disables_scissor_rectangle_(false), push_transform_(false), pop_transform_(false),
      transform_angle_(0.0f, 0.0f, 0.0f), transform_scale_(1.0f, 1.0f, 1.0f) {
    SetInteractive(false);
}

UIComp *UICompMarker::Clone(const char *new_name) const {
    UICompMarker *copy = new UICompMarker();
    CloneInto(copy, new_name);
    // Brings over the entries that KeepingOwnOnCopy holds back from a template copy. It has to run
    // before UpdateSize, which builds the box from the copied area.
    kKind.CopyTables(*copy, *this);
    copy->UpdateSize();
    return copy;
}

void UICompMarker::UpdateSize() {
    SetContentSize(area_width_, area_height_);
    StretchToScreen();
}

void UICompMarker::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    if (enables_scissor_rectangle_) {
        // The rectangle starts at the aligned position and takes the box's current width and
        // height, not the unscaled area fields, each converted to a whole number.
        Vector2 p = GetAlignedPosition();
        kv->PushScissorRectangle(KV_FloatToInt32(p.x), KV_FloatToInt32(p.y),
                                 KV_FloatToInt32(GetWidth()), KV_FloatToInt32(GetHeight()));
    }
    // Ends a rectangle opened earlier in the drawing order. The setters keep the two scissor
    // switches exclusive, so it is not one this marker has just pushed.
    if (disables_scissor_rectangle_)
        kv->PopScissorRectangle();
    if (push_transform_) {
        // The transform pivots on the static position at the component's depth, while the scissor
        // above starts from the aligned position.
        Vector2 s = GetStaticPosition();
        Matrix4 m =
            ScaleRotationAboutPoint(transform_scale_, transform_angle_, s.x, s.y, GetDepth());
        kv->PushTransform(&m);
    }
    if (pop_transform_)
        kv->PopTransform();
}

void UICompMarker::SetArea(float area_width, float area_height) {
    area_width_ = area_width;
    area_height_ = area_height;
    UpdateSize();
}

// Goes by the switches and not by a record of what was pushed, so call it after Draw and before
// any switch changes; otherwise the pops would not match the pushes.
void UICompMarker::CloseWhatDrawOpened() const {
    if (enables_scissor_rectangle_)
        kv->PopScissorRectangle();
    if (push_transform_)
        kv->PopTransform();
}

void UICompMarker::OnEditDrag(float dt) {
    (void)dt;
    // UIDragArea gets pointers to both area fields, and the box is rebuilt only when it returns
    // true.
    if (UIDragArea(*this, &area_width_, &area_height_))
        UpdateSize();
}
