#include "editors/editor-drawing.h"

#include <algorithm>

#include "bitmap.h"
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
    float scale = std::min(
        {max_scale, frame->width / (float)bitmap->width, frame->height / (float)bitmap->height});
    return scale > 0.0f ? scale : 0.0f;
}

void DrawBitmapInComp(KvBitmap *bitmap, UIComp *frame, float max_scale) {
    float scale = FitScaleInComp(bitmap, frame, max_scale);
    if (scale <= 0.0f)
        return;
    Vector2 at = frame->GetCenter();
    kv->SetBitmapFrame(bitmap, 0);
    kv->DrawBitmapRS(bitmap, at.x, at.y, 0.0f, scale);
}

void ShowEditorStatus(UIComp *status, const char *text, bool fades) {
    if (status == nullptr)
        return;
    status->visible = true;
    status->fading = fades;
    status->fading_akey = 1.0f;
    g_ScreenManager.SetCompText(status, "%s", text != nullptr ? text : "");
}
