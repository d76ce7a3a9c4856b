// The drawing state every editor screen leaves behind it, the pictures the editors show in a
// component's box, and texts cut to the room they have. Frame thread.
#pragma once

#include "korva-string.h"

struct KvBitmap;
struct KvFont;
class UIComp;
class UICompListbox;
class UICompTextbox;

// Alpha 1, white, normal blending.
void ResetEditorDrawing();

// The scale at which the bitmap fits inside the component's box (its scaled width and height),
// proportions kept, and at most max_scale; 0 without a bitmap or component.
float FitScaleInComp(const KvBitmap *bitmap, const UIComp *frame, float max_scale);
// The bitmap's frame 0 drawn as it is (white) centred in the component's box at FitScaleInComp:
// a picture wider than the screen (a terrain) stays inside the box meant for it.
void DrawBitmapInComp(KvBitmap *bitmap, UIComp *frame, float max_scale);

// The text as the font writes it within the width (unscaled pixels): whole when it fits, else its
// longest beginning followed by "...".
OwnedString TextThatFits(KvFont *font, const char *text, float width);
// before + part + after as the font writes it within the width: the part (a path, a typed name)
// loses characters from its middle, "..." in their place, until the whole fits, so that what the
// rest says is always read whole; when the rest alone is wider, the part is cut to "..." and the
// text is broken into lines at spaces instead of being cut. Without a font or a width nothing is
// cut.
OwnedString TextWithPartThatFits(KvFont *font, const char *before, const char *part,
                                 const char *after, float width);
// The text box shows the text made as TextWithPartThatFits makes it, within what lies between its
// left edge and right_x (screen pixels).
void SetTextWithPartBefore(UICompTextbox *box, const char *before, const char *part,
                           const char *after, float right_x);
// The text box shows the text cut to end short of right_x (screen pixels), so that a long value
// never runs over what lies to its right.
void SetTextEndingBefore(UICompTextbox *box, const char *text, float right_x);
// Every line's text made anew from its id (less id_prefix where the id starts with it) and cut to
// what its text column shows now: a long name ends in "..." inside the frame instead of being cut
// off at its edge. The ids keep the full names, so fitting again once the icon column has widened
// cuts them from the whole. False while the list has no font or no scale (nothing fitted).
bool FitListLines(UICompListbox *list, const char *id_prefix);
