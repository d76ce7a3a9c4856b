#include "components/ui-comp-image.h"

#include <math.h>

#include "bitmap.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "draw.h"
#include "korva-names.h"
#include "lua/engine-lua.h"

namespace {

struct AnimModeWord {
    const char *word;
    int32_t mode;
};
// The first word of a mode is the one the getter and the export write.
const AnimModeWord kAnimModes[] = {
    {"LOOP_FOREVER", IMAGE_ANIM_LOOP_FOREVER},
    {"LOOP", IMAGE_ANIM_LOOP_FOREVER},
    {"PINGPONG", IMAGE_ANIM_PINGPONG},
    {"LOOP_ONCE", IMAGE_ANIM_LOOP_ONCE},
    {"LOOP_FOREVER_NONLINEAR", IMAGE_ANIM_LOOP_FOREVER_NONLINEAR},
    {"STATIC", IMAGE_ANIM_STATIC},
};

const char *AnimModeWordOf(int32_t mode) {
    for (const AnimModeWord &w : kAnimModes)
        if (w.mode == mode)
            return w.word;
    return "LOOP_FOREVER";
}

bool Turned(float angle) { return KV_Abs(angle) >= 1e-6f; }

const char *Text(const char *text) { return text ? text : ""; }

} // namespace

// The image's entries and the setters they use; a friend of the kind, as they reach its bitmap,
// frame and animation.
struct UICompImageProps {
    // The bitmap of that name, found without a reference of its own: SetBitmap takes the one the
    // cache mode asks for. A table that refused the name must not cost the image the bitmap it
    // shows; a name that opens no file shows nothing. The frame, when one is given, holds the
    // image on it if the bitmap has it.
    static void SetBitmapByName(UICompImage &image, const UIPropArgs &args, bool with_frame) {
        const char *bitmap_name = args.Text(0);
        KvBitmap *found = kv->LoadBitmap(bitmap_name, KV_CACHE_NOTHING);
        if (!found) {
            if (!KVI_BitmapNameTakesRecord(bitmap_name))
                image.SetBitmap(nullptr);
            return;
        }
        image.SetBitmap(found);
        if (!with_frame || args.IsNone(1))
            return;
        int wanted = args.Whole(1);
        if (wanted >= 0 && wanted < found->frame_count) {
            image.frame_ = wanted;
            image.anim_mode_ = IMAGE_ANIM_STATIC;
        } else {
            kv->Popup(KV_LOG_WARNING,
                      "Trying to set image bitmap %s with non-existent frame %d for comp %s",
                      Text(bitmap_name), wanted, Text(image.GetName()));
        }
    }

    static void SetAnimMode(UICompImage &image, const UIPropArgs &args) {
        const char *word = args.Text(0);
        image.anim_mode_ = IMAGE_ANIM_LOOP_FOREVER;
        for (const AnimModeWord &w : kAnimModes) {
            if (KV_StrEqual(word, w.word)) {
                image.anim_mode_ = w.mode;
                return;
            }
        }
        kv->Popup(KV_LOG_WARNING,
                  "Supported image anim modes are e.g. 'LOOP_FOREVER', 'LOOP_ONCE', "
                  "'PINGPONG', 'LOOP_FOREVER_NONLINEAR'. Value '%s' is not valid, using "
                  "'LOOP_FOREVER'.\n",
                  Text(word));
    }

    using Prop = UIProp<UICompImage>;

    // In the order of the export. A template gives its bitmap with the frame and its animation, and
    // the export writes what differs from them.
    static inline const Prop kProps[] = {
        // A static image is written with its frame.
        Prop::Custom(
            "image.bitmap",
            [](UICompImage &image, const UIPropArgs &args) { SetBitmapByName(image, args, true); },
            [](const UICompImage &image, UIPropAnswer &answer) {
                answer.Text(image.bitmap_ ? Text(image.bitmap_->name) : "");
            },
            [](UICompImage &image, const UICompImage &t) {
                image.bitmap_ = t.bitmap_;
                image.frame_ = t.frame_;
            },
            [](UIExportWriter &out, const UICompImage &image, const UICompImage &t) {
                // A frame held on the template's bitmap is written with it: it is the held frame
                // that differs.
                bool held = image.anim_mode_ == IMAGE_ANIM_STATIC &&
                            (t.anim_mode_ != IMAGE_ANIM_STATIC || t.frame_ != image.frame_);
                if (!image.bitmap_ || (image.bitmap_ == t.bitmap_ && !held))
                    return;
                OwnedString bitmap_name = UIComp::GetExportBitmapName(image.bitmap_->name);
                if (image.anim_mode_ == IMAGE_ANIM_STATIC)
                    out.Printf("SetProperty (\"image.bitmap\", \"%s\", %d);\n",
                               EscapeStringForLua(bitmap_name.Get()).Get(), image.frame_);
                else
                    out.PropertyText("image.bitmap", bitmap_name.Get());
            }),
        Prop::Number("image.anim_loop_time", &UICompImage::anim_loop_time_, UIPropExport::PLAIN,
                     UI_PROP_READABLE),
        Prop::Number("image.anim_pause_time", &UICompImage::anim_pause_time_, UIPropExport::PLAIN,
                     UI_PROP_READABLE),
        Prop::Custom(
            "image.anim_mode", SetAnimMode,
            [](const UICompImage &image, UIPropAnswer &answer) {
                answer.Text(AnimModeWordOf(image.anim_mode_));
            },
            [](UICompImage &image, const UICompImage &t) { image.anim_mode_ = t.anim_mode_; },
            [](UIExportWriter &out, const UICompImage &image, const UICompImage &t) {
                if (image.anim_mode_ != t.anim_mode_)
                    out.PropertyText("image.anim_mode", AnimModeWordOf(image.anim_mode_));
            }),
        // Another bitmap, the frame and the animation as they are.
        Prop::Custom(
            "image.bitmap_switch",
            [](UICompImage &image, const UIPropArgs &args) { SetBitmapByName(image, args, false); },
            nullptr, nullptr, nullptr),
        // Where the animation's clock stands.
        Prop::Custom(
            "image.anim_key",
            [](UICompImage &image, const UIPropArgs &args) { image.SetLoopTimer(args.Number(0)); },
            [](const UICompImage &image, UIPropAnswer &answer) {
                answer.Number(image.GetLoopTimer());
            },
            nullptr, nullptr),
    };
};

namespace {

const UIPropTable<UICompImage> kTable(UICompImageProps::kProps);
constexpr UICompKindTables<UICompImage> kKind(kTable);

} // namespace

UICompImage::UICompImage()
    : UIComp(kKind), bitmap_(nullptr), anim_mode_(IMAGE_ANIM_LOOP_FOREVER), anim_loop_time_(1.0f),
      anim_pause_time_(0.0f), frame_(0) {
    SetInteractive(false);
}

void UICompImage::SetBitmap(KvBitmap *new_bitmap) {
    if (new_bitmap) {
        ReplaceBitmap(&bitmap_, new_bitmap->name);
    } else {
        // No bitmap: the image shows none (a refused lookup never gets here, see SetProperty).
        ReleaseBitmap(bitmap_);
        bitmap_ = nullptr;
    }
    UpdateSize();
}

void UICompImage::ManageResources(int action) {
    ManageBitmap(bitmap_, action);
    if (action == UICOMP_RESOURCES_LOAD)
        UpdateSize();
}

void UICompImage::UpdateSize() { SizeToBitmap(bitmap_); }

int UICompImage::FrameAt(float c) const {
    int n = bitmap_->frame_count;
    if (n <= 1)
        return 0;
    if (c >= 1.0f)
        return n - 1;
    return KV_Clamp(KV_FloatToInt32(c * (float)n), 0, n - 1);
}

void UICompImage::Update(float dt) {
    if (anim_mode_ == IMAGE_ANIM_STATIC)
        return;
    frame_ = 0;
    if (!bitmap_ || anim_loop_time_ <= 0.0f)
        return;
    float cycle = anim_loop_time_ + anim_pause_time_;
    switch (anim_mode_) {
    case IMAGE_ANIM_LOOP_FOREVER:
    case IMAGE_ANIM_PINGPONG: {
        SetLoopTimer(GetLoopTimer() + dt);
        if (GetLoopTimer() > cycle)
            SetLoopTimer(GetLoopTimer() - cycle);
        float c = GetLoopTimer() / anim_loop_time_;
        if (anim_mode_ == IMAGE_ANIM_PINGPONG && c < 1.0f)
            c = c < 0.5f ? 2.0f * c : 1.0f - 2.0f * (c - 0.5f);
        frame_ = FrameAt(c);
        break;
    }
    case IMAGE_ANIM_LOOP_ONCE:
        // One pass without rest or wrap: the clock stops at the end and the last frame stays.
        SetLoopTimer(GetLoopTimer() + dt);
        if (GetLoopTimer() > anim_loop_time_)
            SetLoopTimer(anim_loop_time_);
        frame_ = FrameAt(GetLoopTimer() / anim_loop_time_);
        break;
    case IMAGE_ANIM_LOOP_FOREVER_NONLINEAR:
        UpdateAlongTimeline(dt);
        break;
    default:
        break;
    }
}

// The frames of a sequence carry the numbers of the files they came from, so a sequence with
// gaps holds each frame until the next one's time comes.
void UICompImage::UpdateAlongTimeline(float dt) {
    int n = bitmap_->frame_count;
    // A single image (or one not loaded yet) has no timeline, nor has a sequence without a rate.
    if (n <= 0 || !bitmap_->frames || !(bitmap_->fps > 0.0f))
        return;
    const KvBitmap *frames = bitmap_->frames;
    int first = frames[0].frame;
    anim_loop_time_ = n > 1 ? (float)(frames[n - 1].frame - first + 1) / bitmap_->fps : 0.0f;
    if (anim_loop_time_ <= 0.0f)
        return;
    SetLoopTimer(GetLoopTimer() + dt);
    float cycle = anim_loop_time_ + anim_pause_time_;
    if (GetLoopTimer() > cycle)
        SetLoopTimer(GetLoopTimer() - cycle);
    int s = KV_FloatToInt32(GetLoopTimer() * bitmap_->fps + (float)first);
    frame_ = n - 1;
    for (int i = 0; i + 1 < n; i++) {
        if (frames[i].frame < s && frames[i + 1].frame >= s) {
            frame_ = i;
            break;
        }
    }
}

void UICompImage::Draw() {
    UpdateSize();
    float a = GetStaticAlpha();
    if (a <= 0.0f)
        return;
    ApplyDrawState(a);

    float ax = GetAngleX(), ay = GetAngleY(), az = GetAngle();
    bool transformed = InheritsAngle() && (Turned(ax) || Turned(ay) || Turned(az));
    Vector2 p = GetAlignedPosition();
    float d = GetDepth();
    kv->SetDepth(d);
    float turn = az;
    if (transformed) {
        Vector2 s = GetStaticPosition();
        Matrix4 m = !Turned(ax) && !Turned(ay) ? RotationAboutPoint(az, s.x, s.y)
                                               : RotationXYZAboutPoint(ax, ay, az, s.x, s.y, d);
        kv->PushTransform(&m);
        turn = 0.0f;
    }
    if (bitmap_) {
        kv->SetBitmapFrame(bitmap_, frame_);
        UpdateSize(); // frames may differ in size
        Vector2 c = p + Vector2(GetWidth() * 0.5f, GetHeight() * 0.5f);
        if (GetDrawMode() == UICOMP_DRAW_MIRRORED_HORIZONTAL)
            DrawBitmapMirroredRS(bitmap_, c.x, c.y, turn, GetDynamicScale());
        else if (GetDrawMode() == UICOMP_DRAW_MIRRORED_VERTICAL)
            DrawBitmapMirroredVerticalRS(bitmap_, c.x, c.y, turn, GetDynamicScale());
        else if (GetScaleType() == UICOMP_SCALE_STRETCH_TO_COVER_SCREEN)
            DrawBitmapQuad(bitmap_, p.x, p.y, GetWidth(), GetHeight(), a * GetColor().a);
        else
            kv->DrawBitmapRS(bitmap_, c.x, c.y, turn, GetDynamicScale());
    }
    if (transformed)
        kv->PopTransform();
    kv->SetDepth(UIBaseDepth());
}

void UICompImage::OnEditDrag(float dt) {
    (void)dt;
    if (!bitmap_)
        return;
    Vector2 s = GetStaticPosition();
    Vector2 c = GetUICompHost()->GetCursorPosition();
    float dx = c.x - s.x, dy = c.y - s.y;
    // Halves of whole pixels; an axis without a half (a bitmap 1 pixel across) says nothing.
    int half_w = bitmap_->width / 2, half_h = bitmap_->height / 2;
    bool sized = false;
    float new_scale = 0.0f;
    if (half_w > 0) {
        new_scale = KV_Abs(dx) / (float)half_w;
        sized = true;
    }
    if (half_h > 0) {
        new_scale = KV_Max(new_scale, KV_Abs(dy) / (float)half_h);
        sized = true;
    }
    float turn = atan2f(dy, dx);
    if (kv->GetKeyState(KV_KEY_SHIFT) != 0) {
        // The nearest eighth turn, on both sides of 0.
        turn = floorf((turn + kPi / 8.0f) / (kPi / 4.0f)) * (kPi / 4.0f);
        new_scale = truncf(new_scale / 0.1f) * 0.1f;
    }
    if (sized)
        SetOwnScale(new_scale);
    SetOwnAngle(turn);
}
