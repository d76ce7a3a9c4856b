/*
 * Sizes and draws a filled box from two unscaled side lengths. Property writes and edit drags
 * change those sides; UpdateSize derives the base's size from them, and Draw fills that size. The
 * sides are kept apart from it, so a box that fills nothing still has an extent.
 */
#include "components/ui-comp-rectangle.h"

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"

// The rectangle's entries; a friend of the kind, as they reach its private fields.
struct UICompRectangleProps {
    using Prop = UIProp<UICompRectangle>;

    static inline const Prop kProps[] = {
        Prop::Number("rectangle.rect_width", &UICompRectangle::rect_width_, UIPropExport::PLAIN,
                     UI_PROP_READABLE | UI_PROP_RESIZES),
        Prop::Number("rectangle.rect_height", &UICompRectangle::rect_height_, UIPropExport::PLAIN,
                     UI_PROP_READABLE | UI_PROP_RESIZES),
    };
};

namespace {

const UIPropTable<UICompRectangle> kTable(UICompRectangleProps::kProps);
constexpr UICompKindTables<UICompRectangle> kKind(kTable);

} // namespace

UICompRectangle::UICompRectangle() : UIComp(kKind), rect_width_(0.0f), rect_height_(0.0f) {
    SetInteractive(false);
}

void UICompRectangle::UpdateSize() {
    SetBaseSize(rect_width_, rect_height_);
    float w = GetOwnScale() * rect_width_, h = GetOwnScale() * rect_height_;
    // The product is tested, so a scale of 0 also gives 16; at scale 0.5, sides 100 and 0 pass on
    // 50 and 16.
    SetScaledSize(w == 0.0f ? 16.0f : w, h == 0.0f ? 16.0f : h);
    StretchToScreen();
}

void UICompRectangle::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    Vector2 p = GetAlignedPosition();
    float a = GetStaticAlpha();
    // Leaves before the push, so push and pop stay paired.
    if (a <= 0.0f)
        return;
    float az = GetAngle();
    bool turned = KV_Abs(az) >= 1e-6f;
    if (turned) {
        // The pivot is the component's position, not the aligned corner p.
        Vector2 s = GetStaticPosition();
        Matrix4 m = RotationAboutPoint(az, s.x, s.y);
        kv->PushTransform(&m);
    }
    ApplyDrawState(a);
    // Tests the raw sides, as the 16-unit substitute would otherwise be filled.
    if (rect_width_ > 0.0f && rect_height_ > 0.0f)
        kv->DrawRect(p.x, p.y, GetWidth(), GetHeight());
    if (turned)
        kv->PopTransform();
}

void UICompRectangle::OnEditDrag(float dt) {
    (void)dt;
    Vector2 span = UIDragSpan(*this);
    rect_width_ = span.x;
    rect_height_ = span.y;
    SetSize(span.x, span.y);
    // Must follow the field writes, which it reads.
    UpdateSize();
}
