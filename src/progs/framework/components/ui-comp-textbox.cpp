#include "components/ui-comp-textbox.h"

#include <stdarg.h>

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "font.h"
#include "managers/localization-manager.h"

namespace {

using Prop = UIProp<UICompTextbox>;

// In the order of the export; the properties that are only set last.
const Prop kProps[] = {
    Prop::Font(
        "textbox.font", &UICompTextbox::font,
        [](UICompTextbox &b, const UIPropArgs &args) { b.SetFont(kv->GetFont(args.Text(0))); },
        UI_PROP_READABLE)
        .Copying([](UICompTextbox &b, const UICompTextbox &t) { b.SetFont(t.font); }),
    // A new width wraps the text again.
    Prop::Whole("textbox.textbox_width", &UICompTextbox::textbox_width, UIPropExport::QUOTED)
        .Setting([](UICompTextbox &b, const UIPropArgs &args) {
            b.textbox_width = args.Whole(0);
            if (b.text)
                b.SetText("%s", b.text);
        }),
    Prop::Align("textbox.textbox_align", &UICompTextbox::text_align, UIPropExport::PLAIN),
    Prop::Flag("textbox.fit_inside_textbox", &UICompTextbox::fit_inside_textbox,
               UIPropExport::QUOTED, UI_PROP_RESIZES),
    Prop::Flag("textbox.dynamic_text", &UICompTextbox::dynamic_text, UIPropExport::QUOTED),
    // The id of a localised text: written for a dynamic text, never copied (a template gives its
    // text, not its id). A value that is not a string empties the text and keeps the id.
    Prop::Custom(
        "textbox.mapped_text",
        [](UICompTextbox &b, const UIPropArgs &args) {
            if (!args.IsString(0)) {
                b.SetText("%s", "");
                return;
            }
            ReplaceHeapText(&b.mapped_text, args.Text(0));
            b.dynamic_text = true;
            // The localised texts file writes its escapes as the UI files do.
            b.SetTextFromFile(g_LocalizationManager.GetLocalizedText(b.mapped_text));
        },
        [](const UICompTextbox &b, UIPropAnswer &answer) {
            answer.Text(b.mapped_text ? b.mapped_text : "");
        },
        nullptr,
        [](UIExportWriter &out, const UICompTextbox &b, const UICompTextbox &t) {
            if (b.dynamic_text && b.mapped_text && !KV_StrEqual(b.mapped_text, t.mapped_text))
                out.PropertyText("textbox.mapped_text", b.mapped_text);
        }),
    // Written for a text that is not dynamic, with its escapes.
    Prop::Custom(
        "textbox.text",
        [](UICompTextbox &b, const UIPropArgs &args) { b.SetTextFromFile(args.Text(0)); },
        [](const UICompTextbox &b, UIPropAnswer &answer) { answer.Text(b.text ? b.text : ""); },
        [](UICompTextbox &b, const UICompTextbox &t) {
            if (t.text)
                b.SetText("%s", t.text);
        },
        [](UIExportWriter &out, const UICompTextbox &b, const UICompTextbox &t) {
            if (!b.dynamic_text && b.text && !KV_StrEqual(b.text, t.text))
                out.PropertyText("textbox.text", EscapeText(b.text).Get());
        }),
    Prop::Number("textbox.shadow_offset", &UICompTextbox::shadow_offset, UIPropExport::QUOTED),
    // The other name of the text's align.
    Prop::Align("textbox.text_align", &UICompTextbox::text_align, UIPropExport::NONE,
                UI_PROP_NO_COPY),
};
const UIPropTable<UICompTextbox> kTable(kProps);

} // namespace

UICompTextbox::UICompTextbox()
    : font(nullptr), text(nullptr), display_text(nullptr), mapped_text(nullptr), textbox_width(0),
      text_align(KV_ALIGN_TOP_LEFT), fit_inside_textbox(false), dynamic_text(false),
      shadow_offset(0.0f) {
    type = TYPE;
    interactive = false;
}

UICompTextbox::~UICompTextbox() {
    KV_Free(text);
    KV_Free(display_text);
    KV_Free(mapped_text);
}

bool UICompTextbox::CanMeasure() const {
    return font && font->name && !KV_StrStartsWith(font->name, "!");
}

void UICompTextbox::SetText(const char *format, ...) {
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    char *formatted = FormatCompText(MAX_TEXT_LENGTH, format, args);
    va_end(args);
    KV_Free(text);
    text = formatted;
    // A mapped text is already the localisation's.
    ReplaceShownText(&display_text, text, localize && !mapped_text);
    if (CanMeasure())
        UpdateSize();
    WarnDynamicText(text);
}

void UICompTextbox::SetTextFromFile(const char *file_text) {
    char *unescaped = UnescapeText(file_text ? file_text : "");
    SetText("%s", unescaped);
    KV_Free(unescaped);
}

void UICompTextbox::SetFont(KvFont *new_font) {
    font = new_font;
    if (text)
        UpdateSize();
}

UIComp *UICompTextbox::Clone(const char *new_name) const {
    return CloneInto(new UICompTextbox(), new_name);
}

void UICompTextbox::Update(float dt) {
    (void)dt;
    if (inherit_angle)
        UpdateDynamicScale();
}

void UICompTextbox::UpdateSize() {
    width = height = 0.0f;
    if (font && display_text) {
        float w = 0.0f, h = 0.0f;
        if (fit_inside_textbox) {
            kv->SetTextboxWidth(0.0f);
            kv->SetTextTransform(1.0f, 1.0f, 0.0f);
            kv->GetTextSize(font, &w, &h, "%s", display_text);
            w = (float)textbox_width;
        } else {
            kv->SetTextboxWidth((float)textbox_width);
            kv->SetTextTransform(1.0f, 1.0f, angle.z);
            kv->GetTextSize(font, &w, &h, "%s", display_text);
            kv->SetTextTransform(1.0f, 1.0f, 0.0f);
            kv->SetTextboxWidth(0.0f);
        }
        width = textbox_width > 0 ? (float)textbox_width : w;
        height = h;
    }
    if (width == 0.0f)
        width = 16.0f;
    if (height == 0.0f)
        height = 16.0f;
    base_width = width;
    base_height = height;
    UpdateDynamicScale();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

void UICompTextbox::DrawText(float x, float y, float shadow_step) {
    if (shadow_offset > 0.0f) {
        kv->SetColor(0.0f, 0.0f, 0.0f);
        kv->SetAlpha(GetStaticAlpha() * color.a);
        kv->DrawText(font, x + shadow_step, y + shadow_step, "%s", display_text);
        kv->SetColor(color.r, color.g, color.b);
        kv->SetAlpha(GetStaticAlpha() * color.a);
    }
    kv->DrawText(font, x, y, "%s", display_text);
}

void UICompTextbox::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    float alpha_now = GetStaticAlpha();
    if (!font || !display_text || alpha_now <= 0.0f)
        return;
    float turn = GetAngle();
    float s = dynamic_scale;
    float w = width, h = height;
    kv->SetDepth(GetDepth());
    ApplyDrawState(alpha_now);

    if (textbox_width > 0) {
        // Wrapped text is laid out in the component's own frame, where the wrap width is unscaled.
        Vector2 pivot = GetStaticPosition();
        Matrix4 frame = Matrix4::Translation(pivot.x, pivot.y) * Matrix4::UniformScale(s) *
                        Matrix4::RotationZ(turn);
        kv->PushTransform(&frame);
        Vector2 origin = UIAlignOffset(text_align, w, h) - UIAlignOffset(align, w, h);
        origin = origin / s;
        kv->SetTextAlign(text_align);
        if (fit_inside_textbox) {
            kv->SetTextboxWidth(0.0f);
            kv->SetTextTransform(s, s, 0.0f);
            float text_w = kv->GetTextWidth(font, "%s", display_text);
            float f = KV_Min(w / text_w, 1.0f);
            kv->SetTextTransform(f, f, 0.0f);
        } else {
            kv->SetTextboxWidth((float)textbox_width);
            kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        }
        DrawText(origin.x, origin.y, shadow_offset);
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->SetTextboxWidth(0.0f);
        kv->PopTransform();
    } else {
        Vector2 origin = GetAlignedPosition();
        bool turned = KV_Abs(turn) >= 1e-6f;
        if (turned) {
            Vector2 pivot = GetStaticPosition();
            Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
            kv->PushTransform(&rotation);
        }
        kv->SetTextAlign(text_align);
        origin += UIAlignOffset(text_align, w, h);
        if (fit_inside_textbox) {
            kv->SetTextboxWidth(0.0f);
            kv->SetTextTransform(s, s, 0.0f);
            float text_w = kv->GetTextWidth(font, "%s", display_text);
            float f = KV_Min(w / text_w, 1.0f);
            kv->SetTextTransform(f * s, f * s, 0.0f);
        } else {
            kv->SetTextboxWidth(s * (float)textbox_width);
            kv->SetTextTransform(s, s, 0.0f);
        }
        DrawText(origin.x, origin.y, shadow_offset * s);
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->SetTextboxWidth(0.0f);
        if (turned)
            kv->PopTransform();
    }
    kv->SetDepth(UIBaseDepth());
}

void UICompTextbox::OnEditDrag(float dt) {
    (void)dt;
    if (!CanMeasure() || !text)
        return;
    float d = KV_Abs(GetUICompHost()->GetCursorPosition().x - GetStaticPosition().x);
    if (align & KV_ALIGN_HCENTER)
        d *= 2.0f;
    textbox_width = KV_FloatToInt32(d / dynamic_scale);
    if (textbox_width < MIN_DRAGGED_WIDTH)
        textbox_width = 0;
    SetText("%s", text);
}

bool UICompTextbox::OnEditInput(KvEvent *event) {
    if (!event || event->type != KV_EVENT_KEY_DOWN)
        return false;
    if (event->key_code == KEY_TOGGLE_FIT)
        fit_inside_textbox = !fit_inside_textbox;
    return true;
}

bool UICompTextbox::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    kTable.Copy(*this, *static_cast<const UICompTextbox *>(source));
    UpdateSize();
    return true;
}

void UICompTextbox::OnUpdateLocalizations() { ReplaceShownText(&display_text, text, true); }

int UICompTextbox::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (kTable.Set(*this, property, args))
        return 0;
    return ReportUnknownProperty(CLASS_NAME, "SetProperty", property);
}

int UICompTextbox::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    count = kTable.Get(*this, property, answer);
    return count > 0 ? count : ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
}

void UICompTextbox::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    kTable.Export(out, *this, reference.As<UICompTextbox>());
}
