// The screen record with its default operations, the time-scale tween, the drawing of the
// screen's components and the lookups on them. The registry is in screen-registry.cpp, preloading
// in screen-preload.cpp.
#include "screens/screen.h"

#include <stdio.h>

#include <cmath>

#include "components/ui-comp-touchfield.h"
#include "components/ui-comp.h"
#include "korva-math.h"
#include "lua/lua-manager.h"
#include "managers/program-hooks.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"

namespace {

const float kTransitionEpsilon = 1e-6f;
// A fade of no duration still takes one step: an infinite speed times a step of 0 is no number.
const float kInstantFadeSpeed = 1.0e6f;

} // namespace

Screen::Screen()
    : next(this), name(nullptr), ui_set(nullptr), default_comp(nullptr),
      selector_on_enter(nullptr), time_scale(1.0f), time_scale_target(1.0f),
      time_scale_start(1.0f), time_scale_progress(1.0f), time_scale_rate(1.0f), entered(false),
      left(false), player_control_disabled(false), only_update_when_top_screen(false),
      in_stack(false), trans(0.0f), enter_speed(3.0f), leave_speed(3.0f), leaving(true),
      anim_key(0.0f), timer(0.0), preloaded(false), covers_screen(false), fully_entered(false) {
    char buffer[256];
    snprintf(buffer, sizeof(buffer), "Scr%X", (unsigned int)(uintptr_t)this);
    name = KV_StrDup(buffer);
    Register();
}

Screen::~Screen() {
    // The set stays with its owner's code: at exit the core that holds its resources is gone.
    Unregister();
    KV_Free(name);
}

int Screen::GetNumPlayers() {
    if (player_control_disabled || !ui_set)
        return 0;
    int highest = -1;
    for (int i = 0; i < ui_set->comps.Count(); i++) {
        int mask = ui_set->comps[i]->GetControlMask();
        if (mask < 0)
            mask = 0;
        if (mask > highest)
            highest = mask;
    }
    return highest + 1;
}

void Screen::SetDeveloperCompsHidden(bool hidden) {
    if (!IsDeveloperMode() || !ui_set)
        return;
    for (int i = 0; i < ui_set->comps.Count(); i++) {
        UIComp *comp = ui_set->comps[i];
        if (KV_StrContains(comp->GetRequiredFeatures(), "DEVELOPER_MODE"))
            comp->SetVisible(!hidden);
    }
}

bool Screen::LoadUI(const char *file) {
    return g_ScreenManager.GetUISetForScreen(file, this) != nullptr;
}

float Screen::FadeSpeedForDuration(float seconds) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
        return kInstantFadeSpeed;
    float speed = 1.0f / seconds;
    return speed < kInstantFadeSpeed ? speed : kInstantFadeSpeed;
}

void Screen::SetTimeScale(float target, float duration) {
    time_scale_target = target;
    time_scale_start = time_scale;
    if (!(duration > 0.0f)) {
        // An infinite rate would meet a zero frame time in some update and give no number.
        time_scale_progress = 1.0f;
        time_scale_rate = 1.0f;
        time_scale = target;
        return;
    }
    time_scale_progress = 0.0f;
    time_scale_rate = 1.0f / duration;
}

void Screen::UpdateTimeScale(float dt) {
    time_scale_progress += time_scale_rate * dt;
    if (time_scale_progress >= 1.0f) {
        time_scale_progress = 1.0f;
        time_scale = time_scale_target;
        return;
    }
    float e = KV_EaseInOut(time_scale_progress);
    time_scale = (1.0f - e) * time_scale_start + e * time_scale_target;
}

void Screen::DrawComps() {
    if (ui_set) {
        // Each component's place and look along its parent chain is worked out once.
        UIChainPass pass;
        for (int i = 0; i < ui_set->comps.Count(); i++) {
            UIComp *comp = ui_set->comps[i];
            if (!comp->IsVisible())
                continue;
            float width = comp->GetWidth(), height = comp->GetHeight(),
                  scale = comp->GetDynamicScale();
            comp->UpdateSize();
            // What hangs on it is placed by its size.
            if (comp->GetWidth() != width || comp->GetHeight() != height ||
                comp->GetDynamicScale() != scale)
                UIChainPass::Invalidate();
            bool clipped = false;
            UIComp *field = comp->GetParentOfType(UICOMP_TOUCHFIELD);
            if (field && static_cast<UICompTouchField *>(field)->ClipsChildren()) {
                const UICompTouchField *touch = static_cast<UICompTouchField *>(field);
                Vector2 corner = touch->GetAlignedPosition();
                float scale = touch->GetDynamicScale();
                kv->PushScissorRectangle((int)corner.x, (int)corner.y,
                                         (int)(touch->GetAreaWidth() * scale),
                                         (int)(touch->GetAreaHeight() * scale));
                clipped = true;
            }
            if (g_ScreenManager.IsDisplayChanged() || comp->GetType() == UICOMP_EMITTER ||
                comp->IsInView())
                comp->Draw();
            if (comp->HasCustomDraw()) {
                OnDrawComp(comp);
                // The screen's own drawing may move components.
                UIChainPass::Invalidate();
                if (ui_set->HasFunction(UISET_ON_DRAW_COMP))
                    g_LuaManager.CallLuaFunctionS(ui_set->lua, "OnDrawComp", comp->GetName());
            }
            if (clipped)
                kv->PopScissorRectangle();
        }
    }
    kv->SetAlpha(1.0f);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetBlend(KV_BLEND_NORMAL);
}

UIComp *Screen::GetComp(const char *comp_name) {
    return ui_set ? ui_set->GetComp(comp_name) : nullptr;
}

UIComp *Screen::GetCompOfType(const char *comp_name, int type, const char *class_name) {
    UIComp *comp = GetComp(comp_name);
    if (comp && comp->GetType() != type) {
        kv->Popup(KV_LOG_WARNING, "Screen::GetComp %s : component '%s' type is not '%s'\n",
                  class_name, comp_name, UIComp::GetTypeAsString(type));
        return nullptr;
    }
    return comp;
}

bool Screen::HasCompForPlayer(int player) {
    if (player_control_disabled || !ui_set)
        return false;
    if (player == -1)
        return true;
    for (int i = 0; i < ui_set->comps.Count(); i++)
        if (ui_set->comps[i]->IsControlledBy(player))
            return true;
    return false;
}

bool Screen::IsTransitionFinished() const {
    float end = leaving ? 0.0f : 1.0f;
    return KV_Abs(trans - end) <= kTransitionEpsilon;
}
