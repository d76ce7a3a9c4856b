// The screen manager's per-frame update: the clocks, the service ticks, the developer speed
// controls, one step over the stack with each screen's fade and timers, the removal of closed
// screens, and the loading indicator's fade. Frame thread.
#include "components/ui-comp.h"
#include "lua/lua-manager.h"
#include "korva-names.h"
#include "screens/achievement-manager.h"
#include "screens/ai-player-manager.h"
#include "managers/audio-manager.h"
#include "managers/feature-manager.h"
#include "screens/news-fetcher.h"
#include "managers/profile-manager.h"
#include "managers/program-record.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"

namespace {

const float kMaxStep = 200.0f; // seconds: longer pauses reach the screens cut to this
const int kBurstSteps = 64;
const float kBurstStep = 0.04f;
const float kFineBurstStep = 0.01f;
const float kPressMargin = 16.0f;

bool Pressed(int key) { return (kv->GetKeyState(key) & 1) != 0; }

} // namespace

void ScreenManager::Update(float dt) {
    HandleQueuedEvents();
    UpdateControlInterfaces(dt);
    previous_ms_clock_ = ms_clock_;
    if (!edit_mode_)
        ms_clock_ += (int)(1000.0f * dt);
    g_ProfileManager.Update(dt);
    if (edit_mode_ && isolated_comp_)
        isolated_comp_->OnEditDrag(dt);
    g_AudioManager.Update(dt);
    UpdateLoadingIndicator(dt);

    // News: play time counts, and may start a fetch, only once every screen is preloaded.
    if (all_screens_preloaded_)
        g_NewsFetcher.Update(dt);

    if (IsDeveloperMode() || g_FeatureManager.FeatureExists("FAST_FORWARD")) {
        bool shift = Held(KV_KEY_SHIFT);
        if (Held('P'))
            dt *= shift ? 0.02f : 0.2f;
        if (size_tween_time_ > 0.0f) {
            size_tween_time_ += dt;
            int width = size_tween_to_width_, height = size_tween_to_height_;
            if (size_tween_time_ >= 1.0f) {
                size_tween_time_ = 0.0f;
            } else {
                float e = KV_EaseInOut(size_tween_time_);
                width = (int)((1.0f - e) * size_tween_from_width_ + e * size_tween_to_width_);
                height = (int)((1.0f - e) * size_tween_from_height_ + e * size_tween_to_height_);
            }
            SetScreenSize(width, height);
        }
        if (Pressed('Q') && Held(KV_KEY_CONTROL)) {
            fast_forward_ = !fast_forward_;
        } else if (Held('Q')) {
            float step = shift ? kFineBurstStep : kBurstStep;
            for (int i = 0; i < kBurstSteps; i++) {
                previous_ms_clock_ = ms_clock_;
                ms_clock_ += (int)(1000.0f * step);
                UpdateStack(step);
            }
            return;
        }
        if (fast_forward_) {
            float step = fast_forward_step_ * (shift ? 0.2f : 1.0f);
            for (int i = 0; i < fast_forward_steps_; i++) {
                float random_step = step * KV_RandomFloat(0.5f, 1.1f);
                previous_ms_clock_ = ms_clock_;
                ms_clock_ += (int)(1000.0f * random_step);
                UpdateStack(random_step);
            }
            return;
        }
    }

    cursor_shape_ = "ARROW";
    UpdateStack(dt);

    // Developer overlays: the edit mode's measuring line and the resolution menu's resize drag.
    if (edit_mode_)
        UpdateMeasuring();
    if (resolution_menu_)
        UpdateResizeMode();

    if (cursors_[0].comp && cursors_[0].comp->IsInteractive())
        cursor_shape_ = "FINGER_POINT";
    if (kv->SetCursor)
        kv->SetCursor(cursor_shape_);
}

void ScreenManager::UpdateStack(float dt) {
    if (dt > kMaxStep)
        dt = kMaxStep;
    step_count_++;
    mouse_position_ =
        Vector2(kv->GetKeyStateFloat(KV_KEY_MOUSE_X), kv->GetKeyStateFloat(KV_KEY_MOUSE_Y));
    if (IsDeveloperMode() && Held(KV_KEY_ALT) && Held('X'))
        kv->RequestShutdown();
    // A loader thread may set the flag again at any time: take it in one go.
    if (skip_next_frame_time_.exchange(false))
        dt = 0.0f;
    if (g_AchievementManager.IsReady())
        g_AchievementManager.Update(dt);

    blink_phase_ += dt;
    if (blink_phase_ > 1.0f)
        blink_phase_ -= 1.0f;
    hover_sound_timer_ += dt;

    if (!edit_mode_) {
        // Screens may push and pop while they update.
        DynArray<Screen *> copy;
        for (int i = 0; i < stack_.Count(); i++)
            copy.Add(stack_[i]);
        for (int i = 0; i < copy.Count(); i++)
            UpdateScreen(copy[i], dt);
    }

    for (int i = 0; i < stack_.Count();) {
        if (stack_[i]->IsInStack()) {
            i++;
            continue;
        }
        kv->Print("Removing '%s' from Screen Stack\n", stack_[i]->GetName());
        stack_.Remove(i);
    }
    UpdateCursors(dt);

    // The automatic player acts only on a screen that has finished fading in.
    Screen *top = PeekScreen(0);
    if (top && top->GetTrans() >= 1.0f && g_AIPlayerManager.IsActive())
        g_AIPlayerManager.Update(dt);
}

void ScreenManager::UpdateScreen(Screen *screen, float dt) {
    if (!screen || !screen->IsPreloaded() || !screen->IsInStack())
        return;
    screen->UpdateTimeScale(dt);
    float scaled = dt * screen->GetTimeScale();
    if (screen->UpdatesOnlyWhenTop() && PeekScreen(0) != screen)
        scaled = 0.0f;

    UISet *set = screen->GetUISet();
    if (set && set->GetLua() && set->HasFunction(UISET_ON_UPDATE))
        g_LuaManager.CallLuaFunctionN(set->GetLua(), "OnUpdate", scaled);

    screen->StepClock(dt);

    screen->Update(scaled);

    if (screen->IsLeaving() && screen->GetTrans() <= 0.0f)
        PopScreen(screen, false);
    screen->StepFade(scaled);

    if (!set)
        return;
    // Whether each component can be used is worked out once along its chain; a component whose
    // own step changes it says so for what hangs on it.
    UIChainPass pass(false);
    for (int i = 0; i < set->GetNumComps(); i++) {
        UIComp *comp = set->GetComps()[i];
        comp->SetScreen(screen);
        const bool shown = comp->IsVisibleItself();
        const bool usable = comp->IsActiveItself();
        const UIComp *parent = comp->GetParent();
        // The hover and press clocks follow the cursors in plain time.
        const bool over = IsCursorOver(comp);
        comp->UpdateRamps(dt, over, over && IsPressedWithin(comp));
        comp->UpdateFade(dt);
        comp->Update(scaled);
        if (shown != comp->IsVisibleItself() || usable != comp->IsActiveItself() ||
            parent != comp->GetParent())
            UIChainPass::Invalidate();
    }
}

Vector2 ScreenManager::ApplyReferenceScale(Vector2 point) const {
    return (point - size_.origin) * size_.cover_scale + size_.origin;
}

void ScreenManager::UpdateLoadingIndicator(float dt) {
    float step = 3.0f * dt;
    loading_alpha_ = KV_Clamp01(loading_alpha_ + (loading_count_ > 0 ? step : -step));
}

// Some cursor of this frame presses the component and is still over it (with the click margin).
bool ScreenManager::IsPressedWithin(UIComp *comp) const {
    for (int i = 0; i < cursor_count_; i++)
        if (cursors_[i].locked_comp == comp && comp->HitTest(cursors_[i].position, kPressMargin))
            return true;
    return false;
}
