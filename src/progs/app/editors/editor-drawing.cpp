#include "editors/editor-drawing.h"

#include <algorithm>
#include <cstring>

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
    float scale = std::min({max_scale, frame->GetWidth() / (float)bitmap->width,
                            frame->GetHeight() / (float)bitmap->height});
    return scale > 0.0f ? scale : 0.0f;
}

void DrawBitmapInComp(KvBitmap *bitmap, UIComp *frame, float max_scale) {
    float scale = FitScaleInComp(bitmap, frame, max_scale);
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
    while (length > 0 &&
           kv->GetTextWidth(font, "%.*s%s", (int)length, text, kMore) > width)
        length--;
    return OwnedString::Format("%.*s%s", (int)length, text, kMore);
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
        const char *whole = line->id;
        if (prefix_length > 0 && KV_StrStartsWith(whole, id_prefix))
            whole += prefix_length;
        OwnedString fitted = TextThatFits(list->GetFont(), whole, list->TextRoom(i));
        if (!KV_StrEqual(fitted.CStr(), line->text))
            list->SetLineText(i, "%s", fitted.CStr());
    }
    return true;
}
