// The screen record with its default operations, the time-scale tween, the drawing of the
// screen's components and the lookups on them. The registry is in screen-registry.cpp, preloading
// in screen-preload.cpp.
#include "screens/screen.h"

#include <stdio.h>

#include <cmath>

#include "components/ui-comp-host.h"
#include "components/ui-comp-touchfield.h"
#include "components/ui-comp.h"
#include "korva-math.h"
#include "lua/lua-manager.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/ui-set.h"

namespace {

const float kTransitionEpsilon = 1e-6f;
// A fade of no duration still takes one step: an infinite speed times a step of 0 is no number.
const float kInstantFadeSpeed = 1.0e6f;
const double kTimerWrap = 86400.0;

// Moves a fade towards its end. A zero step leaves it where it is, whatever the speed: an
// infinite speed (a duration of 0) times 0 would make it NaN and the fade would never end.
float Fade(float trans, float speed, float step, bool out) {
    if (!(step > 0.0f))
        return trans;
    float moved = speed * step;
    if (out)
        return trans - moved > 0.0f ? trans - moved : 0.0f;
    return trans + moved < 1.0f ? trans + moved : 1.0f;
}

// The components ask the screen they sit on through their queries.
struct ScreenQueriesInstaller {
    ScreenQueriesInstaller() {
        UIScreenQueries queries = {};
        queries.GetName = [](const Screen *screen) { return screen->GetName(); };
        queries.ClaimsPoint = [](Screen *screen, const Vector2 &point) {
            return screen->ClaimsPoint(point);
        };
        SetUIScreenQueries(queries);
    }
} screen_queries_installer;

} // namespace

Screen::Screen()
    : ui_set_(nullptr), player_control_disabled_(false), covers_screen_(false), enter_speed_(3.0f),
      leave_speed_(3.0f), timer_(0.0), next_(this), name_(nullptr), default_comp_(nullptr),
      selector_on_enter_(nullptr), time_scale_(1.0f), time_scale_target_(1.0f),
      time_scale_start_(1.0f), time_scale_progress_(1.0f), time_scale_rate_(1.0f), entered_(false),
      left_(false), only_update_when_top_screen_(false), in_stack_(false), trans_(0.0f),
      leaving_(true), anim_key_(0.0f), preloaded_(false), fully_entered_(false) {
    char buffer[256];
    snprintf(buffer, sizeof(buffer), "Scr%X", (unsigned int)(uintptr_t)this);
    name_ = KV_StrDup(buffer);
    Register();
}

Screen::~Screen() {
    // The set stays with its owner's code: at exit the core that holds its resources is gone.
    Unregister();
    KV_Free(name_);
}

int Screen::GetNumPlayers() {
    if (player_control_disabled_ || !ui_set_)
        return 0;
    int highest = -1;
    for (int i = 0; i < ui_set_->GetNumComps(); i++) {
        int mask = ui_set_->GetCompAt(i)->GetControlMask();
        if (mask < 0)
            mask = 0;
        if (mask > highest)
            highest = mask;
    }
    return highest + 1;
}

void Screen::SetDeveloperCompsHidden(bool hidden) {
    if (!IsDeveloperMode() || !ui_set_)
        return;
    for (int i = 0; i < ui_set_->GetNumComps(); i++) {
        UIComp *comp = ui_set_->GetCompAt(i);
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
    time_scale_target_ = target;
    time_scale_start_ = time_scale_;
    if (!(duration > 0.0f)) {
        // An infinite rate would meet a zero frame time in some update and give no number.
        time_scale_progress_ = 1.0f;
        time_scale_rate_ = 1.0f;
        time_scale_ = target;
        return;
    }
    time_scale_progress_ = 0.0f;
    time_scale_rate_ = 1.0f / duration;
}

void Screen::UpdateTimeScale(float dt) {
    time_scale_progress_ += time_scale_rate_ * dt;
    if (time_scale_progress_ >= 1.0f) {
        time_scale_progress_ = 1.0f;
        time_scale_ = time_scale_target_;
        return;
    }
    float e = KV_EaseInOut(time_scale_progress_);
    time_scale_ = (1.0f - e) * time_scale_start_ + e * time_scale_target_;
}

void Screen::DrawComps() {
    if (ui_set_) {
        // Each component's place and look along its parent chain is worked out once.
        UIChainPass pass;
        for (int i = 0; i < ui_set_->GetNumComps(); i++) {
            UIComp *comp = ui_set_->GetCompAt(i);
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
                if (ui_set_->HasFunction(UISET_ON_DRAW_COMP))
                    g_LuaManager.CallLuaFunctionS(ui_set_->GetLua(), "OnDrawComp", comp->GetName());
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
    return ui_set_ ? ui_set_->GetComp(comp_name) : nullptr;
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
    if (player_control_disabled_ || !ui_set_)
        return false;
    if (player == -1)
        return true;
    for (int i = 0; i < ui_set_->GetNumComps(); i++)
        if (ui_set_->GetCompAt(i)->IsControlledBy(player))
            return true;
    return false;
}

bool Screen::IsTransitionFinished() const {
    float end = leaving_ ? 0.0f : 1.0f;
    return KV_Abs(trans_ - end) <= kTransitionEpsilon;
}

void Screen::AttachUISet(UISet *set) {
    ui_set_ = set;
    if (set)
        set->SetScreen(this);
}

UISet *Screen::DetachUISet() {
    UISet *set = ui_set_;
    ui_set_ = nullptr;
    if (set)
        set->SetScreen(nullptr);
    return set;
}

void Screen::ForgetComp(const UIComp *comp) {
    if (default_comp_ == comp)
        default_comp_ = nullptr;
    if (selector_on_enter_ == comp)
        selector_on_enter_ = nullptr;
}

void Screen::MarkStacked() {
    in_stack_ = true;
    fully_entered_ = false;
}

void Screen::MarkUnstacked() {
    fully_entered_ = false;
    in_stack_ = false;
}

void Screen::StartEnter() {
    left_ = false;
    entered_ = true;
    leaving_ = false;
    trans_ = 0.0f;
    timer_ = 0.0;
    anim_key_ = 0.0f;
    default_comp_ = selector_on_enter_;
}

void Screen::StartLeave() {
    entered_ = false;
    left_ = true;
}

void Screen::StepClock(float dt) {
    timer_ += dt;
    if (timer_ > kTimerWrap)
        timer_ = 0.0;
    anim_key_ += dt;
    if (anim_key_ >= 1.0f)
        anim_key_ -= 1.0f;
}

void Screen::StepFade(float dt) {
    if (leaving_) {
        trans_ = Fade(trans_, leave_speed_, dt, true);
        return;
    }
    trans_ = Fade(trans_, enter_speed_, dt, false);
    if (trans_ >= 1.0f)
        fully_entered_ = true;
}
