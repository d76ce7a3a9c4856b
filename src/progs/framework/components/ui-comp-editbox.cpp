/*
 * Edits one line of text in a fixed buffer and draws the part of it that fits the panel. OnChar
 * inserts at the cursor, OnKeyDown moves it or removes a character, and OnCursorDrag places it
 * from the pointer. All of them share text_ and cursor_pos_, a byte offset that must stay on a
 * character boundary; NextBoundary and PreviousBoundary keep it there in the encoding the font
 * calls for. Draw works out the visible part afresh each time, so no scroll position is stored.
 * Return goes through Click, with a flag that joins its key-down and its character into one click.
 */
#include "components/ui-comp-editbox.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "components/ui-comp-bitmap-slots.h"
#include "components/ui-comp-export.h"
#include "components/ui-comp-geometry.h"
#include "components/ui-comp-host.h"
#include "components/ui-comp-kind.h"
#include "components/ui-comp-prop-table.h"
#include "components/ui-comp-properties.h"
#include "components/ui-comp-text.h"
#include "font.h"
#include "lua/engine-lua.h"
#include "managers/held-resources.h"
#include "text-layout.h"

namespace {

// These are key codes for OnKeyDown, not characters: there 46 is Delete, while in OnChar it is a
// full stop. Only 13 stands for Return in both.
const int kKeyBackspace = 8;
const int kKeyReturn = 13;
const int kKeyLeft = 37;
const int kKeyRight = 39;
const int kKeyDelete = 46;
const float kCursorShownPart = 0.6f; // of every second, and at once after a key

// Drops the fraction, so a text 100.9 wide still fits a room of 100.
int IntWidth(KvFont *font, const char *text) { return (int)kv->GetTextWidth(font, "%s", text); }

} // namespace

// The edit box's entries; a friend of the kind, as they reach its bitmaps, look and text.
struct UICompEditboxProps {
    static inline const UIBitmapSlot<UICompEditbox> kBitmapSlots[] = {
        {"editbox.bm_panel", &UICompEditbox::bm_panel_, UI_SLOT_READABLE},
        {"editbox.bm_panel_over", &UICompEditbox::bm_panel_over_, UI_SLOT_READABLE},
        {"editbox.bm_cursor", &UICompEditbox::bm_cursor_, UI_SLOT_READABLE},
    };

    using Prop = UIProp<UICompEditbox>;

    // In the order of the export; the properties that are only set last.
    static inline const Prop kProps[] = {
        Prop::Font(
            "editbox.font", &UICompEditbox::font_,
            [](UICompEditbox &e, const UIPropArgs &args) {
                // SetFont is virtual, so a font set from a UI file also reaches a derived class's
                // version.
                e.SetFont(g_HeldResources.Font(args.Text(0)));
            },
            UI_PROP_READABLE),
        Prop::Number("editbox.padding", &UICompEditbox::padding_, UIPropExport::TRUNCATED,
                     UI_PROP_READABLE),
        Prop::Whole("editbox.max_chars", &UICompEditbox::max_chars_, UIPropExport::PLAIN,
                    UI_PROP_READABLE),
        Prop::Pair("editbox.text_offset", &UICompEditbox::text_offset_, UIPropExport::PLAIN),
        // The colour is set and written without its alpha, which is copied all the same.
        Prop::Color("editbox.text_color", &UICompEditbox::text_color_, UIPropExport::PLAIN)
            .Setting([](UICompEditbox &e, const UIPropArgs &args) {
                e.text_color_.r = args.Number(0);
                e.text_color_.g = args.Number(1);
                e.text_color_.b = args.Number(2);
            })
            .Writing([](UIExportWriter &out, const UICompEditbox &e, const UICompEditbox &t) {
                const ColorRGBA &c = e.text_color_, &was = t.text_color_;
                if (KV_Abs(c.r - was.r) >= 1e-6f || KV_Abs(c.g - was.g) >= 1e-6f ||
                    KV_Abs(c.b - was.b) >= 1e-6f)
                    out.Printf("SetProperty (\"editbox.text_color\", %g, %g, %g);\n", c.r, c.g,
                               c.b);
            }),
        Prop::Number("editbox.text_scale", &UICompEditbox::text_scale_, UIPropExport::PLAIN),
        // A number that is not 0: a boolean reads as 0, so true leaves it off.
        Prop::Flag("editbox.caps_only", &UICompEditbox::caps_only_, UIPropExport::DIGIT)
            .Setting([](UICompEditbox &e, const UIPropArgs &args) {
                e.caps_only_ = args.Number(0) != 0.0f;
            }),
        Prop::Custom(
            "editbox.text_offset.x",
            [](UICompEditbox &e, const UIPropArgs &args) { e.text_offset_.x = args.Number(0); },
            nullptr, nullptr, nullptr),
        Prop::Custom(
            "editbox.text_offset.y",
            [](UICompEditbox &e, const UIPropArgs &args) { e.text_offset_.y = args.Number(0); },
            nullptr, nullptr, nullptr),
        // The text is the player's: read and copied, never written. A text too long for the field
        // is refused, though the cursor still goes to the end.
        Prop::Custom(
            "editbox.text",
            [](UICompEditbox &e, const UIPropArgs &args) {
                const char *new_text = args.Text(0);
                if (!new_text)
                    return;
                if (strlen(new_text) < (size_t)UICompEditbox::MAX_TEXT)
                    snprintf(e.text_, sizeof(e.text_), "%s", new_text);
                // Measures the stored text, not the new one, so the cursor is valid even after a
                // refusal.
                e.cursor_pos_ = (int32_t)strlen(e.text_);
            },
            [](const UICompEditbox &e, UIPropAnswer &answer) { answer.Text(e.text_); },
            [](UICompEditbox &e, const UICompEditbox &t) {
                // Text and cursor are copied together, as the offset is a valid boundary only in
                // the text it belongs to.
                memcpy(e.text_, t.text_, sizeof(e.text_));
                e.cursor_pos_ = t.cursor_pos_;
            },
            nullptr),
    };

    // Whether spaces may be typed goes with the template, though no property sets it.
    static void CopyOwn(UICompEditbox &e, const UICompEditbox &t) {
        e.spaces_allowed_ = t.spaces_allowed_;
    }
};

namespace {

const UIBitmapSlots<UICompEditbox> kBitmaps(UICompEditboxProps::kBitmapSlots);
const UIPropTable<UICompEditbox> kTable(UICompEditboxProps::kProps);
constexpr UICompKindTables<UICompEditbox> kKind =
    UICompKindTables<UICompEditbox>(kTable, &kBitmaps).Copying(UICompEditboxProps::CopyOwn);

} // namespace

UICompEditbox::UICompEditbox()
    : UIComp(kKind), bm_panel_(nullptr), bm_panel_over_(nullptr), bm_cursor_(nullptr),
      font_(nullptr), caps_only_(false), spaces_allowed_(true), max_chars_(8), cursor_pos_(0),
      padding_(0.0f), text_offset_(0.0f, 0.0f), text_scale_(1.0f),
      text_color_(1.0f, 1.0f, 1.0f, 1.0f), return_key_down_(false) {
    // TextLength runs strlen on the buffer, so it needs its terminator from the start.
    text_[0] = '\0';
}

// Leaves max_chars_ alone, so the limit on typing stays as it was.
void UICompEditbox::AcceptFreeText() {
    caps_only_ = false;
    spaces_allowed_ = true;
}

int UICompEditbox::TextLength() const { return (int)strlen(text_); }

// Neither max_chars_ nor IsCharAllowed applies here; they restrict typing only. The text is
// formatted into its own allocation first, so the arguments may point into text_.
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
    memcpy(text_, formatted, (size_t)length);
    // The length is at most 255 and the buffer holds 256 bytes, which leaves room for the
    // terminator.
    text_[length] = '\0';
    KV_Free(formatted);
    cursor_pos_ = length;
}

bool UICompEditbox::IsUtf8() const { return !font_ || font_->utf8; }

// At the end of the text it stays there. In UTF-8, "aé" takes three bytes, so from 1 the next
// boundary is 3; in LATIN-1 each step is one byte. The loops in Draw and OnCursorDrag end only
// because each step moves forward.
int UICompEditbox::NextBoundary(int pos) const {
    int length = TextLength();
    if (!IsUtf8())
        return KV_Min(pos + 1, length);
    return Utf8NextBoundary(text_, length, pos);
}

int UICompEditbox::PreviousBoundary(int pos) const {
    if (!IsUtf8())
        return KV_Max(pos - 1, 0);
    return Utf8PreviousBoundary(text_, pos);
}

// The bytes in text_ are not converted, so after a change between LATIN-1 and UTF-8 fonts the text
// has to be set again.
void UICompEditbox::SetFont(KvFont *new_font) { font_ = new_font; }

bool UICompEditbox::IsCharAllowed(char character) const {
    // Unsigned, so that codes from 128 up compare as large numbers and not as negative ones.
    unsigned char c = (unsigned char)character;
    if (!font_)
        return false;
    if (!(spaces_allowed_ && c == ' ')) {
        const KvGlyph *glyph = KVI_FindGlyphQuietly(font_, c);
        if (!glyph || glyph->image.width <= 0)
            return false;
    }
    // 127 is what the platform posts with every Backspace: never a character to type.
    if (c < 10 || c == 127 || c == '\\' || c == '|' || c == '<' || c == '>')
        return false;
    if (c >= '0' && c <= '9')
        return true;
    // strchr also finds the terminating zero of its list, but a zero never gets here, as codes
    // below 10 are refused above.
    if ((c == ' ' && spaces_allowed_) || strchr("-_':@?!;,.", c))
        return true;
    // Below 'A' only the digits, the listed marks and an allowed space pass, so '+' is refused.
    // From 'A' up everything not refused above passes, accented LATIN-1 letters included.
    return c >= 'A';
}

// The text plays no part in the size, which is why SetText and SetFont do not call this.
void UICompEditbox::UpdateSize() {
    float w = 16.0f, h = 16.0f;
    if (bm_panel_) {
        w = (float)bm_panel_->width;
        h = (float)bm_panel_->height;
    }
    SetContentSize(w, h);
}

// The cursor is moved and the host told of the click before the platform is asked to end keyboard
// input. The extension hook is optional, so it is tested first.
void UICompEditbox::Click(const char *end_input_request) {
    cursor_pos_ = TextLength();
    UICompHost *host = GetUICompHost();
    host->ClickComponent(this, host->GetTopScreenUISet());
    if (kv->CallExtension)
        kv->CallExtension(end_input_request, nullptr);
}

bool UICompEditbox::OnNavigationKey(ScreenCursor *, int, float) { return false; }

bool UICompEditbox::OnChar(char character) {
    // Draw shows the cursor at the start of its blink period, so restarting the timer keeps it
    // visible while typing.
    SetLoopTimer(0.0f);
    unsigned char c = (unsigned char)character;
    if (c == kKeyReturn) {
        // A 13 right after the Return key-down only uses up the flag, as that key-down has already
        // clicked. A 13 without one, from a platform that sends characters alone, makes the click
        // itself.
        bool follows_key_down = return_key_down_;
        return_key_down_ = false;
        if (follows_key_down)
            cursor_pos_ = TextLength();
        else
            Click("IPHONE_EndKeyboardInput");
        return true;
    }
    // Any other character clears the flag, so it can never swallow a later Return.
    return_key_down_ = false;
    if (caps_only_ && c >= 'a' && c <= 'z')
        c -= 32;
    // The character goes in as the font encodes it: one byte in a LATIN-1 font, its UTF-8 bytes
    // in a UTF-8 font, so the font can always draw what was typed.
    char bytes[2];
    int count = 1;
    bytes[0] = (char)c;
    if (IsUtf8() && c >= 0x80) {
        // For é, code 0xE9, the two bytes are 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        bytes[0] = (char)(0xC0 | (c >> 6));
        bytes[1] = (char)(0x80 | (c & 0x3F));
        count = 2;
    }
    int length = TextLength();
    int typed = IsUtf8() ? Utf8CharacterCount(text_, cursor_pos_) : cursor_pos_;
    // max_chars_ counts characters and MAX_TEXT counts bytes: at 254 bytes a one-byte character
    // still fits, a two-byte one does not. IsCharAllowed gets the single code, after the change to
    // upper case, and not the encoded bytes.
    if (typed >= max_chars_ || !IsCharAllowed((char)c) || length + count > MAX_TEXT)
        return false;
    // The tail moves first to open the gap, and the + 1 takes the terminator along. In "ab" with
    // the cursor at 1, two bytes move: the b and the zero.
    memmove(text_ + cursor_pos_ + count, text_ + cursor_pos_, (size_t)(length - cursor_pos_ + 1));
    memcpy(text_ + cursor_pos_, bytes, (size_t)count);
    cursor_pos_ += count;
    return true;
}

bool UICompEditbox::OnKeyDown(int key) {
    SetLoopTimer(0.0f);
    return_key_down_ = false;
    int length = TextLength();
    // Keys move and remove whole characters.
    switch (key) {
    case kKeyBackspace:
        if (cursor_pos_ > 0) {
            int start = PreviousBoundary(cursor_pos_);
            // Closes the gap, terminator included: in "aé" with the cursor at 3 the character
            // starts at 1, and only the zero moves down, leaving "a".
            memmove(text_ + start, text_ + cursor_pos_, (size_t)(length - cursor_pos_ + 1));
            cursor_pos_ = start;
        }
        break;
    case kKeyReturn:
        Click("EndKeyboardInput");
        return_key_down_ = true;
        break;
    case kKeyLeft:
        cursor_pos_ = PreviousBoundary(cursor_pos_);
        break;
    case kKeyRight:
        cursor_pos_ = NextBoundary(cursor_pos_);
        break;
    case kKeyDelete:
        if (cursor_pos_ < length) {
            int end = NextBoundary(cursor_pos_);
            memmove(text_ + cursor_pos_, text_ + end, (size_t)(length - end + 1));
        }
        break;
    default:
        break;
    }
    // Every key is taken, so nothing else reacts to typing while the field has the keys.
    return true;
}

// The count is in bytes and must be a character boundary, or half a character would be measured.
float UICompEditbox::PrefixWidth(int count) const {
    char prefix[MAX_TEXT + 1];
    snprintf(prefix, sizeof(prefix), "%.*s", count, text_);
    return kv->GetTextWidth(font_, "%s", prefix);
}

bool UICompEditbox::OnCursorDrag(ScreenCursor *cursor, const Vector2 &position, float dt) {
    (void)dt;
    if (!GetUICompHost()->IsCursorButtonHeld(cursor))
        return true;
    // The widths below are multiplied by the scale here, so they must be measured with the text
    // transform at 1, as Draw leaves it.
    float s = GetDynamicScale();
    float x0 = GetAlignedPosition().x + s * padding_;
    int length = TextLength();
    // The end is the answer when the pointer is right of the text or when no character below
    // claims it.
    cursor_pos_ = length;
    if (position.x >= x0 + s * kv->GetTextWidth(font_, "%s", text_))
        return true;
    for (int i = 0; i < length; i = NextBoundary(i)) {
        float p = s * PrefixWidth(i);
        int next = NextBoundary(i);
        float w = s * kv->GetTextWidth(font_, "%.*s", next - i, text_ + i) - 2.0f * s;
        // The cursor goes before the first character whose middle lies right of the pointer. At
        // scale 1, with x0 at 100, 30 pixels of text before it and a 12 wide character, w is 10
        // and the limit is 135.
        if (position.x < x0 + p + w / 2.0f) {
            cursor_pos_ = i;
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
    float s = GetDynamicScale();
    ApplyDrawState(a);
    bool turned = KV_Abs(turn) >= 1e-6f;
    if (turned) {
        Vector2 pivot = GetStaticPosition();
        Matrix4 rotation = RotationAboutPoint(turn, pivot.x, pivot.y);
        kv->PushTransform(&rotation);
    }
    bool focused = host->IsCompFocused(this);
    DrawBitmapScaled(bm_panel_, p.x, p.y, s);
    if (bm_panel_over_ && GetHoverRamp() > 0.0f) {
        kv->SetAlpha(a * GetHoverRamp() * GetColor().a);
        DrawBitmapScaled(bm_panel_over_, p.x, p.y, s);
        // The hover ramp must not carry over to the text and the cursor.
        kv->SetAlpha(a * GetColor().a);
    }
    if (font_) {
        kv->SetTextAlign(KV_ALIGN_TOP_LEFT);
        kv->SetTextboxWidth(0.0f);
        kv->SetColor(GetColor().r * text_color_.r, GetColor().g * text_color_.g,
                     GetColor().b * text_color_.b);
        float x = p.x + s * padding_ + s * text_offset_.x;
        float y = p.y + (float)KV_FloatToInt32(GetHeight() / 2.0f) + s * text_offset_.y;

        // The visible part: the shortest tail that fits, but never starting after the cursor,
        // then cut at the end to the room. Without a panel there is no limit.
        int length = TextLength();
        int first = 0;
        float first_width = 0.0f;
        if (bm_panel_) {
            // Padding counts on both sides: a 200 wide panel with a padding of 10 leaves 180.
            int room = KV_Max(0, (int)((float)bm_panel_->width - 2.0f * padding_));
            while (first < length && IntWidth(font_, text_ + first) > room)
                first = NextBoundary(first);
            first_width = (float)(int)PrefixWidth(first);
            // With six characters of 10 pixels and a room of 40, the tail starts at the third. A
            // cursor after the first character pulls the start back to it, and the cut below then
            // leaves characters two to five.
            if (first > cursor_pos_) {
                first = cursor_pos_;
                first_width = (float)(int)PrefixWidth(cursor_pos_);
            }
            // The cut writes terminators, so it works on a copy and text_ stays whole.
            char visible[MAX_TEXT + 1];
            snprintf(visible, sizeof(visible), "%s", text_ + first);
            // Whole characters come off the end, so the cut never leaves half of one.
            for (int end = (int)strlen(visible); end > 0 && IntWidth(font_, visible) > room;) {
                end = IsUtf8() ? Utf8PreviousBoundary(visible, end) : end - 1;
                visible[end] = '\0';
            }
            kv->SetTextTransform(text_scale_ * s, text_scale_ * s, 0.0f);
            kv->DrawText(font_, x, y - text_scale_ * s * (float)font_->height / 2.0f, "%s",
                         visible);
        } else {
            kv->SetTextTransform(text_scale_ * s, text_scale_ * s, 0.0f);
            kv->DrawText(font_, x, y - text_scale_ * s * (float)font_->height / 2.0f, "%s", text_);
        }
        // PrefixWidth now measures under the transform set above and is already scaled, while
        // first_width was taken before it and still needs the scale. At scale 2 and text scale 1,
        // a prefix of 60 and a hidden part of 20 give 120 - 40 = 80.
        float c = PrefixWidth(cursor_pos_) - s * first_width;
        if (GetLoopTimer() < kCursorShownPart && focused && bm_cursor_)
            kv->DrawBitmapRS(bm_cursor_, x + c, y, 0.0f, s);
        // Later measuring and drawing share this transform and colour, so both are put back.
        kv->SetTextTransform(1.0f, 1.0f, 0.0f);
        kv->SetColor(GetColor().r, GetColor().g, GetColor().b);
    }
    if (turned)
        kv->PopTransform();
}
