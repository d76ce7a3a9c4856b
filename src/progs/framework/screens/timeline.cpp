#include "screens/timeline.h"

#include <cstdio>
#include <cstring>

#include "data-man.h"
#include "file-system.h"
#include "korva-interface.h"
#include "korva-string.h"
#include "managers/audio-manager.h"
#include "managers/profile-manager.h"
#include "managers/profile.h"
#include "managers/program-record.h"
#include "screens/game-manager.h"
#include "screens/screen-manager.h"
#include "screens/screen.h"
#include "screens/timeline-transition.h"

Timeline g_Timeline;

namespace {

const char *const kTransitionScreen = "TimelineTransition";

const char *StripPrefixes(const char *name) {
    if (name[0] == '!')
        name++;
    if (name[0] == '&')
        name++;
    return name;
}

bool EventIsJump(const DataManNode *event) {
    return KV_StrEqual(event->GetAttribute("type"), "JUMP");
}

} // namespace

Timeline::Timeline()
    : database_(nullptr), events_(nullptr), current_event_(nullptr), restore_on_arrival_(false),
      save_on_arrival_(true), default_transition_(TIMELINE_TRANSITION_SMART),
      event_delivered_ms_(0) {}

bool Timeline::SetActiveTimeline(const char *file) {
    if (IsActive(file))
        return true;
    if (!Activate(file))
        return false;
    if (g_ActiveProfile)
        g_ActiveProfile->SetValue("!SAVE_STATE", "timeline", "value", file);
    return true;
}

bool Timeline::SetStartTimeline(const char *file) { return IsActive(file) || Activate(file); }

bool Timeline::IsActive(const char *file) const {
    return database_ && file && KV_StrEqual(database_->GetFileName(), file);
}

bool Timeline::Activate(const char *file) {
    database_ = nullptr;
    events_ = nullptr;
    if (!file)
        return false;
    // A missing file leaves no timeline without a popup for every program that has none.
    if (!KVFS_FileExists(file)) {
        kv->Log(KV_LOG_WARNING, "Timeline::SetActiveTimeline: no timeline file '%s'.\n", file);
        return false;
    }
    DataManDatabase *loaded = g_DataMan.GetDatabase(file);
    DataManArray *array = loaded ? loaded->GetArray("timeline") : nullptr;
    if (!array)
        return false;
    database_ = loaded;
    events_ = array;
    if (IsDeveloperMode())
        CheckFile(file);
    return true;
}

void Timeline::CheckFile(const char *file) const {
    int count = events_->GetNodeCount();
    for (int i = 0; i < count; i++) {
        DataManNode *event = events_->GetNodeByIndex(i);
        const char *id = event->GetId() ? event->GetId() : "";
        if (EventIsJump(event))
            continue;
        if (!event->GetAttribute("screens"))
            kv->Popup(KV_LOG_WARNING,
                      "Event id '%s' is missing 'screens' definition in timeline '%s'.\n", id,
                      file);
        if (event->GetAttribute("ui"))
            kv->Popup(KV_LOG_WARNING,
                      "Event id '%s' has 'ui' defined in timeline '%s'. The UI is tied to Screen "
                      "at load time and cannot be altered afterwards.\n",
                      id, file);
    }
    for (int i = 0; i < count; i++)
        for (int j = 0; j < count; j++) {
            const char *a = events_->GetNodeByIndex(i)->GetId();
            if (i != j && a && KV_StrEqual(a, events_->GetNodeByIndex(j)->GetId()))
                kv->Popup(KV_LOG_WARNING, "Duplicate id '%s' in timeline '%s'.\n", a, file);
        }
}

const char *Timeline::GetActiveTimeline() const {
    return database_ ? database_->GetFileName() : nullptr;
}

DataManNode *Timeline::GetEvent(const char *id) const {
    if (!events_)
        return nullptr;
    if (!id)
        return events_->GetNodeByIndex(0);
    return events_->GetNode(id);
}

OwnedString Timeline::ResolveScreenItem(const char *item, bool strip_prefixes) {
    if (strip_prefixes)
        item = StripPrefixes(item);
    if (item[0] != '$')
        return OwnedString(item);
    const char *answer = g_ActiveProfile ? g_ActiveProfile->QueryValue(item) : nullptr;
    if (!answer) {
        kv->Popup(KV_LOG_WARNING, "Profile query '%s' returned null.", item);
        return OwnedString("");
    }
    return OwnedString(strip_prefixes ? StripPrefixes(answer) : answer);
}

bool Timeline::StartEvent(const char *id, bool restore, int type, bool save) {
    if (!events_)
        return false;
    DataManNode *event = GetEvent(id);
    if (!event) {
        kv->Popup(KV_LOG_WARNING,
                  "Timeline::StartEvent error: timeline event with id '%s' doesn't exist.\n",
                  id ? id : "");
        return false;
    }
    const char *event_id = event->GetId();
    kv->Print("Timeline starting event '%s' after transition\n", event_id ? event_id : "");

    g_TimelineTransition.SetEventId(event_id);
    restore_on_arrival_ = restore;
    save_on_arrival_ = save;
    g_TimelineTransition.ClearTargetScreens();

    const char *list = event->GetAttribute("screens");
    OwnedString screens(list);
    OwnedString first; // decides SMART below
    int items = list && list[0] ? KV_StrCountTokens(list, ",") : 0;
    for (int i = 0; i < items; i++) {
        OwnedString item = screens.GetToken(i, ",");
        const char *written = item.Get();
        OwnedString name = ResolveScreenItem(written, true);
        if (i == 0)
            first = name;
        bool reenter;
        if (KV_StrStartsWith(written, "!&"))
            reenter = true;
        else if (StripPrefixes(written) != written && written[0] == '&')
            reenter = false;
        else
            reenter = !(i == 0 && g_ScreenManager.IsScreenInStack(name.Get()));
        g_TimelineTransition.AddTargetScreen(Screen::GetScreen(name.Get()), reenter);
    }

    if (type == TIMELINE_TRANSITION_DEFAULT)
        type = default_transition_;
    if (type == TIMELINE_TRANSITION_SMART) {
        bool stacked = items > 0 && g_ScreenManager.IsScreenInStack(first.Get());
        type = stacked ? TIMELINE_TRANSITION_DYNAMIC : TIMELINE_TRANSITION_FADE_BLACK;
    }
    const char *forced = event->GetAttribute("transition");
    if (KV_StrEqual(forced, "FADE_BLACK"))
        type = TIMELINE_TRANSITION_FADE_BLACK;
    else if (KV_StrEqual(forced, "DYNAMIC"))
        type = TIMELINE_TRANSITION_DYNAMIC;

    g_TimelineTransition.SetTransitionType(type);
    const char *duration = event->GetAttribute("transition_duration");
    g_TimelineTransition.SetTransitionDuration(duration ? KV_StrToFloat(duration, 0.5f) : 0.5f);
    const char *delay = event->GetAttribute("trans_delay");
    g_TimelineTransition.SetTransitionDelay(delay ? KV_StrToFloat(delay, 0.0f) : 0.0f);
    const char *stop_music = event->GetAttribute("stop_music");
    if (stop_music)
        g_AudioManager.StopMusic(KV_StrToFloat(stop_music, 0.0f));
    StartTransition();
    return true;
}

void Timeline::StartTransition() {
    g_ScreenManager.PushScreen(Screen::GetScreen(kTransitionScreen), 0);
}

const char *Timeline::GetNextEventId(const char *id) const {
    if (!events_ || !id)
        return nullptr;
    int index = events_->GetNodeIndex(id);
    if (index < 0)
        return nullptr;
    DataManNode *next = events_->GetNodeByIndex((index + 1) % events_->GetNodeCount());
    if (EventIsJump(next))
        return next->GetAttribute("event");
    return next->GetId();
}

bool Timeline::EndEvent() {
    if (g_ScreenManager.IsScreenInStack(kTransitionScreen) || !events_ || !current_event_)
        return false;
    restore_on_arrival_ = false;
    kv->Print("Timeline ending event '%s'. Event duration was %.2f\n", current_event_,
              (double)(kv->GetTime() - event_delivered_ms_) / 1000.0);
    return StartEvent(GetNextEventId(current_event_), false, TIMELINE_TRANSITION_DEFAULT, true);
}

void Timeline::SaveAtNextEvent() {
    kv->Print("Save at next timeline event.\n");
    if (!current_event_)
        return;
    const char *next = GetNextEventId(current_event_);
    if (next)
        g_GameManager.SaveGameState(next);
    else
        kv->Popup(KV_LOG_WARNING, "Warning: null timeline event.");
}

bool Timeline::RecordedEvent(OwnedString *event) {
    const char *recorded = g_ActiveProfile->GetValue("!SAVE_STATE", "timeline", "value");
    if (recorded)
        SetActiveTimeline(OwnedString(recorded).Get());
    const char *file = GetActiveTimeline();
    const char *id = file ? g_ActiveProfile->GetValue("!TIMELINES", file, "event") : nullptr;
    if (id)
        *event = OwnedString(id);
    return id != nullptr;
}

void Timeline::RestartEvent() {
    if (!g_ActiveProfile)
        return;
    OwnedString event;
    bool recorded = RecordedEvent(&event);
    g_GameManager.DeleteGameState();
    StartEvent(recorded ? event.Get() : nullptr, false, TIMELINE_TRANSITION_FADE_BLACK, true);
}

void Timeline::ResumeSavedEvent() {
    if (!g_ActiveProfile)
        return;
    OwnedString event;
    bool recorded = RecordedEvent(&event);
    if (recorded)
        StartEvent(event.Get(), true, TIMELINE_TRANSITION_FADE_BLACK, true);
    else
        StartEvent(nullptr, false, TIMELINE_TRANSITION_FADE_BLACK, true);
}

bool Timeline::SavedEventExists() const {
    const char *file = GetActiveTimeline();
    return g_ActiveProfile && file && g_ActiveProfile->GetValue("!TIMELINES", file, "event");
}

Screen *Timeline::GetKeyScreenForEvent(const char *id) const {
    if (!id)
        return nullptr;
    DataManNode *event = GetEvent(id);
    if (!event) {
        kv->Popup(KV_LOG_WARNING, "Unknown event id '%s' in Timeline::GetKeyScreenForEvent.\n", id);
        return nullptr;
    }
    const char *key = event->GetAttribute("key_screen");
    if (key)
        return Screen::GetScreen(ResolveScreenItem(key, false).Get());
    const char *list = event->GetAttribute("screens");
    if (!list) {
        kv->Popup(KV_LOG_WARNING,
                  "No Key Screen found for event id '%s' in Timeline::GetKeyScreenForEvent.\n",
                  id);
        return nullptr;
    }
    int items = KV_StrCountTokens(list, ",");
    OwnedString last = OwnedString(list).GetToken(items > 0 ? items - 1 : 0, ",");
    return Screen::GetScreen(ResolveScreenItem(last.Get(), true).Get());
}

bool Timeline::SendEventParametersToKeyScreen(const char *id) {
    if (!events_)
        return false;
    DataManNode *event = GetEvent(id);
    if (!event) {
        kv->Popup(KV_LOG_WARNING,
                  "Unknown event id '%s' in Timeline::SendEventParametersToKeyScreen.\n",
                  id ? id : "");
        return false;
    }
    current_event_ = event->GetId();
    event_delivered_ms_ = kv->GetTime();
    Screen *key = GetKeyScreenForEvent(current_event_);
    if (key) {
        for (int i = 0; i < event->GetAttributeCount(); i++) {
            const char *name = event->GetAttributeName(i);
            if (KV_StrStartsWith(name, "parm_"))
                g_ScreenManager.SendScreenMessage(nullptr, key, name + 5,
                                                  event->GetAttributeValue(i));
        }
    }
    const char *game = event->GetAttribute("game");
    if (game) {
        if (g_GameManager.SetActiveGame(game)) {
            const char *level = event->GetAttribute("level");
            g_GameManager.InitGameLevel(level ? level : current_event_);
        } else {
            kv->Popup(KV_LOG_WARNING,
                      "Timeline::SendEventParametersToKeyScreen: event referring to unknown game "
                      "'%s'\n",
                      game);
        }
        if (restore_on_arrival_ && g_GameManager.SaveGameExists())
            g_GameManager.LoadGameState();
    }
    if (save_on_arrival_)
        g_GameManager.SaveGameState(current_event_);
    return true;
}

void Timeline::PushScreens(const char *list) {
    g_TimelineTransition.SetEventId(nullptr);
    g_TimelineTransition.ClearTargetScreens();
    int items = list && list[0] ? KV_StrCountTokens(list, ",") : 0;
    OwnedString names(list);
    for (int i = 0; i < items; i++)
        g_TimelineTransition.AddTargetScreen(Screen::GetScreen(names.GetToken(i, ",").Get()),
                                             false);
    g_TimelineTransition.SetTransitionType(TIMELINE_TRANSITION_FADE_BLACK);
    g_TimelineTransition.SetTransitionDuration(0.5f);
    g_TimelineTransition.SetTransitionDelay(0.0f);
    StartTransition();
}

void Timeline::JumpToEvent(const char *id) {
    if (!events_)
        return;
    for (int i = 0; i < events_->GetNodeCount(); i++) {
        DataManNode *event = events_->GetNodeByIndex(i);
        if (id && KV_StrEqual(event->GetId(), id))
            break;
        current_event_ = event->GetId();
    }
    StartEvent(id, false, TIMELINE_TRANSITION_DEFAULT, true);
}

bool Timeline::GetEventInfo(const char *id, TimelineEventInfo *out) const {
    DataManNode *event = id ? GetEvent(id) : nullptr;
    if (!event || !out)
        return false;
    const char *type = event->GetAttribute("type");
    const char *game = event->GetAttribute("game");
    const char *screens = event->GetAttribute("screens");
    snprintf(out->type, sizeof(out->type), "%s", type ? type : "");
    snprintf(out->game, sizeof(out->game), "%s", game ? game : "n/a");
    snprintf(out->screens, sizeof(out->screens), "%s", screens ? screens : "n/a");
    return true;
}

void Timeline::SetDefaultTransition(int type) { default_transition_ = type; }

int Timeline::GetTransitionTypeFromString(const char *text) {
    if (KV_StrEqual(text, "FADE_BLACK"))
        return TIMELINE_TRANSITION_FADE_BLACK;
    if (KV_StrEqual(text, "DYNAMIC"))
        return TIMELINE_TRANSITION_DYNAMIC;
    if (KV_StrEqual(text, "SMART"))
        return TIMELINE_TRANSITION_SMART;
    return TIMELINE_TRANSITION_DEFAULT;
}

void Timeline::Reset() {
    database_ = nullptr;
    events_ = nullptr;
    current_event_ = nullptr;
}
