#include "components/ui-comp-ninepatch.h"

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-properties.h"

namespace {

bool Turned(float angle) { return KV_Abs(angle) >= 1e-6f; }

} // namespace

UICompNinePatch::UICompNinePatch()
    : bitmap(nullptr), client_rect{10.0f, 10.0f, 90.0f, 90.0f}, client_width(50),
      client_height(50) {
    type = TYPE;
    interactive = false;
}

bool UICompNinePatch::HasFrame() const { return bitmap && bitmap->width > 0 && bitmap->height > 0; }

void UICompNinePatch::SetBitmap(KvBitmap *new_bitmap) {
    if (!new_bitmap)
        return;
    ReplaceBitmap(&bitmap, new_bitmap->name);
    UpdateSize();
}

UIComp *UICompNinePatch::Clone(const char *new_name) const {
    return CloneInto(new UICompNinePatch(), new_name);
}

bool UICompNinePatch::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    const UICompNinePatch *t = static_cast<const UICompNinePatch *>(source);
    bitmap = t->bitmap;
    client_width = t->client_width;
    client_height = t->client_height;
    for (int i = 0; i < 4; i++)
        client_rect[i] = t->client_rect[i];
    UpdateSize();
    return true;
}

void UICompNinePatch::ManageResources(int action) {
    ManageBitmap(bitmap, action);
    if (action == UICOMP_RESOURCES_LOAD)
        UpdateSize();
}

void UICompNinePatch::UpdateSize() {
    float w = 1.0f, h = 1.0f;
    if (HasFrame()) {
        w = (float)client_width + client_rect[RECT_LEFT] +
            ((float)bitmap->width - client_rect[RECT_RIGHT]);
        h = (float)client_height + client_rect[RECT_TOP] +
            ((float)bitmap->height - client_rect[RECT_BOTTOM]);
    }
    base_width = w;
    base_height = h;
    scale_type_factor = UIContentScaleFactor(*this, w, h, true);
    dynamic_scale = scale_type_factor * GetScale();
    width = truncf(dynamic_scale * w);
    height = truncf(dynamic_scale * h);
}

void UICompNinePatch::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    Vector2 p = GetAlignedPosition();
    float a = GetStaticAlpha();
    float az = GetAngle();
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
        float bw = (float)bitmap->width, bh = (float)bitmap->height;
        // The cut lines across and down, and how far the parts beyond the middle move so that the
        // middle gets the client size.
        const float xs[4] = {0.0f, client_rect[RECT_LEFT], client_rect[RECT_RIGHT], bw};
        const float ys[4] = {0.0f, client_rect[RECT_TOP], client_rect[RECT_BOTTOM], bh};
        float mx = (float)client_width - (client_rect[RECT_RIGHT] - client_rect[RECT_LEFT]);
        float my = (float)client_height - (client_rect[RECT_BOTTOM] - client_rect[RECT_TOP]);
        ColorRGBA shade(color.r, color.g, color.b, a * color.a);
        uint32_t packed = shade.ToARGB();
        bool scaled = KV_Abs(dynamic_scale - 1.0f) >= 1e-6f;
        for (int row = 0; row < 3; row++) {
            for (int column = 0; column < 3; column++) {
                KvVertex quad[4];
                for (int corner = 0; corner < 4; corner++) {
                    int xi = column + (corner & 1), yi = row + (corner >> 1);
                    KvVertex &v = quad[corner];
                    v.u = xs[xi] / bw;
                    v.v = ys[yi] / bh;
                    v.x = p.x + xs[xi] + (xi >= 2 ? mx : 0.0f);
                    v.y = p.y + ys[yi] + (yi >= 2 ? my : 0.0f);
                    if (scaled) {
                        v.x = p.x + (v.x - p.x) * dynamic_scale;
                        v.y = p.y + (v.y - p.y) * dynamic_scale;
                    }
                    v.z = z;
                    v.color = packed;
                }
                kv->DrawQuad(bitmap, quad);
            }
        }
    }
    if (turned)
        kv->PopTransform();
}

void UICompNinePatch::OnEditDrag(float dt) {
    (void)dt;
    if (!HasFrame())
        return;
    Vector2 box = UIDragSpan(*this);
    float fixed_w = client_rect[RECT_LEFT] + ((float)bitmap->width - client_rect[RECT_RIGHT]);
    float fixed_h = client_rect[RECT_TOP] + ((float)bitmap->height - client_rect[RECT_BOTTOM]);
    client_width = KV_FloatToInt32(box.x - fixed_w);
    client_height = KV_FloatToInt32(box.y - fixed_h);
    UpdateSize();
}

int UICompNinePatch::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (KV_StrEqual(property, "ninepatch.bitmap")) {
        // Found without a reference of its own: SetBitmap takes the one the cache mode asks for.
        SetBitmap(kv->LoadBitmap(args.Text(0), KV_CACHE_NOTHING));
    } else if (KV_StrEqual(property, "ninepatch.client_size")) {
        client_width = args.Whole(0);
        client_height = args.Whole(1);
        UpdateSize();
    } else if (KV_StrEqual(property, "ninepatch.bitmap_client_rect")) {
        for (int i = 0; i < 4; i++)
            client_rect[i] = args.Number(0 + i);
    } else {
        return ReportUnknownProperty(CLASS_NAME, "SetProperty", property);
    }
    return 0;
}

int UICompNinePatch::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (KV_StrEqual(property, "ninepatch.bitmap"))
        answer.Text(bitmap && bitmap->name ? bitmap->name : "");
    else if (KV_StrEqual(property, "ninepatch.client_width"))
        answer.Integer(client_width);
    else if (KV_StrEqual(property, "ninepatch.client_height"))
        answer.Integer(client_height);
    else
        return ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
    return 1;
}

void UICompNinePatch::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompNinePatch &t = reference.As<UICompNinePatch>();
    if (bitmap && bitmap != t.bitmap)
        out.PropertyText("ninepatch.bitmap", bitmap->name);
    bool rect_differs = false;
    for (int i = 0; i < 4; i++)
        rect_differs = rect_differs || client_rect[i] != t.client_rect[i];
    if (rect_differs)
        out.Printf("SetProperty (\"ninepatch.bitmap_client_rect\", %g, %g, %g, %g);\n",
                   client_rect[RECT_LEFT], client_rect[RECT_TOP], client_rect[RECT_RIGHT],
                   client_rect[RECT_BOTTOM]);
    if (client_width != t.client_width || client_height != t.client_height)
        out.Printf("SetProperty (\"ninepatch.client_size\", %d, %d);\n", client_width,
                   client_height);
}
