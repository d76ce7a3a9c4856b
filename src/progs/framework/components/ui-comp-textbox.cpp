/*
 * Keeps a text in two forms, the one it was given and the one it shows, and measures and draws the
 * shown one. New text goes through SetText, which formats, stores, translates and measures; the
 * text properties, the width property and the edit drag end there, so wrapping and size follow.
 * Draw has one layout for a set wrap width and one without, and both leave the passes to DrawText.
 * The font calls share state inside kv (wrap width, transform, align, depth), which has to be put
 * back after use because the next text drawn starts from it.
 */
#include "components/ui-comp-textbox.h"

#include <stdarg.h>

#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "font.h"
#include "managers/held-resources.h"
#include "managers/localization-manager.h"

// The text box's table; a friend of the text box, as the entries set and read its private
// settings.
struct UICompTextboxProps {
    using Prop = UIProp<UICompTextbox>;

    // In the order of the export; the properties that are only set last.
    static inline const Prop kProps[] = {
        Prop::Font(
            "textbox.font", &UICompTextbox::font_,
            [](UICompTextbox &b, const UIPropArgs &args) {
                b.SetFont(g_HeldResources.Font(args.Text(0)));
            },
            UI_PROP_READABLE)
            .Copying([](UICompTextbox &b, const UICompTextbox &t) { b.SetFont(t.font_); }),
        // A new width wraps the text again.
        Prop::Whole("textbox.textbox_width", &UICompTextbox::textbox_width_, UIPropExport::QUOTED)
            .Setting([](UICompTextbox &b, const UIPropArgs &args) {
                b.textbox_width_ = args.Whole(0);
                if (b.text_)
                    b.SetText("%s", b.text_);
            }),
        Prop::Align("textbox.textbox_align", &UICompTextbox::text_align_, UIPropExport::PLAIN),
        Prop::Flag("textbox.fit_inside_textbox", &UICompTextbox::fit_inside_textbox_,
                   UIPropExport::QUOTED, UI_PROP_RESIZES),
        Prop::Flag("textbox.dynamic_text", &UICompTextbox::dynamic_text_, UIPropExport::QUOTED),
        // The id of a localised text: written for a dynamic text, never copied (a template gives
        // its text, not its id). A value that is not a string empties the text and keeps the id.
        Prop::Custom(
            "textbox.mapped_text",
            [](UICompTextbox &b, const UIPropArgs &args) {
                if (!args.IsString(0)) {
                    b.SetText("%s", "");
                    return;
                }
                // The id is stored before the text is set: SetText sees it and does not translate
                // the looked-up text a second time.
                ReplaceHeapText(&b.mapped_text_, args.Text(0));
                b.dynamic_text_ = true;
                // The localised texts file writes its escapes as the UI files do.
                b.SetTextFromFile(g_LocalizationManager.GetLocalizedText(b.mapped_text_));
            },
            [](const UICompTextbox &b, UIPropAnswer &answer) {
                answer.Text(b.mapped_text_ ? b.mapped_text_ : "");
            },
            nullptr,
            [](UIExportWriter &out, const UICompTextbox &b, const UICompTextbox &t) {
                // A dynamic text goes out as its id and a plain one as its text, never both. An id
                // equal to the template's is left out.
                if (b.dynamic_text_ && b.mapped_text_ &&
                    !KV_StrEqual(b.mapped_text_, t.mapped_text_))
                    out.PropertyText("textbox.mapped_text", b.mapped_text_);
            }),
        // Written for a text that is not dynamic, with its escapes.
        Prop::Custom(
            "textbox.text",
            [](UICompTextbox &b, const UIPropArgs &args) { b.SetTextFromFile(args.Text(0)); },
            [](const UICompTextbox &b, UIPropAnswer &answer) {
                answer.Text(b.text_ ? b.text_ : "");
            },
            [](UICompTextbox &b, const UICompTextbox &t) {
                if (t.text_)
                    b.SetText("%s", t.text_);
            },
            [](UIExportWriter &out, const UICompTextbox &b, const UICompTextbox &t) {
                // The doubled backslashes are undone by SetTextFromFile when the file is read, so
                // C:\new does not come back with a line break in it.
                if (!b.dynamic_text_ && b.text_ && !KV_StrEqual(b.text_, t.text_))
                    out.PropertyText("textbox.text", EscapeText(b.text_).Get());
            }),
        Prop::Number("textbox.shadow_offset", &UICompTextbox::shadow_offset_, UIPropExport::QUOTED),
        Prop::Number("textbox.outline_width", &UICompTextbox::outline_width_, UIPropExport::QUOTED),
        // The other name of the text's align.
        Prop::Align("textbox.text_align", &UICompTextbox::text_align_, UIPropExport::NONE,
                    UI_PROP_NO_COPY),
    };
};

namespace {

const UIPropTable<UICompTextbox> kTable(UICompTextboxProps::kProps);
constexpr UICompKindTables<UICompTextbox> kKind(kTable);
// The outline's near black.
const float kOutlineColor[3] = {0.08f, 0.06f, 0.1f};

} // namespace

UICompTextbox::UICompTextbox()
    : UIComp(kKind), font_(nullptr), text_(nullptr), display_text_(nullptr), mapped_text_(nullptr),
      textbox_width_(0), text_align_(KV_ALIGN_TOP_LEFT), fit_inside_textbox_(false),
      dynamic_text_(false), shadow_offset_(0.0f), outline_width_(0.0f) {
    SetInteractive(false);
}

UICompTextbox::~UICompTextbox() {
    KV_Free(text_);
    KV_Free(display_text_);
    KV_Free(mapped_text_);
}

bool UICompTextbox::CanMeasure() const {
    // Fonts whose name starts with ! are not measured, so SetText keeps the old size for them and
    // OnEditDrag does nothing.
    return font_ && font_->name && !KV_StrStartsWith(font_->name, "!");
}

void UICompTextbox::SetText(const char *format, ...) {
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    // Formatting comes before the free because callers pass the box's own text_ as the argument,
    // as the width property and OnEditDrag do.
    char *formatted = FormatCompText(MAX_TEXT_LENGTH, format, args);
    va_end(args);
    KV_Free(text_);
    text_ = formatted;
    // A mapped text is already the localisation's.
    ReplaceShownText(&display_text_, text_, IsLocalized() && !mapped_text_);
    if (CanMeasure())
        UpdateSize();
    WarnDynamicText(text_);
}

void UICompTextbox::SetTextFromFile(const char *file_text) {
    // A null text becomes an empty one, which replaces the old. It is passed on through "%s", so a
    // percent sign in the file is plain text and not a format.
    char *unescaped = UnescapeText(file_text ? file_text : "");
    SetText("%s", unescaped);
    KV_Free(unescaped);
}

void UICompTextbox::SetFont(KvFont *new_font) {
    font_ = new_font;
    if (text_)
        UpdateSize();
}

void UICompTextbox::Update(float dt) {
    (void)dt;
    if (InheritsAngle())
        UpdateDynamicScale();
}

void UICompTextbox::UpdateSize() {
    float content_width = 0.0f, content_height = 0.0f;
    if (font_ && display_text_) {
        float w = 0.0f, h = 0.0f;
        if (fit_inside_textbox_) {
            // A fitted text is not wrapped but shrunk when drawn, so only its unwrapped height is
            // used and the width is the box's.
            kv->SetTextboxWidth(0.0f);
            kv->SetTextTransform(1.0f, 1.0f, 0.0f);
            kv->GetTextSize(font_, &w, &h, "%s", display_text_);
            w = (float)textbox_width_;
        } else {
            kv->SetTextboxWidth((float)textbox_width_);
            kv->SetTextTransform(1.0f, 1.0f, GetOwnAngle().z);
            kv->GetTextSize(font_, &w, &h, "%s", display_text_);
            // The wrap width and turn set for measuring are taken off again, or the next text
            // drawn through kv would inherit them.
            kv->SetTextTransform(1.0f, 1.0f, 0.0f);
            kv->SetTextboxWidth(0.0f);
        }
        content_width = textbox_width_ > 0 ? (float)textbox_width_ : w;
        content_height = h;
    }
    // A side that comes out as zero becomes 16, so a box without font or text still has an area.
    SetContentSize(content_width == 0.0f ? 16.0f : content_width,
                   content_height == 0.0f ? 16.0f : content_height);
}

void UICompTextbox::DrawText(float x, float y, float scale) {
    // The offsets grow with the scale the caller passes: Draw gives 1 when its frame already
    // scales and s when nothing else does, so an offset of 2 at scale 1.5 is 3 on screen either
    // way.
    const float shadow_step = shadow_offset_ * scale;
    if (shadow_offset_ > 0.0f) {
        kv->SetColor(0.0f, 0.0f, 0.0f);
        kv->SetAlpha(GetStaticAlpha() * GetColor().a);
        kv->DrawText(font_, x + shadow_step, y + shadow_step, "%s", display_text_);
        kv->SetColor(GetColor().r, GetColor().g, GetColor().b);
        kv->SetAlpha(GetStaticAlpha() * GetColor().a);
    }
    if (outline_width_ > 0.0f) {
        // Under the text itself, at the text's alpha.
        kv->SetAlpha(GetStaticAlpha() * GetColor().a);
        DrawTextOutline(font_, x, y, outline_width_ * scale, display_text_);
        // DrawTextOutline leaves its own colour set, so the text's must be put back before the
        // last pass.
        kv->SetColor(GetColor().r, GetColor().g, GetColor().b);
    }
    kv->DrawText(font_, x, y, "%s", display_text_);
}

void DrawTextOutline(KvFont *font, float x, float y, float width, const char *text) {
    kv->SetColor(kOutlineColor[0], kOutlineColor[1], kOutlineColor[2]);
    // Eight copies around the centre, a width away in x, y or both: a width of 2 puts them at
    // offsets of -2, 0 and 2, leaving out (0, 0).
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (dx != 0 || dy != 0)
                kv->DrawText(font, x + (float)dx * width, y + (float)dy * width, "%s", text);
}

void UICompTextbox::Draw() {
    if (GetUICompHost()->IsResizeModeActive())
        UpdateSize();
    float alpha_now = GetStaticAlpha();
    if (!font_ || !display_text_ || alpha_now <= 0.0f)
        return;
    float turn = GetAngle();
    float s = GetDynamicScale();
    float w = GetWidth(), h = GetHeight();
    kv->SetDepth(GetDepth());
    ApplyDrawState(alpha_now);

    if (textbox_width_ > 0) {
        // Wrapped text is laid out in the component's own frame, where the wrap width is unscaled.
        Vector2 pivot = GetStaticPosition();
        Matrix4 frame = Matrix4::Translation(pivot.x, pivot.y) * Matrix4::UniformScale(s) *
                        Matrix4::RotationZ(turn);
        kv->PushTransform(&frame);
        // This is the text's anchor in the box, measured from the component's own anchor, where
        // the frame has its origin.
        Vector2 origin = UIAlignOffset(text_align_, w, h) - UIAlignOffset(GetAlign(), w, h);
        // The offsets come from the scaled size and the frame scales again, so s is divided out
        // once.
        origin = origin / s;
        kv->SetTextAlign(text_align_);
        if (fit_inside_textbox_) {
            kv->SetTextboxWidth(0.0f);
            kv->SetTextTransform(s, s, 0.0f);
            float text_w = kv->GetTextWidth(font_, "%s", display_text_);
            // Text wider than the box shrinks and narrower text is not stretched: box 200 and text
            // 400 give 0.5. Both widths include s, so it cancels out, and the frame applies it
            // when drawing.
            float f = KV_Min(w / text_w, 1.0f);
            kv->SetTextTransform(f, f, 0.0f);
        } else {
            kv->SetTextboxWidth((float)textbox_width_);
            kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        }
        DrawText(origin.x, origin.y, 1.0f);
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
        kv->SetTextAlign(text_align_);
        origin += UIAlignOffset(text_align_, w, h);
        if (fit_inside_textbox_) {
            kv->SetTextboxWidth(0.0f);
            kv->SetTextTransform(s, s, 0.0f);
            float text_w = kv->GetTextWidth(font_, "%s", display_text_);
            float f = KV_Min(w / text_w, 1.0f);
            // No frame scales here, so the font transform carries s along with the fit factor.
            kv->SetTextTransform(f * s, f * s, 0.0f);
        } else {
            kv->SetTextboxWidth(s * (float)textbox_width_);
            kv->SetTextTransform(s, s, 0.0f);
        }
        DrawText(origin.x, origin.y, s);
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
    if (!CanMeasure() || !text_)
        return;
    float d = KV_Abs(GetUICompHost()->GetCursorPosition().x - GetStaticPosition().x);
    // A centred box reaches equally far both ways, so the cursor marks half its width: 150 away at
    // scale 1.5 gives 300 / 1.5 = 200.
    if (GetAlign() & KV_ALIGN_HCENTER)
        d *= 2.0f;
    textbox_width_ = KV_FloatToInt32(d / GetDynamicScale());
    // A very narrow drag turns wrapping off, as a width of 0 means the text's own width.
    if (textbox_width_ < MIN_DRAGGED_WIDTH)
        textbox_width_ = 0;
    SetText("%s", text_);
}

bool UICompTextbox::OnEditInput(KvEvent *event) {
    if (!event || event->type != KV_EVENT_KEY_DOWN)
        return false;
    // Any key press is reported as handled, not just the one that toggles the fit; other events
    // and null are passed over.
    if (event->key_code == KEY_TOGGLE_FIT)
        fit_inside_textbox_ = !fit_inside_textbox_;
    return true;
}

void UICompTextbox::OnUpdateLocalizations() { ReplaceShownText(&display_text_, text_, true); }
