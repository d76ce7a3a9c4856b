/*
 * Each of the two screens builds one string of fields joined by semicolons, hands it to the
 * platform through kv->CallExtension and stays open until an input event reports success. A click
 * only starts the sending; OnInputEvent finishes it by pushing the follow-up screen and popping
 * this one. The names in kServices tie the postcard together, since the same array drives button
 * visibility, click matching and the list sent to analytics. Neither screen keeps fields of its
 * own for a send in progress.
 */
#include "meta/screen-postcard.h"

#include "korva-interface.h"
#include "korva-settings.h"
#include "managers/analyst.h"
#include "managers/feature-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "screens/screen-manager.h"
#include "components/ui-comp.h"

ScreenPostcard g_ScreenPostcard;
ScreenGameAlert g_ScreenGameAlert;

namespace {

const char kGreeting[] = "I wish you were here!";
const char kPostcardPicture[] = "data/ui/gfx/postcard.png";

// A null component matches no name, so click handlers can pass on what they get without checking
// it first.
bool IsNamed(const UIComp *comp, const char *name) {
    return comp != nullptr && KV_StrEqual(comp->GetName(), name);
}

// Alpha, colour and blend mode are set on the shared kv interface, so they are put back after the
// components to keep later drawing from inheriting them.
void DrawAndReset(Screen *screen) {
    screen->DrawComps();
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

// The first text of an answer event, or "" when it carries none.
const char *EventText(const char *text) { return text != nullptr ? text : ""; }

} // namespace

// Each entry is at once a component name, the name asked of the feature manager and the start of
// an extension key, so changing one means changing all three.
const char *const ScreenPostcard::kServices[3] = {"Twitter", "Facebook", "SinaWeibo"};
const char *const ScreenGameAlert::kAlertText =
    "I wish you were here!;Baron Tumble;Greetings from the end of the world!;"
    "game-alerts/district-1.jpg";

ScreenPostcard::ScreenPostcard() { SetName("Postcard"); }

bool ScreenPostcard::Load() {
    LoadUI("ui/postcard.lua");
    return true;
}

OwnedString ScreenPostcard::GetAvailableServices() {
    OwnedString list("");
    for (const char *service : kServices) {
        if (!g_FeatureManager.IsServiceAvailable(service))
            continue;
        // The comma goes in before every entry but the first: Twitter and SinaWeibo alone give
        // "Twitter,SinaWeibo".
        if (list.Length() > 0)
            list.Append(",");
        list.Append(service);
    }
    return list;
}

OwnedString ScreenPostcard::GetPostcardText() {
    const char *address = g_FeatureManager.GetProductValue(KV_SETTING_WEB_URL);
    // A null address becomes an empty field, so the picture stays the third field.
    return OwnedString::Format("%s;%s;%s", kGreeting, address != nullptr ? address : "",
                               kPostcardPicture);
}

void ScreenPostcard::OnEnter() {
    for (const char *service : kServices)
        g_ScreenManager.SetCompVisible(GetComp(service),
                                       g_FeatureManager.IsServiceAvailable(service));
    // This return comes after the buttons are updated, so their visibility is refreshed on every
    // entry, even without a profile.
    if (g_ActiveProfile == nullptr || g_ActiveProfile->IsValueAcknowledged("Postcard", "seen"))
        return;
    g_ActiveProfile->SetValueAcknowledged("Postcard", "seen", true);
    g_Analyst.LogEventWithKeyValue("PostcardSeen", "services", GetAvailableServices().CStr());
}

void ScreenPostcard::Draw(float) { DrawAndReset(this); }

bool ScreenPostcard::OnCompClicked(UIComp *comp, int) {
    for (const char *service : kServices) {
        if (!IsNamed(comp, service))
            continue;
        // For "Twitter" the extension called is "Twitter_Post".
        OwnedString key = OwnedString::Format("%s_Post", service);
        kv->CallExtension(key.CStr(), GetPostcardText().CStr());
        g_Analyst.LogEventWithKeyValue("PostcardBeginPost", "service", service);
        return true;
    }
    if (IsNamed(comp, "Back"))
        g_ScreenManager.PopScreen(this, true);
    return true;
}

bool ScreenPostcard::OnInputEvent(KvEvent *event) {
    // texts[1] carries the status and texts[0] the service; any other status leaves the screen
    // open.
    if (event->type != KV_EVENT_SOCIAL || !KV_StrEqual(event->social.texts[1], "POST_OK"))
        return true;
    g_Analyst.LogEventWithKeyValue("PostcardSent", "service", EventText(event->social.texts[0]));
    g_ScreenManager.PushScreenByName("PostcardSecret", 0);
    g_ScreenManager.PopScreen(this, true);
    return true;
}

ScreenGameAlert::ScreenGameAlert() { SetName("GameAlert"); }

bool ScreenGameAlert::Load() {
    LoadUI("ui/game-alert.lua");
    return true;
}

void ScreenGameAlert::Draw(float) { DrawAndReset(this); }

bool ScreenGameAlert::OnCompClicked(UIComp *comp, int) {
    if (IsNamed(comp, "Send"))
        kv->CallExtension("GameAlert", kAlertText);
    else if (IsNamed(comp, "Back"))
        g_ScreenManager.PopScreen(this, true);
    return true;
}

bool ScreenGameAlert::OnInputEvent(KvEvent *event) {
    // Here the status is the first text of a custom event, not the second of a social one.
    if (event->type != KV_EVENT_CUSTOM || !KV_StrEqual(event->custom.texts[0], "SEND_OK"))
        return true;
    g_ScreenManager.PushScreenByName("GameAlertSecret", 0);
    g_ScreenManager.PopScreen(this, true);
    return true;
}
