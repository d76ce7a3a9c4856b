/*
 * Shows a logo over the screen below and leaves by itself. Update drives everything from one
 * clock, which starts at half fade-in, brings the noise back on the way and then starts the leave.
 * Draw turns the same transition value into a black cover, and RestoreNoise runs from Update or,
 * after an early exit, from OnLeave.
 */
#include "meta/screen-logo-splash.h"

#include "components/ui-comp.h"
#include "korva-interface.h"
#include "managers/program-record.h"
#include "screens/filter-noise.h"
#include "screens/screen-manager.h"

ScreenLogoSplash g_ScreenLogoSplash;

namespace {

const float kFadeSpeed = 1.5f;
const float kShowSeconds = 2.0f;
const float kNoiseBackAfter = 0.75f;
// A frame this long (the first after loading) adds only kLongFrameStep, so the logo is seen for
// its whole time.
const float kLongFrame = 0.1f;
const float kLongFrameStep = 0.005f;

} // namespace

ScreenLogoSplash::ScreenLogoSplash() : splash_timer_(0.0f), noise_restored_(false) {
    SetName("LogoSplash");
}

bool ScreenLogoSplash::Load() {
    LoadUI("ui/logo-splash.lua");
    enter_speed_ = kFadeSpeed;
    leave_speed_ = kFadeSpeed;
    splash_timer_ = 0.0f;
    return true;
}

void ScreenLogoSplash::OnEnter() {
    g_FilterNoise.SetNoiseAlpha(0.0f, false);
    noise_restored_ = false;
}

void ScreenLogoSplash::Update(float dt) {
    if (UIComp *logo = GetComp("Logo"))
        logo->SetAlpha(GetTrans());
    if (g_ScreenManager.PeekScreen(0) != this)
        return;
    // A first frame of 0.3 s adds only 0.005 s, while one of 0.016 s counts in full.
    if (GetTrans() > 0.5f || IsLeaving())
        splash_timer_ += dt > kLongFrame ? kLongFrameStep : dt;
    if (splash_timer_ > kShowSeconds && !IsLeaving())
        StartLeaving();
    if (splash_timer_ > kNoiseBackAfter)
        RestoreNoise();
}

void ScreenLogoSplash::Draw(float dt) {
    (void)dt;
    DrawComps();
    kv->SetAlpha(1.0f);
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetAlpha(1.0f - GetTrans());
    // While leaving no cover is drawn, so the logo's own falling alpha uncovers the screen below
    // instead of black.
    if (!IsLeaving()) {
        const KvVideoParams &parms = ProgramRecord()->parms;
        kv->DrawRect(0.0f, 0.0f, (float)parms.width, (float)parms.height);
    }
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
}

void ScreenLogoSplash::OnLeave() { RestoreNoise(); }

bool ScreenLogoSplash::OnCompClicked(UIComp *comp, int code) {
    (void)comp, (void)code;
    return true;
}

bool ScreenLogoSplash::OnInputEvent(KvEvent *event) {
    (void)event;
    return true;
}

void ScreenLogoSplash::RestoreNoise() {
    // Update calls this on every frame past 0.75 s, so the flag keeps SetDefaults to one call per
    // entry.
    if (noise_restored_)
        return;
    noise_restored_ = true;
    g_FilterNoise.SetDefaults(true);
}
