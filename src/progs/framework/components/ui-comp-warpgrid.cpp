/*
 * Draws a bitmap as a mesh of quads whose vertices are displaced or faded by an effect that runs
 * on a clock. Two arrays of equal length carry the mesh: the undisturbed vertices, laid out in
 * bitmap pixels, and a working copy that is rebuilt from them whenever the mesh is drawn. Update
 * advances the clock; Draw sets up the transform and DrawGrid warps and draws.
 * AllocateGridVertices leaves the vertices unset, so InitGridVertices has to follow, and it has to
 * run again whenever the bitmap or the grid size changes.
 */
#include "components/ui-comp-warpgrid.h"

#include <math.h>
#include <string.h>

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-image.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "korva-names.h"
#include "managers/program-record.h"

namespace {

const char kPrefix[] = "warpgrid.";

const char *const kWarpTypeWords[] = {"WIND", "RIPPLE", "HEAT_HAZE", "ALPHA_RIPPLE"};
const int kWarpTypeCount = sizeof(kWarpTypeWords) / sizeof(kWarpTypeWords[0]);

bool Differs(float a, float b) { return KV_Abs(a - b) >= 1e-6f; }

// The undisturbed and the warped grid of that many vertices.
size_t GridBytes(int vertices) {
    // A count of zero or less needs no memory. The default 8 x 8 grid has 64 vertices per array,
    // so it asks for 128.
    return 2 * sizeof(KvVertex) * (size_t)(vertices > 0 ? vertices : 0);
}

// Alpha is the top byte of the colour: 0x80ffffff gives 128.
uint32_t AlphaOf(uint32_t color) { return color >> 24; }
uint32_t WithAlpha(uint32_t color, float alpha_byte) {
    // Clamped before the conversion, since a float outside the range of the integer has no defined
    // result. The fraction is cut off, so 127.5 becomes 127.
    uint32_t a = (uint32_t)KV_Clamp(alpha_byte, 0.0f, 255.0f);
    return (color & 0x00ffffffu) | (a << 24);
}

using Warp = UICompWarpGrid;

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

} // namespace

// The warp grid's entries; a friend of the kind, as they reach its bitmap and effect settings.
struct UICompWarpGridProps {
    using Prop = UIProp<UICompWarpGrid>;

    // In the order of the export. Only the bitmap is read; the other settings are written, not
    // read. The vertex grid goes along in CopyFrom.
    static inline const Prop kProps[] = {
        Prop::Custom(
            "warpgrid.bitmap",
            [](Warp &w, const UIPropArgs &args) {
                // Found without a reference of its own: SetBitmap takes the one the cache mode asks
                // for. A table that refused the name keeps the bitmap the grid shows; a name that
                // opens no file shows nothing.
                KvBitmap *found = kv->LoadBitmap(args.Text(0), KV_CACHE_NOTHING);
                if (!found) {
                    if (!KVI_BitmapNameTakesRecord(args.Text(0))) {
                        w.ReplaceBitmap(&w.bitmap_, args.Text(0));
                        w.UpdateSize();
                    }
                    return;
                }
                // The vertices are laid in pixels of the bitmap, so a new bitmap needs them laid
                // again; SetBitmap itself only adjusts the component's size.
                w.SetBitmap(found);
                w.InitGridVertices();
            },
            [](const Warp &w, UIPropAnswer &answer) {
                answer.Text(w.bitmap_ && w.bitmap_->name ? w.bitmap_->name : "");
            },
            [](Warp &w, const Warp &t) { w.bitmap_ = t.bitmap_; },
            [](UIExportWriter &out, const Warp &w, const Warp &t) {
                // Compared by pointer, not by name; a grid without a bitmap writes nothing, even
                // if the reference has one.
                if (w.bitmap_ && w.bitmap_ != t.bitmap_)
                    out.PropertyText("warpgrid.bitmap",
                                     UIComp::GetExportBitmapName(w.bitmap_->name).Get());
            }),
        // Not copied.
        Prop::Custom(
            "warpgrid.warp_type",
            [](Warp &w, const UIPropArgs &args) {
                w.warp_type_ = GetWarpTypeFromString(args.Text(0));
            },
            nullptr, nullptr,
            [](UIExportWriter &out, const Warp &w, const Warp &t) {
                if (w.warp_type_ != t.warp_type_)
                    out.PropertyText("warpgrid.warp_type", GetWarpTypeAsString(w.warp_type_));
            }),
        // The grid is laid anew only when its size changes.
        Prop::Custom(
            "warpgrid.grid_size",
            [](Warp &w, const UIPropArgs &args) {
                int width = args.Whole(0), height = args.Whole(1);
                // The vertices are laid only after a successful allocation. A refused size leaves
                // the old arrays, sizes and contents in use.
                if ((width != w.grid_width_ || height != w.grid_height_) &&
                    w.AllocateGridVertices(width, height))
                    w.InitGridVertices();
            },
            nullptr, nullptr,
            [](UIExportWriter &out, const Warp &w, const Warp &t) {
                if (w.grid_width_ != t.grid_width_ || w.grid_height_ != t.grid_height_)
                    out.Printf("SetProperty (\"warpgrid.grid_size\", %d, %d);\n", w.grid_width_,
                               w.grid_height_);
            }),
        Prop::Pair("warpgrid.warp_source_pos", &Warp::warp_source_pos_, UIPropExport::NONE)
            .Writing([](UIExportWriter &out, const Warp &w, const Warp &t) {
                WritePoint(out, "warpgrid.warp_source_pos", w.warp_source_pos_, t.warp_source_pos_);
            }),
        Prop::Pair("warpgrid.warp_target_pos", &Warp::warp_target_pos_, UIPropExport::NONE)
            .Writing([](UIExportWriter &out, const Warp &w, const Warp &t) {
                WritePoint(out, "warpgrid.warp_target_pos", w.warp_target_pos_, t.warp_target_pos_);
            }),
        Prop::Number("warpgrid.warp_angle", &Warp::warp_angle_, UIPropExport::NONE)
            .Writing([](UIExportWriter &out, const Warp &w, const Warp &t) {
                WriteNumber(out, "warpgrid.warp_angle", w.warp_angle_, t.warp_angle_);
            }),
        Prop::Number("warpgrid.warp_power", &Warp::warp_power_, UIPropExport::NONE)
            .Writing([](UIExportWriter &out, const Warp &w, const Warp &t) {
                WriteNumber(out, "warpgrid.warp_power", w.warp_power_, t.warp_power_);
            }),
        // A double: set as a number, compared and written at its own precision.
        Prop::Custom(
            "warpgrid.warp_time_multiplier",
            [](Warp &w, const UIPropArgs &args) { w.warp_time_multiplier_ = args.Number(0); },
            nullptr,
            [](Warp &w, const Warp &t) { w.warp_time_multiplier_ = t.warp_time_multiplier_; },
            [](UIExportWriter &out, const Warp &w, const Warp &t) {
                if (KV_Abs(w.warp_time_multiplier_ - t.warp_time_multiplier_) >= 1e-6)
                    out.Printf("SetProperty (\"warpgrid.warp_time_multiplier\", %g);\n",
                               w.warp_time_multiplier_);
            }),
        // The effect clock, as the script gives it within the settings' limit (a clock of NaN or
        // an infinity warps every vertex to NaN); neither copied nor written.
        Prop::Custom(
            "warpgrid.warp_akey",
            [](Warp &w, const UIPropArgs &args) { w.warp_akey_ = args.Exact(0); }, nullptr, nullptr,
            nullptr),
    };

    // A name of the kind that is not read answers nothing, without a warning; a name without
    // the prefix is none of the kind's.
    static int ReadNothing(const Warp &, const char *property, UIPropAnswer &) {
        return KV_StrStartsWith(property, kPrefix) ? 0 : -1;
    }
    // The vertex grid: its size and the undisturbed vertices.
    static void CopyGrid(Warp &w, const Warp &t) {
        // A grid too large for the calling script's state leaves the copy's own.
        if (!w.vertices_kept_.Hold(GridBytes(t.num_vertices_)))
            return;
        // The old arrays go only once the new size has been accepted, so a refusal leaves a usable
        // grid. FreeVertices also sets both pointers to null, which is how they stay for an empty
        // grid.
        w.FreeVertices();
        w.grid_width_ = t.grid_width_;
        w.grid_height_ = t.grid_height_;
        w.num_vertices_ = t.num_vertices_;
        if (w.num_vertices_ > 0) {
            w.base_vertices_ = new KvVertex[w.num_vertices_];
            w.warped_vertices_ = new KvVertex[w.num_vertices_];
            // The working array needs no copy, because ApplyWarp fills it from the undisturbed one
            // before it is read.
            memcpy(w.base_vertices_, t.base_vertices_, sizeof(KvVertex) * (size_t)w.num_vertices_);
        }
    }
};

namespace {

const UIPropTable<UICompWarpGrid> kTable(UICompWarpGridProps::kProps);
constexpr UICompKindTables<UICompWarpGrid> kKind = UICompKindTables<UICompWarpGrid>(kTable)
                                                       .Getting(UICompWarpGridProps::ReadNothing)
                                                       .Copying(UICompWarpGridProps::CopyGrid);

} // namespace

const char *GetWarpTypeAsString(int type) {
    // The type is used as an index, so the order of the words has to match the values of WarpType.
    // Anything out of range warns and reads as WIND.
    if (type >= 0 && type < kWarpTypeCount)
        return kWarpTypeWords[type];
    kv->Popup(KV_LOG_WARNING, "GetWarpTypeAsString: Unknown type %d. Using WIND instead.", type);
    return kWarpTypeWords[WARP_WIND];
}

WarpType GetWarpTypeFromString(const char *word) {
    // The position of the word is cast straight to the type, so a new word belongs at the place of
    // its enum value. An unknown word warns and gives WIND.
    for (int i = 0; i < kWarpTypeCount; i++)
        if (KV_StrEqual(word, kWarpTypeWords[i]))
            return (WarpType)i;
    kv->Popup(KV_LOG_WARNING, "GetWarpTypeAsString: Unknown type '%s'. Using WIND instead.",
              word ? word : "");
    return WARP_WIND;
}

UICompWarpGrid::UICompWarpGrid()
    : UIComp(kKind), warp_akey_(0.0), warp_time_multiplier_(1.0), warp_type_(WARP_WIND),
      warp_source_pos_(0.0f, 0.0f), warp_target_pos_(0.0f, 64.0f), warp_angle_(0.0f),
      warp_power_(10.0f), base_vertices_(nullptr), warped_vertices_(nullptr), num_vertices_(0),
      grid_width_(0), grid_height_(0), bitmap_(nullptr) {
    SetInteractive(false);
    // Only allocates: without a bitmap there are no dimensions to lay the vertices by, so their
    // contents stay unset until one arrives. The pointers are already null, which the freeing
    // inside relies on.
    AllocateGridVertices(8, 8);
}

UICompWarpGrid::~UICompWarpGrid() { FreeVertices(); }

// May be called repeatedly, as deleting null does nothing. The vertex count is left as it was, so
// a caller that goes on using the grid must set it anew together with the arrays.
void UICompWarpGrid::FreeVertices() {
    delete[] base_vertices_;
    delete[] warped_vertices_;
    base_vertices_ = warped_vertices_ = nullptr;
}

bool UICompWarpGrid::AllocateGridVertices(int new_width, int new_height) {
    // Both sides are checked before they are multiplied. Zero is accepted and gives a grid without
    // arrays, which InitGridVertices and DrawGrid skip.
    if (new_width < 0 || new_width > MAX_GRID_SIZE || new_height < 0 ||
        new_height > MAX_GRID_SIZE) {
        kv->Popup(KV_LOG_WARNING,
                  "UICompWarpGrid::AllocateGridVertices bad parameters (width=%d height=%d).",
                  new_width, new_height);
        return false;
    }
    if (!vertices_kept_.Hold(GridBytes(new_width * new_height)))
        return false;
    // Nothing of the old grid is touched before this point, so both refusals above leave it whole.
    FreeVertices();
    grid_width_ = new_width;
    grid_height_ = new_height;
    num_vertices_ = new_width * new_height;
    if (num_vertices_ > 0) {
        base_vertices_ = new KvVertex[num_vertices_];
        warped_vertices_ = new KvVertex[num_vertices_];
    }
    return true;
}

// Spreads the vertices evenly over the bitmap so that the first and last lie exactly on its edges.
// A bitmap 256 wide with 8 columns has 7 gaps of about 36.6 pixels, and column 7 lands on x 256
// with u 1.
void UICompWarpGrid::InitGridVertices() {
    if (!bitmap_ || num_vertices_ <= 0)
        return;
    float bw = (float)bitmap_->width, bh = (float)bitmap_->height;
    float z = kv->GetDepth();
    // A single row or column has no spacing; it lies along the bitmap's top or left edge.
    float across = grid_width_ > 1 ? (float)(grid_width_ - 1) : 1.0f;
    float down = grid_height_ > 1 ? (float)(grid_height_ - 1) : 1.0f;
    for (int j = 0; j < grid_height_; j++) {
        for (int k = 0; k < grid_width_; k++) {
            // Rows follow one another in the array: with 8 columns, row 2 and column 3 is vertex
            // 19.
            KvVertex &v = base_vertices_[j * grid_width_ + k];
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
    // A null bitmap keeps the present one.
    if (!new_bitmap)
        return;
    ReplaceBitmap(&bitmap_, new_bitmap->name);
    UpdateSize();
}

void UICompWarpGrid::ManageResources(int action) {
    ManageBitmap(bitmap_, action);
    // After a load the mesh is laid from the dimensions the bitmap has now, since its vertices are
    // stored in pixels and not as fractions.
    if (action == UICOMP_RESOURCES_LOAD) {
        UpdateSize();
        InitGridVertices();
    }
}

void UICompWarpGrid::UpdateSize() { SizeToBitmap(bitmap_); }

// The multiplier scales the speed of the effect: 2 doubles it, 0 freezes it and a negative value
// runs it backwards. The sum is kept as a double so that small frame times are not lost as the
// clock grows.
void UICompWarpGrid::Update(float dt) { warp_akey_ += (double)dt * warp_time_multiplier_; }

void UICompWarpGrid::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    float a = GetStaticAlpha();
    // An invisible grid leaves before any draw state or transform is changed.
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
    // The quads and the debug overlay are both drawn under this transform, so both use bitmap
    // pixels. Each push is matched by the pop below, with no return between them.
    kv->PushTransform(&m);
    if (bitmap_) {
        UpdateSize();
        DrawGrid(a);
    }
    kv->PopTransform();
}

void UICompWarpGrid::DrawGrid(float alpha) {
    // Skips the whole warp when the combined alpha is practically nothing, and protects ApplyWarp
    // from missing arrays.
    if (GetColor().a * alpha < 1e-6f || num_vertices_ <= 0)
        return;
    ApplyWarp(alpha);
    // Each quad spans two neighbouring rows and columns, so 8 x 8 vertices make 49 quads and a
    // single row or column makes none.
    for (int j = 0; j + 1 < grid_height_; j++) {
        for (int k = 0; k + 1 < grid_width_; k++) {
            const KvVertex *row = warped_vertices_ + j * grid_width_;
            const KvVertex *next = row + grid_width_;
            // The corners go in row order: upper left, upper right, lower left, lower right.
            KvVertex quad[4] = {row[k], row[k + 1], next[k], next[k + 1]};
            kv->DrawQuad(bitmap_, quad);
        }
    }
    // Drawn after the quads, so the lines lie on top of the warped picture and follow its
    // displaced vertices.
    bool shift_view = IsDeveloperMode() && kv->GetKeyState(KV_KEY_SHIFT) != 0;
    if (GetUICompHost()->IsEditModeActive() || shift_view)
        DrawDebugOverlay();
}

void UICompWarpGrid::ApplyWarp(float alpha) {
    // Starting afresh from the undisturbed vertices keeps displacement and fading from adding up
    // from frame to frame; the effect depends on the clock alone and not on the frame before.
    memcpy(warped_vertices_, base_vertices_, sizeof(KvVertex) * (size_t)num_vertices_);
    float t = (float)warp_akey_;
    float z = kv->GetDepth();
    Vector2 dir = Vector2::FromAngle(warp_angle_);
    // A quarter turn from dir: at angle 0, dir is (1, 0) and side is (0, 1).
    Vector2 side(-sinf(warp_angle_), cosf(warp_angle_));
    Vector2 delta = warp_target_pos_ - warp_source_pos_;
    float span = delta.Length();
    // The unit normal of the line from source to target, or zero when the points coincide, which
    // avoids dividing by zero. The default points (0, 0) and (0, 64) give (-1, 0), so a vertex at
    // x 100 has the signed distance -100.
    Vector2 normal = span > 0.0f ? Vector2(-delta.y, delta.x) / span : Vector2(0.0f, 0.0f);
    float h = (float)grid_height_;
    for (int i = 0; i < grid_height_; i++) {
        for (int k = 0; k < grid_width_; k++) {
            KvVertex &v = warped_vertices_[i * grid_width_ + k];
            v.z = z;
            switch (warp_type_) {
            case WARP_WIND: {
                Vector2 from_source = Vector2(v.x, v.y) - warp_source_pos_;
                // Near a point the wind sways with the distance from it; else with the signed
                // distance from the line through source and target.
                float d = span < 2.0f ? from_source.Length() : from_source.Dot(normal);
                // One hundredth of the distance, so vertices at the source or on the line stay
                // still and the sway grows away from them. The sign makes the two sides of the
                // line move in opposite directions.
                float f = 0.01f * d;
                // The warp power scales only the sway across the wind. At a distance of 100 and
                // power 10 a vertex moves up to 10 pixels sideways but no more than 1 along the
                // wind; u and v shift the phase so that the picture ripples instead of moving as
                // one.
                Vector2 move = (f * warp_power_ * cosf(3.0f * v.u + t)) * side +
                               (f * sinf(2.0f * v.v + t)) * dir;
                v.x += move.x;
                v.y += move.y;
                break;
            }
            case WARP_HEAT_HAZE: {
                // The strength grows from 0 in the top row, which stays in place, to 7/8 in the
                // last of 8 rows.
                float r = (float)i / h;
                // Neighbours in a row or column get opposite signs, like the squares of a
                // chessboard, which makes the cells swell and shrink in turn.
                float s = ((i & 1) != (k & 1)) ? 1.0f : -1.0f;
                // Lower rows also swing faster: with 8 rows the phase runs at 2.5 times the clock
                // in row 0 and 3.75 times in row 4.
                v.x += s * r * warp_power_ * sinf(((float)i + h) * 2.5f * t / h);
                // The vertical swing keeps the same rhythm in all rows and is weaker: with power
                // 10, the last of 8 rows moves up to 8.75 pixels across and 3.5 up or down.
                v.y += s * r * sinf(3.0f * t) * warp_power_ / 2.5f;
                break;
            }
            case WARP_ALPHA_RIPPLE:
                // The top row lies on the centre of the ripple's rings, where they have no
                // phase: it keeps its alpha.
                if (v.y != 0.0f) {
                    // The distance from the component's vertical middle line, with the vertex
                    // brought to the component's own scale first.
                    float off = KV_Abs(GetOwnScale() * v.x - GetWidth() / 2.0f);
                    // Maps the sine from -1..1 to 0..1 so that it can serve as a factor. On the
                    // middle line the phase is 0 and the factor 0.5, so an alpha of 255 becomes
                    // 127 there at any time.
                    float wave = (sinf(warp_power_ * t * off / v.y) + 1.0f) / 2.0f;
                    v.color = WithAlpha(v.color, (float)AlphaOf(v.color) * wave);
                }
                break;
            default: // RIPPLE displaces nothing
                break;
            }
            // Runs for each effect, after its own change, so a ripple and the component's
            // transparency multiply: 255 with colour alpha 0.5 and static alpha 0.5 gives 63.
            v.color = WithAlpha(v.color, (float)AlphaOf(v.color) * GetColor().a * alpha);
        }
    }
}

void UICompWarpGrid::DrawDebugOverlay() const {
    kv->SetColor(1.0f, 1.0f, 1.0f);
    // Each cell draws its top and left edge, so an edge shared by two cells is drawn once.
    for (int j = 0; j + 1 < grid_height_; j++) {
        for (int k = 0; k + 1 < grid_width_; k++) {
            const KvVertex *corner = warped_vertices_ + j * grid_width_ + k;
            KvVertex top[2] = {corner[0], corner[1]};
            KvVertex left[2] = {corner[0], corner[grid_width_]};
            kv->DrawLineVertices(top);
            kv->DrawLineVertices(left);
        }
    }
    kv->SetAlpha(1.0f);
    kv->DrawLine(warp_source_pos_.x, warp_source_pos_.y, warp_target_pos_.x, warp_target_pos_.y);
    Vector2 mid = 0.5f * (warp_source_pos_ + warp_target_pos_);
    // Ten units of length for each unit of power, the reverse of the division in OnEditDrag, so
    // the tip shows the value being set by hand.
    Vector2 tip = mid + (10.0f * warp_power_) * Vector2::FromAngle(warp_angle_);
    kv->SetColor(0.0f, 1.0f, 0.0f);
    kv->DrawLine(mid.x, mid.y, tip.x, tip.y);
    // One unit back and three wide puts the marker's middle on the point itself.
    kv->DrawRect(warp_source_pos_.x - 1.0f, warp_source_pos_.y - 1.0f, 3.0f, 3.0f);
    kv->SetColor(1.0f, 1.0f, 0.0f);
    kv->DrawRect(warp_target_pos_.x - 1.0f, warp_target_pos_.y - 1.0f, 3.0f, 3.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

void UICompWarpGrid::OnEditDrag(float dt) {
    (void)dt;
    // Without a bitmap there is nothing on the screen to adjust the effect against.
    if (!bitmap_)
        return;
    Vector2 s = GetStaticPosition();
    Vector2 c = GetUICompHost()->GetCursorPosition();
    // The points are stored relative to the component's static position, so they move along with
    // it. With SHIFT held the source follows the cursor, otherwise the target.
    if (kv->GetKeyState(KV_KEY_MOUSE_BUTTON_LEFT) != 0) {
        if (kv->GetKeyState(KV_KEY_SHIFT) != 0)
            warp_source_pos_ = c - s;
        else
            warp_target_pos_ = c - s;
    }
    // Measured after the points may have moved, from the middle between them to the cursor. Angle
    // and power follow the cursor on each call, with or without the button: an offset of (30, 40)
    // is 50 long and gives power 5 and an angle of about 0.93 radians.
    Vector2 o = c - (s + 0.5f * (warp_source_pos_ + warp_target_pos_));
    warp_angle_ = atan2f(o.y, o.x);
    warp_power_ = o.Length() / 10.0f;
}
