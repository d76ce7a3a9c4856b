#include "components/ui-comp-ruler.h"

#include <math.h>

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "lua/engine-lua.h"

namespace {

const float kQuarterTurn = kHalfPi;
// The most segments one ruler draws in a frame, whatever their width.
const double kMaxSegments = 16384.0;

bool IsFinite(const Vector2 &v) { return isfinite(v.x) && isfinite(v.y); }

// The stretch along the bar (x across, else y) in the ruler's own frame, turned about the pivot,
// that can show on the display: the display's corners brought into that frame, with a display's
// diagonal to spare on either side for transforms pushed around the ruler.
void VisibleSpan(const Vector2 &pivot, float turn, bool across, double *lo, double *hi) {
    UIScreenFrame frame = UIScreenFrame::Current();
    double w = frame.display_width, h = frame.display_height;
    double c = cos(-(double)turn), sn = sin(-(double)turn);
    const double corners[4][2] = {{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}};
    *lo = INFINITY;
    *hi = -INFINITY;
    for (const auto &corner : corners) {
        double dx = corner[0] - pivot.x, dy = corner[1] - pivot.y;
        double along = across ? pivot.x + c * dx - sn * dy : pivot.y + sn * dx + c * dy;
        *lo = fmin(*lo, along);
        *hi = fmax(*hi, along);
    }
    double spare = sqrt(w * w + h * h);
    *lo -= spare;
    *hi += spare;
}

// Client sizes and the cap offset must be numbers a size can be made of.
bool RefuseNumber(const char *property, float value, const char *comp_name) {
    if (isfinite(value))
        return false;
    kv->Popup(KV_LOG_WARNING,
              "UICompRuler::SetProperty: '%s' of '%s' must be a finite number; it is unchanged.\n",
              property, comp_name ? comp_name : "");
    return true;
}

using Prop = UIProp<UICompRuler>;

// A bitmap found without a reference of its own: ReplaceBitmap takes the one the cache mode asks
// for. A table that refused the name leaves the one there; a name that opens no file shows
// nothing. Read and written by its own name.
template <KvBitmap *UICompRuler::*Slot, const char *Name> constexpr Prop BitmapProp() {
    return Prop::Custom(
        Name,
        [](UICompRuler &r, const UIPropArgs &args) {
            if (KvBitmap *found = kv->LoadBitmap(args.Text(0), KV_CACHE_NOTHING))
                r.ReplaceBitmap(&(r.*Slot), found->name);
            else if (!KVI_BitmapNameTakesRecord(args.Text(0)))
                r.ReplaceBitmap(&(r.*Slot), args.Text(0));
        },
        [](const UICompRuler &r, UIPropAnswer &answer) {
            const KvBitmap *bitmap = r.*Slot;
            answer.Text(bitmap && bitmap->name ? bitmap->name : "");
        },
        [](UICompRuler &r, const UICompRuler &t) { r.*Slot = t.*Slot; },
        [](UIExportWriter &out, const UICompRuler &r, const UICompRuler &t) {
            const KvBitmap *bitmap = r.*Slot;
            if (bitmap && bitmap != t.*Slot)
                out.PropertyText(Name, bitmap->name);
        },
        UI_PROP_RESIZES);
}

// A size of the ruler: a finite number (anything else is refused and changes nothing), read as
// a whole one.
template <float UICompRuler::*Field, const char *Name> constexpr Prop SizeProp() {
    return Prop::Number(Name, Field, UIPropExport::FIXED)
        .Setting([](UICompRuler &r, const UIPropArgs &args) {
            float value = args.NumberAsGiven(0);
            if (RefuseNumber(Name, value, r.GetName()))
                return;
            r.*Field = value;
            r.UpdateSize();
        })
        .Getting([](const UICompRuler &r, UIPropAnswer &answer) {
            answer.Integer(KV_FloatToInt32(r.*Field));
        });
}

constexpr char kEndpointBitmap[] = "ruler.endpoint_bitmap";
constexpr char kRepeatBitmap[] = "ruler.repeat_bitmap";
constexpr char kClientWidth[] = "ruler.client_width";
constexpr char kClientHeight[] = "ruler.client_height";
constexpr char kEndpointOffset[] = "ruler.endpoint_offset";

} // namespace

// The ruler's entries; a friend of the kind, as they name its fields.
struct UICompRulerProps {
    // In the order of the export.
    static inline const Prop kProps[] = {
        BitmapProp<&UICompRuler::endpoint_bitmap_, kEndpointBitmap>(),
        BitmapProp<&UICompRuler::repeat_bitmap_, kRepeatBitmap>(),
        SizeProp<&UICompRuler::client_width_, kClientWidth>(),
        SizeProp<&UICompRuler::client_height_, kClientHeight>(),
        SizeProp<&UICompRuler::endpoint_offset_, kEndpointOffset>(),
    };
};

namespace {

const UIPropTable<UICompRuler> kTable(UICompRulerProps::kProps);
constexpr UICompKindTables<UICompRuler> kKind(kTable);

} // namespace

UICompRuler::UICompRuler()
    : UIComp(kKind), endpoint_bitmap_(nullptr), repeat_bitmap_(nullptr), client_width_(50.0f),
      client_height_(25.0f), endpoint_offset_(0.0f) {
    SetInteractive(false);
}

bool UICompRuler::HasBitmaps() const {
    return endpoint_bitmap_ && repeat_bitmap_ && endpoint_bitmap_->width > 0 &&
           repeat_bitmap_->width > 0;
}

void UICompRuler::ManageResources(int action) {
    ManageBitmap(endpoint_bitmap_, action);
    ManageBitmap(repeat_bitmap_, action);
    if (action == UICOMP_RESOURCES_LOAD)
        UpdateSize();
}

void UICompRuler::UpdateSize() {
    float w = client_width_, h = client_height_;
    SetBaseSize(w, h);
    // Both fit types fit inside the screen.
    UseScaleTypeFactor(UIContentScaleFactor(*this, w, h, false));
    float e = (GetAlign() & KV_ALIGN_HCENTER) ? 2.0f : 1.0f;
    SetSize(truncf(GetDynamicScale() * w * e), truncf(GetDynamicScale() * h * e));
    if (HasBitmaps()) {
        // The thickness is the bitmaps'.
        float m =
            (float)KV_Max(endpoint_bitmap_->height, repeat_bitmap_->height) * GetDynamicScale();
        if (GetWidth() > GetHeight())
            SetSize(GetWidth(), m);
        else if (GetWidth() < GetHeight())
            SetSize(m, GetHeight());
    }
}

void UICompRuler::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    float alpha_now = GetStaticAlpha();
    if (alpha_now <= 0.0f)
        return;
    float turn = GetAngle();
    bool turned = KV_Abs(turn) >= 1e-6f;
    Vector2 s = GetStaticPosition();
    if (turned) {
        Matrix4 m = RotationAboutPoint(turn, s.x, s.y);
        kv->PushTransform(&m);
    }
    ApplyDrawState(alpha_now);
    if (HasBitmaps()) {
        float k = GetDynamicScale();
        Vector2 box = s - UIAlignOffset(GetAlign(), GetWidth(), GetHeight());
        int c = endpoint_bitmap_->width / 2, r = repeat_bitmap_->width / 2;
        float step = (float)repeat_bitmap_->width * k;
        float offset = endpoint_offset_ * k;
        bool across = client_width_ > client_height_;
        // Along the bar: where it starts and ends, and the middle of the other axis.
        float start = across ? box.x : box.y;
        float length = across ? GetWidth() : GetHeight();
        float middle = across ? box.y + GetHeight() / 2.0f : box.x + GetWidth() / 2.0f;
        float a = start + (float)c * k, b = start + length - (float)c * k;
        float bitmap_angle = across ? 0.0f : kQuarterTurn;
        auto at = [&](float along) {
            return across ? Vector2(along, middle) : Vector2(middle, along);
        };
        // A ruler of no scale has segments of no length: there would be no end to them. Of a
        // long ruler only the segments about the display are drawn, and never more than
        // kMaxSegments, so a ruler of any length draws in bounded time.
        if (step > 0.0f) {
            double first = (double)a + (double)r * k;
            double count = ceil((double)(KV_Abs(b - a) / step));
            double lo, hi;
            VisibleSpan(s, turn, across, &lo, &hi);
            double begin = fmax(0.0, floor((lo - first) / step) - 1.0);
            double end = fmin(count, ceil((hi - first) / step) + 1.0);
            int segments = end > begin ? (int)fmin(end - begin, kMaxSegments) : 0;
            for (int n = 0; n < segments; n++) {
                float i = (float)(begin + n);
                Vector2 q = at(a + (float)r * k + i * step);
                kv->DrawBitmapRS(repeat_bitmap_, q.x, q.y, bitmap_angle, k);
            }
        }
        Vector2 near_cap = at(a - offset), far_cap = at(b + offset);
        if (IsFinite(near_cap))
            kv->DrawBitmapRS(endpoint_bitmap_, near_cap.x, near_cap.y, bitmap_angle, k);
        if (IsFinite(far_cap))
            DrawBitmapMirroredRS(endpoint_bitmap_, far_cap.x, far_cap.y, bitmap_angle, k);
    }
    if (turned)
        kv->PopTransform();
}

void UICompRuler::OnEditDrag(float dt) {
    (void)dt;
    if (GetDynamicScale() == 0.0f)
        return;
    Vector2 d = GetUICompHost()->GetCursorPosition() - GetStaticPosition();
    client_width_ = KV_Abs(d.x) / GetDynamicScale();
    client_height_ = KV_Abs(d.y) / GetDynamicScale();
    UpdateSize();
}
