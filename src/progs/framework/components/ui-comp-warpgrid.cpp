#include "components/ui-comp-warpgrid.h"

#include <math.h>
#include <string.h>

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "korva-names.h"
#include "managers/program-hooks.h"

namespace {

const char kPrefix[] = "warpgrid.";
const int kPrefixLength = sizeof(kPrefix) - 1;

const char *const kWarpTypeWords[] = {"WIND", "RIPPLE", "HEAT_HAZE", "ALPHA_RIPPLE"};
const int kWarpTypeCount = sizeof(kWarpTypeWords) / sizeof(kWarpTypeWords[0]);

const char *OwnName(const char *property) {
    return KV_StrStartsWith(property, kPrefix) ? property + kPrefixLength : nullptr;
}

bool Differs(float a, float b) { return KV_Abs(a - b) >= 1e-6f; }

uint32_t AlphaOf(uint32_t color) { return color >> 24; }
uint32_t WithAlpha(uint32_t color, float alpha_byte) {
    uint32_t a = (uint32_t)KV_Clamp(alpha_byte, 0.0f, 255.0f);
    return (color & 0x00ffffffu) | (a << 24);
}

using Warp = UICompWarpGrid;
using Prop = UIProp<UICompWarpGrid>;

// The settings of the effect are written when they differ from the reference's by a millionth or
// more.
void WriteNumber(UIExportWriter &out, const char *property, float value, float was) {
    if (Differs(value, was))
        out.Printf("SetProperty (\"%s\", %g);\n", property, value);
}
void WritePoint(UIExportWriter &out, const char *property, const Vector2 &value,
                const Vector2 &was) {
    if (Differs(value.x, was.x) || Differs(value.y, was.y))
        out.Printf("SetProperty (\"%s\", %g, %g);\n", property, value.x, value.y);
}

// In the order of the export. Only the bitmap is read; the other settings are written, not
// read. The vertex grid goes along in CopyFrom.
const Prop kProps[] = {
    Prop::Custom(
        "warpgrid.bitmap",
        [](Warp &w, const UIPropArgs &args) {
            // Found without a reference of its own: SetBitmap takes the one the cache mode asks
            // for. A failed lookup (a full bitmap table) keeps the bitmap the grid shows.
            KvBitmap *found = kv->LoadBitmap(args.Text(0), KV_CACHE_NOTHING);
            if (!found)
                return;
            w.SetBitmap(found);
            w.InitGridVertices();
        },
        [](const Warp &w, UIPropAnswer &answer) {
            answer.Text(w.bitmap && w.bitmap->name ? w.bitmap->name : "");
        },
        [](Warp &w, const Warp &t) { w.bitmap = t.bitmap; },
        [](UIExportWriter &out, const Warp &w, const Warp &t) {
            if (w.bitmap && w.bitmap != t.bitmap)
                out.PropertyText("warpgrid.bitmap",
                                 UIComp::GetExportBitmapName(w.bitmap->name).Get());
        }),
    // Not copied.
    Prop::Custom(
        "warpgrid.warp_type",
        [](Warp &w, const UIPropArgs &args) { w.warp_type = GetWarpTypeFromString(args.Text(0)); },
        nullptr, nullptr,
        [](UIExportWriter &out, const Warp &w, const Warp &t) {
            if (w.warp_type != t.warp_type)
                out.PropertyText("warpgrid.warp_type", GetWarpTypeAsString(w.warp_type));
        }),
    // The grid is laid anew only when its size changes.
    Prop::Custom(
        "warpgrid.grid_size",
        [](Warp &w, const UIPropArgs &args) {
            int width = args.Whole(0), height = args.Whole(1);
            if (width != w.grid_width || height != w.grid_height) {
                w.AllocateGridVertices(width, height);
                w.InitGridVertices();
            }
        },
        nullptr, nullptr,
        [](UIExportWriter &out, const Warp &w, const Warp &t) {
            if (w.grid_width != t.grid_width || w.grid_height != t.grid_height)
                out.Printf("SetProperty (\"warpgrid.grid_size\", %d, %d);\n", w.grid_width,
                           w.grid_height);
        }),
    Prop::Pair("warpgrid.warp_source_pos", &Warp::warp_source_pos, UIPropExport::NONE)
        .Writing([](UIExportWriter &out, const Warp &w, const Warp &t) {
            WritePoint(out, "warpgrid.warp_source_pos", w.warp_source_pos, t.warp_source_pos);
        }),
    Prop::Pair("warpgrid.warp_target_pos", &Warp::warp_target_pos, UIPropExport::NONE)
        .Writing([](UIExportWriter &out, const Warp &w, const Warp &t) {
            WritePoint(out, "warpgrid.warp_target_pos", w.warp_target_pos, t.warp_target_pos);
        }),
    Prop::Number("warpgrid.warp_angle", &Warp::warp_angle, UIPropExport::NONE)
        .Writing([](UIExportWriter &out, const Warp &w, const Warp &t) {
            WriteNumber(out, "warpgrid.warp_angle", w.warp_angle, t.warp_angle);
        }),
    Prop::Number("warpgrid.warp_power", &Warp::warp_power, UIPropExport::NONE)
        .Writing([](UIExportWriter &out, const Warp &w, const Warp &t) {
            WriteNumber(out, "warpgrid.warp_power", w.warp_power, t.warp_power);
        }),
    // A double: set as a number, compared and written at its own precision.
    Prop::Custom(
        "warpgrid.warp_time_multiplier",
        [](Warp &w, const UIPropArgs &args) { w.warp_time_multiplier = args.Number(0); }, nullptr,
        [](Warp &w, const Warp &t) { w.warp_time_multiplier = t.warp_time_multiplier; },
        [](UIExportWriter &out, const Warp &w, const Warp &t) {
            if (KV_Abs(w.warp_time_multiplier - t.warp_time_multiplier) >= 1e-6)
                out.Printf("SetProperty (\"warpgrid.warp_time_multiplier\", %g);\n",
                           w.warp_time_multiplier);
        }),
    // The effect clock, as the script gives it; neither copied nor written.
    Prop::Custom(
        "warpgrid.warp_akey", [](Warp &w, const UIPropArgs &args) { w.warp_akey = args.Raw(0); },
        nullptr, nullptr, nullptr),
};
const UIPropTable<UICompWarpGrid> kTable(kProps);

} // namespace

const char *GetWarpTypeAsString(int type) {
    if (type >= 0 && type < kWarpTypeCount)
        return kWarpTypeWords[type];
    kv->Popup(KV_LOG_WARNING, "GetWarpTypeAsString: Unknown type %d. Using WIND instead.", type);
    return kWarpTypeWords[WARP_WIND];
}

WarpType GetWarpTypeFromString(const char *word) {
    for (int i = 0; i < kWarpTypeCount; i++)
        if (KV_StrEqual(word, kWarpTypeWords[i]))
            return (WarpType)i;
    kv->Popup(KV_LOG_WARNING, "GetWarpTypeAsString: Unknown type '%s'. Using WIND instead.",
              word ? word : "");
    return WARP_WIND;
}

UICompWarpGrid::UICompWarpGrid()
    : warp_akey(0.0), warp_time_multiplier(1.0), warp_type(WARP_WIND), warp_source_pos(0.0f, 0.0f),
      warp_target_pos(0.0f, 64.0f), warp_angle(0.0f), warp_power(10.0f), base_vertices(nullptr),
      warped_vertices(nullptr), num_vertices(0), grid_width(0), grid_height(0), bitmap(nullptr) {
    type = TYPE;
    interactive = false;
    AllocateGridVertices(8, 8);
}

UICompWarpGrid::~UICompWarpGrid() { FreeVertices(); }

void UICompWarpGrid::FreeVertices() {
    delete[] base_vertices;
    delete[] warped_vertices;
    base_vertices = warped_vertices = nullptr;
}

void UICompWarpGrid::AllocateGridVertices(int new_width, int new_height) {
    if (new_width < 0 || new_width > MAX_GRID_SIZE || new_height < 0 ||
        new_height > MAX_GRID_SIZE) {
        kv->Popup(KV_LOG_WARNING,
                  "UICompWarpGrid::AllocateGridVertices bad parameters (width=%d height=%d).",
                  new_width, new_height);
        return;
    }
    FreeVertices();
    grid_width = new_width;
    grid_height = new_height;
    num_vertices = new_width * new_height;
    if (num_vertices > 0) {
        base_vertices = new KvVertex[num_vertices];
        warped_vertices = new KvVertex[num_vertices];
    }
}

void UICompWarpGrid::InitGridVertices() {
    if (!bitmap || num_vertices <= 0)
        return;
    float bw = (float)bitmap->width, bh = (float)bitmap->height;
    float z = kv->GetDepth();
    // A single row or column has no spacing; it lies along the bitmap's top or left edge.
    float across = grid_width > 1 ? (float)(grid_width - 1) : 1.0f;
    float down = grid_height > 1 ? (float)(grid_height - 1) : 1.0f;
    for (int j = 0; j < grid_height; j++) {
        for (int k = 0; k < grid_width; k++) {
            KvVertex &v = base_vertices[j * grid_width + k];
            v.x = bw / across * (float)k;
            v.y = bh / down * (float)j;
            v.z = z;
            v.color = 0xffffffffu;
            v.u = (float)k / across;
            v.v = (float)j / down;
        }
    }
}

void UICompWarpGrid::SetBitmap(KvBitmap *new_bitmap) {
    if (!new_bitmap)
        return;
    ReplaceBitmap(&bitmap, new_bitmap->name);
    UpdateSize();
}

UIComp *UICompWarpGrid::Clone(const char *new_name) const {
    return CloneInto(new UICompWarpGrid(), new_name);
}

bool UICompWarpGrid::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    const UICompWarpGrid *t = static_cast<const UICompWarpGrid *>(source);
    if (t == this)
        return true;
    kTable.Copy(*this, *t);
    // The vertex grid: its size and the undisturbed vertices.
    FreeVertices();
    grid_width = t->grid_width;
    grid_height = t->grid_height;
    num_vertices = t->num_vertices;
    if (num_vertices > 0) {
        base_vertices = new KvVertex[num_vertices];
        warped_vertices = new KvVertex[num_vertices];
        memcpy(base_vertices, t->base_vertices, sizeof(KvVertex) * (size_t)num_vertices);
    }
    UpdateSize();
    return true;
}

void UICompWarpGrid::ManageResources(int action) {
    ManageBitmap(bitmap, action);
    if (action == UICOMP_RESOURCES_LOAD) {
        UpdateSize();
        InitGridVertices();
    }
}

void UICompWarpGrid::UpdateSize() { SizeToBitmap(bitmap); }

void UICompWarpGrid::Update(float dt) { warp_akey += (double)dt * warp_time_multiplier; }

void UICompWarpGrid::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    float a = GetStaticAlpha();
    if (a <= 0.0f)
        return;
    ApplyDrawState(a);
    Vector2 p = GetAlignedPosition();
    Vector2 s = GetStaticPosition();
    float d = GetDynamicScale();
    // The grid is built in bitmap pixels: placed at the aligned position at the component's
    // scale, turned about the static position.
    Matrix4 m = RotationAboutPoint(GetAngle(), s.x, s.y) * Matrix4::Translation(p.x, p.y) *
                Matrix4::Scale(d, d);
    kv->PushTransform(&m);
    if (bitmap) {
        UpdateSize();
        DrawGrid(a);
    }
    kv->PopTransform();
}

void UICompWarpGrid::DrawGrid(float alpha) {
    if (color.a * alpha < 1e-6f || num_vertices <= 0)
        return;
    ApplyWarp(alpha);
    for (int j = 0; j + 1 < grid_height; j++) {
        for (int k = 0; k + 1 < grid_width; k++) {
            const KvVertex *row = warped_vertices + j * grid_width;
            const KvVertex *next = row + grid_width;
            KvVertex quad[4] = {row[k], row[k + 1], next[k], next[k + 1]};
            kv->DrawQuad(bitmap, quad);
        }
    }
    bool shift_view = IsDeveloperMode() && kv->GetKeyState(KV_KEY_SHIFT) != 0;
    if (GetUICompHost()->IsEditModeActive() || shift_view)
        DrawDebugOverlay();
}

void UICompWarpGrid::ApplyWarp(float alpha) {
    memcpy(warped_vertices, base_vertices, sizeof(KvVertex) * (size_t)num_vertices);
    float t = (float)warp_akey;
    float z = kv->GetDepth();
    Vector2 dir = Vector2::FromAngle(warp_angle);
    Vector2 side(-sinf(warp_angle), cosf(warp_angle));
    Vector2 delta = warp_target_pos - warp_source_pos;
    float span = delta.Length();
    Vector2 normal = span > 0.0f ? Vector2(-delta.y, delta.x) / span : Vector2(0.0f, 0.0f);
    float h = (float)grid_height;
    for (int i = 0; i < grid_height; i++) {
        for (int k = 0; k < grid_width; k++) {
            KvVertex &v = warped_vertices[i * grid_width + k];
            v.z = z;
            switch (warp_type) {
            case WARP_WIND: {
                Vector2 from_source = Vector2(v.x, v.y) - warp_source_pos;
                // Near a point the wind sways with the distance from it; else with the signed
                // distance from the line through source and target.
                float d = span < 2.0f ? from_source.Length() : from_source.Dot(normal);
                float f = 0.01f * d;
                Vector2 move = (f * warp_power * cosf(3.0f * v.u + t)) * side +
                               (f * sinf(2.0f * v.v + t)) * dir;
                v.x += move.x;
                v.y += move.y;
                break;
            }
            case WARP_HEAT_HAZE: {
                float r = (float)i / h;
                float s = ((i & 1) != (k & 1)) ? 1.0f : -1.0f;
                v.x += s * r * warp_power * sinf(((float)i + h) * 2.5f * t / h);
                v.y += s * r * sinf(3.0f * t) * warp_power / 2.5f;
                break;
            }
            case WARP_ALPHA_RIPPLE:
                // The top row lies on the centre of the ripple's rings, where they have no
                // phase: it keeps its alpha.
                if (v.y != 0.0f) {
                    float off = KV_Abs(scale * v.x - width / 2.0f);
                    float wave = (sinf(warp_power * t * off / v.y) + 1.0f) / 2.0f;
                    v.color = WithAlpha(v.color, (float)AlphaOf(v.color) * wave);
                }
                break;
            default: // RIPPLE displaces nothing
                break;
            }
            v.color = WithAlpha(v.color, (float)AlphaOf(v.color) * color.a * alpha);
        }
    }
}

void UICompWarpGrid::DrawDebugOverlay() const {
    kv->SetColor(1.0f, 1.0f, 1.0f);
    for (int j = 0; j + 1 < grid_height; j++) {
        for (int k = 0; k + 1 < grid_width; k++) {
            const KvVertex *corner = warped_vertices + j * grid_width + k;
            KvVertex top[2] = {corner[0], corner[1]};
            KvVertex left[2] = {corner[0], corner[grid_width]};
            kv->DrawLineVertices(top);
            kv->DrawLineVertices(left);
        }
    }
    kv->SetAlpha(1.0f);
    kv->DrawLine(warp_source_pos.x, warp_source_pos.y, warp_target_pos.x, warp_target_pos.y);
    Vector2 mid = 0.5f * (warp_source_pos + warp_target_pos);
    Vector2 tip = mid + (10.0f * warp_power) * Vector2::FromAngle(warp_angle);
    kv->SetColor(0.0f, 1.0f, 0.0f);
    kv->DrawLine(mid.x, mid.y, tip.x, tip.y);
    kv->DrawRect(warp_source_pos.x - 1.0f, warp_source_pos.y - 1.0f, 3.0f, 3.0f);
    kv->SetColor(1.0f, 1.0f, 0.0f);
    kv->DrawRect(warp_target_pos.x - 1.0f, warp_target_pos.y - 1.0f, 3.0f, 3.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

void UICompWarpGrid::OnEditDrag(float dt) {
    (void)dt;
    if (!bitmap)
        return;
    Vector2 s = GetStaticPosition();
    Vector2 c = GetUICompHost()->GetCursorPosition();
    if (kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT) != 0) {
        if (kv->GetKeyState(KV_KEY_SHIFT) != 0)
            warp_source_pos = c - s;
        else
            warp_target_pos = c - s;
    }
    Vector2 o = c - (s + 0.5f * (warp_source_pos + warp_target_pos));
    warp_angle = atan2f(o.y, o.x);
    warp_power = o.Length() / 10.0f;
}

int UICompWarpGrid::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    const char *own = OwnName(property);
    if (!own)
        return ReportUnknownSetProperty(CLASS_NAME, property);
    if (kTable.Set(*this, property, args))
        return 0;
    return ReportUnknownSetProperty(CLASS_NAME, own);
}

int UICompWarpGrid::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (!OwnName(property))
        return ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
    // A name of the kind that is not read answers nothing, without a warning.
    return kTable.Get(*this, property, answer);
}

void UICompWarpGrid::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    kTable.Export(out, *this, reference.As<UICompWarpGrid>());
}
