#include "editors/editor-status.h"

#include <algorithm>
#include <cstring>

#include "components/ui-comp.h"
#include "screens/screen-manager.h"

namespace {

const float kLeastReadingTime = 4.0f;
const float kFindingTime = 1.5f;
const float kCharactersPerSecond = 15.0f;

} // namespace

float EditorStatusLine::ReadingTime(const char *text) {
    float characters = text != nullptr ? (float)strlen(text) : 0.0f;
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

void EditorStatusLine::Update(UIComp *status, float dt) {
    if (fades_in_ < 0.0f)
        return;
    fades_in_ -= dt;
    if (fades_in_ > 0.0f)
        return;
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
