/*
 * Draws a bitmap cut by two vertical and two horizontal lines into nine pieces, so that a frame
 * can take many sizes while its corners keep their shape. The cut lines are in bitmap pixels, and
 * the client size says how large the middle piece becomes. UpdateSize adds the fixed borders to
 * the client size to get the box, Draw moves the right and lower pieces by the matching amount,
 * and OnEditDrag runs the same sum backwards. All three depend on the bitmap's size, so a bitmap
 * that has none yet gives a placeholder box and draws nothing.
 */
#include "components/ui-comp-ninepatch.h"

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"

namespace {

// Angles below a millionth of a radian count as none, which spares Draw a transform that would
// change nothing visible.
bool Turned(float angle) { return KV_Abs(angle) >= 1e-6f; }

} // namespace

// The nine-patch's entries; a friend of the kind, as they reach its bitmap and cut lines.
struct UICompNinePatchProps {
    using Prop = UIProp<UICompNinePatch>;

    // Compares exactly, without a tolerance, so any difference from the template makes the export
    // write all four numbers.
    static bool SameRect(const UICompNinePatch &a, const UICompNinePatch &b) {
        for (int i = 0; i < 4; i++)
            if (a.client_rect_[i] != b.client_rect_[i])
                return false;
        return true;
    }

    // In the order of the export.
    static inline const Prop kProps[] = {
        Prop::Custom(
            "ninepatch.bitmap",
            // Found without a reference of its own: SetBitmap takes the one the cache mode asks
            // for.
            [](UICompNinePatch &n, const UIPropArgs &args) {
                n.SetBitmap(kv->LoadBitmap(args.Text(0), KV_CACHE_NOTHING));
            },
            [](const UICompNinePatch &n, UIPropAnswer &answer) {
                // An empty text answers for no bitmap and for one without a name, so the script
                // gets a string in either case.
                answer.Text(n.bitmap_ && n.bitmap_->name ? n.bitmap_->name : "");
            },
            [](UICompNinePatch &n, const UICompNinePatch &t) { n.bitmap_ = t.bitmap_; },
            [](UIExportWriter &out, const UICompNinePatch &n, const UICompNinePatch &t) {
                if (n.bitmap_ && n.bitmap_ != t.bitmap_)
                    out.PropertyText("ninepatch.bitmap", n.bitmap_->name);
            }),
        Prop::Custom(
            "ninepatch.bitmap_client_rect",
            [](UICompNinePatch &n, const UIPropArgs &args) {
                for (int i = 0; i < 4; i++)
                    n.client_rect_[i] = args.Number(i);
            },
            nullptr,
            [](UICompNinePatch &n, const UICompNinePatch &t) {
                for (int i = 0; i < 4; i++)
                    n.client_rect_[i] = t.client_rect_[i];
            },
            [](UIExportWriter &out, const UICompNinePatch &n, const UICompNinePatch &t) {
                if (!SameRect(n, t))
                    out.Printf("SetProperty (\"ninepatch.bitmap_client_rect\", %g, %g, %g, %g);\n",
                               n.client_rect_[UICompNinePatch::RECT_LEFT],
                               n.client_rect_[UICompNinePatch::RECT_TOP],
                               n.client_rect_[UICompNinePatch::RECT_RIGHT],
                               n.client_rect_[UICompNinePatch::RECT_BOTTOM]);
            }),
        Prop::Custom(
            "ninepatch.client_size",
            [](UICompNinePatch &n, const UIPropArgs &args) {
                n.client_width_ = args.Whole(0);
                n.client_height_ = args.Whole(1);
            },
            nullptr,
            [](UICompNinePatch &n, const UICompNinePatch &t) {
                n.client_width_ = t.client_width_;
                n.client_height_ = t.client_height_;
            },
            [](UIExportWriter &out, const UICompNinePatch &n, const UICompNinePatch &t) {
                // A difference in one side writes both, because the setter reads width and height
                // together.
                if (n.client_width_ != t.client_width_ || n.client_height_ != t.client_height_)
                    out.Printf("SetProperty (\"ninepatch.client_size\", %d, %d);\n",
                               n.client_width_, n.client_height_);
            },
            UI_PROP_RESIZES),
        // The client size is read one side at a time.
        Prop::Custom(
            "ninepatch.client_width", nullptr,
            [](const UICompNinePatch &n, UIPropAnswer &answer) { answer.Integer(n.client_width_); },
            nullptr, nullptr),
        Prop::Custom(
            "ninepatch.client_height", nullptr,
            [](const UICompNinePatch &n, UIPropAnswer &answer) {
                answer.Integer(n.client_height_);
            },
            nullptr, nullptr),
    };
};

namespace {

const UIPropTable<UICompNinePatch> kTable(UICompNinePatchProps::kProps);
constexpr UICompKindTables<UICompNinePatch> kKind(kTable);

} // namespace

// The default cut lines suit a bitmap of 100 by 100: borders of 10 on each side and a middle of
// 80, drawn 50 wide and high, for a box of 50 + 10 + 10 = 70.
UICompNinePatch::UICompNinePatch()
    : UIComp(kKind), bitmap_(nullptr), client_rect_{10.0f, 10.0f, 90.0f, 90.0f}, client_width_(50),
      client_height_(50) {
    SetInteractive(false);
}

// True only once the bitmap has a real width and height. Draw relies on this, as it divides by
// both to get texture coordinates.
bool UICompNinePatch::HasFrame() const {
    return bitmap_ && bitmap_->width > 0 && bitmap_->height > 0;
}

// Null leaves the current bitmap in place, so this cannot be used to remove one. The new bitmap is
// handed on by its name, and the box is then measured again, as its borders depend on the bitmap.
void UICompNinePatch::SetBitmap(KvBitmap *new_bitmap) {
    if (!new_bitmap)
        return;
    ReplaceBitmap(&bitmap_, new_bitmap->name);
    UpdateSize();
}

void UICompNinePatch::ManageResources(int action) {
    ManageBitmap(bitmap_, action);
    // The bitmap's width and height may become known only through the load, so the box is measured
    // again afterwards.
    if (action == UICOMP_RESOURCES_LOAD)
        UpdateSize();
}

void UICompNinePatch::UpdateSize() {
    // Without a usable bitmap the box is 1 by 1 before scaling, not empty.
    float w = 1.0f, h = 1.0f;
    if (HasFrame()) {
        // The client width plus the left border and whatever lies right of the right cut line: 50
        // + 10 + (100 - 90) = 70.
        w = (float)client_width_ + client_rect_[RECT_LEFT] +
            ((float)bitmap_->width - client_rect_[RECT_RIGHT]);
        h = (float)client_height_ + client_rect_[RECT_TOP] +
            ((float)bitmap_->height - client_rect_[RECT_BOTTOM]);
    }
    SetBaseSize(w, h);
    UseScaleTypeFactor(UIContentScaleFactor(*this, w, h, true));
    // Fractions are cut off, not rounded: 70 at a scale of 1.25 is 87.5 and becomes 87.
    SetSize(truncf(GetDynamicScale() * w), truncf(GetDynamicScale() * h));
}

void UICompNinePatch::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    Vector2 p = GetAlignedPosition();
    float a = GetStaticAlpha();
    float az = GetAngle();
    // Leaves before the transform is pushed, so the push and the pop below stay paired.
    if (a <= 0.0f)
        return;
    bool turned = Turned(az);
    if (turned) {
        Vector2 s = GetStaticPosition();
        Matrix4 m = RotationAboutPoint(az, s.x, s.y);
        kv->PushTransform(&m);
    }
    ApplyDrawState(a);
    float z = kv->GetDepth();
    if (HasFrame()) {
        float bw = (float)bitmap_->width, bh = (float)bitmap_->height;
        // The cut lines across and down, and how far the parts beyond the middle move so that the
        // middle gets the client size.
        const float xs[4] = {0.0f, client_rect_[RECT_LEFT], client_rect_[RECT_RIGHT], bw};
        const float ys[4] = {0.0f, client_rect_[RECT_TOP], client_rect_[RECT_BOTTOM], bh};
        // The shift is the wanted middle less the bitmap's own: 50 - (90 - 10) = -30, which brings
        // the right piece from 90..100 to 60..70. A client size larger than the bitmap's middle
        // gives a positive shift.
        float mx = (float)client_width_ - (client_rect_[RECT_RIGHT] - client_rect_[RECT_LEFT]);
        float my = (float)client_height_ - (client_rect_[RECT_BOTTOM] - client_rect_[RECT_TOP]);
        // The component's static alpha and its colour's own alpha multiply, so 0.5 and 0.5 draw at
        // 0.25.
        ColorRGBA shade(GetColor().r, GetColor().g, GetColor().b, a * GetColor().a);
        uint32_t packed = shade.ToARGB();
        bool scaled = KV_Abs(GetDynamicScale() - 1.0f) >= 1e-6f;
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) {
                KvVertex quad[4];
                for (int corner = 0; corner < 4; corner++) {
                    // The low bit of the corner picks the right side and the high bit the lower
                    // one, so the order is top left, top right, bottom left, bottom right.
                    int xi = column + (corner & 1), yi = row + (corner >> 1);
                    KvVertex &v = quad[corner];
                    // Texture coordinates come from the cut lines before any shift, so each piece
                    // shows the same part of the bitmap whatever the client size.
                    v.u = xs[xi] / bw;
                    v.v = ys[yi] / bh;
                    v.x = p.x + xs[xi] + (xi >= 2 ? mx : 0.0f);
                    v.y = p.y + ys[yi] + (yi >= 2 ? my : 0.0f);
                    if (scaled) {
                        // Scales about the aligned position, which stays put. Neighbouring pieces
                        // compute their shared corners from the same numbers and so still meet.
                        v.x = p.x + (v.x - p.x) * GetDynamicScale();
                        v.y = p.y + (v.y - p.y) * GetDynamicScale();
                    }
                    v.z = z;
                    v.color = packed;
                }
                kv->DrawQuad(bitmap_, quad);
            }
        }
    }
    if (turned)
        kv->PopTransform();
}

// Takes the borders off the dragged span to find the client size: with borders of 10 and 10, a
// span of 120 gives 100. Without a sized bitmap the borders are unknown, and the drag changes
// nothing.
void UICompNinePatch::OnEditDrag(float dt) {
    (void)dt;
    if (!HasFrame())
        return;
    Vector2 box = UIDragSpan(*this);
    float fixed_w = client_rect_[RECT_LEFT] + ((float)bitmap_->width - client_rect_[RECT_RIGHT]);
    float fixed_h = client_rect_[RECT_TOP] + ((float)bitmap_->height - client_rect_[RECT_BOTTOM]);
    client_width_ = KV_FloatToInt32(box.x - fixed_w);
    client_height_ = KV_FloatToInt32(box.y - fixed_h);
    UpdateSize();
}
