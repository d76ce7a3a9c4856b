// The screen manager's engine events: who sees each event (the services, the top screen, the
// cursors), display changes, activation, platform and social results, the
// exit request with its confirmation screen, hot keys and focus input, and the fast-forward
// command. Frame thread; events from other threads wait in a queue for the next update.
#include "components/ui-comp.h"
#include "korva-names.h"
#include "lua/lua-manager.h"
#include "managers/feature-manager.h"
#include "managers/profile-manager.h"
#include "managers/program-record.h"
#include "screens/achievement-manager.h"
#include "screens/ai-player-manager.h"
#include "screens/leaderboards-manager.h"
#include "screens/news-fetcher.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/ui-set.h"
#include "screens/virtual-buttons.h"

namespace {

const float kDispatchTrans = 0.999f; // a screen still fading in gets no raw input
const char kExitConfirmation[] = "ExitConfirmation";
const char kLoadingScreen[] = "Loading";

// The text pointers an event of this type carries, in a fixed order; the score list's texts
// follow its entries.
std::vector<char **> TextSlots(KvEvent &event) {
    switch (event.type) {
    case KV_EVENT_CONSOLE_COMMAND:
        return {const_cast<char **>(&event.command)};
    case KV_EVENT_CUSTOM:
        return {&event.custom.texts[0], &event.custom.texts[1], &event.custom.texts[2]};
    case KV_EVENT_SOCIAL:
        return {&event.social.texts[0], &event.social.texts[1], &event.social.texts[2]};
    case KV_EVENT_GC_PLAYER:
        return {&event.gc_player.player_id, &event.gc_player.player_alias};
    case KV_EVENT_GC_ACHIEVEMENT:
        return {&event.gc_achievement.id};
    case KV_EVENT_GC_SCORE:
        return {&event.gc_score.category};
    case KV_EVENT_GC_SCORES: {
        std::vector<char **> slots;
        for (int i = 0; event.gc_scores.entries && i < event.gc_scores.count; i++) {
            KvGcScoreEntry &entry = event.gc_scores.entries[i];
            slots.push_back(&entry.player_id);
            slots.push_back(&entry.player_alias);
            slots.push_back(&entry.formatted_value);
        }
        return slots;
    }
    default:
        return {};
    }
}

} // namespace

int ScreenManager::OnEvent(KvEvent *event) {
    if (!event)
        return 0;
    // The start-up event comes before there is a frame thread.
    if (event->type != KV_EVENT_PRE_VIDEO_INIT && kv && kv->IsMainThread && !kv->IsMainThread()) {
        QueueEvent(*event);
        return 0;
    }
    return HandleEvent(event);
}

void ScreenManager::QueueEvent(const KvEvent &event) {
    QueuedEvent queued;
    queued.event = event;
    if (event.type == KV_EVENT_GC_SCORES && event.gc_scores.entries && event.gc_scores.count > 0) {
        queued.scores.assign(event.gc_scores.entries, event.gc_scores.entries + event.gc_scores.count);
        queued.event.gc_scores.entries = queued.scores.data();
    }
    for (char **slot : TextSlots(queued.event)) {
        queued.has_text.push_back(*slot != nullptr);
        queued.texts.push_back(*slot ? *slot : "");
        *slot = nullptr;
    }
    std::lock_guard<std::mutex> lock(queued_events_mutex_);
    queued_events_.push_back(std::move(queued));
}

void ScreenManager::HandleQueuedEvents() {
    std::vector<QueuedEvent> pending;
    {
        std::lock_guard<std::mutex> lock(queued_events_mutex_);
        pending.swap(queued_events_);
    }
    for (QueuedEvent &queued : pending) {
        KvEvent event = queued.event;
        if (event.type == KV_EVENT_GC_SCORES)
            event.gc_scores.entries = queued.scores.empty() ? nullptr : queued.scores.data();
        std::vector<char **> slots = TextSlots(event);
        for (size_t i = 0; i < slots.size() && i < queued.texts.size(); i++)
            *slots[i] = queued.has_text[i] ? &queued.texts[i][0] : nullptr;
        HandleEvent(&event);
    }
}

int ScreenManager::HandleEvent(KvEvent *event) {
    if (!edit_mode_) {
        g_AIPlayerManager.OnEvent(event); // the developer's toggle of the automatic player
        g_VirtualButtons.OnEvent(event);
    }

    if (edit_mode_) {
        if (isolated_comp_)
            isolated_comp_->OnEditInput(event);
        // An open picker takes what it uses before the cursors, the developer keys and the edit mode.
        else if (OfferToOverlayScreen(event))
            return 1;
    } else if (all_screens_preloaded_ && stack_.Count() > 0) {
        // Screens may push and pop while they handle it: the social event goes to the screens
        // stacked now. The other walks below copy the stack for the same reason.
        DynArray<Screen *> stacked = stack_;
        DispatchEvent(event, stacked[stacked.Count() - 1]);
        if (event->type == KV_EVENT_SOCIAL)
            for (int i = 0; i < stacked.Count() - 1; i++)
                DispatchEvent(event, stacked[i]);
    }

    OnPointerEvent(event);

    switch (event->type) {
    case KV_EVENT_REINIT:
        if (event->flag) {
            int width = size_.width, height = size_.height;
            if (!resolution_menu_ && !edit_mode_) {
                width = ProgramRecord()->parms.width;
                height = ProgramRecord()->parms.height;
            }
            // Its own passes, with the screens hearing of the event before the resize.
            SetScreenGeometry(width, height);
            UpdateComponentSizes();
            DynArray<Screen *> copy = stack_;
            for (int i = 0; i < copy.Count(); i++)
                if (copy[i]->IsPreloaded() && copy[i]->IsInStack())
                    copy[i]->OnInputEvent(event);
            NotifyResize(size_.width, size_.height);
        }
        break;
    case KV_EVENT_GC_PLAYER:
    case KV_EVENT_GC_ACHIEVEMENT:
    case KV_EVENT_GC_SCORES:
    case KV_EVENT_GC_SCORE:
        g_AchievementManager.OnPlatformEvent(event);
        g_LeaderboardsManager.OnPlatformEvent(event);
        break;
    case KV_EVENT_SOCIAL:
        g_ProfileManager.OnSocialEvent(event);
        break;
    case KV_EVENT_ACTIVATION:
        application_active_ = event->flag == 0;
        // Back from the background: news may have come meanwhile.
        if (application_active_)
            g_NewsFetcher.FetchIfDue();
        break;
    default:
        break;
    }

    if (IsDeveloperMode())
        HandleDeveloperKeys(event);

    switch (event->type) {
    case KV_EVENT_POINTER_MOVE:
        return 1;
    case KV_EVENT_EXIT:
        return HandleExitRequest();
    case KV_EVENT_KEY_DOWN:
        if (edit_mode_)
            return 0;
        HandleHotKeys(event->key_code);
        return 1;
    case KV_EVENT_WHEEL:
        for (int i = 0; i < cursor_count_; i++)
            if (cursors_[i].focus_comp)
                cursors_[i].focus_comp->OnMouseWheel((float)event->pointer.wheel);
        return 1;
    case KV_EVENT_CHAR:
        for (int i = 0; i < cursor_count_; i++) {
            if (cursors_[i].focus_comp && !cursors_[i].key_driven) {
                cursors_[i].focus_comp->OnChar((char)event->character);
                break;
            }
        }
        return 1;
    case KV_EVENT_CONSOLE_COMMAND:
        if (IsDeveloperMode() && KV_StrEqualNoCase(event->command, "fastforward")) {
            fast_forward_ = !fast_forward_;
            kv->Log(KV_LOG_WARNING, "Autoplayer toggled to %d\n", fast_forward_ ? 1 : 0);
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

// The program shows its own confirmation when it has one ready and is not still loading;
// otherwise the request is left to the core.
int ScreenManager::HandleExitRequest() {
    skip_next_frame_time_ = true;
    Screen *confirmation = Screen::FindScreen(kExitConfirmation);
    if (!confirmation || !confirmation->IsPreloaded() || IsScreenInStack(kLoadingScreen))
        return 0;
    if (!IsInStack(confirmation))
        PushScreen(confirmation, 0);
    return 2;
}

void ScreenManager::HandleHotKeys(int key) {
    Screen *top = PeekScreen(0);
    if (top && top->GetUISet() && top->IsTransitionFinished() && !top->IsLeaving()) {
        UISet *set = top->GetUISet();
        for (int i = 0; i < set->GetNumComps(); i++) {
            UIComp *comp = set->GetComps()[i];
            if (comp->GetHotkey() != key || !comp->AreFeaturesPresent())
                continue;
            // Full highlight at once, as if the pointer had pressed it.
            comp->HighlightFully();
            ClickComponent(comp, set);
            break;
        }
    }
    for (int i = 0; i < cursor_count_; i++)
        if (cursors_[i].focus_comp)
            cursors_[i].focus_comp->OnKeyDown(key);
}

void ScreenManager::DispatchEvent(KvEvent *event, Screen *screen) {
    if (!event || !screen || !screen->IsInStack() || screen->IsLeaving() ||
        screen->GetTrans() < kDispatchTrans)
        return;
    // A component may remove components while it handles the event.
    for (int i = 0; screen->GetUISet() && i < screen->GetUISet()->GetNumComps(); i++)
        screen->GetUISet()->GetComps()[i]->OnInputEvent(event);
    screen->OnInputEvent(event);
    UISet *set = screen->GetUISet();
    if (!set || !set->GetLua())
        return;
    lua_State *L = set->GetLua();
    switch (event->type) {
    case KV_EVENT_KEY_DOWN:
    case KV_EVENT_KEY_UP: {
        int key = event->key_code;
        bool down = event->type == KV_EVENT_KEY_DOWN;
        // The first navigation key only wakes the selector.
        if (down && !selector_allowed_ && HasNavigationInterface() && IsNavigationKey(key)) {
            selector_allowed_ = true;
            return;
        }
        if (edit_mode_ || (IsDeveloperMode() && (key == KV_KEY_CONTROL || key == 'E')))
            return;
        if (set->HasFunction(down ? UISET_ON_KEY_DOWN : UISET_ON_KEY_UP))
            g_LuaManager.CallLuaFunctionS(L, down ? "OnKeyDown" : "OnKeyUp", KeyCodeToName(key));
        break;
    }
    case KV_EVENT_BUTTON_DOWN:
    case KV_EVENT_BUTTON_UP: {
        bool down = event->type == KV_EVENT_BUTTON_DOWN;
        const char *button = KeyCodeToName(event->pointer.button);
        if (set->HasFunction(down ? UISET_ON_KEY_DOWN : UISET_ON_KEY_UP))
            g_LuaManager.CallLuaFunctionS(L, down ? "OnKeyDown" : "OnKeyUp", button);
        if (set->HasFunction(down ? UISET_ON_MOUSE_DOWN : UISET_ON_MOUSE_UP))
            g_LuaManager.CallLuaFunctionNNSI(L, down ? "OnMouseDown" : "OnMouseUp",
                                             (float)event->pointer.x, (float)event->pointer.y,
                                             button, event->pointer.index);
        break;
    }
    case KV_EVENT_CUSTOM:
        if (set->HasFunction(UISET_ON_CUSTOM_EVENT))
            g_LuaManager.CallLuaFunctionSSS(L, "OnCustomEvent", event->custom.texts[0],
                                            event->custom.texts[1], event->custom.texts[2]);
        break;
    case KV_EVENT_SOCIAL:
        if (set->HasFunction(UISET_ON_SOCIAL_EVENT))
            g_LuaManager.CallLuaFunctionSSSN(L, "OnSocialEvent", event->social.texts[0],
                                             event->social.texts[1], event->social.texts[2],
                                             (float)event->social.value);
        break;
    default:
        break;
    }
}

void ScreenManager::UpdateComponentSizes() {
    DynArray<Screen *> copy = stack_;
    for (int i = 0; i < copy.Count(); i++) {
        Screen *screen = copy[i];
        if (!screen->IsPreloaded() || !screen->IsInStack() || !screen->GetUISet())
            continue;
        for (int c = 0; c < screen->GetUISet()->GetNumComps(); c++) {
            screen->GetUISet()->GetComps()[c]->UpdateSize();
            screen->GetUISet()->GetComps()[c]->UpdateDynamicScale();
        }
    }
}

void ScreenManager::NotifyResize(int width, int height) {
    DynArray<Screen *> copy = stack_;
    for (int i = 0; i < copy.Count(); i++)
        if (copy[i]->IsPreloaded() && copy[i]->IsInStack())
            copy[i]->OnResize(width, height);
}
