#include "components/ui-comp-editbox.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "font.h"
#include "lua/engine-lua.h"
#include "text-layout.h"

namespace {

const int kKeyBackspace = 8;
const int kKeyReturn = 13;
const int kKeyLeft = 37;
const int kKeyRight = 39;
const int kKeyDelete = 46;
const float kCursorShownPart = 0.6f; // of every second, and at once after a key

const UIBitmapSlot<UICompEditbox> kBitmapSlots[] = {
    {"editbox.bm_panel", &UICompEditbox::bm_panel, UI_SLOT_READABLE},
    {"editbox.bm_panel_over", &UICompEditbox::bm_panel_over, UI_SLOT_READABLE},
    {"editbox.bm_cursor", &UICompEditbox::bm_cursor, UI_SLOT_READABLE},
};
const UIBitmapSlots<UICompEditbox> kBitmaps(kBitmapSlots);

int IntWidth(KvFont *font, const char *text) { return (int)kv->GetTextWidth(font, "%s", text); }

using Prop = UIProp<UICompEditbox>;

// In the order of the export; the properties that are only set last.
const Prop kProps[] = {
    Prop::Font(
        "editbox.font", &UICompEditbox::font,
        [](UICompEditbox &e, const UIPropArgs &args) { e.SetFont(kv->GetFont(args.Text(0))); },
        UI_PROP_READABLE),
    Prop::Number("editbox.padding", &UICompEditbox::padding, UIPropExport::TRUNCATED,
                 UI_PROP_READABLE),
    Prop::Whole("editbox.max_chars", &UICompEditbox::max_chars, UIPropExport::PLAIN,
                UI_PROP_READABLE),
    Prop::Pair("editbox.text_offset", &UICompEditbox::text_offset, UIPropExport::PLAIN),
    // The colour is set and written without its alpha, which is copied all the same.
    Prop::Color("editbox.text_color", &UICompEditbox::text_color, UIPropExport::PLAIN)
        .Setting([](UICompEditbox &e, const UIPropArgs &args) {
            e.text_color.r = args.Number(0);
            e.text_color.g = args.Number(1);
            e.text_color.b = args.Number(2);
        })
        .Writing([](UIExportWriter &out, const UICompEditbox &e, const UICompEditbox &t) {
            const ColorRGBA &c = e.text_color, &was = t.text_color;
            if (KV_Abs(c.r - was.r) >= 1e-6f || KV_Abs(c.g - was.g) >= 1e-6f ||
                KV_Abs(c.b - was.b) >= 1e-6f)
                out.Printf("SetProperty (\"editbox.text_color\", %g, %g, %g);\n", c.r, c.g, c.b);
        }),
    Prop::Number("editbox.text_scale", &UICompEditbox::text_scale, UIPropExport::PLAIN),
    // A number that is not 0: a boolean reads as 0, so true leaves it off.
    Prop::Flag("editbox.caps_only", &UICompEditbox::caps_only, UIPropExport::DIGIT)
        .Setting(
            [](UICompEditbox &e, const UIPropArgs &args) { e.caps_only = args.Number(0) != 0.0f; }),
    Prop::Custom(
        "editbox.text_offset.x",
        [](UICompEditbox &e, const UIPropArgs &args) { e.text_offset.x = args.Number(0); }, nullptr,
        nullptr, nullptr),
    Prop::Custom(
        "editbox.text_offset.y",
        [](UICompEditbox &e, const UIPropArgs &args) { e.text_offset.y = args.Number(0); }, nullptr,
        nullptr, nullptr),
    // The text is the player's: read and copied, never written. A text too long for the field
    // is refused, though the cursor still goes to the end.
    Prop::Custom(
        "editbox.text",
        [](UICompEditbox &e, const UIPropArgs &args) {
            const char *new_text = args.Text(0);
            if (!new_text)
                return;
            if (strlen(new_text) < (size_t)UICompEditbox::MAX_TEXT)
                snprintf(e.text, sizeof(e.text), "%s", new_text);
            e.cursor_pos = (int32_t)strlen(e.text);
        },
        [](const UICompEditbox &e, UIPropAnswer &answer) { answer.Text(e.text); },
        [](UICompEditbox &e, const UICompEditbox &t) {
            memcpy(e.text, t.text, sizeof(e.text));
            e.cursor_pos = t.cursor_pos;
        },
        nullptr),
};
const UIPropTable<UICompEditbox> kTable(kProps);

} // namespace

UICompEditbox::UICompEditbox()
    : bm_panel(nullptr), bm_panel_over(nullptr), bm_cursor(nullptr), font(nullptr),
      caps_only(false), spaces_allowed(true), max_chars(8), cursor_pos(0), padding(0.0f),
      text_offset(0.0f, 0.0f), text_scale(1.0f), text_color(1.0f, 1.0f, 1.0f, 1.0f),
      return_key_down_(false) {
    type = TYPE;
    text[0] = '\0';
}

UIComp *UICompEditbox::Clone(const char *new_name) const {
    return CloneInto(new UICompEditbox(), new_name);
}

int UICompEditbox::TextLength() const { return (int)strlen(text); }

void UICompEditbox::SetText(const char *format, ...) {
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    char *formatted = FormatCompText(UICOMP_TEXT_MAX_LENGTH, format, args);
    va_end(args);
    // A LATIN-1 text is cut at any byte, any other between two UTF-8 characters.
    int length = IsUtf8() ? CompTextCutLength(formatted, MAX_TEXT)
                          : KV_Min((int)strlen(formatted), MAX_TEXT);
    memcpy(text, formatted, (size_t)length);
    text[length] = '\0';
    KV_Free(formatted);
    cursor_pos = length;
}

bool UICompEditbox::IsUtf8() const { return !font || font->utf8; }

int UICompEditbox::NextBoundary(int pos) const {
    int length = TextLength();
    if (!IsUtf8())
        return KV_Min(pos + 1, length);
    return Utf8NextBoundary(text, length, pos);
}

int UICompEditbox::PreviousBoundary(int pos) const {
    if (!IsUtf8())
        return KV_Max(pos - 1, 0);
    return Utf8PreviousBoundary(text, pos);
}

void UICompEditbox::SetFont(KvFont *new_font) { font = new_font; }

bool UICompEditbox::IsCharAllowed(char character) const {
    unsigned char c = (unsigned char)character;
    if (!font)
        return false;
    if (!(spaces_allowed && c == ' ')) {
        const KvGlyph *glyph = KVI_FindGlyphQuietly(font, c);
        if (!glyph || glyph->image.width <= 0)
            return false;
    }
    // 127 is what the platform posts with every Backspace: never a character to type.
    if (c < 10 || c == 127 || c == '\\' || c == '|' || c == '<' || c == '>')
        return false;
    if (c >= '0' && c <= '9')
        return true;
    if ((c == ' ' && spaces_allowed) || strchr("-_':@?!;,.", c))
        return true;
    return c >= 'A';
}

void UICompEditbox::UpdateSize() {
    float w = 16.0f, h = 16.0f;
    if (bm_panel) {
        w = (float)bm_panel->width;
        h = (float)bm_panel->height;
    }
    width = base_width = w;
    height = base_height = h;
    UpdateDynamicScale();
    width *= dynamic_scale;
    height *= dynamic_scale;
}

void UICompEditbox::Click(const char *end_input_request) {
    cursor_pos = TextLength();
    UICompHost *host = GetUICompHost();
    host->ClickComponent(this, host->GetTopScreenUISet());
    if (kv->CallExtension)
        kv->CallExtension(end_input_request, nullptr);
}

bool UICompEditbox::OnNavigationKey(ScreenCursor *, int, float) { return false; }

bool UICompEditbox::OnChar(char character) {
    loop_timer = 0.0f;
    unsigned char c = (unsigned char)character;
    if (c == kKeyReturn) {
        bool follows_key_down = return_key_down_;
        return_key_down_ = false;
        if (follows_key_down)
            cursor_pos = TextLength();
        else
            Click("IPHONE_EndKeyboardInput");
        return true;
    }
    return_key_down_ = false;
    if (caps_only && c >= 'a' && c <= 'z')
        c -= 32;
    // The character goes in as the font encodes it: one byte in a LATIN-1 font, its UTF-8 bytes
    // in a UTF-8 font, so the font can always draw what was typed.
    char bytes[2];
    int count = 1;
    bytes[0] = (char)c;
    if (IsUtf8() && c >= 0x80) {
        bytes[0] = (char)(0xC0 | (c >> 6));
        bytes[1] = (char)(0x80 | (c & 0x3F));
        count = 2;
    }
    int length = TextLength();
    int typed = IsUtf8() ? Utf8CharacterCount(text, cursor_pos) : cursor_pos;
    if (typed >= max_chars || !IsCharAllowed((char)c) || length + count > MAX_TEXT)
        return false;
    memmove(text + cursor_pos + count, text + cursor_pos, (size_t)(length - cursor_pos + 1));
    memcpy(text + cursor_pos, bytes, (size_t)count);
    cursor_pos += count;
    return true;
}

bool UICompEditbox::OnKeyDown(int key) {
    loop_timer = 0.0f;
    return_key_down_ = false;
    int length = TextLength();
    // Keys move and remove whole characters.
    switch (key) {
    case kKeyBackspace:
        if (cursor_pos > 0) {
            int start = PreviousBoundary(cursor_pos);
            memmove(text + start, text + cursor_pos, (size_t)(length - cursor_pos + 1));
            cursor_pos = start;
        }
        break;
    case kKeyReturn:
        Click("EndKeyboardInput");
        return_key_down_ = true;
        break;
    case kKeyLeft:
        cursor_pos = PreviousBoundary(cursor_pos);
        break;
    case kKeyRight:
        cursor_pos = NextBoundary(cursor_pos);
        break;
    case kKeyDelete:
        if (cursor_pos < length) {
            int end = NextBoundary(cursor_pos);
            memmove(text + cursor_pos, text + end, (size_t)(length - end + 1));
        }
        break;
    default:
        break;
    }
    // Every key is taken, so nothing else reacts to typing while the field has the keys.
    return true;
}

float UICompEditbox::PrefixWidth(int count) const {
    char prefix[MAX_TEXT + 1];
    snprintf(prefix, sizeof(prefix), "%.*s", count, text);
    return kv->GetTextWidth(font, "%s", prefix);
}

bool UICompEditbox::OnCursorDrag(ScreenCursor *cursor, const Vector2 &position, float dt) {
    (void)dt;
    if (!GetUICompHost()->IsCursorButtonHeld(cursor))
        return true;
    float s = dynamic_scale;
    float x0 = GetAlignedPosition().x + s * padding;
    int length = TextLength();
    cursor_pos = length;
    if (position.x >= x0 + s * kv->GetTextWidth(font, "%s", text))
        return true;
    for (int i = 0; i < length; i = NextBoundary(i)) {
        float p = s * PrefixWidth(i);
        int next = NextBoundary(i);
        float w = s * kv->GetTextWidth(font, "%.*s", next - i, text + i) - 2.0f * s;
        if (position.x < x0 + p + w / 2.0f) {
            cursor_pos = i;
            break;
        }
    }
    return true;
}

void UICompEditbox::Draw() {
    UICompHost *host = GetUICompHost();
    if (host->IsResizeModeActive())
        UpdateSize();
    Vector2 p = GetAlignedPosition();
    float a = GetStaticAlpha();
    float turn = GetAngle();
    float s = dynamic_scale;
    ApplyDrawState(a);
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        Vector2 pivot = GetStaticPosition();
        Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
        kv->PushTransform(&rotation);
    }
    bool focused = host->IsCompFocused(this);
    DrawBitmapScaled(bm_panel, p.x, p.y, s);
    if (bm_panel_over && time_cursor_over > 0.0f) {
        kv->SetAlpha(a * time_cursor_over * color.a);
        DrawBitmapScaled(bm_panel_over, p.x, p.y, s);
        kv->SetAlpha(a * color.a);
    }
    if (font) {
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->SetTextboxWidth(0.0f);
        kv->SetColor(color.r * text_color.r, color.g * text_color.g, color.b * text_color.b);
        float x = p.x + s * padding + s * text_offset.x;
        float y = p.y + (float)(int)(height / 2.0f) + s * text_offset.y;

        // The visible part: the shortest tail that fits, but never starting after the cursor,
        // then cut at the end to the room. Without a panel there is no limit.
        int length = TextLength();
        int first = 0;
        float first_width = 0.0f;
        if (bm_panel) {
            int room = KV_Max(0, (int)((float)bm_panel->width - 2.0f * padding));
            while (first < length && IntWidth(font, text + first) > room)
                first = NextBoundary(first);
            first_width = (float)(int)PrefixWidth(first);
            if (first > cursor_pos) {
                first = cursor_pos;
                first_width = (float)(int)PrefixWidth(cursor_pos);
            }
            char visible[MAX_TEXT + 1];
            snprintf(visible, sizeof(visible), "%s", text + first);
            // Whole characters come off the end, so the cut never leaves half of one.
            for (int end = (int)strlen(visible); end > 0 && IntWidth(font, visible) > room;) {
                end = IsUtf8() ? Utf8PreviousBoundary(visible, end) : end - 1;
                visible[end] = '\0';
            }
            kv->SetTextTransform(text_scale * s, text_scale * s, 0.0f);
            kv->DrawText(font, x, y - text_scale * s * (float)font->height / 2.0f, "%s", visible);
        } else {
            kv->SetTextTransform(text_scale * s, text_scale * s, 0.0f);
            kv->DrawText(font, x, y - text_scale * s * (float)font->height / 2.0f, "%s", text);
        }
        float c = PrefixWidth(cursor_pos) - s * first_width;
        if (loop_timer < kCursorShownPart && focused && bm_cursor)
            kv->DrawBitmapRS(bm_cursor, x + c, y, 0.0f, s);
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        kv->SetColor(color.r, color.g, color.b);
    }
    if (turned)
        kv->PopTransform();
}

void UICompEditbox::ManageResources(int action) { kBitmaps.Manage(*this, action); }

bool UICompEditbox::CopyFrom(const UIComp *source) {
    if (!UIComp::CopyFrom(source))
        return false;
    const UICompEditbox &t = *static_cast<const UICompEditbox *>(source);
    kBitmaps.Copy(*this, t);
    kTable.Copy(*this, t);
    spaces_allowed = t.spaces_allowed;
    UpdateSize();
    return true;
}

int UICompEditbox::SetProperty(const char *property, const UIPropArgs &args) {
    int result = UIComp::SetProperty(property, args);
    if (result >= 0)
        return result;
    if (kBitmaps.Set(*this, property, args) || kTable.Set(*this, property, args))
        return 0;
    return ReportUnknownProperty(CLASS_NAME, "SetProperty", property);
}

int UICompEditbox::GetProperty(const char *property, UIPropAnswer &answer) {
    int count = UIComp::GetProperty(property, answer);
    if (count > 0)
        return count;
    if (kBitmaps.Get(*this, property, answer))
        return 1;
    count = kTable.Get(*this, property, answer);
    return count > 0 ? count : ReportUnknownProperty(CLASS_NAME, "GetProperty", property);
}

void UICompEditbox::Export(UIExportWriter &out) {
    UIExportReference reference(this);
    ExportBase(out, reference.Get());
    const UICompEditbox &t = reference.As<UICompEditbox>();
    kBitmaps.Export(out, *this, t);
    kTable.Export(out, *this, t);
}
