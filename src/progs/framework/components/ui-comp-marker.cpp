#include "components/ui-comp-marker.h"

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"

namespace {

using Prop = UIProp<UICompMarker>;

// A marker opens the scissor or closes it, never both.
void SetOpensScissor(UICompMarker &m, const UIPropArgs &args) {
    m.enables_scissor_rectangle = args.Truth(0);
    if (m.enables_scissor_rectangle)
        m.disables_scissor_rectangle = false;
}
void SetClosesScissor(UICompMarker &m, const UIPropArgs &args) {
    m.disables_scissor_rectangle = args.Truth(0);
    if (m.disables_scissor_rectangle)
        m.enables_scissor_rectangle = false;
}

// In the order of the export. The switches are written as Lua booleans: the setter reads Lua
// truth, to which a 0 is true.
const Prop kProps[] = {
    Prop::Number("marker.area_width", &UICompMarker::area_width, UIPropExport::PLAIN,
                 UI_PROP_READABLE),
    Prop::Number("marker.area_height", &UICompMarker::area_height, UIPropExport::PLAIN,
                 UI_PROP_READABLE),
    Prop::Truth("marker.enables_scissor_rectangle", &UICompMarker::enables_scissor_rectangle,
                UIPropExport::PLAIN)
        .Setting(SetOpensScissor),
    Prop::Truth("marker.disables_scissor_rectangle", &UICompMarker::disables_scissor_rectangle,
                UIPropExport::PLAIN)
        .Setting(SetClosesScissor),
    Prop::Truth("marker.push_transform", &UICompMarker::push_transform, UIPropExport::PLAIN),
    Prop::Truth("marker.pop_transform", &UICompMarker::pop_transform, UIPropExport::PLAIN),
    Prop::Axis("marker.transform_angle.x", &UICompMarker::transform_angle, &Vector3::x,
               UIPropExport::TIDY),
    Prop::Axis("marker.transform_angle.y", &UICompMarker::transform_angle, &Vector3::y,
               UIPropExport::TIDY),
    Prop::Axis("marker.transform_angle.z", &UICompMarker::transform_angle, &Vector3::z,
               UIPropExport::TIDY),
    Prop::Axis("marker.transform_scale.x", &UICompMarker::transform_scale, &Vector3::x,
               UIPropExport::TIDY),
    Prop::Axis("marker.transform_scale.y", &UICompMarker::transform_scale, &Vector3::y,
               UIPropExport::TIDY),
    Prop::Axis("marker.transform_scale.z", &UICompMarker::transform_scale, &Vector3::z,
               UIPropExport::TIDY),
};
const UIPropTable<UICompMarker> kTable(kProps);

} // namespace

UICompMarker::UICompMarker()
    : area_width(64.0f), area_height(64.0f), enables_scissor_rectangle(false),
      disables_scissor_rectangle(false), push_transform(false), pop_transform(false),
      transform_angle(0.0f, 0.0f, 0.0f), transform_scale(1.0f, 1.0f, 1.0f) {
    type = TYPE;
    interactive = false;
}

UIComp *UICompMarker::Clone(const char *new_name) const {
    UICompMarker *copy = new UICompMarker();
    CloneInto(copy, new_name);
    kTable.Copy(*copy, *this);
    copy->UpdateSize();
    return copy;
}

bool UICompMarker::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    UpdateSize();
    return true;
}

void UICompMarker::UpdateSize() {
    width = area_width;
    height = area_height;
    UpdateDynamicScale();
    base_width = width;
    base_height = height;
    width *= dynamic_scale;
    height *= dynamic_scale;
    StretchToScreen();
}

void UICompMarker::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    if (enables_scissor_rectangle) {
        Vector2 p = GetAlignedPosition();
        kv->PushScissorRectangle((int)p.x, (int)p.y, (int)width, (int)height);
    }
    if (disables_scissor_rectangle)
        kv->PopScissorRectangle();
    if (push_transform) {
        Vector2 s = GetStaticPosition();
        Matrix4 m = ScaleRotationAboutPoint(transform_scale, transform_angle, s.x, s.y, GetDepth());
        kv->PushTransform(&m);
    }
    if (pop_transform)
        kv->PopTransform();
}

void UICompMarker::OnEditDrag(float dt) {
    (void)dt;
    if (UIDragArea(*this, &area_width, &area_height))
        UpdateSize();
}

int UICompMarker::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    return kTable.Set(*this, property, args) ? 0 : ReportUnknownSetProperty(CLASS_NAME, property);
}

int UICompMarker::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    count = kTable.Get(*this, property, answer);
    return count > 0 ? count : ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
}

void UICompMarker::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    kTable.Export(out, *this, reference.As<UICompMarker>());
}
