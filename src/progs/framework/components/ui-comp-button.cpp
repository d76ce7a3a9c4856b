#include "components/ui-comp-button.h"

#include <stdarg.h>

#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "draw.h"
#include "font.h"

namespace {

const ColorRGBA kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// A bitmap named "!..." is a placeholder: it gives no size.
bool GivesSize(const KvBitmap *bitmap) {
    return bitmap && bitmap->name && !KV_StrStartsWith(bitmap->name, "!");
}

// In the order of the export: the four state bitmaps, then the icons (whose lines come later).
const UIBitmapSlot<UICompButton> kBitmapSlots[] = {
    {"button.bm_idle", &UICompButton::bm_idle, UI_SLOT_RESIZES | UI_SLOT_READABLE},
    {"button.bm_over", &UICompButton::bm_over, 0},
    {"button.bm_pressed", &UICompButton::bm_pressed, 0},
    {"button.bm_disabled", &UICompButton::bm_disabled, 0},
    {"button.bm_icon", &UICompButton::bm_icon, UI_SLOT_READABLE},
    {"button.bm_icon_disabled", &UICompButton::bm_icon_disabled, 0},
};
const UIBitmapSlots<UICompButton> kBitmaps(kBitmapSlots);
const int kStateBitmaps = 4;
const int kIconDisabledSlot = 5;

using Prop = UIProp<UICompButton>;

void SetFontByName(UICompButton &b, const UIPropArgs &args) {
    b.SetFont(kv->GetFont(args.Text(0)));
}

// The one place the escapes of a UI file's text are turned into characters.
void SetTextUnescaped(UICompButton &b, const UIPropArgs &args) {
    char *unescaped = UnescapeText(args.Text(0));
    b.SetText("%s", unescaped ? unescaped : "");
    KV_Free(unescaped);
}

// In the order of the export; the properties that are only set or only copied last.
const Prop kProps[] = {
    Prop::Flag("button.dynamic_icon", &UICompButton::dynamic_icon, UIPropExport::QUOTED),
    // The icon of a dynamic icon is the screen's, set at run time; the slot table sets and reads
    // it.
    Prop::Custom("button.bm_icon", nullptr, nullptr, nullptr,
                 [](UIExportWriter &out, const UICompButton &b, const UICompButton &t) {
                     if (!b.dynamic_icon && b.bm_icon && b.bm_icon != t.bm_icon)
                         out.PropertyText("button.bm_icon",
                                          UIComp::GetExportBitmapName(b.bm_icon->name).Get());
                 }),
    Prop::Pair("button.icon_offset", &UICompButton::icon_offset, UIPropExport::PLAIN),
    Prop::Pair("button.text_offset", &UICompButton::text_offset, UIPropExport::PLAIN),
    Prop::Align("button.text_align", &UICompButton::text_align, UIPropExport::PLAIN),
    Prop::Pair("button.textbox_size", &UICompButton::textbox_size, UIPropExport::PLAIN)
        .Writing([](UIExportWriter &out, const UICompButton &b, const UICompButton &t) {
            if (b.textbox_size.x != t.textbox_size.x || b.textbox_size.y != t.textbox_size.y)
                out.Printf("SetProperty (\"button.textbox_size\", \"%d\", \"%d\");\n",
                           KV_FloatToInt32(b.textbox_size.x), KV_FloatToInt32(b.textbox_size.y));
        }),
    Prop::Number("button.max_text_width_percentage", &UICompButton::max_text_width_percentage,
                 UIPropExport::QUOTED),
    Prop::Number("button.text_scale_disabled", &UICompButton::text_scale_disabled,
                 UIPropExport::FIXED),
    Prop::Number("button.text_scale_idle", &UICompButton::text_scale_idle, UIPropExport::FIXED),
    Prop::Number("button.text_scale_over", &UICompButton::text_scale_over, UIPropExport::FIXED),
    Prop::Number("button.text_scale_pressed", &UICompButton::text_scale_pressed,
                 UIPropExport::FIXED),
    Prop::Font("button.font", &UICompButton::font, SetFontByName, UI_PROP_READABLE),
    Prop::Custom(
        "button.text", SetTextUnescaped,
        [](const UICompButton &b, UIPropAnswer &answer) { answer.Text(b.text ? b.text : ""); },
        [](UICompButton &b, const UICompButton &t) {
            if (t.text)
                b.SetText("%s", t.text);
            else
                b.SetText(nullptr);
        },
        [](UIExportWriter &out, const UICompButton &b, const UICompButton &t) {
            if (b.text && !KV_StrEqual(b.text, t.text))
                out.PropertyText("button.text", EscapeText(b.text).Get());
        }),
    Prop::Truth("button.draw_content_first", &UICompButton::draw_content_first,
                UIPropExport::PLAIN),
    Prop::Number("button.scale_idle", &UICompButton::scale_idle, UIPropExport::NONE),
    Prop::Number("button.scale_over", &UICompButton::scale_over, UIPropExport::NONE),
    Prop::Number("button.scale_pressed", &UICompButton::scale_pressed, UIPropExport::NONE),
    Prop::Number("button.scale_disabled", &UICompButton::scale_disabled, UIPropExport::NONE),
    Prop::Pair("button.dynamic_text_scale_limits", &UICompButton::dynamic_text_scale_limits,
               UIPropExport::NONE),
    Prop::Color("button.text_color_idle", &UICompButton::text_color_idle, UIPropExport::NONE),
    Prop::Color("button.text_color_over", &UICompButton::text_color_over, UIPropExport::NONE),
    Prop::Color("button.text_color_pressed", &UICompButton::text_color_pressed, UIPropExport::NONE),
    Prop::Color("button.text_color_disabled", &UICompButton::text_color_disabled,
                UIPropExport::NONE),
    Prop::Color("button.icon_color", &UICompButton::icon_color, UIPropExport::NONE),
    // Every state's text scale or text colour at once.
    Prop::Custom(
        "button.text_scale",
        [](UICompButton &b, const UIPropArgs &args) {
            b.text_scale_idle = b.text_scale_over = b.text_scale_pressed = b.text_scale_disabled =
                args.Number(0);
        },
        nullptr, nullptr, nullptr),
    Prop::Custom(
        "button.text_color",
        [](UICompButton &b, const UIPropArgs &args) {
            b.text_color_idle = b.text_color_over = b.text_color_pressed = b.text_color_disabled =
                args.Color(0);
        },
        nullptr, nullptr, nullptr),
};
const UIPropTable<UICompButton> kTable(kProps);

} // namespace

UICompButton::UICompButton()
    : bm_idle(nullptr), bm_over(nullptr), bm_pressed(nullptr), bm_disabled(nullptr),
      bm_icon(nullptr), bm_icon_disabled(nullptr), icon_offset(0.0f, 0.0f), font(nullptr),
      text(nullptr), display_text(nullptr), textbox_size(0.0f, 0.0f), text_align(KV_ALIGN_CENTER),
      text_offset(0.0f, 0.0f), dynamic_icon(false), max_text_width_percentage(95.0f),
      icon_color(kWhite), text_color_idle(kWhite), text_color_over(kWhite),
      text_color_pressed(kWhite), text_color_disabled(kWhite), scale_idle(1.0f), scale_over(1.0f),
      scale_pressed(1.0f), scale_disabled(1.0f), draw_content_first(false),
      dynamic_text_scale_limits(1.0f, 1.0f), dynamic_text_scale(1.0f), text_scale_idle(1.0f),
      text_scale_over(1.0f), text_scale_pressed(1.0f), text_scale_disabled(1.0f) {
    type = TYPE;
}

UICompButton::~UICompButton() {
    KV_Free(text);
    KV_Free(display_text);
}

void UICompButton::SetText(const char *format, ...) {
    if (!format) {
        ReplaceHeapText(&text, nullptr);
        ReplaceHeapText(&display_text, nullptr);
        return;
    }
    va_list args;
    va_start(args, format);
    char *formatted = FormatCompText(UICOMP_TEXT_MAX_LENGTH, format, args);
    va_end(args);
    KV_Free(text);
    text = formatted;
    ReplaceShownText(&display_text, text, localize);
    UpdateSize();
    WarnDynamicText(text);
}

void UICompButton::SetFont(KvFont *new_font) {
    font = new_font;
    if (text)
        UpdateSize();
}

void UICompButton::SetIcon(KvBitmap *bitmap) {
    if (bitmap == bm_icon)
        return;
    if (bitmap) {
        ReplaceBitmap(&bm_icon, bitmap->name);
    } else {
        ReleaseBitmap(bm_icon);
        bm_icon = nullptr;
    }
    UpdateSize();
}

void UICompButton::SetStateBitmap(KvBitmap **slot, KvBitmap *bitmap) {
    const char *bitmap_name = bitmap ? bitmap->name : "!NONE";
    if (*slot && (*slot == bitmap || (!bitmap && KV_StrEqual((*slot)->name, bitmap_name))))
        return;
    ReplaceBitmap(slot, bitmap_name);
}

void UICompButton::SetIdleBitmap(KvBitmap *bitmap) {
    SetStateBitmap(&bm_idle, bitmap);
    UpdateSize();
}

void UICompButton::SetOverBitmap(KvBitmap *bitmap) { SetStateBitmap(&bm_over, bitmap); }
void UICompButton::SetPressedBitmap(KvBitmap *bitmap) { SetStateBitmap(&bm_pressed, bitmap); }
void UICompButton::SetDisabledBitmap(KvBitmap *bitmap) { SetStateBitmap(&bm_disabled, bitmap); }

UIComp *UICompButton::Clone(const char *new_name) const {
    return CloneInto(new UICompButton(), new_name);
}

void UICompButton::UpdateSize() {
    float w = 0.0f, h = 0.0f;
    bool has_bitmap = GivesSize(bm_idle);
    if (has_bitmap) {
        w = (float)bm_idle->width;
        h = (float)bm_idle->height;
    }
    if (GivesSize(bm_icon)) {
        w = KV_Max(w, (float)bm_icon->width);
        h = KV_Max(h, (float)bm_icon->height);
    }
    if (text && display_text) {
        float text_w = 0.0f, text_h = 0.0f;
        kv->SetTextTransform(text_scale_idle, text_scale_idle, 0.0f);
        kv->GetTextSize(font, &text_w, &text_h, "%s", display_text);
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        if (!has_bitmap) {
            w = KV_Max(w, text_w);
            h = KV_Max(h, text_h);
        }
        dynamic_text_scale = 1.0f;
        if (textbox_size.x >= 2.0f)
            dynamic_text_scale =
                KV_Min(KV_Max(textbox_size.x / text_w, dynamic_text_scale_limits.x),
                       dynamic_text_scale_limits.y);
    }
    width = base_width = w;
    height = base_height = h;
    UpdateDynamicScale();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

void UICompButton::Draw() {
    if (inherit_scale)
        UpdateSize(); // a parent's scale may have changed
    float alpha_now = GetStaticAlpha();
    bool is_active = IsActive();
    kv->SetBlend(blend_mode);
    kv->SetPixelFilter(pixel_filter);
    float turn = GetAngle();

    ColorRGBA text_color = is_active ? text_color_idle : text_color_disabled;
    float text_scale = is_active ? text_scale_idle : text_scale_disabled;
    float bitmap_scale = is_active ? scale_idle : scale_disabled;
    if (time_cursor_over > 0.0f) {
        LerpColor(text_color, text_color_over, time_cursor_over);
        text_scale = Lerp(text_scale, text_scale_over, time_cursor_over);
        bitmap_scale = Lerp(bitmap_scale, scale_over, time_cursor_over);
        if (time_cursor_locked > 0.0f) {
            LerpColor(text_color, text_color_pressed, time_cursor_locked);
            text_scale = Lerp(text_scale, text_scale_pressed, time_cursor_locked);
            bitmap_scale = Lerp(bitmap_scale, scale_pressed, time_cursor_locked);
        }
    }

    Vector2 corner = GetAlignedPosition();
    bitmap_scale *= dynamic_scale;
    text_scale *= dynamic_scale * dynamic_text_scale;
    Vector2 center = corner + Vector2(width * 0.5f, height * 0.5f);

    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        Vector2 pivot = GetStaticPosition();
        Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
        kv->PushTransform(&rotation);
    }
    KvBitmap *base = is_active ? bm_idle : bm_disabled;
    if (base && base->width <= 0)
        base = nullptr;

    if (draw_content_first)
        DrawContent(corner, bitmap_scale, text_scale, alpha_now, text_color, is_active);
    kv->SetColor(color.r, color.g, color.b);
    kv->SetAlpha(alpha_now * color.a);
    if (base)
        kv->DrawBitmapRS(base, center.x, center.y, 0.0f, bitmap_scale);
    if (time_cursor_over > 0.0f) {
        kv->SetAlpha(alpha_now * color.a * time_cursor_over);
        if (bm_over)
            kv->DrawBitmapRS(bm_over, center.x, center.y, 0.0f, bitmap_scale);
        if (time_cursor_locked > 0.0f) {
            kv->SetAlpha(alpha_now * color.a * time_cursor_locked);
            if (bm_pressed)
                kv->DrawBitmapRS(bm_pressed, center.x, center.y, 0.0f, bitmap_scale);
        }
    }
    if (!draw_content_first)
        DrawContent(corner, bitmap_scale, text_scale, alpha_now, text_color, is_active);

    if (GetUICompHost()->IsEditModeActive()) {
        // Where the text box lies, for laying out texts in the editor.
        Vector2 q = center + text_offset;
        kv->SetAlpha(1.0f);
        kv->SetColor(1.0f, 1.0f, 0.0f);
        KV_DrawRectOutline(q.x - textbox_size.x * 0.5f, q.y - textbox_size.y * 0.5f, textbox_size.x,
                           textbox_size.y);
        kv->DrawRect(q.x - 5.0f, q.y - 0.5f, 10.0f, 1.0f);
        kv->DrawRect(q.x - 0.5f, q.y - 5.0f, 1.0f, 10.0f);
        kv->SetColor(1.0f, 1.0f, 1.0f);
    }
    if (turned)
        kv->PopTransform();
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
}

void UICompButton::DrawContent(const Vector2 &corner, float bitmap_scale, float text_scale,
                               float alpha_now, const ColorRGBA &text_color, bool is_active) {
    float cx = corner.x + width * 0.5f, cy = corner.y + height * 0.5f;
    KvBitmap *icon = !is_active && bm_icon_disabled ? bm_icon_disabled : bm_icon;
    if (icon) {
        kv->SetAlpha(alpha_now * color.a * icon_color.a);
        kv->SetColor(icon_color.r, icon_color.g, icon_color.b);
        kv->DrawBitmapRS(icon, cx + bitmap_scale * icon_offset.x, cy + bitmap_scale * icon_offset.y,
                         0.0f, bitmap_scale);
    }
    if (!font || !display_text)
        return;
    kv->SetAlpha(alpha_now * color.a * text_color.a);
    kv->SetColor(text_color.r, text_color.g, text_color.b);
    kv->SetTextAlign(text_align);
    kv->SetTextTransform(text_scale, text_scale, 0.0f);
    // A text too wide for the button is shrunk to fit.
    float room = width * max_text_width_percentage / 100.0f;
    float text_width = kv->GetTextWidth(font, "%s", display_text);
    if (text_width > room) {
        text_scale *= room / text_width;
        kv->SetTextTransform(text_scale, text_scale, 0.0f);
    }
    kv->DrawText(font, cx + bitmap_scale * text_offset.x, cy + bitmap_scale * text_offset.y, "%s",
                 display_text);
    kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
}

void UICompButton::ManageResources(int action) { kBitmaps.Manage(*this, action); }

bool UICompButton::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    const UICompButton &t = *static_cast<const UICompButton *>(source);
    kBitmaps.Copy(*this, t);
    kTable.Copy(*this, t);
    control_mask = t.control_mask;
    UpdateSize();
    return true;
}

void UICompButton::OnUpdateLocalizations() { ReplaceShownText(&display_text, text, true); }

int UICompButton::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (kBitmaps.Set(*this, property, args) || kTable.Set(*this, property, args))
        return 0;
    return ReportUnknownProperty(CLASS_NAME, "SetProperty", property);
}

int UICompButton::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (kBitmaps.Get(*this, property, answer))
        return 1;
    count = kTable.Get(*this, property, answer);
    return count > 0 ? count : ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
}

void UICompButton::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompButton &t = reference.As<UICompButton>();
    kBitmaps.Export(out, *this, t, 0, kStateBitmaps);
    kTable.Export(out, *this, t);
    kBitmaps.Export(out, *this, t, kIconDisabledSlot, 1);
}
