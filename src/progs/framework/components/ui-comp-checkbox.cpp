/*
 * Keeps a whole-number value and shows it as a box, with a marker over it while the value is not 0
 * and a line of text to the right. The property table and the public setters write the same
 * private fields, and SetText derives the shown string from the text as set. UpdateSize measures
 * the idle bitmap and the shown string, so it has to run again when either of them or the font
 * changes. Draw layers box, hover, press, marker and text from one corner, and OnClick flips the
 * value that decides on the marker.
 */
#include "components/ui-comp-checkbox.h"

#include <stdarg.h>

#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "draw.h"
#include "font.h"
#include "lua/engine-lua.h"
#include "managers/held-resources.h"

// The check box's tables; a friend of the check box, as the entries set and read its private
// settings.
struct UICompCheckboxProps {
    using Prop = UIProp<UICompCheckbox>;

    // Only the idle bitmap carries UI_SLOT_RESIZES, because UpdateSize reads its width and height
    // and no other bitmap's.
    static inline const UIBitmapSlot<UICompCheckbox> kBitmapSlots[] = {
        {"checkbox.bm_idle", &UICompCheckbox::bm_idle_, UI_SLOT_RESIZES | UI_SLOT_READABLE},
        {"checkbox.bm_over", &UICompCheckbox::bm_over_, 0},
        {"checkbox.bm_pressed", &UICompCheckbox::bm_pressed_, 0},
        {"checkbox.bm_disabled", &UICompCheckbox::bm_disabled_, 0},
        {"checkbox.bm_marker", &UICompCheckbox::bm_marker_, 0},
    };
    // In the order of the export.
    static inline const Prop kProps[] = {
        Prop::Font(
            "checkbox.font", &UICompCheckbox::font_,
            [](UICompCheckbox &c, const UIPropArgs &args) {
                c.SetFont(g_HeldResources.Font(args.Text(0)));
            },
            UI_PROP_READABLE),
        Prop::Custom(
            "checkbox.text",
            [](UICompCheckbox &c, const UIPropArgs &args) {
                const char *new_text = args.Text(0);
                // A null pointer must not reach "%s", so a missing text is set as an empty one.
                c.SetText("%s", new_text ? new_text : "");
            },
            [](const UICompCheckbox &c, UIPropAnswer &answer) {
                answer.Text(c.text_ ? c.text_ : "");
            },
            // A template without a text leaves the checkbox's own.
            [](UICompCheckbox &c, const UICompCheckbox &t) {
                if (t.text_)
                    c.SetText("%s", t.text_);
            },
            [](UIExportWriter &out, const UICompCheckbox &c, const UICompCheckbox &t) {
                if (c.text_ && (!t.text_ || !KV_StrEqual(c.text_, t.text_)))
                    out.PropertyText("checkbox.text", c.text_);
            }),
        // A boolean counts as 1 or 0.
        Prop::Whole("checkbox.value", &UICompCheckbox::value_, UIPropExport::QUOTED,
                    UI_PROP_READABLE)
            .Setting([](UICompCheckbox &c, const UIPropArgs &args) {
                c.value_ = args.IsBoolean(0) ? (args.Truth(0) ? 1 : 0) : args.Whole(0);
            }),
        Prop::Flag("checkbox.toggle_value_on_click", &UICompCheckbox::toggle_value_on_click_,
                   UIPropExport::QUOTED),
        Prop::Color("checkbox.text_color", &UICompCheckbox::text_color_, UIPropExport::NONE),
    };
};

namespace {

const UIBitmapSlots<UICompCheckbox> kBitmaps(UICompCheckboxProps::kBitmapSlots);
const UIPropTable<UICompCheckbox> kTable(UICompCheckboxProps::kProps);
// The kind can be constexpr although the tables are not, since it needs no more than their
// addresses, which stay valid for the whole run.
constexpr UICompKindTables<UICompCheckbox> kKind(kTable, &kBitmaps);

} // namespace

UICompCheckbox::UICompCheckbox()
    : UIComp(kKind), bm_idle_(nullptr), bm_over_(nullptr), bm_pressed_(nullptr),
      bm_disabled_(nullptr), bm_marker_(nullptr), font_(nullptr), text_(nullptr),
      display_text_(nullptr), text_color_(1.0f, 1.0f, 1.0f, 1.0f), text_gap_(12.0f),
      toggle_value_on_click_(false), value_(0) {}

UICompCheckbox::~UICompCheckbox() {
    KV_Free(text_);
    KV_Free(display_text_);
}

// The new text is formatted before the old one is freed, so an argument may point into the current
// text, as in SetText("%s", GetText()). The shown copy has to be replaced before UpdateSize, which
// measures it.
void UICompCheckbox::SetText(const char *format, ...) {
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    char *formatted = FormatCompText(UICOMP_TEXT_MAX_LENGTH, format, args);
    va_end(args);
    KV_Free(text_);
    text_ = formatted;
    ReplaceShownText(&display_text_, text_, IsLocalized());
    UpdateSize();
    WarnDynamicText(text_);
}

void UICompCheckbox::SetFont(KvFont *new_font) {
    font_ = new_font;
    UpdateSize();
}

bool UICompCheckbox::OnClick() {
    if (!toggle_value_on_click_)
        return false;
    // Any value other than 0 counts as checked and goes to 0, so a value of 5 set by a script
    // becomes 0 and then 1, not 5 again.
    value_ = value_ == 0 ? 1 : 0;
    return true;
}

// Starts from the text as set, not from the last translation, so the language can change any
// number of times.
void UICompCheckbox::OnUpdateLocalizations() { ReplaceShownText(&display_text_, text_, true); }

// Works in unscaled pixels: a 32 by 32 box with a text of 80 by 20 gives 32 + 12 + 80 = 124 by 32.
// Without an idle bitmap the box counts as 1 by 1.
void UICompCheckbox::UpdateSize() {
    float w = 1.0f, h = 1.0f;
    if (bm_idle_) {
        w = (float)bm_idle_->width;
        h = (float)bm_idle_->height;
    }
    if (text_ && display_text_) {
        float text_w = 0.0f, text_h = 0.0f;
        // The text transform is shared state of the renderer; at 1 the measured size is free of
        // any scale.
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        kv->GetTextSize(font_, &text_w, &text_h, "%s", display_text_);
        w += text_gap_ + text_w;
        h = KV_Max(h, text_h);
    }
    SetContentSize(w, h);
}

void UICompCheckbox::Draw() {
    if (InheritsScale())
        UpdateSize();
    Vector2 p = GetAlignedPosition();
    float alpha_now = GetStaticAlpha();
    bool is_active = IsActive();
    ApplyDrawState(alpha_now);
    float turn = GetAngle();
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        Vector2 pivot = GetStaticPosition();
        Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
        kv->PushTransform(&rotation);
    }
    // The idle bitmap stays underneath while hover and press fade in over it. An inactive checkbox
    // without a disabled bitmap draws no box, but still its marker and text.
    KvBitmap *box = is_active ? bm_idle_ : bm_disabled_;
    if (box)
        DrawBitmapScaled(box, p.x, p.y, GetDynamicScale());
    if (GetHoverRamp() > 0.0f && bm_over_) {
        kv->SetAlpha(alpha_now * GetColor().a * GetHoverRamp());
        DrawBitmapScaled(bm_over_, p.x, p.y, GetDynamicScale());
    }
    // The press bitmap also needs some hover, yet its strength comes from the press ramp alone.
    if (GetHoverRamp() > 0.0f && GetPressRamp() > 0.0f && bm_pressed_) {
        kv->SetAlpha(alpha_now * GetColor().a * GetPressRamp());
        DrawBitmapScaled(bm_pressed_, p.x, p.y, GetDynamicScale());
    }
    if (value_ != 0 && bm_marker_) {
        // The ramps above may have lowered the alpha, so it is set anew for the marker.
        kv->SetAlpha(alpha_now * GetColor().a);
        DrawBitmapScaled(bm_marker_, p.x, p.y, GetDynamicScale());
    }
    if (font_ && display_text_) {
        // The idle width places the text even when the disabled bitmap is drawn, so the text does
        // not shift between states. At scale 2 with a 32 wide box it starts 2 * (32 + 12) = 88
        // pixels right of the corner.
        float box_width = bm_idle_ ? (float)bm_idle_->width : 1.0f;
        kv->SetAlpha(alpha_now * GetColor().a * text_color_.a);
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->SetTextTransform(GetDynamicScale(), GetDynamicScale(), 0.0f);
        kv->SetColor(text_color_.r, text_color_.g, text_color_.b);
        kv->DrawText(font_, p.x + GetDynamicScale() * (box_width + text_gap_),
                     p.y + GetHeight() * 0.5f - GetDynamicScale() * (float)(font_->height / 2),
                     "%s", display_text_);
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    }
    if (turned)
        kv->PopTransform();
}
