// The drawing state every editor screen leaves behind it, the pictures the editors show in a
// component's box, and their status line. Frame thread.
#pragma once

struct KvBitmap;
class UIComp;

// Alpha 1, white, normal blending.
void ResetEditorDrawing();

// The scale at which the bitmap fits inside the component's box (its scaled width and height),
// proportions kept, and at most max_scale; 0 without a bitmap or component.
float FitScaleInComp(const KvBitmap *bitmap, const UIComp *frame, float max_scale);
// The bitmap's frame 0 drawn centred in the component's box at FitScaleInComp: a picture wider
// than the screen (a terrain) stays inside the box meant for it.
void DrawBitmapInComp(KvBitmap *bitmap, UIComp *frame, float max_scale);

// The editor's status line shows the text: a message that reports something done fades at once,
// one that says what went wrong stays until the next.
void ShowEditorStatus(UIComp *status, const char *text, bool fades);
