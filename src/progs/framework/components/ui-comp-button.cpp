#include "components/ui-comp-button.h"

#include <stdarg.h>

#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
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

struct NumberProperty {
    const char *name;
    float UICompButton::*field;
};
const NumberProperty kNumberProperties[] = {
    {"button.text_scale_idle", &UICompButton::text_scale_idle},
    {"button.text_scale_over", &UICompButton::text_scale_over},
    {"button.text_scale_pressed", &UICompButton::text_scale_pressed},
    {"button.text_scale_disabled", &UICompButton::text_scale_disabled},
    {"button.scale_idle", &UICompButton::scale_idle},
    {"button.scale_over", &UICompButton::scale_over},
    {"button.scale_pressed", &UICompButton::scale_pressed},
    {"button.scale_disabled", &UICompButton::scale_disabled},
    {"button.max_text_width_percentage", &UICompButton::max_text_width_percentage},
};

struct PairProperty {
    const char *name;
    Vector2 UICompButton::*field;
};
const PairProperty kPairProperties[] = {
    {"button.text_offset", &UICompButton::text_offset},
    {"button.icon_offset", &UICompButton::icon_offset},
    {"button.textbox_size", &UICompButton::textbox_size},
    {"button.dynamic_text_scale_limits", &UICompButton::dynamic_text_scale_limits},
};

struct ColorProperty {
    const char *name;
    ColorRGBA UICompButton::*field;
};
const ColorProperty kColorProperties[] = {
    {"button.text_color_idle", &UICompButton::text_color_idle},
    {"button.text_color_over", &UICompButton::text_color_over},
    {"button.text_color_pressed", &UICompButton::text_color_pressed},
    {"button.text_color_disabled", &UICompButton::text_color_disabled},
    {"button.icon_color", &UICompButton::icon_color},
};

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
    icon_color = t.icon_color;
    text_color_idle = t.text_color_idle;
    text_color_over = t.text_color_over;
    text_color_pressed = t.text_color_pressed;
    text_color_disabled = t.text_color_disabled;
    scale_idle = t.scale_idle;
    scale_over = t.scale_over;
    scale_pressed = t.scale_pressed;
    scale_disabled = t.scale_disabled;
    text_scale_idle = t.text_scale_idle;
    text_scale_over = t.text_scale_over;
    text_scale_pressed = t.text_scale_pressed;
    text_scale_disabled = t.text_scale_disabled;
    dynamic_text_scale_limits = t.dynamic_text_scale_limits;
    font = t.font;
    if (t.text)
        SetText("%s", t.text);
    else
        SetText(nullptr);
    textbox_size = t.textbox_size;
    text_align = t.text_align;
    text_offset = t.text_offset;
    icon_offset = t.icon_offset;
    max_text_width_percentage = t.max_text_width_percentage;
    dynamic_icon = t.dynamic_icon;
    draw_content_first = t.draw_content_first;
    control_mask = t.control_mask;
    UpdateSize();
    return true;
}

void UICompButton::OnUpdateLocalizations() { ReplaceShownText(&display_text, text, true); }

int UICompButton::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (kBitmaps.Set(*this, property, args))
        return 0;
    for (const NumberProperty &p : kNumberProperties) {
        if (KV_StrEqual(property, p.name)) {
            this->*p.field = args.Number(0);
            return 0;
        }
    }
    for (const PairProperty &p : kPairProperties) {
        if (KV_StrEqual(property, p.name)) {
            this->*p.field = Vector2(args.Number(0), args.Number(1));
            return 0;
        }
    }
    for (const ColorProperty &p : kColorProperties) {
        if (KV_StrEqual(property, p.name)) {
            this->*p.field = args.Color(0);
            return 0;
        }
    }
    if (KV_StrEqual(property, "button.text_scale")) {
        text_scale_idle = text_scale_over = text_scale_pressed = text_scale_disabled =
            args.Number(0);
    } else if (KV_StrEqual(property, "button.text_color")) {
        text_color_idle = text_color_over = text_color_pressed = text_color_disabled =
            args.Color(0);
    } else if (KV_StrEqual(property, "button.dynamic_icon")) {
        dynamic_icon = args.Flag(0);
    } else if (KV_StrEqual(property, "button.draw_content_first")) {
        draw_content_first = args.Truth(0);
    } else if (KV_StrEqual(property, "button.font")) {
        SetFont(kv->GetFont(args.Text(0)));
    } else if (KV_StrEqual(property, "button.text")) {
        // The one place the escapes of a UI file's text are turned into characters.
        char *unescaped = UnescapeText(args.Text(0));
        SetText("%s", unescaped ? unescaped : "");
        KV_Free(unescaped);
    } else if (KV_StrEqual(property, "button.text_align")) {
        text_align = UIAlignFromWords(args.Text(0));
    } else {
        return ReportUnknownProperty(CLASS_NAME, "SetProperty", property);
    }
    return 0;
}

int UICompButton::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (kBitmaps.Get(*this, property, answer))
        return 1;
    if (KV_StrEqual(property, "button.font"))
        answer.Text(font && font->name ? font->name : "");
    else if (KV_StrEqual(property, "button.text"))
        answer.Text(text ? text : "");
    else
        return ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
    return 1;
}

void UICompButton::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompButton &t = reference.As<UICompButton>();
    kBitmaps.Export(out, *this, t, 0, kStateBitmaps);
    if (dynamic_icon != t.dynamic_icon)
        out.Printf("SetProperty (\"button.dynamic_icon\", \"%d\");\n", dynamic_icon ? 1 : 0);
    if (!dynamic_icon && bm_icon && bm_icon != t.bm_icon)
        out.PropertyText("button.bm_icon", GetExportBitmapName(bm_icon->name).Get());
    if (icon_offset.x != t.icon_offset.x || icon_offset.y != t.icon_offset.y)
        out.Printf("SetProperty (\"button.icon_offset\", %g, %g);\n", icon_offset.x, icon_offset.y);
    if (text_offset.x != t.text_offset.x || text_offset.y != t.text_offset.y)
        out.Printf("SetProperty (\"button.text_offset\", %g, %g);\n", text_offset.x, text_offset.y);
    if (text_align != t.text_align)
        out.PropertyText("button.text_align", UIAlignToWords(text_align));
    if (textbox_size.x != t.textbox_size.x || textbox_size.y != t.textbox_size.y)
        out.Printf("SetProperty (\"button.textbox_size\", \"%d\", \"%d\");\n",
                   KV_FloatToInt32(textbox_size.x), KV_FloatToInt32(textbox_size.y));
    if (max_text_width_percentage != t.max_text_width_percentage)
        out.Printf("SetProperty (\"button.max_text_width_percentage\", \"%g\");\n",
                   max_text_width_percentage);
    const struct {
        const char *name;
        float UICompButton::*field;
    } text_scales[] = {
        {"button.text_scale_disabled", &UICompButton::text_scale_disabled},
        {"button.text_scale_idle", &UICompButton::text_scale_idle},
        {"button.text_scale_over", &UICompButton::text_scale_over},
        {"button.text_scale_pressed", &UICompButton::text_scale_pressed},
    };
    for (const auto &s : text_scales)
        if (this->*s.field != t.*s.field)
            out.Printf("SetProperty (\"%s\", %f);\n", s.name, this->*s.field);
    if (font && font != t.font)
        out.PropertyText("button.font", font->name);
    if (text && !KV_StrEqual(text, t.text))
        out.PropertyText("button.text", EscapeText(text).Get());
    if (draw_content_first != t.draw_content_first)
        out.Printf("SetProperty (\"button.draw_content_first\", %s);\n",
                   draw_content_first ? "true" : "false");
    kBitmaps.Export(out, *this, t, kIconDisabledSlot, 1);
}
