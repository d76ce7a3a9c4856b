#include "components/ui-comp-marker.h"

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-properties.h"

namespace {

struct FlagProperty {
    const char *name;
    bool UICompMarker::*field;
};
const FlagProperty kFlags[] = {
    {"marker.enables_scissor_rectangle", &UICompMarker::enables_scissor_rectangle},
    {"marker.disables_scissor_rectangle", &UICompMarker::disables_scissor_rectangle},
    {"marker.push_transform", &UICompMarker::push_transform},
    {"marker.pop_transform", &UICompMarker::pop_transform},
};

struct TransformProperty {
    const char *name;
    Vector3 UICompMarker::*vector;
    float Vector3::*axis;
};
const TransformProperty kTransformValues[] = {
    {"marker.transform_angle.x", &UICompMarker::transform_angle, &Vector3::x},
    {"marker.transform_angle.y", &UICompMarker::transform_angle, &Vector3::y},
    {"marker.transform_angle.z", &UICompMarker::transform_angle, &Vector3::z},
    {"marker.transform_scale.x", &UICompMarker::transform_scale, &Vector3::x},
    {"marker.transform_scale.y", &UICompMarker::transform_scale, &Vector3::y},
    {"marker.transform_scale.z", &UICompMarker::transform_scale, &Vector3::z},
};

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
    copy->area_width = area_width;
    copy->area_height = area_height;
    for (const FlagProperty &f : kFlags)
        copy->*f.field = this->*f.field;
    copy->transform_angle = transform_angle;
    copy->transform_scale = transform_scale;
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
    UIStretchToScreen(*this);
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
    if (KV_StrEqual(property, "marker.area_width")) {
        area_width = args.Number(0);
        return 0;
    }
    if (KV_StrEqual(property, "marker.area_height")) {
        area_height = args.Number(0);
        return 0;
    }
    for (const FlagProperty &f : kFlags) {
        if (KV_StrEqual(property, f.name)) {
            bool on = args.Truth(0);
            this->*f.field = on;
            // A marker opens the scissor or closes it, never both.
            if (on && f.field == &UICompMarker::enables_scissor_rectangle)
                disables_scissor_rectangle = false;
            if (on && f.field == &UICompMarker::disables_scissor_rectangle)
                enables_scissor_rectangle = false;
            return 0;
        }
    }
    for (const TransformProperty &t : kTransformValues) {
        if (KV_StrEqual(property, t.name)) {
            (this->*t.vector).*t.axis = args.Number(0);
            return 0;
        }
    }
    return ReportUnknownSetProperty(CLASS_NAME, property);
}

int UICompMarker::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (KV_StrEqual(property, "marker.area_width"))
        answer.Number(area_width);
    else if (KV_StrEqual(property, "marker.area_height"))
        answer.Number(area_height);
    else
        return ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
    return 1;
}

void UICompMarker::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompMarker &t = reference.As<UICompMarker>();
    if (area_width != t.area_width)
        out.Printf("SetProperty (\"marker.area_width\", %g);\n", area_width);
    if (area_height != t.area_height)
        out.Printf("SetProperty (\"marker.area_height\", %g);\n", area_height);
    // Written as Lua booleans: the setter reads Lua truth, to which a 0 is true.
    for (const FlagProperty &f : kFlags)
        if (this->*f.field != t.*f.field)
            out.Printf("SetProperty (\"%s\", %s);\n", f.name, this->*f.field ? "true" : "false");
    for (const TransformProperty &p : kTransformValues) {
        float value = (this->*p.vector).*p.axis, other = (t.*p.vector).*p.axis;
        if (!(KV_Abs(value - other) < 1e-6f))
            out.Printf("SetProperty (\"%s\", %g);\n", p.name, KV_Abs(value) < 1e-6f ? 0.0f : value);
    }
}
