#include "screens/timeline-transition.h"

#include "components/ui-comp.h"
#include "korva-interface.h"
#include "managers/feature-manager.h"
#include "screens/news-fetcher.h"
#include "screens/screen-manager.h"
#include "screens/timeline.h"
#include "screens/ui-set.h"

TimelineTransition g_TimelineTransition;

namespace {

const char *const kNewsScreen = "PravelNews";

} // namespace

namespace {

// The components measure their texts while they load, through the engine's text state, which the
// frame's drawing uses too: on a thread of its own the loader takes the main loop for each
// screen, so the frames go on between screens.
void LoadScreens(TimelineTransitionLoader *loader, bool own_thread) {
    g_ScreenManager.IncLoadingCount();
    int32_t start = kv->GetTime();
    for (int i = 0; i < loader->screens.Count(); i++) {
        Screen *screen = loader->screens[i];
        if (!screen) {
            kv->Popup(KV_LOG_WARNING, "Null screen in TimelineTransition_LoadingThread list index #%d.",
                      i);
            continue;
        }
        if (!screen->GetUISet())
            continue;
        if (own_thread)
            kv->LockMainLoop();
        screen->GetUISet()->ApplyCacheModeOnEnter();
        if (own_thread)
            kv->UnlockMainLoop();
    }
    kv->Print("Loading thread spent %d msecs loading screens.\n", (int)(kv->GetTime() - start));
    g_ScreenManager.DecLoadingCount();
    loader->state.store(TimelineTransitionLoader::LOADED, std::memory_order_release);
}

} // namespace

void TimelineTransition_LoadingThread(void *loader) {
    LoadScreens(static_cast<TimelineTransitionLoader *>(loader), true);
}

TimelineTransition::TimelineTransition()
    : transition_type_(0), phase_(0), delay_(0.0f), parameters_sent_(false) {
    SetName("TimelineTransition");
    enter_speed_ = leave_speed_ = 2.0f;
}

// The caller's event and targets stay: a transition pushed before it was preloaded is preloaded
// by the push, and must still deliver what it was given.
bool TimelineTransition::Load() {
    LoadUI(kUIFile);
    return true;
}

void TimelineTransition::Draw(float dt) {
    (void)dt;
    if (transition_type_ != 0)
        return;
    kv->SetBlend(KV_BLEND_NORMAL);
    kv->SetColor(0.0f, 0.0f, 0.0f);
    kv->SetAlpha(GetTrans());
    Vector2 origin = GetScreenSize().origin;
    kv->DrawRect(origin.x, origin.y, (float)GetScreenSize().width, (float)GetScreenSize().height);
    kv->SetColor(1.0f, 1.0f, 1.0f);
    kv->SetAlpha(1.0f);
}

void TimelineTransition::OnEnter() {
    phase_ = 0;
    parameters_sent_ = false;
}

bool TimelineTransition::OnCompClicked(UIComp *comp, int code) {
    (void)comp, (void)code;
    return true;
}

bool TimelineTransition::OnScreenMessage(Screen *sender, const char *message, const char *value) {
    (void)sender, (void)message, (void)value;
    return false;
}

void TimelineTransition::SetEventId(const char *id) {
    event_id_ = id ? OwnedString(id) : OwnedString();
}

const char *TimelineTransition::GetEventId() const {
    const char *id = event_id_.Get();
    return id && id[0] ? id : nullptr;
}

void TimelineTransition::ClearTargetScreens() { targets_.Clear(); }

void TimelineTransition::AddTargetScreen(Screen *screen, bool reenter) {
    if (!screen) {
        kv->Popup(KV_LOG_WARNING, "TimelineTransition::AddTargetScreen has null screen parameter!");
        return;
    }
    targets_.Add(Target{screen, reenter});
}

void TimelineTransition::SetTransitionType(int type) {
    kv->Print("SetTransitionType %d (%s)\n", type, type == 0 ? "FADE_BLACK" : "DYNAMIC");
    transition_type_ = type;
    UIComp *fader = ui_set_ ? ui_set_->GetComp("fader") : nullptr;
    if (fader)
        fader->SetOpacity(type == 0 ? 1.0f : 0.0f);
}

void TimelineTransition::SetTransitionDuration(float seconds) {
    enter_speed_ = leave_speed_ = FadeSpeedForDuration(seconds);
}

void TimelineTransition::Update(float dt) {
    if (GetTrans() >= 1.0f && !IsLeaving() && phase_ == 0) {
        phase_ = 1;
        UpdatePhases();
    }
    if (phase_ != 0) {
        delay_ -= dt;
        UpdatePhases();
    }
    if (phase_ == 6)
        StartLeaving();
}

void TimelineTransition::UpdatePhases() {
    if (phase_ == 2)
        for (int i = 0; i < g_ScreenManager.GetStack().Count(); i++)
            if (g_ScreenManager.GetStack()[i]->IsLeaving())
                return;
    if (g_FeatureManager.FeatureExists("NEWS")) {
        Screen *top = g_ScreenManager.PeekScreen(0);
        if (top && KV_StrEqual(top->GetName(), kNewsScreen))
            return;
    }
    switch (phase_) {
    case 1:
        DoTransitionPhasePop();
        break;
    case 2:
        DoTransitionPhaseWait();
        break;
    case 3:
        if (!parameters_sent_ && GetEventId()) {
            parameters_sent_ = true;
            g_Timeline.SendEventParametersToKeyScreen(GetEventId());
        }
        StartLoading();
        break;
    case 4:
        if (loader_.state.load(std::memory_order_acquire) == TimelineTransitionLoader::LOADED &&
            delay_ <= 0.0f) {
            int32_t start = kv->GetTime();
            DoTransitionPhasePush();
            kv->Print("Pushing screens from main thread took %d msecs.\n",
                      (int)(kv->GetTime() - start));
            loader_.state.store(TimelineTransitionLoader::IDLE, std::memory_order_relaxed);
        }
        break;
    case 5:
        phase_ = 6;
        g_Timeline.SetSaveOnArrival(true);
        break;
    default:
        break;
    }
}

void TimelineTransition::DoTransitionPhasePop() {
    kv->Print("DoTransitionPhasePop.\n");
    int top = g_ScreenManager.GetStackIndex(this);
    if (top < 0)
        top = g_ScreenManager.GetStack().Count();
    for (int i = 0; i < top; i++) {
        Screen *screen = g_ScreenManager.GetStack()[i];
        bool stays = false;
        for (int t = 0; t < targets_.Count(); t++)
            if (targets_[t].screen == screen && !targets_[t].reenter)
                stays = true;
        if (stays)
            continue;
        kv->Print("DoTransitionPhasePop: removing '%s'\n", screen->GetName());
        // Behind the black cover a screen may go at once; over a visible change it fades.
        if (transition_type_ == 0)
            g_ScreenManager.PopScreen(screen, false);
        else if (transition_type_ == 1)
            g_ScreenManager.PopScreen(screen, true);
    }
    phase_ = 2;
}

void TimelineTransition::DoTransitionPhaseWait() {
    phase_ = 3;
    if (GetEventId() && g_NewsFetcher.IsNewsReady()) {
        g_Timeline.SaveAtNextEvent();
        OwnedString event("Before_");
        event.Append(GetEventId());
        g_NewsFetcher.ShowNewsIfReady(event.Get());
    }
}

void TimelineTransition::StartLoading() {
    if (loader_.state.load(std::memory_order_acquire) != TimelineTransitionLoader::IDLE)
        return;
    phase_ = 4;
    loader_.screens.Clear();
    // A target that stayed in the stack is entered and running on the frame thread: its
    // resources are loaded already and its set is not the loader's to touch.
    for (int i = 0; i < targets_.Count(); i++)
        if (!g_ScreenManager.IsInStack(targets_[i].screen))
            loader_.screens.Add(targets_[i].screen);
    loader_.state.store(TimelineTransitionLoader::LOADING, std::memory_order_relaxed);
    if (!g_FeatureManager.FeatureExists("NO_MULTITHREADED_LOADING")) {
        if (kv->CreateThread("TimelineLoader", TimelineTransition_LoadingThread, &loader_, 0))
            return;
        kv->Log(KV_LOG_WARNING,
                "TimelineTransition::StartLoading: no loader thread, loading on this one.\n");
    }
    LoadScreens(&loader_, false);
    g_ScreenManager.SkipNextFrameTime();
}

void TimelineTransition::DoTransitionPhasePush() {
    kv->Print("DoTransitionPhasePush.\n");
    Screen *reference = this;
    for (int i = targets_.Count() - 1; i >= 0; i--) {
        Screen *screen = targets_[i].screen;
        if (g_ScreenManager.IsInStack(screen)) {
            kv->Print("DoTransitionPhasePush: screen '%s' is already in stack no need to do "
                      "anything\n",
                      screen->GetName());
        } else {
            int at = g_ScreenManager.GetStackIndex(reference);
            int depth = g_ScreenManager.GetNumScreensInStack() - (at < 0 ? 0 : at);
            kv->Print("DoTransitionPhasePush: pushing '%s'\n", screen->GetName());
            g_ScreenManager.PushScreen(screen, depth);
        }
        // A screen whose push failed keeps the reference where it was.
        if (g_ScreenManager.IsInStack(screen))
            reference = screen;
    }
    phase_ = 5;
}
