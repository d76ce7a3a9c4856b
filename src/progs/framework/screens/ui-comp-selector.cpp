// The focus selector's drawing and the selection frame's corners. Frame thread.
#include "screens/ui-comp-selector.h"

#include <math.h>

#include "bitmap.h"
#include "components/ui-comp.h"
#include "draw.h"
#include "managers/held-resources.h"
#include "screens/screen-manager.h"

// Draws the focus marker in the focused component's transformed space and keeps a separate
// snapshot of a component's rotated box in untransformed coordinates. SetFromComp must run before
// GetCornerAt or Draw on a frame, since both read only the stored corners and do not follow later
// movement of the component. The screen manager owns the one current selector and deletes it on
// replacement.
const char *const SELECTOR_CORNER_BITMAP = "ui/gfx/selector-corner.png";

namespace {

const float kCornerReach = 5.0f;    // pixels around a corner that grab it
const float kCornerStart = 1.1f;    // the brackets start this far out
const float kCornerSettle = 0.1f;   // and move in by this much as the hover clock reaches 1

} // namespace

UICompSelector::UICompSelector(const char *selector_name) : name_(selector_name) {}

void UICompSelector::Draw(UIComp *comp, ScreenCursor *cursor, float alpha) {
    (void)cursor;
    if (!comp)
        return;
    Matrix4 transform = comp->GetTransform();
    kv->PushTransform(&transform);
    KV_ResetDrawState();
    kv->SetAlpha(alpha * comp->GetStaticAlpha());
    if (comp->GetSelectorBitmap()) {
        kv->DrawBitmapRS(comp->GetSelectorBitmap(), 0.0f, 0.0f, 0.0f, 1.0f);
    } else {
        KvBitmap *corner = g_HeldResources.Bitmap(SELECTOR_CORNER_BITMAP);
        float hw = comp->GetUnscaledWidth() * 0.5f;
        float hh = comp->GetUnscaledHeight() * 0.5f;
        // One factor sets both the distance and the size of the art: with hw 100 the brackets sit
        // at 110 and scale 1.1 when the ramp is 0, and at 100 and scale 1 when it is 1.
        float s = kCornerStart - kCornerSettle * comp->GetHoverRamp();
        if (KVI_IsBitmapDrawable(corner)) {
            const float pi = kPi;
            kv->DrawBitmapRS(corner, -s * hw, -s * hh, 0.0f, s);
            kv->DrawBitmapRS(corner, s * hw, -s * hh, pi * 0.5f, s);
            kv->DrawBitmapRS(corner, s * hw, s * hh, -pi, s);
            kv->DrawBitmapRS(corner, -s * hw, s * hh, -pi * 0.5f, s);
        } else {
            KV_DrawRectOutline(-hw, -hh, 2.0f * hw, 2.0f * hh);
        }
    }
    kv->PopTransform();
}

void ScreenManager::SetSelector(UICompSelector *new_selector) {
    // Setting the current selector again must return here, or the delete below would leave
    // selector_ dangling.
    if (new_selector == selector_)
        return;
    delete selector_;
    selector_ = new_selector;
}

void SelectionFrame::SetFromComp(UIComp *from) {
    comp = from;
    // Null clears only comp; the box keeps its previous values.
    if (!from)
        return;
    width = (int)from->GetWidth();
    height = (int)from->GetHeight();
    angle = from->GetAngle();
    position = from->GetStaticPosition();
    // This is the centre before rotation; only the corners are turned.
    center = from->GetAlignedPosition() + Vector2(width * 0.5f, height * 0.5f);
    Vector2 ex(width * 0.5f, 0.0f), ey(0.0f, height * 0.5f);
    Vector2 box[4] = {center - ex - ey, center + ex - ey, center + ex + ey, center - ex + ey};
    float c = cosf(angle), s = sinf(angle);
    for (int i = 0; i < 4; i++) {
        // Rotation works on the offset from the pivot: at a quarter turn (10, 0) becomes (0, 10).
        Vector2 r = box[i] - position;
        corners[i] = position + Vector2(r.x * c - r.y * s, r.x * s + r.y * c);
    }
}

int SelectionFrame::GetCornerAt(float x, float y) const {
    // Where grab areas overlap on a small box, the lowest index wins.
    for (int i = 0; i < 4; i++)
        if (fabsf(x - corners[i].x) <= kCornerReach && fabsf(y - corners[i].y) <= kCornerReach)
            return i;
    return -1;
}

void SelectionFrame::Draw(bool thick) const {
    static const Vector2 kNudges[] = {{-1.0f, 0.0f}, {0.0f, -1.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    for (int i = 0; i < 4; i++) {
        const Vector2 &a = corners[i];
        // The modulo joins corner 3 back to corner 0.
        const Vector2 &b = corners[(i + 1) % 4];
        kv->DrawLine(a.x, a.y, b.x, b.y);
        if (!thick)
            continue;
        for (const Vector2 &n : kNudges)
            kv->DrawLine(a.x + n.x, a.y + n.y, b.x + n.x, b.y + n.y);
    }
}
