// The edit mode's openers of the component picker. The picker is never stacked: it is entered as
// a pushed screen would be and shown from overlay_screens until it closes itself. Frame thread.
#include "components/ui-comp.h"
#include "screens/screen-component-picker.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"

namespace {

// The list opens this far right of and below the point it belongs to.
const Vector2 kListOffset(20.0f, 50.0f);

Vector2 WholePixels(const Vector2 &point) { return Vector2((float)(int)point.x, (float)(int)point.y); }

} // namespace

void ScreenManager::OpenPicker() {
    ScreenComponentPicker *picker = &g_ScreenComponentPicker;
    picker->MarkStacked();
    picker->StopLeaving();
    EnterScreen(picker);
    overlay_screens_.Add(picker);
}

void ScreenManager::ShowSelectPicker(const Vector2 &position, const char *mode, UIComp *comp) {
    if (overlay_screens_.Count() > 0)
        return;
    Vector2 at = WholePixels(position) + kListOffset;
    g_ScreenComponentPicker.Setup(at.x, at.y, nullptr, comp, mode);
    OpenPicker();
}

void ScreenManager::ShowPropertyPicker(UIComp *comp, const char *mode, UIComp *current) {
    if (overlay_screens_.Count() > 0)
        return;
    if (!comp || !mode) {
        kv->Log(KV_LOG_WARNING, "ScreenManager::ShowPropertyPicker needs a component and a mode\n");
        return;
    }
    Vector2 at = WholePixels(comp->GetStaticPosition()) + kListOffset;
    g_ScreenComponentPicker.Setup(at.x, at.y, comp, current, mode);
    OpenPicker();
}

void ScreenManager::ShowAddPicker(const Vector2 &point) {
    if (overlay_screens_.Count() > 0)
        return;
    Vector2 at = WholePixels(point) + kListOffset + size_.origin;
    g_ScreenComponentPicker.SetupAdd(at.x, at.y, point, "add");
    OpenPicker();
}

bool ScreenManager::OfferToOverlayScreen(KvEvent *event) {
    if (overlay_screens_.Count() == 0)
        return false;
    Screen *screen = overlay_screens_[overlay_screens_.Count() - 1];
    if (!screen->IsInStack() || screen->IsLeaving())
        return false;
    // A component may remove components while it handles the event.
    for (int i = 0; screen->GetUISet() && i < screen->GetUISet()->GetNumComps(); i++)
        screen->GetUISet()->GetComps()[i]->OnInputEvent(event);
    return screen->OnInputEvent(event);
}
