/*
 * Fits pictures and texts into the room that editor components have, and puts the drawing state
 * back to opaque white. Pictures go through one scale calculation, whose 0 also means there is
 * nothing to draw. Texts are measured with the font through kv->GetTextWidth and shortened until
 * they fit. The text box setters first turn a screen distance into unscaled font width, then pass
 * the fitted text to g_ScreenManager, while list lines are refitted from their ids and written
 * back to the list.
 */
#include "editors/editor-drawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bitmap.h"
#include "components/ui-comp-listbox.h"
#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "korva-interface.h"
#include "screens/screen-manager.h"

void ResetEditorDrawing() {
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

float FitScaleInComp(const KvBitmap *bitmap, const UIComp *frame, float max_scale) {
    if (bitmap == nullptr || frame == nullptr || bitmap->width <= 0 || bitmap->height <= 0)
        return 0.0f;
    // The tightest of the three limits wins: an 800x400 bitmap in a 200x200 box with max_scale 1
    // gives min(1, 0.25, 0.5) = 0.25.
    float scale = std::min({max_scale, frame->GetWidth() / (float)bitmap->width,
                            frame->GetHeight() / (float)bitmap->height});
    return scale > 0.0f ? scale : 0.0f;
}

void DrawBitmapInComp(KvBitmap *bitmap, UIComp *frame, float max_scale) {
    float scale = FitScaleInComp(bitmap, frame, max_scale);
    // A scale of 0 also stands for a null bitmap or frame, so both can be used below without
    // another test.
    if (scale <= 0.0f)
        return;
    Vector2 at = frame->GetCenter();
    // Whatever colour the components before it left would tint the picture.
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBitmapFrame(bitmap, 0);
    kv->DrawBitmapRS(bitmap, at.x, at.y, 0.0f, scale);
}

OwnedString TextThatFits(KvFont *font, const char *text, float width) {
    static const char kMore[] = "...";
    if (text == nullptr)
        return OwnedString();
    if (font == nullptr || kv->GetTextWidth(font, "%s", text) <= width)
        return OwnedString(text);
    size_t length = strlen(text);
    // Each trial measures the shortened text together with its dots. At length 0 the loop stops
    // unmeasured, so a very narrow width still yields "...".
    while (length > 0 &&
           kv->GetTextWidth(font, "%.*s%s", (int)length, text, kMore) > width)
        length--;
    return OwnedString::Format("%.*s%s", (int)length, text, kMore);
}

namespace {

// In UTF-8 the bytes after a character's first have 10 as their top bits: for C3 A9, A9 matches
// and C3 does not.
bool IsContinuationByte(char c) { return ((unsigned char)c & 0xC0) == 0x80; }

// The text in lines no wider than the width, broken at spaces; a word wider than the width keeps a
// line of its own.
OwnedString BrokenAtSpaces(KvFont *font, const std::string &text, float width) {
    std::string lines, line;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        std::string word = text.substr(at, end - at);
        std::string longer = line.empty() ? word : line + " " + word;
        // The first word of a line is taken without measuring; otherwise a word wider than the
        // width would leave an empty line before it.
        if (!line.empty() && kv->GetTextWidth(font, "%s", longer.c_str()) > width) {
            lines += line + "\n";
            line = word;
        } else {
            line = longer;
        }
        at = end + 1;
    }
    return OwnedString((lines + line).c_str());
}

} // namespace

OwnedString TextWithPartThatFits(KvFont *font, const char *before, const char *part,
                                 const char *after, float width) {
    static const char kLeftOut[] = "...";
    const std::string head = before != nullptr ? before : "";
    const std::string tail = after != nullptr ? after : "";
    const std::string whole_part = part != nullptr ? part : "";
    auto fits = [font, width](const std::string &text) {
        // A width of 0 or less counts as no limit, so the whole text comes back at the first test.
        return font == nullptr || width <= 0.0f ||
               kv->GetTextWidth(font, "%s", text.c_str()) <= width;
    };
    std::string text = head + whole_part + tail;
    if (fits(text))
        return OwnedString(text.c_str());
    // Ever more characters out of the part's middle, whole characters at both ends of the gap.
    for (size_t cut = 1; cut < whole_part.size(); cut++) {
        size_t kept = whole_part.size() - cut;
        // The kept bytes are split around the gap, an odd one going to the end: "abcdefgh" with
        // cut 3 keeps 5, so start is 2, end is 5 and the result is "ab...fgh".
        size_t start = kept / 2;
        // Both edges move outward from the gap, so it can swallow more than cut bytes but never
        // leaves half a UTF-8 character.
        while (start > 0 && IsContinuationByte(whole_part[start]))
            start--;
        size_t end = start + cut;
        while (end < whole_part.size() && IsContinuationByte(whole_part[end]))
            end++;
        text = head + whole_part.substr(0, start) + kLeftOut + whole_part.substr(end) + tail;
        if (fits(text))
            return OwnedString(text.c_str());
    }
    text = head + (whole_part.empty() ? "" : kLeftOut) + tail;
    if (fits(text))
        return OwnedString(text.c_str());
    return BrokenAtSpaces(font, text, width);
}

void SetTextWithPartBefore(UICompTextbox *box, const char *before, const char *part,
                           const char *after, float right_x) {
    if (box == nullptr)
        return;
    float scale = box->GetDynamicScale();
    // Text is measured unscaled, so the screen distance is divided by the scale: 300 pixels at
    // scale 1.5 leave 200. Without a scale the width is 0, which leaves the text uncut.
    float width = scale > 0.0f ? (right_x - box->GetAlignedPosition().x) / scale : 0.0f;
    g_ScreenManager.SetCompText(
        box, "%s", TextWithPartThatFits(box->GetFont(), before, part, after, width).CStr());
}

void SetTextEndingBefore(UICompTextbox *box, const char *text, float right_x) {
    if (box == nullptr)
        return;
    float scale = box->GetDynamicScale();
    float width = scale > 0.0f ? (right_x - box->GetAlignedPosition().x) / scale : 0.0f;
    g_ScreenManager.SetCompText(box, "%s", TextThatFits(box->GetFont(), text, width).CStr());
}

bool FitListLines(UICompListbox *list, const char *id_prefix) {
    if (list == nullptr || list->GetFont() == nullptr)
        return false;
    list->UpdateSize();
    if (list->GetDynamicScale() <= 0.0f)
        return false;
    size_t prefix_length = id_prefix != nullptr ? strlen(id_prefix) : 0;
    // The text column as the list lays it out: after the icons, inside the paddings.
    for (int i = 0; i < list->GetNumLines(); i++) {
        ListboxLine *line = list->GetLine(i);
        if (line->id == nullptr)
            continue;
        // This points into the line's own id, so skipping the prefix copies nothing and leaves the
        // id whole for the next fitting.
        const char *whole = line->id;
        if (prefix_length > 0 && KV_StrStartsWith(whole, id_prefix))
            whole += prefix_length;
        OwnedString fitted = TextThatFits(list->GetFont(), whole, list->TextRoom(i));
        // Lines whose text is already right are not set again.
        if (!KV_StrEqual(fitted.CStr(), line->text))
            list->SetLineText(i, "%s", fitted.CStr());
    }
    return true;
}
