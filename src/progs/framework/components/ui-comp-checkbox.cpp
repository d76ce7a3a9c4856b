#include "components/ui-comp-checkbox.h"

#include <stdarg.h>

#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "draw.h"
#include "font.h"
#include "lua/engine-lua.h"

namespace {

const UIBitmapSlot<UICompCheckbox> kBitmapSlots[] = {
    {"checkbox.bm_idle", &UICompCheckbox::bm_idle, UI_SLOT_RESIZES | UI_SLOT_READABLE},
    {"checkbox.bm_over", &UICompCheckbox::bm_over, 0},
    {"checkbox.bm_pressed", &UICompCheckbox::bm_pressed, 0},
    {"checkbox.bm_disabled", &UICompCheckbox::bm_disabled, 0},
    {"checkbox.bm_marker", &UICompCheckbox::bm_marker, 0},
};
const UIBitmapSlots<UICompCheckbox> kBitmaps(kBitmapSlots);

using Prop = UIProp<UICompCheckbox>;

// In the order of the export.
const Prop kProps[] = {
    Prop::Font(
        "checkbox.font", &UICompCheckbox::font,
        [](UICompCheckbox &c, const UIPropArgs &args) { c.SetFont(kv->GetFont(args.Text(0))); },
        UI_PROP_READABLE),
    Prop::Custom(
        "checkbox.text",
        [](UICompCheckbox &c, const UIPropArgs &args) {
            const char *new_text = args.Text(0);
            c.SetText("%s", new_text ? new_text : "");
        },
        [](const UICompCheckbox &c, UIPropAnswer &answer) { answer.Text(c.text ? c.text : ""); },
        // A template without a text leaves the checkbox's own.
        [](UICompCheckbox &c, const UICompCheckbox &t) {
            if (t.text)
                c.SetText("%s", t.text);
        },
        [](UIExportWriter &out, const UICompCheckbox &c, const UICompCheckbox &t) {
            if (c.text && (!t.text || !KV_StrEqual(c.text, t.text)))
                out.PropertyText("checkbox.text", c.text);
        }),
    // A boolean counts as 1 or 0.
    Prop::Whole("checkbox.value", &UICompCheckbox::value, UIPropExport::QUOTED, UI_PROP_READABLE)
        .Setting([](UICompCheckbox &c, const UIPropArgs &args) {
            c.value = args.IsBoolean(0) ? (args.Truth(0) ? 1 : 0) : args.Whole(0);
        }),
    Prop::Flag("checkbox.toggle_value_on_click", &UICompCheckbox::toggle_value_on_click,
               UIPropExport::QUOTED),
    Prop::Color("checkbox.text_color", &UICompCheckbox::text_color, UIPropExport::NONE),
};
const UIPropTable<UICompCheckbox> kTable(kProps);

} // namespace

UICompCheckbox::UICompCheckbox()
    : bm_idle(nullptr), bm_over(nullptr), bm_pressed(nullptr), bm_disabled(nullptr),
      bm_marker(nullptr), font(nullptr), text(nullptr), display_text(nullptr),
      text_color(1.0f, 1.0f, 1.0f, 1.0f), text_gap(12.0f), toggle_value_on_click(false), value(0) {
    type = TYPE;
}

UICompCheckbox::~UICompCheckbox() {
    KV_Free(text);
    KV_Free(display_text);
}

UIComp *UICompCheckbox::Clone(const char *new_name) const {
    return CloneInto(new UICompCheckbox(), new_name);
}

void UICompCheckbox::SetText(const char *format, ...) {
    if (!format)
        return;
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

void UICompCheckbox::SetFont(KvFont *new_font) {
    font = new_font;
    UpdateSize();
}

bool UICompCheckbox::OnClick() {
    if (!toggle_value_on_click)
        return false;
    value = value == 0 ? 1 : 0;
    return true;
}

void UICompCheckbox::OnUpdateLocalizations() { ReplaceShownText(&display_text, text, true); }

void UICompCheckbox::UpdateSize() {
    float w = 1.0f, h = 1.0f;
    if (bm_idle) {
        w = (float)bm_idle->width;
        h = (float)bm_idle->height;
    }
    if (text && display_text) {
        float text_w = 0.0f, text_h = 0.0f;
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        kv->GetTextSize(font, &text_w, &text_h, "%s", display_text);
        w += text_gap + text_w;
        h = KV_Max(h, text_h);
    }
    width = base_width = w;
    height = base_height = h;
    UpdateDynamicScale();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

void UICompCheckbox::Draw() {
    if (inherit_scale)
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
    KvBitmap *box = is_active ? bm_idle : bm_disabled;
    if (box)
        DrawBitmapScaled(box, p.x, p.y, dynamic_scale);
    if (time_cursor_over > 0.0f && bm_over) {
        kv->SetAlpha(alpha_now * color.a * time_cursor_over);
        DrawBitmapScaled(bm_over, p.x, p.y, dynamic_scale);
    }
    if (time_cursor_over > 0.0f && time_cursor_locked > 0.0f && bm_pressed) {
        kv->SetAlpha(alpha_now * color.a * time_cursor_locked);
        DrawBitmapScaled(bm_pressed, p.x, p.y, dynamic_scale);
    }
    if (value != 0 && bm_marker) {
        kv->SetAlpha(alpha_now * color.a);
        DrawBitmapScaled(bm_marker, p.x, p.y, dynamic_scale);
    }
    if (font && display_text) {
        float box_width = bm_idle ? (float)bm_idle->width : 1.0f;
        kv->SetAlpha(alpha_now * color.a * text_color.a);
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->SetTextTransform(dynamic_scale, dynamic_scale, 0.0f);
        kv->SetColor(text_color.r, text_color.g, text_color.b);
        kv->DrawText(font, p.x + dynamic_scale * (box_width + text_gap),
                     p.y + height * 0.5f - dynamic_scale * (float)(font->height / 2), "%s",
                     display_text);
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
    }
    if (turned)
        kv->PopTransform();
}

void UICompCheckbox::ManageResources(int action) { kBitmaps.Manage(*this, action); }

bool UICompCheckbox::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    const UICompCheckbox &t = *static_cast<const UICompCheckbox *>(source);
    kBitmaps.Copy(*this, t);
    kTable.Copy(*this, t);
    UpdateSize();
    return true;
}

int UICompCheckbox::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (kBitmaps.Set(*this, property, args) || kTable.Set(*this, property, args))
        return 0;
    return ReportUnknownProperty(CLASS_NAME, "SetProperty", property);
}

int UICompCheckbox::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (kBitmaps.Get(*this, property, answer))
        return 1;
    count = kTable.Get(*this, property, answer);
    return count > 0 ? count : ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
}

void UICompCheckbox::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompCheckbox &t = reference.As<UICompCheckbox>();
    kBitmaps.Export(out, *this, t);
    kTable.Export(out, *this, t);
}
