/*
 * Draws the slider from up to four bitmaps and turns pointer positions and key presses into a
 * value between 0 and 1. Draw maps the value to a fill edge along the track and OnCursorDrag maps
 * a pointer position back to a value, so a change to the padding arithmetic in one has to be
 * matched in the other. Both take the orientation from IsHorizontal, and so from the panel's
 * shape. Drags and keys meet in ChangeValue, which clamps and clicks the component.
 */
#include "components/ui-comp-slider.h"

#include <math.h>

#include "bitmap.h"
#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "lua/engine-lua.h"

namespace {

// Ten presses, give or take rounding, cross the whole range from 0 to 1.
const float kKeyStep = 0.1f;

} // namespace

// The slider's entries; a friend of the kind, as they reach its bitmaps, padding and value.
struct UICompSliderProps {
    static inline const UIBitmapSlot<UICompSlider> kBitmapSlots[] = {
        {"slider.bm_panel", &UICompSlider::bm_panel_, UI_SLOT_RESIZES | UI_SLOT_READABLE},
        {"slider.bm_panel_over", &UICompSlider::bm_panel_over_, UI_SLOT_RESIZES | UI_SLOT_READABLE},
        {"slider.bm_full", &UICompSlider::bm_full_, UI_SLOT_RESIZES | UI_SLOT_READABLE},
        {"slider.bm_marker", &UICompSlider::bm_marker_, UI_SLOT_READABLE},
    };

    using Prop = UIProp<UICompSlider>;

    static inline const Prop kProps[] = {
        Prop::Pair("slider.padding", &UICompSlider::padding_, UIPropExport::QUOTED),
        // The value is the player's, not the look's: neither copied nor written.
        Prop::Number("slider.value", &UICompSlider::value_, UIPropExport::NONE,
                     UI_PROP_READABLE | UI_PROP_NO_COPY),
    };
};

namespace {

const UIBitmapSlots<UICompSlider> kBitmaps(UICompSliderProps::kBitmapSlots);
const UIPropTable<UICompSlider> kTable(UICompSliderProps::kProps);
constexpr UICompKindTables<UICompSlider> kKind(kTable, &kBitmaps);

} // namespace

void DrawBitmapPartScaled(KvBitmap *bitmap, float x, float y, float x0, float y0, float x1,
                          float y1, float scale, float alpha) {
    // Besides null, an empty bitmap is refused here because its size divides the source
    // coordinates below.
    if (!bitmap || bitmap->width <= 0 || bitmap->height <= 0)
        return;
    float bw = (float)bitmap->width, bh = (float)bitmap->height;
    const float us[2] = {x0 / bw, x1 / bw}, vs[2] = {y0 / bh, y1 / bh};
    const float xs[2] = {x, x + (x1 - x0) * scale}, ys[2] = {y, y + (y1 - y0) * scale};
    uint32_t packed = ColorRGBA(1.0f, 1.0f, 1.0f, alpha).ToARGB();
    float z = kv->GetDepth();
    KvVertex quad[4];
    for (int corner = 0; corner < 4; corner++) {
        KvVertex &v = quad[corner];
        // Bit 0 of the corner picks left or right and bit 1 top or bottom, so the order is top
        // left, top right, bottom left, bottom right.
        v.x = xs[corner & 1];
        v.y = ys[corner >> 1];
        v.z = z;
        v.color = packed;
        v.u = us[corner & 1];
        v.v = vs[corner >> 1];
    }
    kv->DrawQuad(bitmap, quad);
}

UICompSlider::UICompSlider()
    : UIComp(kKind), value_(0.5f), bm_panel_(nullptr), bm_panel_over_(nullptr), bm_full_(nullptr),
      bm_marker_(nullptr), padding_(0.0f, 0.0f) {}

bool UICompSlider::IsHorizontal() const {
    // A square panel counts as vertical, and so does a slider without a panel.
    return bm_panel_ && bm_panel_->width > bm_panel_->height;
}

Vector2 UICompSlider::TrackSize() const {
    // Width and height fall back to the panel's separately; with neither bitmap the track is 0 x
    // 0.
    float fw = bm_full_ && bm_full_->width > 0 ? (float)bm_full_->width
                                               : (bm_panel_ ? (float)bm_panel_->width : 0.0f);
    float fh = bm_full_ && bm_full_->height > 0 ? (float)bm_full_->height
                                                : (bm_panel_ ? (float)bm_panel_->height : 0.0f);
    return Vector2(fw, fh);
}

void UICompSlider::UpdateSize() {
    float w = 16.0f, h = 16.0f;
    // The first bitmap present gives the size, and the marker can only enlarge it: a 200 x 20
    // panel with a 16 x 32 marker makes 200 x 32. With no bitmap at all it stays 16 x 16.
    KvBitmap *sizing = bm_panel_ ? bm_panel_ : bm_panel_over_ ? bm_panel_over_ : bm_full_;
    if (sizing) {
        w = (float)sizing->width;
        h = (float)sizing->height;
    }
    if (bm_marker_) {
        w = KV_Max(w, (float)bm_marker_->width);
        h = KV_Max(h, (float)bm_marker_->height);
    }
    SetContentSize(w, h);
}

void UICompSlider::Draw() {
    if (GetUICompHost()->IsResizeModeActive() || InheritsScale())
        UpdateSize();
    Vector2 p = GetAlignedPosition();
    float s = GetDynamicScale();
    float a = GetStaticAlpha();
    ApplyDrawState(a);
    float turn = GetAngle();
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        // The turn is about the component's position, not about the corner p that the bitmaps are
        // laid out from.
        Vector2 pivot = GetStaticPosition();
        Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
        kv->PushTransform(&rotation);
    }
    // Panel, hover panel and track are centred on this point, so bitmaps of different sizes stay
    // concentric.
    float cx = p.x + GetWidth() / 2.0f, cy = p.y + GetHeight() / 2.0f;
    if (bm_panel_)
        DrawBitmapScaled(bm_panel_, cx - s * bm_panel_->width / 2.0f,
                         cy - s * bm_panel_->height / 2.0f, s);
    if (bm_panel_over_ && GetHoverRamp() > 0.0f) {
        kv->SetAlpha(a * GetHoverRamp() * GetColor().a);
        DrawBitmapScaled(bm_panel_over_, cx - s * bm_panel_over_->width / 2.0f,
                         cy - s * bm_panel_over_->height / 2.0f, s);
        // Back to the plain alpha, or the marker would fade with the hover ramp.
        kv->SetAlpha(a * GetColor().a);
    }
    if (bm_full_) {
        Vector2 f = TrackSize();
        float ox = cx - s * f.x / 2.0f, oy = cy - s * f.y / 2.0f;
        float full_w = (float)bm_full_->width, full_h = (float)bm_full_->height;
        if (IsHorizontal()) {
            // e is the fill edge in unscaled track pixels. With a width of 200, paddings of 10 and
            // 10 and a value of 0.25 it is 10 + 0.25 * 180 = 55.
            float e = padding_.x + value_ * (f.x - padding_.x - padding_.y);
            DrawBitmapPartScaled(bm_full_, ox, oy, 0.0f, 0.0f, e, full_h, s, a * GetColor().a);
            if (bm_marker_)
                kv->DrawBitmapRS(bm_marker_, ox + s * e, oy + s * full_h / 2.0f, 0.0f, s);
        } else {
            // t counts from the top, hence the 1 - value: height 100, paddings 10 (bottom) and 20
            // (top) and a value of 0.25 give 20 + 0.75 * 70 = 72.5, and the strip from there down
            // is drawn.
            float t = padding_.y + (1.0f - value_) * (f.y - padding_.x - padding_.y);
            if (full_w > 0.0f)
                DrawBitmapPartScaled(bm_full_, ox, oy + s * t, 0.0f, t, full_w, full_h, s,
                                     a * GetColor().a);
            // Without a panel the marker centres on the track.
            float across = bm_panel_ ? (float)bm_panel_->width : f.x;
            if (bm_marker_)
                kv->DrawBitmapRS(bm_marker_, ox + s * across / 2.0f, oy + s * t, 0.0f, s);
        }
    }
    if (turned)
        kv->PopTransform();
}

void UICompSlider::ChangeValue(float new_value) {
    float old = value_;
    value_ = KV_Min(KV_Max(new_value, 0.0f), 1.0f);
    // The clamped value is compared, so pushing on at either end clicks nothing: from 0.95 a key
    // step up gives 1 and one click, the next step none.
    if (value_ != old) {
        UICompHost *host = GetUICompHost();
        host->ClickComponent(this, host->GetUISetOfScreen(GetScreen()));
    }
}

bool UICompSlider::OnCursorDrag(ScreenCursor *cursor, const Vector2 &position, float dt) {
    (void)dt;
    if (!GetUICompHost()->IsCursorButtonHeld(cursor))
        return true;
    if (!bm_panel_)
        return false;
    if (!bm_full_)
        return true;
    Vector2 p = GetAlignedPosition();
    float s = GetDynamicScale();
    bool horizontal = IsHorizontal();
    float turn = GetAngle();
    float along, length, start;
    if (KV_Abs(turn) < 1e-6f) {
        Vector2 f = TrackSize();
        float ox = p.x + GetWidth() / 2.0f - s * f.x / 2.0f;
        float oy = p.y + GetHeight() / 2.0f - s * f.y / 2.0f;
        along = horizontal ? position.x - ox : position.y - oy;
        length = (horizontal ? f.x : f.y) - padding_.x - padding_.y;
    } else {
        Vector2 d(position.x - (p.x + GetWidth() / 2.0f), position.y - (p.y + GetHeight() / 2.0f));
        float c = cosf(-turn), sn = sinf(-turn);
        float lx = d.x * c - d.y * sn + GetWidth() / 2.0f;
        float ly = d.x * sn + d.y * c + GetHeight() / 2.0f;
        along = horizontal ? lx : ly;
        length = (horizontal ? (float)bm_full_->width : (float)bm_full_->height) - padding_.x -
                 padding_.y;
    }
    // Paddings that fill the whole bitmap leave no track to point at.
    if (length <= 0.0f || s <= 0.0f)
        return true;
    start = horizontal ? padding_.x : padding_.y;
    // The inverse of the fill edge in Draw: unturned at scale 2, a pointer 110 along a 200 pixel
    // track with paddings of 10 gives (110 - 20) / 360 = 0.25.
    float fraction = (along - s * start) / (s * length);
    ChangeValue(horizontal ? fraction : 1.0f - fraction);
    return true;
}

bool UICompSlider::OnNavigationKey(ScreenCursor *cursor, int key, float dt) {
    (void)cursor, (void)dt;
    if (!bm_panel_)
        return false;
    int lower = IsHorizontal() ? 37 : 38;
    int raise = IsHorizontal() ? 39 : 40;
    if (key == lower)
        ChangeValue(value_ - kKeyStep);
    else if (key == raise)
        ChangeValue(value_ + kKeyStep);
    else
        return false;
    // A direction key is taken even when the value is already at its limit.
    return true;
}
