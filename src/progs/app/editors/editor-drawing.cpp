#include "editors/editor-drawing.h"

#include "korva-interface.h"

void ResetEditorDrawing() {
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}
