/*
 * Draws a button from layered bitmaps, an optional icon and a text, blending colours and scales
 * between the idle, hover, pressed and disabled looks. A property table and a bitmap slot table,
 * joined in one kind record that the constructor hands to the base class, serve scripts, template
 * copies and the export. Changes of text, font, icon or idle bitmap lead to UpdateSize, which
 * works out the content size and a fit factor for the text; Draw uses both. The text is kept
 * twice, as set and as shown, and measuring and drawing use the shown one. The renderer's colour,
 * alpha and text transform are shared state, so the code here puts them back after use.
 */
#include "components/ui-comp-button.h"

#include <stdarg.h>

#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "draw.h"
#include "font.h"
#include "managers/held-resources.h"

namespace {

const ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// A bitmap named "!..." is a placeholder: it gives no size.
bool GivesSize(const KvBitmap *bitmap) {
    // A missing or nameless bitmap gives no size either, so UpdateSize can pass its slots without
    // testing them first.
    return bitmap && bitmap->name && !KV_StrStartsWith(bitmap->name, "!");
}

} // namespace

// The button's tables and the functions they use; a friend of the button, as the entries set
// and read its private settings.
struct UICompButtonProps {
    using Prop = UIProp<UICompButton>;

    // In the order of the export: the four state bitmaps, then the icons (whose lines come later).
    static inline const UIBitmapSlot<UICompButton> kBitmapSlots[] = {
        {"button.bm_idle", &UICompButton::bm_idle_, UI_SLOT_RESIZES | UI_SLOT_READABLE},
        {"button.bm_over", &UICompButton::bm_over_, 0},
        {"button.bm_pressed", &UICompButton::bm_pressed_, 0},
        {"button.bm_disabled", &UICompButton::bm_disabled_, 0},
        {"button.bm_icon", &UICompButton::bm_icon_, UI_SLOT_READABLE},
        {"button.bm_icon_disabled", &UICompButton::bm_icon_disabled_, 0},
    };
    // Goes through SetFont instead of writing the field, so that a text already set is measured
    // again with the new font.
    static void SetFontByName(UICompButton &b, const UIPropArgs &args) {
        b.SetFont(g_HeldResources.Font(args.Text(0)));
    }

    // The one place the escapes of a UI file's text are turned into characters.
    static void SetTextUnescaped(UICompButton &b, const UIPropArgs &args) {
        // The unescaped copy belongs to this function: SetText formats a string of its own from
        // it, so it can be freed right after.
        char *unescaped = UnescapeText(args.Text(0));
        // The text is passed as an argument, not as the format; a percent sign in a UI file would
        // otherwise be read as a conversion.
        b.SetText("%s", unescaped ? unescaped : "");
        KV_Free(unescaped);
    }

    // In the order of the export; the properties that are only set or only copied last.
    static inline const Prop kProps[] = {
        Prop::Flag("button.dynamic_icon", &UICompButton::dynamic_icon_, UIPropExport::QUOTED),
        // The icon of a dynamic icon is the screen's, set at run time; the slot table sets and
        // reads it.
        Prop::Custom("button.bm_icon", nullptr, nullptr, nullptr,
                     [](UIExportWriter &out, const UICompButton &b, const UICompButton &t) {
                         // An icon equal to the template's is left out, since loading the template
                         // brings it back.
                         if (!b.dynamic_icon_ && b.bm_icon_ && b.bm_icon_ != t.bm_icon_)
                             out.PropertyText("button.bm_icon",
                                              UIComp::GetExportBitmapName(b.bm_icon_->name).Get());
                     }),
        Prop::Pair("button.icon_offset", &UICompButton::icon_offset_, UIPropExport::PLAIN),
        Prop::Pair("button.text_offset", &UICompButton::text_offset_, UIPropExport::PLAIN),
        Prop::Align("button.text_align", &UICompButton::text_align_, UIPropExport::PLAIN),
        Prop::Pair("button.textbox_size", &UICompButton::textbox_size_, UIPropExport::PLAIN)
            .Writing([](UIExportWriter &out, const UICompButton &b, const UICompButton &t) {
                // The comparison is made on the exact values but whole numbers are written, so a
                // fraction in the size does not survive an export.
                if (b.textbox_size_.x != t.textbox_size_.x ||
                    b.textbox_size_.y != t.textbox_size_.y)
                    out.Printf("SetProperty (\"button.textbox_size\", \"%d\", \"%d\");\n",
                               KV_FloatToInt32(b.textbox_size_.x),
                               KV_FloatToInt32(b.textbox_size_.y));
            }),
        Prop::Number("button.max_text_width_percentage", &UICompButton::max_text_width_percentage_,
                     UIPropExport::QUOTED),
        Prop::Number("button.text_scale_disabled", &UICompButton::text_scale_disabled_,
                     UIPropExport::FIXED),
        Prop::Number("button.text_scale_idle", &UICompButton::text_scale_idle_,
                     UIPropExport::FIXED),
        Prop::Number("button.text_scale_over", &UICompButton::text_scale_over_,
                     UIPropExport::FIXED),
        Prop::Number("button.text_scale_pressed", &UICompButton::text_scale_pressed_,
                     UIPropExport::FIXED),
        Prop::Font("button.font", &UICompButton::font_, SetFontByName, UI_PROP_READABLE),
        Prop::Custom(
            "button.text", SetTextUnescaped,
            [](const UICompButton &b, UIPropAnswer &answer) {
                answer.Text(b.text_ ? b.text_ : "");
            },
            [](UICompButton &b, const UICompButton &t) {
                // The copy gets strings of its own through SetText. Copying the pointers would
                // make two buttons free the same memory in their destructors.
                if (t.text_)
                    b.SetText("%s", t.text_);
                else
                    b.SetText(nullptr);
            },
            [](UIExportWriter &out, const UICompButton &b, const UICompButton &t) {
                // Escaped again on the way out, the counterpart of SetTextUnescaped. A button
                // without a text writes no line, even if its template has one.
                if (b.text_ && !KV_StrEqual(b.text_, t.text_))
                    out.PropertyText("button.text", EscapeText(b.text_).Get());
            }),
        Prop::Truth("button.draw_content_first", &UICompButton::draw_content_first_,
                    UIPropExport::PLAIN),
        Prop::Number("button.scale_idle", &UICompButton::scale_idle_, UIPropExport::NONE),
        Prop::Number("button.scale_over", &UICompButton::scale_over_, UIPropExport::NONE),
        Prop::Number("button.scale_pressed", &UICompButton::scale_pressed_, UIPropExport::NONE),
        Prop::Number("button.scale_disabled", &UICompButton::scale_disabled_, UIPropExport::NONE),
        Prop::Pair("button.dynamic_text_scale_limits", &UICompButton::dynamic_text_scale_limits_,
                   UIPropExport::NONE),
        Prop::Color("button.text_color_idle", &UICompButton::text_color_idle_, UIPropExport::NONE),
        Prop::Color("button.text_color_over", &UICompButton::text_color_over_, UIPropExport::NONE),
        Prop::Color("button.text_color_pressed", &UICompButton::text_color_pressed_,
                    UIPropExport::NONE),
        Prop::Color("button.text_color_disabled", &UICompButton::text_color_disabled_,
                    UIPropExport::NONE),
        Prop::Color("button.icon_color", &UICompButton::icon_color_, UIPropExport::NONE),
        // Every state's text scale or text colour at once.
        Prop::Custom(
            "button.text_scale",
            [](UICompButton &b, const UIPropArgs &args) {
                b.text_scale_idle_ = b.text_scale_over_ = b.text_scale_pressed_ =
                    b.text_scale_disabled_ = args.Number(0);
            },
            nullptr, nullptr, nullptr),
        Prop::Custom(
            "button.text_color",
            [](UICompButton &b, const UIPropArgs &args) { b.SetTextColor(args.Color(0)); }, nullptr,
            nullptr, nullptr),
    };

    // A button is played by the player its template names.
    static void CopyOwn(UICompButton &b, const UICompButton &t) {
        // The mask has no entry in the property table, so it is copied here.
        b.SetControlMask(t.GetControlMask());
    }
};

namespace {

const UIBitmapSlots<UICompButton> kBitmaps(UICompButtonProps::kBitmapSlots);
// The number of leading entries in kBitmapSlots that hold state bitmaps. It and the index below
// follow that table's order and must change with it. Slot 4, the icon, lies in neither slot
// stretch because the property table writes its line.
const int kStateBitmaps = 4;
const int kIconDisabledSlot = 5;
const UIPropTable<UICompButton> kTable(UICompButtonProps::kProps);
// The state bitmaps' lines, the table's (the icon's among them), then the disabled icon's.
constexpr UIExportStretch kExportOrder[] = {
    {true, 0, kStateBitmaps},
    {false, 0, -1},
    {true, kIconDisabledSlot, 1},
};
constexpr UICompKindTables<UICompButton> kKind = UICompKindTables<UICompButton>(kTable, &kBitmaps)
                                                     .Copying(UICompButtonProps::CopyOwn)
                                                     .Ordered(kExportOrder);

} // namespace

// The null pointers matter: the setters free or replace what the fields held before. With both
// dynamic text scale limits at 1 the fit factor stays 1, so a text box size alone changes nothing
// until the limits are opened.
UICompButton::UICompButton()
    : UIComp(kKind), bm_idle_(nullptr), bm_over_(nullptr), bm_pressed_(nullptr),
      bm_disabled_(nullptr), bm_icon_(nullptr), bm_icon_disabled_(nullptr),
      icon_offset_(0.0f, 0.0f), font_(nullptr), text_(nullptr), display_text_(nullptr),
      textbox_size_(0.0f, 0.0f), text_align_(KV_ALIGN_CENTER), text_offset_(0.0f, 0.0f),
      dynamic_icon_(false), max_text_width_percentage_(95.0f), icon_color_(kWhite),
      text_color_idle_(kWhite), text_color_over_(kWhite), text_color_pressed_(kWhite),
      text_color_disabled_(kWhite), scale_idle_(1.0f), scale_over_(1.0f), scale_pressed_(1.0f),
      scale_disabled_(1.0f), draw_content_first_(false), dynamic_text_scale_limits_(1.0f, 1.0f),
      dynamic_text_scale_(1.0f), text_scale_idle_(1.0f), text_scale_over_(1.0f),
      text_scale_pressed_(1.0f), text_scale_disabled_(1.0f) {}

// Frees the two strings the button owns; the bitmaps and the font are not released here.
UICompButton::~UICompButton() {
    KV_Free(text_);
    KV_Free(display_text_);
}

void UICompButton::SetText(const char *format, ...) {
    // Null removes the text and returns before UpdateSize, so the box keeps its last size until
    // the next measurement. An empty string is different: it remains a text and is measured.
    if (!format) {
        ReplaceHeapText(&text_, nullptr);
        ReplaceHeapText(&display_text_, nullptr);
        return;
    }
    va_list args;
    va_start(args, format);
    // Formatted before the old text is freed, because an argument may point into that old text.
    char *formatted = FormatCompText(UICOMP_TEXT_MAX_LENGTH, format, args);
    va_end(args);
    KV_Free(text_);
    text_ = formatted;
    // The shown string is rebuilt before UpdateSize, which measures it and not the text as set.
    ReplaceShownText(&display_text_, text_, IsLocalized());
    UpdateSize();
    WarnDynamicText(text_);
}

void UICompButton::SetFont(KvFont *new_font) {
    font_ = new_font;
    // The font affects the size through the text alone, so without one there is nothing to
    // measure.
    if (text_)
        UpdateSize();
}

void UICompButton::SetIcon(KvBitmap *bitmap) {
    if (bitmap == bm_icon_)
        return;
    // A new icon is loaded by its name. Null empties the slot, unlike the state bitmaps, where
    // null puts a placeholder in.
    if (bitmap) {
        ReplaceBitmap(&bm_icon_, bitmap->name);
    } else {
        ReleaseBitmap(bm_icon_);
        bm_icon_ = nullptr;
    }
    UpdateSize();
}

// Shared by the four state setters. Null stands for the placeholder name, which GivesSize ignores,
// so a state can be blanked without leaving its slot empty.
void UICompButton::SetStateBitmap(KvBitmap **slot, KvBitmap *bitmap) {
    const char *bitmap_name = bitmap ? bitmap->name : "!NONE";
    // Skips the reload when the slot already holds this bitmap, or already the placeholder when
    // null is asked for. An empty slot always goes on to ReplaceBitmap: testing it first keeps its
    // name from being read and keeps null from counting as unchanged.
    if (*slot && (*slot == bitmap || (!bitmap && KV_StrEqual((*slot)->name, bitmap_name))))
        return;
    ReplaceBitmap(slot, bitmap_name);
}

void UICompButton::SetIdleBitmap(KvBitmap *bitmap) {
    SetStateBitmap(&bm_idle_, bitmap);
    // Of the four state bitmaps only the idle one enters the size, so the other three setters do
    // without this call.
    UpdateSize();
}

// The state's number indexes the table, so the order of the entries must match the State enum. The
// same holds for SetTextScale.
void UICompButton::SetTextColor(State state, const ColorRGBA &text_color) {
    ColorRGBA *colors[] = {&text_color_idle_, &text_color_over_, &text_color_pressed_,
                           &text_color_disabled_};
    *colors[(int)state] = text_color;
}

void UICompButton::SetTextColor(const ColorRGBA &text_color) {
    text_color_idle_ = text_color_over_ = text_color_pressed_ = text_color_disabled_ = text_color;
}

// Does not measure again; a changed idle scale reaches the box size with the next UpdateSize.
void UICompButton::SetTextScale(State state, float text_scale) {
    float *scales[] = {&text_scale_idle_, &text_scale_over_, &text_scale_pressed_,
                       &text_scale_disabled_};
    *scales[(int)state] = text_scale;
}

void UICompButton::SetOverBitmap(KvBitmap *bitmap) { SetStateBitmap(&bm_over_, bitmap); }
void UICompButton::SetPressedBitmap(KvBitmap *bitmap) { SetStateBitmap(&bm_pressed_, bitmap); }
void UICompButton::SetDisabledBitmap(KvBitmap *bitmap) { SetStateBitmap(&bm_disabled_, bitmap); }

// Takes the larger of idle bitmap and icon on each axis: 200 x 60 with an icon of 32 x 80 gives
// 200 x 80. A text widens the box only when no idle bitmap gives a size; otherwise the picture
// rules and DrawContent shrinks the text to fit.
void UICompButton::UpdateSize() {
    float w = 0.0f, h = 0.0f;
    bool has_bitmap = GivesSize(bm_idle_);
    if (has_bitmap) {
        w = (float)bm_idle_->width;
        h = (float)bm_idle_->height;
    }
    if (GivesSize(bm_icon_)) {
        w = KV_Max(w, (float)bm_icon_->width);
        h = KV_Max(h, (float)bm_icon_->height);
    }
    if (text_ && display_text_) {
        float text_w = 0.0f, text_h = 0.0f;
        // Measured at the idle scale, so hovering or pressing does not change the box. The
        // transform is the renderer's own state and is set back to 1 straight after the
        // measurement.
        kv->SetTextTransform(text_scale_idle_, text_scale_idle_, 0.0f);
        kv->GetTextSize(font_, &text_w, &text_h, "%s", display_text_);
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        if (!has_bitmap) {
            w = KV_Max(w, text_w);
            h = KV_Max(h, text_h);
        }
        // The fit factor is box width over text width, held within the limits: a box of 100 and a
        // text of 200 give 0.5, which limits of 0.6 and 1 raise to 0.6. A box narrower than 2
        // counts as none and leaves the factor at 1.
        dynamic_text_scale_ = 1.0f;
        if (textbox_size_.x >= 2.0f)
            dynamic_text_scale_ =
                KV_Min(KV_Max(textbox_size_.x / text_w, dynamic_text_scale_limits_.x),
                       dynamic_text_scale_limits_.y);
    }
    SetContentSize(w, h);
}

// Works out the blended look first, then draws the base bitmap, the hover bitmap and the pressed
// bitmap over one another, with icon and text below or above them all.
void UICompButton::Draw() {
    if (InheritsScale())
        UpdateSize(); // a parent's scale may have changed
    float alpha_now = GetStaticAlpha();
    bool is_active = IsActive();
    kv->SetBlend(GetBlendMode());
    kv->SetPixelFilter(GetPixelFilter());
    float turn = GetAngle();

    ColorRGBA text_color = is_active ? text_color_idle_ : text_color_disabled_;
    float text_scale = is_active ? text_scale_idle_ : text_scale_disabled_;
    float bitmap_scale = is_active ? scale_idle_ : scale_disabled_;
    // Blending goes in two steps, press on top of hover, and press counts only while the hover
    // ramp is above 0. With scales 1.0 idle, 1.1 over and 0.9 pressed and both ramps at 0.5, the
    // bitmap scale goes to 1.05 and then to 0.975.
    if (GetHoverRamp() > 0.0f) {
        LerpColor(text_color, text_color_over_, GetHoverRamp());
        text_scale = Lerp(text_scale, text_scale_over_, GetHoverRamp());
        bitmap_scale = Lerp(bitmap_scale, scale_over_, GetHoverRamp());
        if (GetPressRamp() > 0.0f) {
            LerpColor(text_color, text_color_pressed_, GetPressRamp());
            text_scale = Lerp(text_scale, text_scale_pressed_, GetPressRamp());
            bitmap_scale = Lerp(bitmap_scale, scale_pressed_, GetPressRamp());
        }
    }

    Vector2 corner = GetAlignedPosition();
    bitmap_scale *= GetDynamicScale();
    // The fit factor applies to the text alone; bitmaps and icon take only the dynamic scale.
    text_scale *= GetDynamicScale() * dynamic_text_scale_;
    Vector2 center = corner + Vector2(GetWidth() * 0.5f, GetHeight() * 0.5f);

    // An angle this close to zero needs no matrix. The flag is kept because the pop at the end
    // must match the push.
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        // The turn is about the static position, the point the align refers to, which need not be
        // the middle of the button. Bitmaps, icon and text turn together, which is why the draw
        // calls themselves pass an angle of 0.
        Vector2 pivot = GetStaticPosition();
        Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
        kv->PushTransform(&rotation);
    }
    // A disabled button without a disabled bitmap draws no base: it does not fall back to the idle
    // one, whereas the icon does fall back.
    KvBitmap *base = is_active ? bm_idle_ : bm_disabled_;
    if (base && base->width <= 0)
        base = nullptr;

    if (draw_content_first_)
        DrawContent(corner, bitmap_scale, text_scale, alpha_now, text_color, is_active);
    // Set after the possible DrawContent above, which leaves the icon's or the text's colour and
    // alpha behind.
    kv->SetColor(GetColor().r, GetColor().g, GetColor().b);
    kv->SetAlpha(alpha_now * GetColor().a);
    if (base)
        kv->DrawBitmapRS(base, center.x, center.y, 0.0f, bitmap_scale);
    // The base stays at its full alpha and the hover bitmap fades in over it: with a button alpha
    // of 0.8, a colour alpha of 1 and a ramp of 0.5 it is drawn at 0.4. The pressed bitmap uses
    // the press ramp alone, not multiplied by the hover ramp.
    if (GetHoverRamp() > 0.0f) {
        kv->SetAlpha(alpha_now * GetColor().a * GetHoverRamp());
        if (bm_over_)
            kv->DrawBitmapRS(bm_over_, center.x, center.y, 0.0f, bitmap_scale);
        if (GetPressRamp() > 0.0f) {
            kv->SetAlpha(alpha_now * GetColor().a * GetPressRamp());
            if (bm_pressed_)
                kv->DrawBitmapRS(bm_pressed_, center.x, center.y, 0.0f, bitmap_scale);
        }
    }
    if (!draw_content_first_)
        DrawContent(corner, bitmap_scale, text_scale, alpha_now, text_color, is_active);

    if (GetUICompHost()->IsEditModeActive()) {
        // Where the text box lies, for laying out texts in the editor.
        Vector2 q = center + text_offset_;
        // Still inside the pushed rotation, so the outline and the cross turn with the button.
        kv->SetAlpha(1.0f);
        kv->SetColor(1.0f, 1.0f, 0.0f);
        KV_DrawRectOutline(q.x - textbox_size_.x * 0.5f, q.y - textbox_size_.y * 0.5f,
                           textbox_size_.x, textbox_size_.y);
        kv->DrawRect(q.x - 5.0f, q.y - 0.5f, 10.0f, 1.0f);
        kv->DrawRect(q.x - 0.5f, q.y - 5.0f, 1.0f, 10.0f);
        kv->SetColor(1.0f, 1.0f, 1.0f);
    }
    if (turned)
        kv->PopTransform();
    // Back to opaque white, also on behalf of DrawContent, which does not restore colour or alpha
    // itself.
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

// Draws the icon, then the text, both placed from the middle of the box. It expects the blend mode
// and any rotation to be set by Draw already.
void UICompButton::DrawContent(const Vector2 &corner, float bitmap_scale, float text_scale,
                               float alpha_now, const ColorRGBA &text_color, bool is_active) {
    float cx = corner.x + GetWidth() * 0.5f, cy = corner.y + GetHeight() * 0.5f;
    KvBitmap *icon = !is_active && bm_icon_disabled_ ? bm_icon_disabled_ : bm_icon_;
    if (icon) {
        // The button's colour contributes only its alpha here; the icon's tint comes from its own
        // colour, and the text's from the blended text colour.
        kv->SetAlpha(alpha_now * GetColor().a * icon_color_.a);
        kv->SetColor(icon_color_.r, icon_color_.g, icon_color_.b);
        kv->DrawBitmapRS(icon, cx + bitmap_scale * icon_offset_.x,
                         cy + bitmap_scale * icon_offset_.y, 0.0f, bitmap_scale);
    }
    if (!font_ || !display_text_)
        return;
    kv->SetAlpha(alpha_now * GetColor().a * text_color.a);
    kv->SetColor(text_color.r, text_color.g, text_color.b);
    kv->SetTextAlign(text_align_);
    // Must come before the width is asked for, so that the text is measured at the scale it will
    // be drawn with and compares directly with the button's displayed width.
    kv->SetTextTransform(text_scale, text_scale, 0.0f);
    // A text too wide for the button is shrunk to fit.
    float room = GetWidth() * max_text_width_percentage_ / 100.0f;
    float text_width = kv->GetTextWidth(font_, "%s", display_text_);
    // A button 200 wide at 95 percent leaves 190; a text of 380 is then drawn at half its scale.
    // Shorter texts are not enlarged. The scale is a by-value parameter, so the shrinking lasts
    // for this draw only.
    if (text_width > room) {
        text_scale *= room / text_width;
        kv->SetTextTransform(text_scale, text_scale, 0.0f);
    }
    // The offset follows the bitmap scale, not the text's, so the text keeps its place on the
    // picture while the button grows or shrinks and also when the text is shrunk to fit.
    kv->DrawText(font_, cx + bitmap_scale * text_offset_.x, cy + bitmap_scale * text_offset_.y,
                 "%s", display_text_);
    // Transform and align go back to the defaults, or the next text drawn by other code would
    // inherit them.
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
}

// Rebuilt from the text as set, never from the string shown before, so repeated language changes
// do not build on each other. The box is not measured here; DrawContent still shrinks a longer
// text to the width.
void UICompButton::OnUpdateLocalizations() { ReplaceShownText(&display_text_, text_, true); }
