/*
 * Counts down the time until a shown message begins to fade, using fades_in_ as the only state.
 * Show and ShowAbout start the countdown or set it to -1 for a message that stays, Update runs it,
 * and Clear stops it. The status component is passed to each call and not stored.
 */
#include "editors/editor-status.h"

#include <algorithm>
#include <cstring>

#include "components/ui-comp-textbox.h"
#include "components/ui-comp.h"
#include "editors/editor-drawing.h"
#include "korva-string.h"
#include "screens/screen-manager.h"

namespace {

const float kLeastReadingTime = 4.0f;
const float kFindingTime = 1.5f;
const float kCharactersPerSecond = 15.0f;

} // namespace

float EditorStatusLine::ReadingTime(const char *text) {
    float characters = text != nullptr ? (float)strlen(text) : 0.0f;
    // A text of 60 bytes gets 1.5 + 60 / 15 = 5.5 seconds; up to 37 bytes the four-second minimum
    // wins.
    return std::max(kLeastReadingTime, kFindingTime + characters / kCharactersPerSecond);
}

void EditorStatusLine::Show(UIComp *status, const char *text, bool fades) {
    fades_in_ = fades ? ReadingTime(text) : -1.0f;
    if (status == nullptr)
        return;
    status->SetVisible(true);
    status->SetFading(false, true);
    g_ScreenManager.SetCompText(status, "%s", text != nullptr ? text : "");
}

void EditorStatusLine::ShowAbout(UIComp *status, const char *before, const char *name,
                                 const char *after, bool fades, float right_x) {
    OwnedString whole =
        OwnedString::Format("%s%s%s", before != nullptr ? before : "", name != nullptr ? name : "",
                            after != nullptr ? after : "");
    Show(status, whole.CStr(), fades);
    // A component of another type keeps the unshortened text Show has just set.
    if (status != nullptr && status->GetType() == UICOMP_TEXTBOX)
        SetTextWithPartBefore(static_cast<UICompTextbox *>(status), before, name, after, right_x);
}

void EditorStatusLine::Update(UIComp *status, float dt) {
    if (fades_in_ < 0.0f)
        return;
    fades_in_ -= dt;
    if (fades_in_ > 0.0f)
        return;
    // A negative value makes later updates return early, so each message starts fading once.
    fades_in_ = -1.0f;
    if (status != nullptr)
        status->SetFading(true);
}

void EditorStatusLine::Clear(UIComp *status) {
    fades_in_ = -1.0f;
    if (status == nullptr)
        return;
    status->SetVisible(false);
    g_ScreenManager.SetCompText(status, "%s", "");
}
